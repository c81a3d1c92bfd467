#pragma once
// The originals store: the first time a portrait's entry is changed, the bytes it held before
// (the payload region the writer overwrites, and its size-table element) are kept, so that the
// original portrait can be put back at any later time. The store lives beside the library set,
// so every program that writes the set keeps and finds the same originals.
//
// Layout: <folder of the set>/kaoedit-originals/<library file name>/<cg>.orig. A record (see
// record_file.h), magic "KAOORIG1": u32 CG, u64 position of the payload region (EntryPos + 56
// for raw pixels, EntryPos + 44 for blocks), u32 its length, the region's bytes, the 12 bytes of
// the size-table element. A restore puts a record back only where the entry's kind still puts
// its payload, at the same length. Records are written whole and
// renamed into place, and never rewritten; a record's age is its file's modification time.
//
// A save keeps its originals pending first, as <folder of the set>/kaoedit-originals/<library
// file name>.pending/<cg>.orig (invisible to has(), find() and kept()), and makes them kept
// records only once its bytes are on disk; a save that fails removes them. The pending folder
// goes once it is empty. One found later was
// left by a save that ended on the way: it is kept where the entry no longer holds its bytes
// (the save stood), and removed where it does (the save never happened, or was rolled back).
//
// Earlier versions kept a store in each program folder: <program folder>/originals/<library
// file name>-<16 hex digits>/ with source.txt naming the library file. Such a store is merged
// in once (the older record of an entry wins) and its folder renamed to end in ".merged".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

class FlushGroup;

struct OriginalEntry {
    int cg = 0;
    int64_t position = 0;            // where the payload region starts (EntryPos + 56 raw, + 44 blocks)
    std::vector<uint8_t> payload;    // the region's bytes as they were
    std::array<uint8_t, 12> sizeElement{};
};

// The record's bytes, and the entry of a record (the CG must be the one asked for).
std::vector<uint8_t> OriginalRecordBytes(const OriginalEntry& entry);
Result<OriginalEntry> ParseOriginalRecord(const std::vector<uint8_t>& bytes, const std::string& path);

class OriginalsStore {
public:
    // The store of the set whose files lie in setFolder.
    static std::string FolderBeside(const std::string& setFolder);

    explicit OriginalsStore(std::string folder) : folder_(std::move(folder)) {}
    const std::string& folder() const { return folder_; }

    bool has(const std::string& libraryPath, int cg) const;
    // Keeps the entry unless an original of that CG is kept already (the first one counts).
    Status keep(const std::string& libraryPath, const OriginalEntry& entry);
    Result<std::optional<OriginalEntry>> find(const std::string& libraryPath, int cg) const;
    // The CG numbers with a kept original, ascending.
    std::vector<int> kept(const std::string& libraryPath) const;

    // The pending side of the store, for a save that has not yet committed. With a group, the
    // record and the names are flushed with the group's phase; without one, each on its own.
    Status keepPending(const std::string& libraryPath, const OriginalEntry& entry, FlushGroup* group = nullptr);
    // Makes a pending record a kept one, unless an original of that CG is kept already.
    Status commitPending(const std::string& libraryPath, int cg, FlushGroup* group = nullptr);
    void discardPending(const std::string& libraryPath, int cg);
    // The pending folder of libraryPath's records, once it holds none.
    void removeEmptyPending(const std::string& libraryPath) const;
    // For the holder of the set's exclusive lock, once every journal is rolled back: decides
    // every pending record of libraryPath by what the file holds now.
    Status resolvePending(const std::string& libraryPath);

    std::string recordPath(const std::string& libraryPath, int cg) const;
    std::string pendingPath(const std::string& libraryPath, int cg) const;
    // The folder that holds the records of one library file.
    std::string fileFolder(const std::string& libraryPath) const;

    // Merges the records an earlier version kept for libraryPath in a program folder's store,
    // then renames that store's folder so that it is merged once. Where both hold a CG, the
    // older record stays. Damaged records are left where they are.
    Status mergeLegacy(const std::string& legacyFolder, const std::string& libraryPath);

private:
    std::string folder_;
};

// The originals one save keeps: pending until commit(), removed if the save goes without it.
// With a group, the records are written unflushed and told to it, so that the whole batch's
// originals reach the disk in the group's one flush (before the journal), and commit()'s renames
// in its next one.
class PendingOriginals {
public:
    explicit PendingOriginals(std::string storeFolder, FlushGroup* group = nullptr) : store_(std::move(storeFolder)), group_(group) {}
    PendingOriginals(const PendingOriginals&) = delete;
    PendingOriginals& operator=(const PendingOriginals&) = delete;
    ~PendingOriginals();

    const OriginalsStore& store() const { return store_; }
    Status keep(const std::string& libraryPath, const OriginalEntry& entry);
    // The save stands: every pending record becomes a kept one. One that cannot is left
    // pending for the next writer to resolve. With a group, the renames wait for its flush.
    void commit();

private:
    void removeEmptyFolders() const;

    OriginalsStore store_;
    FlushGroup* group_ = nullptr;
    std::vector<std::pair<std::string, int>> pending_;
};

}  // namespace kao::library
