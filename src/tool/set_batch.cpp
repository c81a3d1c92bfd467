#include "tool/set_batch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "batch/artwork_names.h"
#include "framing/prepare.h"
#include "library/library_reader.h"
#include "picture/picture_io.h"
#include "platform/native_path.h"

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

namespace {

// The pictures of an import folder per CG: <cg>_<L|M|S>.<any suffix>, letter case aside. Every
// entry of the folder is looked at, so that what is named like a picture but is none, and two
// pictures for one place, are listed as problems instead of being skipped or chosen between in
// silence. Only names are kept.
struct Candidates {
    std::array<std::string, 3> names;
    std::string whole;  // with fit: <cg>.<suffix>, for all three sizes
    std::vector<std::string> problems;
};

constexpr std::size_t kWhole = 3;

Result<std::map<int, Candidates>> FolderPictures(const QString& dir, ImportFit fit)
{
    struct Found {
        std::string name;
        int cg;
        std::size_t size;
        bool regular;
        bool operator<(const Found& o) const { return name < o.name; }
    };
    std::vector<Found> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::FsPath(dir), ec)) {
        const QString name = platform::FromFsPath(entry.path().filename());
        const auto named = batch::ParseArtworkName(name);
        // A name for all three sizes is a picture of any size: only fitting takes it.
        if (!named || (!named->size && fit != ImportFit::Frame)) continue;
        std::error_code typeError;
        found.push_back({name.toStdString(), named->cg, named->size ? static_cast<std::size_t>(*named->size) : kWhole,
                         entry.is_regular_file(typeError)});  // follows links: a dangling one is no file either
    }
    if (ec) return MakeError("folder-unreadable", (u"无法读取文件夹："_s + dir).toStdString());
    std::sort(found.begin(), found.end());
    std::map<int, Candidates> files;
    for (const Found& f : found) {
        Candidates& c = files[f.cg];
        if (!f.regular) {
            c.problems.push_back(f.name + " 不是普通文件（文件夹、管道、设备或失效的链接）");
            continue;
        }
        std::string& place = f.size == kWhole ? c.whole : c.names[f.size];
        if (!place.empty()) {
            c.problems.push_back(place + " 和 " + f.name + " 是同一个 CG 同一尺寸的两个图片，不知道该用哪一个");
            continue;
        }
        place = f.name;
    }
    // A picture for all three sizes and one for a single size both say what that size shows.
    for (auto& [cg, c] : files)
        if (!c.whole.empty())
            for (const std::string& name : c.names)
                if (!name.empty()) c.problems.push_back(c.whole + " 和 " + name + " 是同一个 CG 同一尺寸的两个图片，不知道该用哪一个");
    return files;
}

}  // namespace

