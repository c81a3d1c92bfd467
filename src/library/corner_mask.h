#pragma once
// The corner mask of the 60 x 60 S portrait: 40 points cut off at the corners, which are stored
// white with a fourth byte of 0.

namespace kao::library {

// 0 for a masked point, 99 for every other point (including points outside 0..59). x is the column
// and y the row counted from the top.
int IsTotalZero(int x, int y);

}  // namespace kao::library
