#pragma once
// What every program does first, in its main(), before anything else.

namespace kao::platform {

// A write past the file-size limit (ulimit -f) then fails with EFBIG like one on a full disk, and
// the program reports it and leaves nothing half-written, instead of being killed by SIGXFSZ in
// the middle of the write. On Windows, a console the program writes to shows UTF-8, and Qt
// drawing offscreen finds the system's fonts.
void PrepareProcess();

}  // namespace kao::platform
