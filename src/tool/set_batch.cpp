#include "tool/set_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>

#include "library/library_reader.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::tool {
namespace {

const char* const kSizeLetters[3] = {"L", "M", "S"};

// The three files of a set, opened once per worker.
struct SetReader {
    std::array<library::Library, 3> files;
    Status status = Ok();  // the first file that could not be opened
    explicit SetReader(const library::SetPaths& paths)
    {
        for (int s = 0; s < 3; ++s)
            if (auto opened = files[s].open(paths[s]); !opened && status) status = opened;
    }
    int count(int s) const { return files[s].isOpen() ? files[s].tables().header.entryCount : 0; }
};

}  // namespace

Result<ImportPlan> PlanImport(const library::SetPaths& paths, const QString& dir, const Progress& progress)
{
    if (!QFileInfo(dir).isDir()) return MakeError("folder-missing", (u"文件夹不存在："_s + dir).toStdString());
    // <cg>_<L|M|S>.<any suffix>, letter case aside. Every entry of the folder is looked at, so
    // that what is named like a picture but is none, and two pictures for one place, are
    // listed as problems instead of being skipped or chosen between in silence.
    static const QRegularExpression pattern(u"^(\\d{1,6})_([LMS])\\.[^.]+$"_s, QRegularExpression::CaseInsensitiveOption);
    struct Candidates {
        std::array<QString, 3> paths;
        std::vector<std::string> problems;
    };
    std::map<int, Candidates> files;
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir).toStdString(), ec)) entries.push_back(entry);
    if (ec) return MakeError("folder-unreadable", (u"无法读取文件夹："_s + dir).toStdString());
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
        const auto m = pattern.match(name);
        if (!m.hasMatch()) continue;
        const auto s = static_cast<std::size_t>(QStringLiteral("LMS").indexOf(m.captured(2).toUpper()));
        Candidates& c = files[m.captured(1).toInt()];
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) {  // follows links: a dangling one is no file either
            c.problems.push_back(name.toStdString() + " 不是普通文件（文件夹、管道、设备或失效的链接）");
            continue;
        }
        if (!c.paths[s].isEmpty()) {
            c.problems.push_back(QFileInfo(c.paths[s]).fileName().toStdString() + " 和 " + name.toStdString() +
                                 " 是同一个 CG 同一尺寸的两个图片，不知道该用哪一个");
            continue;
        }
        c.paths[s] = QDir(dir).filePath(name);
    }
    SetReader probe(paths);
    if (!probe.status) return probe.status.error();

    struct Checked {
        int cg = 0;
        library::PortraitWrite write;
        std::string changed;
        std::string encoded;
        std::vector<std::string> problems;
    };
    std::vector<Checked> checked(files.size());
    std::vector<std::pair<int, Candidates>> work(files.begin(), files.end());
    const int workers = DefaultWorkers();
    std::vector<std::optional<SetReader>> readers(static_cast<std::size_t>(workers));
    ParallelFor(static_cast<int>(work.size()), workers, [&](int i, int w) {
        auto& reader = readers[static_cast<std::size_t>(w)];
        if (!reader) reader.emplace(paths);
        Checked& c = checked[static_cast<std::size_t>(i)];
        c.cg = work[static_cast<std::size_t>(i)].first;
        c.problems = work[static_cast<std::size_t>(i)].second.problems;
        c.write.cg = c.cg;
        library::PixelGrid grid;
        for (int s = 0; s < 3; ++s) {
            const auto& header = reader->files[s].tables().header;
            if (c.cg >= header.entryCount || c.cg >= header.sizeCount)
                c.problems.push_back(std::string(kSizeLetters[s]) + " 库中没有这个 CG");
        }
        for (int s = 0; s < 3; ++s) {
            const QString& path = work[static_cast<std::size_t>(i)].second.paths[static_cast<std::size_t>(s)];
            if (path.isEmpty()) continue;
            const std::string file = QFileInfo(path).fileName().toStdString();
            auto image = picture::LoadPicture(path);
            if (!image) {
                c.problems.push_back(file + " 无法读取：" + image.error().message);
                continue;
            }
            library::Picture pic = picture::PictureFromImage(*image);
            if (auto ok = library::CheckPictureSize(static_cast<PortraitSize>(s), pic); !ok) {
                c.problems.push_back(file + "：" + ok.error().message);
                continue;
            }
            // A picture that shows what the set already shows changes nothing.
            if (reader->files[s].read(c.cg, grid) && library::VisiblePixels(grid) == pic.pixels) continue;
            auto entry = reader->files[s].entry(c.cg);
            if (entry && entry->payload == library::PayloadKind::Block)
                c.encoded += std::string(c.encoded.empty() ? "" : " ") + kSizeLetters[s];
            c.changed += std::string(c.changed.empty() ? "" : " ") + kSizeLetters[s];
            c.write.pictures[static_cast<std::size_t>(s)] = std::move(pic);
        }
    }, progress);

    ImportPlan plan;
    for (Checked& c : checked) {
        if (!c.problems.empty()) {
            std::string reasons;
            for (const auto& p : c.problems) reasons += (reasons.empty() ? "" : "; ") + p;
            plan.refused.emplace_back(c.cg, reasons);
        } else if (c.changed.empty()) {
            plan.unchanged.push_back(c.cg);
        } else {
            plan.changes.push_back("CG " + std::to_string(c.cg) + ": " + c.changed);
            plan.encodes.push_back(c.encoded.empty() ? std::string() : "CG " + std::to_string(c.cg) + ": " + c.encoded);
            plan.writes.push_back(std::move(c.write));
        }
    }
    return plan;
}

}  // namespace kao::tool
