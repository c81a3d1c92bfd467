#pragma once
// The memory of a command that works through a large batch at once. kaotool applying a pack of
// a hundred portraits holds some 160 MB at a time: the pack's pictures, the payloads it writes,
// and the bytes the journal and the pack's record keep. Taken in 4 KB pages, every page costs a
// fault when it is first touched, and on a virtual machine those faults cost more than the
// batch's own work. Set up at start, the main heap is reserved ahead in one piece and backed by
// transparent huge pages where the system lets a program ask for them ("madvise" or "always"),
// and memory freed stays with the process for the rest of the command.
//
// For short commands only: a long-running program (the editor) keeps the allocator's defaults
// and gives memory back. Built with a sanitizer, which brings its own allocator, nothing changes.

namespace kao::platform {

void PrepareHeapForBatches();

}  // namespace kao::platform
