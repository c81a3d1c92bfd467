#pragma once
// The structure of one library file as a write is checked against: the header, both tables,
// where each entry lies and how far it reaches, and which CGs share an entry. A file whose
// tables overlap each other, the header or an entry is damaged, and nothing is written into it;
// every byte a write changes (a payload in the entry's own kind, a size element, which lies in
// the size table) is checked against the structure before the first byte is written.
//
// Reading it costs one read per table and none per entry: entries are indexed by their
// positions in the offset table, and an entry's Kind, which decides how far it reaches, is read
// only where a check needs it (the few entries that start within one longest entry before the
// bytes checked). Those reads are kept with the structure while the file is unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/entry_region.h"
#include "library/file.h"
#include "library/library_reader.h"

namespace kao::library {

class FileStructure {
public:
    // Reads the header and both tables of file, the library of portraits of `size`, and checks
    // them; a damaged file is refused ("library-damaged", naming the file and what overlaps what).
    static Result<FileStructure> Read(const File& file, PortraitSize size);
    // The structure of file as it is now, from an earlier one of the same path: the tables are
    // read again and the entry index kept where the offset table is unchanged; what was read
    // of entries is forgotten. Refuses a damaged file as Read does.
    static Result<FileStructure> Reread(const File& file, FileStructure earlier);

    const LibraryTables& tables() const { return tables_; }
    int entryCount() const { return tables_.header.entryCount; }
    // Whether CG cg is inside both tables.
    bool has(int cg) const { return cg >= 0 && cg < tables_.header.entryCount && cg < tables_.header.sizeCount; }
    // The CGs inside both tables whose offsets name CG cg's entry, ascending (cg among them).
    std::span<const int> sharing(int cg) const;

    // Where a write of `size` into CG cg's entry goes, after every check: the CG inside both
    // tables, the entry inside the file, the payload of the entry's kind inside the file and
    // clear of the header, both tables and every other entry's header and payload.
    Result<WriteRegion> writeRegion(const File& file, int cg, PortraitSize size) const;

    // Where the size element of CG cg lies.
    int64_t sizeElementPos(int cg) const { return tables_.header.sizeTablePos + int64_t{cg} * kSizeElementSize; }

private:
    struct Extent {
        int64_t begin = 0;
        int64_t end = 0;
    };
    enum class Kind : int8_t { Unknown, Raw, Block, Outside };

    FileStructure() = default;
    void index();
    Status checkTables(const File& file) const;
    Kind kindOf(const File& file, std::size_t slot) const;
    // How far an entry reaches; a width that is no portrait width counts as unknownSide's.
    Extent extentOf(const File& file, std::size_t slot, int unknownSide) const;
    // The slots of the entries that reach into [begin, end), other than `except`.
    std::vector<std::size_t> entriesReaching(const File& file, int64_t begin, int64_t end, std::size_t except, int unknownSide) const;
    // The CGs of those entries, for a message: those inside both tables, else the first one naming it.
    std::vector<int> cgsOf(const std::vector<std::size_t>& slots) const;

    LibraryTables tables_;
    int portraitSide_ = 0;             // the texture side of the file's portrait size
    std::vector<int64_t> positions_;   // every entry position in the offset table (>= 0), ascending, once
    std::vector<int> firstCg_;         // per position: the lowest CG whose offset names it
    std::vector<int> memberStart_;     // per position: where its CGs inside both tables start in members_
    std::vector<int> members_;
    std::vector<int> slotOf_;          // per CG of the offset table: its position's index, -1 for a negative one
    mutable std::vector<Kind> kinds_;  // per position, read when first needed
};

}  // namespace kao::library
