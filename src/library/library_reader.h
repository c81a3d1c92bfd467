#pragma once
// Reading portrait library files: the header and both tables, and any entry into a pixel grid.
// Every malformed piece (counts of zero or less, tables or entries past the end of the file,
// widths outside 0..256) reads as an error, never as a crash or an allocation beyond the file.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "library/entry_fingerprint.h"
#include "library/file.h"

namespace kao::library {

struct LibraryHeader {
    std::array<uint8_t, 4> tag{};
    int32_t entryCount = 0;
    int32_t offsetTablePos = 0;
    int32_t sizeCount = 0;
    int32_t sizeTablePos = 0;
};

// The header and both tables of one file, as read from it.
struct LibraryTables {
    LibraryHeader header;
    std::vector<int32_t> entryPos;    // offset table: EntryPos of CG n
    std::vector<uint8_t> sizeTable;   // size table, raw bytes (12 per element), rewritten whole

    int width(int cg) const;
    int height(int cg) const;
    void setSize(int cg, int width, int height);
};

// Reads and checks the header and both tables.
Result<LibraryTables> ReadTables(const File& file);

enum class PayloadKind { Raw, Block };

// Where an entry lies and what it holds, checked against the file.
struct EntryInfo {
    int cg = 0;
    int64_t pos = 0;           // EntryPos
    int16_t kind = 0;          // raw Kind field
    PayloadKind payload = PayloadKind::Raw;
    int width = 0;             // visible size from the size table
    int height = 0;
    int side = 0;              // texture side T
    int64_t payloadPos = 0;    // first byte of the blocks or of the raw pixels
    int64_t payloadBytes = 0;
};

// Locates CG cg: inside both tables, a width with a texture side, a height the texture can show,
// and the entry header and payload inside the file.
Result<EntryInfo> LocateEntry(const File& file, const LibraryTables& tables, int cg);

// T x T pixels of blue, green, red and a fourth byte, row 0 on top.
struct PixelGrid {
    int side = 0;
    int width = 0;   // visible part: the top-left width x height pixels
    int height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * side * 4; }
};

// How long after a file's last change its timestamps are trusted to show the next one: longer
// than the coarsest timestamps in use (a clock tick; FAT keeps modification times to 2 s).
inline constexpr std::chrono::milliseconds kTimestampSettle{3000};

// The one open library: the file stays open between reads so that a page of entries is read
// without reopening it. Opening another file closes the first.
class Library {
public:
    // Opens read-only; never creates a missing file. On failure nothing stays open.
    Status open(const std::string& path);
    // Keeps the open file with its tables while path names that same file, unchanged: the same
    // device, inode, size, modification and change times, which had already settled when it was
    // opened (so that a later write within the same timestamp tick cannot hide). Otherwise it
    // opens path afresh. Writers write in place, so the open file always reads their bytes; what
    // this guards are the tables.
    Status reopen(const std::string& path, std::chrono::milliseconds settle = kTimestampSettle);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }
    const LibraryTables& tables() const { return tables_; }
    int64_t fileSize() const { return file_.size(); }

    Result<EntryInfo> entry(int cg) const;
    // Reads CG cg into grid, reusing its storage. On failure the grid is left empty (side 0).
    // located, when given, receives where the entry lies and its kind once it is found.
    Status read(int cg, PixelGrid& grid, EntryInfo* located = nullptr);
    // What CG cg's entry holds now for a write of `size` (see entry_fingerprint.h): taken under
    // the same lock as the read it belongs to, and handed to the writer with the save.
    Result<EntryFingerprint> fingerprint(int cg, PortraitSize size) const;

private:
    Status openSettling(const std::string& path, std::chrono::milliseconds settle);

    File file_;
    LibraryTables tables_;
    bool settled_ = false;  // the file's times lay `settle` in the past when it was opened
    std::vector<uint8_t> blocks_;
};

// The visible picture of a grid, upright: width x height pixels of blue, green, red, alpha 255,
// rows top first.
std::vector<uint8_t> VisiblePixels(const PixelGrid& grid);

}  // namespace kao::library
