/*
 * Builds pixel data that can be predicted from its inputs, and writes library sets of three files
 * for tests. Pattern fills four bytes per pixel from the coordinates and a seed. MakeSet goes over
 * the three portrait sizes in kPortraitDims, adds one entry per CG to a LibraryBuilder and writes
 * each file into the TempDir, throwing when a write fails.
 */
#include "library_fixture.h"

#include <stdexcept>

#include "library/format.h"

namespace kao::library::testing {

std::vector<uint8_t> Pattern(int width, int height, int seed)
{
    // The size is cast to size_t before multiplying, so that width times height times four is not
    // computed in int.
    std::vector<uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = px.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>(x + seed);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(seed);
            p[3] = 255;
        }
    return px;
}

Picture PatternPicture(int width, int height, int seed) { return Picture{width, height, Pattern(width, height, seed)}; }

std::array<Picture, 3> PatternPortrait(int seed)
{
    return {PatternPicture(240, 240, seed), PatternPicture(96, 120, seed), PatternPicture(60, 60, seed)};
}

SetPaths MakeSet(const TempDir& dir, const std::vector<uint16_t>& kinds)
{
    const char* const names[3] = {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"};
    SetPaths paths;
    for (int s = 0; s < 3; ++s) {
        const PortraitDims& d = kPortraitDims[s];
        LibraryBuilder builder;
        for (std::size_t cg = 0; cg < kinds.size(); ++cg) {
            // The seed cg*7+1 gives each CG its own pattern: CG 0 gets seed 1, CG 2 gets seed 15.
            const auto px = Pattern(d.width, d.height, static_cast<int>(cg) * 7 + 1);
            // Only kBlockKind makes a block entry; every other kind value is written raw.
            builder.add(kinds[cg] == kBlockKind ? BlockEntry(d.width, d.height, px) : RawEntry(d.width, d.height, px));
        }
        paths[s] = dir.path(names[s]);
        if (!builder.writeTo(paths[s])) throw std::runtime_error("fixture not written");
    }
    return paths;
}

}  // namespace kao::library::testing
