#include "library/corner_mask.h"

namespace kao::library {
namespace {

// Masked columns per row: [first run end) from the left, and the run reaching the right edge.
// Top-left, top-right and bottom-left hold a staircase of 5, 3, 2, 1, 1; bottom-right only 4 points.
struct MaskRow {
    int y;
    int leftCount;    // columns 0 .. leftCount-1
    int rightCount;   // columns 60-rightCount .. 59
};
constexpr MaskRow kMaskRows[] = {
    {0, 5, 5}, {1, 3, 3}, {2, 2, 2}, {3, 1, 1}, {4, 1, 1},
    {55, 1, 0}, {56, 1, 0}, {57, 2, 0}, {58, 3, 1}, {59, 5, 3},
};
constexpr int kSide = 60;

}  // namespace

int IsTotalZero(int x, int y)
{
    for (const MaskRow& r : kMaskRows) {
        if (r.y != y) continue;
        if (x >= 0 && x < r.leftCount) return 0;
        if (x < kSide && x >= kSide - r.rightCount) return 0;
        return 99;
    }
    return 99;
}

}  // namespace kao::library
