#pragma once
// The memory of a command that works through a large batch at once. kaotool applying a pack of
// a hundred portraits holds some 160 MB at a time: the pack's pictures, the payloads it writes,
// and the bytes the journal and the pack's record keep. Taken in 4 KB pages, every page costs a
// fault when it is first touched, and on a virtual machine those faults cost more than the
// batch's own work. Set up at start, the main heap is reserved ahead in one piece and backed by
// transparent huge pages where the system lets a program ask for them ("madvise" or "always"),
// and memory freed stays with the process for the rest of the command.
//
// For short commands only: a long-running program (the editor) gives memory back. Its start is
// the same kind of work on a smaller scale, though: its first page is drawn into a few pictures
// of megabytes each (the grid's background, the page's portraits, the window itself), and a
// fault per 4 KB page of them costs as much as their drawing. So the editor reserves a smaller
// heap ahead for its start, backed by huge pages the same way, and once its first page is up the
// heap goes back to giving memory freed to the system and takes no more huge pages. Built with a
// sanitizer, which brings its own allocator, nothing changes.

namespace kao::platform {

void PrepareHeapForBatches();

// At the start of a window program, before anything is allocated in earnest.
void PrepareHeapForStart();
// Once the first window is up: memory freed from now on goes back to the system, and the heap
// takes no more huge pages.
void SettleHeapAfterStart();

}  // namespace kao::platform
