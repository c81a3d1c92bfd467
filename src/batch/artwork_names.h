#pragma once
// What a picture's file name says about the portrait it makes: "1500.jpg" all three sizes of CG
// 1500, "1500_L.png" (or _M, _S, either case) one size; any other name says nothing, and the
// picture takes the next free place. The window's batch and kaotool's import read names alike.

#include <QString>

#include <optional>

#include "common/portrait.h"

namespace kao::batch {

struct ArtworkName {
    int cg = 0;
    std::optional<PortraitSize> size;  // nothing: all three sizes
    bool operator==(const ArtworkName&) const = default;
};

// The CG and size a file name gives; nothing for a name without them.
std::optional<ArtworkName> ParseArtworkName(const QString& fileName);

// Names in the order a file manager shows them: runs of digits by their value ("2" before "10"),
// the rest without regard to case; names that tie so are ordered by their characters.
bool NameOrderLess(const QString& a, const QString& b);

}  // namespace kao::batch