Result<ImportPlan> PlanImport(const library::SetPaths& paths, const QString& dir, const Progress& progress, ImportFit fit)
{
    if (!QFileInfo(dir).isDir()) return MakeError("folder-missing", (u"文件夹不存在："_s + dir).toStdString());
    auto folder = FolderPictures(dir, fit);
    if (!folder) return folder.error();
    if (auto opened = SetReader(paths).status; !opened) return opened.error();

    // Each CG's pictures read and compared with what the set shows, on every core; only what a
    // CG brings (a write or its problems) is kept, not the CG itself.
    struct Outcome {
        int cg = 0;
        library::PortraitWrite write;
        std::string changed;
        std::string encoded;
        std::string problems;
        std::string framed;
    };
    const std::vector<std::pair<const int, Candidates>*> work = [&] {
        std::vector<std::pair<const int, Candidates>*> w;
        w.reserve(folder->size());
        for (auto& entry : *folder) w.push_back(&entry);
        return w;
    }();
    std::mutex collecting;
    std::vector<Outcome> outcomes;  // CGs with a change or a problem
    std::vector<int> unchanged;
    std::vector<std::pair<int, std::string>> framed;
    const int workers = DefaultWorkers();
    std::vector<std::optional<SetReader>> readers(static_cast<std::size_t>(workers));
    ParallelFor(static_cast<int>(work.size()), workers, [&](int i, int w) {
        auto& reader = readers[static_cast<std::size_t>(w)];
        if (!reader) reader.emplace(paths);
        const auto& [cg, candidates] = *work[static_cast<std::size_t>(i)];
        Outcome o;
        o.cg = cg;
        o.write.cg = cg;
        std::vector<std::string> problems = candidates.problems;
        library::PixelGrid grid;
        for (int s = 0; s < 3; ++s) {
            const auto& header = reader->files[s].tables().header;
            if (cg >= header.entryCount || cg >= header.sizeCount) problems.push_back(std::string(kSizeLetters[s]) + " 库中没有这个 CG");
        }
        // With fit, a picture of another size than its portrait's is framed once for every size
        // it gives; the portraits come from its frames.
        std::optional<framing::Prepared> wholePicture;
        bool anyFramed = false, anyFace = false;
        const auto framedPortrait = [&](const std::string& file, int s) -> Result<QImage> {
            const QString path = QDir(dir).filePath(QString::fromStdString(file));
            if (fit == ImportFit::Exact) return picture::LoadPicture(path);
            auto prepared = framing::PreparePicture(path);
            if (!prepared) return prepared.error();
            if (prepared->picture.size() == framing::PortraitPixels(s)) return prepared->picture;
            anyFramed = true;
            anyFace = anyFace || prepared->faceFound();
            return prepared->portraits[static_cast<std::size_t>(s)];
        };
        if (!candidates.whole.empty() && candidates.problems.empty()) {
            auto prepared = framing::PreparePicture(QDir(dir).filePath(QString::fromStdString(candidates.whole)));
            if (prepared) {
                anyFramed = true;
                anyFace = prepared->faceFound();
                wholePicture = std::move(*prepared);
            } else {
                problems.push_back(candidates.whole + " 无法读取：" + prepared.error().message);
            }
        }
        for (int s = 0; s < 3; ++s) {
            std::string file = candidates.names[static_cast<std::size_t>(s)];
            Result<QImage> image = QImage();
            if (wholePicture) {
                file = candidates.whole;
                image = wholePicture->picture.size() == framing::PortraitPixels(s) ? wholePicture->picture
                                                                                    : wholePicture->portraits[static_cast<std::size_t>(s)];
            } else {
                if (file.empty()) continue;
                image = framedPortrait(file, s);
            }
            if (!image) {
                problems.push_back(file + " 无法读取：" + image.error().message);
                continue;
            }
            library::Picture pic = picture::PictureFromImage(*image);
            if (auto ok = library::CheckPictureSize(static_cast<PortraitSize>(s), pic); !ok) {
                problems.push_back(file + "：" + ok.error().message);
                continue;
            }
            // A picture that shows what the set already shows changes nothing.
            if (reader->files[s].read(cg, grid) && library::VisiblePixels(grid) == pic.pixels) continue;
            auto entry = reader->files[s].entry(cg);
            if (entry && entry->payload == library::PayloadKind::Block)
                o.encoded += std::string(o.encoded.empty() ? "" : " ") + kSizeLetters[s];
            o.changed += std::string(o.changed.empty() ? "" : " ") + kSizeLetters[s];
            o.write.pictures[static_cast<std::size_t>(s)] = std::move(pic);
        }
        for (const auto& p : problems) o.problems += (o.problems.empty() ? "" : "; ") + p;
        std::lock_guard lock(collecting);
        if (fit == ImportFit::Frame) framed.emplace_back(cg, !anyFramed ? "exact" : anyFace ? "face" : "no-face");
        if (o.problems.empty() && o.changed.empty()) unchanged.push_back(cg);
        else outcomes.push_back(std::move(o));
    }, progress);
    std::sort(unchanged.begin(), unchanged.end());
    std::sort(framed.begin(), framed.end());
    std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.cg < b.cg; });

    // The writer's own checks of every write, as the write will run them: what it would refuse
    // is refused here, so that a dry run never promises what the write refuses.
    std::vector<library::PortraitWrite> writes;
    std::vector<std::size_t> writeOf;
    for (std::size_t k = 0; k < outcomes.size(); ++k)
        if (outcomes[k].problems.empty()) {
            writes.push_back(std::move(outcomes[k].write));
            writeOf.push_back(k);
        }
    library::WritePlan checked = library::PlanPortraitWrites(paths, writes);
    if (!checked.fileProblems.empty()) return checked.fileProblems.front();
    bool refusedMore = false;
    for (std::size_t j = 0; j < writes.size(); ++j)
        for (const Error& e : checked.problems[j]) {
            std::string& p = outcomes[writeOf[j]].problems;
            p += (p.empty() ? "" : "; ") + e.message;
            refusedMore = true;
        }

    ImportPlan plan;
    plan.unchanged = std::move(unchanged);
    plan.framed = std::move(framed);
    for (std::size_t j = 0; j < writes.size(); ++j) outcomes[writeOf[j]].write = std::move(writes[j]);
    for (Outcome& o : outcomes) {
        if (!o.problems.empty()) {
            plan.refused.emplace_back(o.cg, std::move(o.problems));
            continue;
        }
        plan.changes.push_back("CG " + std::to_string(o.cg) + ": " + o.changed);
        plan.encodes.push_back(o.encoded.empty() ? std::string() : "CG " + std::to_string(o.cg) + ": " + o.encoded);
        plan.writes.push_back(std::move(o.write));
    }
    plan.shared = refusedMore ? library::PlanPortraitWrites(paths, plan.writes).shared : std::move(checked.shared);
    return plan;
}

}  // namespace kao::tool
