#pragma once
// Writing whole library files: the demo installation and the test fixtures are made with it.
// Layout written: header, offset table, size table, then the entries in CG order.

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/library_reader.h"

namespace kao::library {

struct BuilderEntry {
    int width = 0;   // written to the size table; the texture side follows from it (-1: an alias)
    int height = 0;
    uint16_t kind = 0;             // kBlockKind for blocks, anything else for raw pixels
    std::vector<uint8_t> payload;  // the blocks, or side*side*4 raw pixel bytes
};

class LibraryBuilder {
public:
    explicit LibraryBuilder(std::string tag = "KAO1") : tag_(std::move(tag)) {}

    void add(BuilderEntry entry) { entries_.push_back(std::move(entry)); }
    // A CG whose offset points at the entry of an earlier CG (small fixtures with many CGs).
    void addAlias(std::size_t ofCg)
    {
        if (entries_[ofCg].width < 0) ofCg = static_cast<std::size_t>(entries_[ofCg].height);
        entries_.push_back(BuilderEntry{-1, static_cast<int>(ofCg), 0, {}});
    }
    std::size_t size() const { return entries_.size(); }

    // Streams the file to path (written whole next to it, then renamed into place).
    Status writeTo(const std::string& path) const;
    // The same bytes in memory, for small fixtures.
    std::vector<uint8_t> bytes() const;

private:
    template <typename Sink>
    void writeParts(Sink&& sink) const;

    std::string tag_;
    std::vector<BuilderEntry> entries_;
};

// A raw entry of the given visible size from an upright picture (blue, green, red, x; rows top
// first); the texture is zero outside the picture, fourth byte 255 inside it.
BuilderEntry RawEntry(int width, int height, const std::vector<uint8_t>& bgrx);

// A block-compressed entry from the same kind of picture.
BuilderEntry BlockEntry(int width, int height, const std::vector<uint8_t>& bgrx);

}  // namespace kao::library
