/*
 * Lists each CG the originals store keeps for any of a set's three files, with whether the files
 * still hold those originals. Under a shared lock on all three files, each file with kept CGs has
 * its tables read, and every record is compared with that file's size element and payload region.
 * An ordered map combines the verdicts per CG, which also sorts the result.
 */
#include "library/kept_originals.h"

#include <algorithm>
#include <map>

#include "library/file.h"
#include "library/format.h"
#include "library/library_reader.h"
#include "library/originals_store.h"

namespace kao::library {
namespace {

// Whether the file holds the kept region and size element of the entry now.
bool HoldsOriginal(const File& file, const LibraryTables& tables, const OriginalEntry& e)
{
    const std::size_t element = static_cast<std::size_t>(e.cg) * kSizeElementSize;
    // A CG beyond the header's size count, or a size element running past the table, counts as not
    // in place rather than failing the listing.
    if (e.cg >= tables.header.sizeCount || element + kSizeElementSize > tables.sizeTable.size()) return false;
    if (!std::equal(e.sizeElement.begin(), e.sizeElement.end(), tables.sizeTable.begin() + static_cast<std::ptrdiff_t>(element)))
        return false;
    if (e.position < 0 || e.position + static_cast<int64_t>(e.payload.size()) > file.size()) return false;
    std::vector<uint8_t> now(e.payload.size());
    return file.readAt(e.position, now.data(), now.size()) && now == e.payload;
}

}  // namespace

Result<std::vector<KeptOriginal>> ListKeptOriginals(const SetPaths& paths, const AccessOptions& options)
{
    auto access = LockForReading({paths.begin(), paths.end()}, options);
    if (!access) return access.error();
    const OriginalsStore store(SetOriginalsFolder(paths));
    std::map<int, bool> inPlace;
    for (const std::string& path : paths) {
        const std::vector<int> cgs = store.kept(path);
        if (cgs.empty()) continue;
        auto file = File::OpenRead(path);
        if (!file) return file.error();
        auto tables = ReadTables(*file);
        if (!tables) return tables.error();
        for (int cg : cgs) {
            auto original = store.find(path, cg);
            // A record that is absent or fails to load counts as not in place.
            const bool holds = original && *original && HoldsOriginal(*file, *tables, **original);
            auto [it, added] = inPlace.try_emplace(cg, holds);
            if (!added) it->second = it->second && holds;
        }
    }
    std::vector<KeptOriginal> kept;
    kept.reserve(inPlace.size());
    for (const auto& [cg, holds] : inPlace) kept.push_back({cg, holds});
    return kept;
}

}  // namespace kao::library
