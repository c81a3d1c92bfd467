/*
 * Turns dropped files and folders into batch sources. Folders are listed one level deep, keeping
 * readable picture suffixes, and the whole batch is capped at kMaxBatchPictures. Paths are made
 * absolute, sorted and deduplicated, and each file then gets its CG from its name or takes the
 * next free number. Clashing numbered names mark both sources with a problem, and refused sources
 * sort last.
 */
#include "batch/batch_sources.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <map>

#include "batch/artwork_names.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::batch {
namespace {

Error TooMany(const QString& where)
{
    return MakeError("batch-too-large", (where + u" 的图片超过 "_s + QString::number(kMaxBatchPictures) +
                                         u" 张：一次最多制作 "_s + QString::number(kMaxBatchPictures) +
                                         u" 个头像，请分成几批。"_s)
                                            .toStdString());
}

// The pictures directly in a folder, at most one past the limit.
Result<QStringList> FolderPictures(const QString& folder, qsizetype room)
{
    if (!QFileInfo(folder).isReadable() || !QDir(folder).isReadable())
        return MakeError("folder-unreadable", (u"无法读取文件夹："_s + folder).toStdString());
    static const QSet<QString> suffixes = [] {
        const QStringList known = picture::ReadablePictureSuffixes();
        return QSet<QString>(known.begin(), known.end());
    }();
    QStringList found;
    // Without QDir::Hidden and QDir::System: no dot files, no pipes, devices or dangling links.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (!suffixes.contains(it.fileInfo().suffix().toLower())) continue;
        found << it.filePath();
        // The listing stops one past room, so the caller sees the limit was exceeded without
        // listing a huge folder.
        if (found.size() > room) break;
    }
    return found;
}

QString SizesText(const Source& s) { return s.size ? QString::fromLatin1(SizeLetter(*s.size)) : u"L、M、S"_s; }

}  // namespace

Result<std::vector<Source>> GatherSources(const QStringList& paths, int firstCg)
{
    QStringList files;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            // room shrinks as earlier paths fill the batch. At zero or below, at most one file is
            // returned, which is enough to trip the limit.
            auto inFolder = FolderPictures(path, kMaxBatchPictures - files.size());
            if (!inFolder) return inFolder.error();
            files << *inFolder;
            if (files.size() > kMaxBatchPictures) return TooMany(u"文件夹 "_s + QDir::toNativeSeparators(path));
        } else {
            files << path;
        }
    }
    if (files.size() > kMaxBatchPictures) return TooMany(u"拖进来的文件"_s);
    // A file named twice (a folder and a file in it, both dropped) is one picture.
    for (QString& f : files) f = QFileInfo(f).absoluteFilePath();
    // Files are sorted by file name in natural order, with the full path breaking ties, so
    // identical paths become adjacent for std::unique.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const QString na = QFileInfo(a).fileName(), nb = QFileInfo(b).fileName();
        return na != nb ? NameOrderLess(na, nb) : a < b;
    });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // This error is also reached when only folders without pictures were dropped.
    if (files.isEmpty()) return MakeError("batch-empty", "这里没有可以制作头像的图片。");

    std::vector<Source> sources;
    for (const QString& file : files) {
        Source s;
        s.path = file;
        s.name = QFileInfo(file).fileName();
        if (const auto named = ParseArtworkName(s.name)) {
            s.cg = named->cg;
            s.size = named->size;
            s.numbered = true;
        }
        sources.push_back(std::move(s));
    }
    // The numbered first: two pictures that say the same CG and size are both refused.
    std::map<int, std::vector<std::size_t>> byCg;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].numbered) byCg[sources[i].cg].push_back(i);
    for (auto& [cg, at] : byCg)
        for (std::size_t a = 0; a < at.size(); ++a)
            for (std::size_t b = a + 1; b < at.size(); ++b) {
                Source& x = sources[at[a]];
                Source& y = sources[at[b]];
                // Two different single sizes of one CG can coexist, but a whole-set name clashes
                // with any other name of the same CG.
                if (x.size && y.size && *x.size != *y.size) continue;
                const QString both = x.name + u" 和 "_s + y.name + u" 都是 CG "_s + QString::number(cg) + u" 的 "_s +
                                     (x.size ? SizesText(x) : SizesText(y)) + u"，不知道该用哪一个"_s;
                // A source keeps only its first clash message.
                if (x.problem.isEmpty()) x.problem = both;
                if (y.problem.isEmpty()) y.problem = both;
            }
    // The others take the free places in name order.
    std::vector<std::size_t> unnumbered;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!sources[i].numbered) unnumbered.push_back(i);
    std::sort(unnumbered.begin(), unnumbered.end(),
              [&](std::size_t a, std::size_t b) { return NameOrderLess(sources[a].name, sources[b].name); });
    // Unnumbered pictures fill from firstCg, with a negative value treated as 0. They skip every
    // CG a numbered name claims, even a refused one: with numbered 3 and 4 and firstCg 3, the
    // unnumbered take 5, 6 and so on.
    int next = std::max(0, firstCg);
    for (std::size_t i : unnumbered) {
        while (byCg.count(next)) ++next;
        sources[i].cg = next++;
    }
    // The final order puts clean sources first, then sorts by CG, with the whole set before L, M
    // and S. The stable sort keeps name order among equals.
    std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
        if (a.problem.isEmpty() != b.problem.isEmpty()) return a.problem.isEmpty();
        if (a.cg != b.cg) return a.cg < b.cg;
        const int sa = a.size ? static_cast<int>(*a.size) : -1, sb = b.size ? static_cast<int>(*b.size) : -1;
        return sa < sb;
    });
    return sources;
}

}  // namespace kao::batch
