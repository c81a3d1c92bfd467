/*
 * Tells which kept portraits differ from their originals. changed() clears every cache when the
 * set's paths change and stamps each of the set's files. For each CG it then either reuses a
 * cached answer whose stamps still match, or compares every file that holds a record for it.
 * record() caches each original's position, length, size element and a hash of its bytes, keyed by
 * the record file's path and read again when that file's stamp differs. Library files are opened
 * lazily, at most once per call.
 */
#include "portraits/kept_states.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

#include "library/format.h"
#include "library/library_reader.h"
#include "library/originals_store.h"
#include "library/set_access.h"

namespace kao::portraits {
namespace {

// Only a hash of the payload is kept; the comparison treats equal hashes as equal bytes.
std::size_t Digest(const std::vector<uint8_t>& bytes)
{
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One of the set's files, opened with its tables when a comparison first needs it.
struct OpenedFile {
    bool tried = false;
    std::optional<library::File> file;
    library::LibraryTables tables;
};

}  // namespace

const KeptStates::Record& KeptStates::record(const std::string& recordPath, const std::string& libraryPath, int cg)
{
    const auto stamp = library::StampOf(recordPath);
    auto found = records_.find(recordPath);
    // Records are written whole under a new name, never in place: the stamp tells a new one.
    if (found != records_.end() && stamp && found->second.stamp == *stamp) return found->second;
    Record r;
    // Without a stamp the cached record never matches, so the record is read again on every call.
    if (stamp) r.stamp = *stamp;
    const library::OriginalsStore store(library::SetOriginalsFolder(paths_));
    // A record that is missing or unreadable leaves readable false, and holds() then counts the
    // entry as changed.
    if (auto original = store.find(libraryPath, cg); original && *original) {
        const library::OriginalEntry& e = **original;
        r.readable = true;
        r.position = e.position;
        r.length = e.payload.size();
        r.sizeElement = e.sizeElement;
        r.digest = Digest(e.payload);
    }
    return records_[recordPath] = r;
}

std::vector<int> KeptStates::changed(const library::SetPaths& paths, std::vector<int> cgs)
{
    if (paths != paths_) {
        paths_ = paths;
        records_.clear();
        answers_.clear();
    }
    Stamps stamps;
    bool settled = true;
    const auto now = std::chrono::system_clock::now();
    for (std::size_t s = 0; s < paths.size(); ++s) {
        if (auto stamp = library::StampOf(paths[s])) stamps[s] = *stamp;
        // The call counts as settled only when every file has a stamp and every stamp has settled.
        settled = settled && stamps[s] && stamps[s]->settledAt(now, library::kTimestampSettle);
    }

    const library::OriginalsStore store(library::SetOriginalsFolder(paths));
    std::array<OpenedFile, 3> files;
    const auto opened = [&](std::size_t s) -> OpenedFile& {
        OpenedFile& f = files[s];
        // std::exchange returns the old flag, so a second call gets whatever the first attempt
        // left, failure included.
        if (std::exchange(f.tried, true)) return f;
        auto file = library::File::OpenRead(paths[s]);
        if (!file) return f;
        auto tables = library::ReadTables(*file);
        if (!tables) return f;
        f.file = std::move(*file);
        f.tables = std::move(*tables);
        return f;
    };
    // Whether the entry of cg in file s holds the kept record: its size element and its region.
    const auto holds = [&](std::size_t s, int cg) {
        const Record& r = record(store.recordPath(paths[s], cg), paths[s], cg);
        const OpenedFile& f = opened(s);
        // The cg bound guards the size-table read below.
        if (!r.readable || !f.file || cg >= f.tables.header.sizeCount) return false;
        // For example, cg 3's element starts 3 * kSizeElementSize bytes into the size table.
        const auto element = f.tables.sizeTable.begin() + static_cast<std::ptrdiff_t>(cg * library::kSizeElementSize);
        if (!std::equal(r.sizeElement.begin(), r.sizeElement.end(), element)) return false;
        std::vector<uint8_t> now(r.length);
        return f.file->readAt(r.position, now.data(), now.size()) && Digest(now) == r.digest;
    };

    std::vector<int> changed;
    // Sorted first so the result comes out ascending.
    std::sort(cgs.begin(), cgs.end());
    for (int cg : cgs) {
        const auto answer = answers_.find(cg);
        bool differs = false;
        if (answer != answers_.end() && answer->second.files == stamps) {
            differs = answer->second.changed;
        } else {
            for (std::size_t s = 0; s < paths.size() && !differs; ++s)
                differs = store.has(paths[s], cg) && !holds(s, cg);
            // An answer from unsettled files is dropped, so the next call compares again.
            if (settled) answers_[cg] = {stamps, differs};
            else answers_.erase(cg);
        }
        if (differs) changed.push_back(cg);
    }
    return changed;
}

}  // namespace kao::portraits
