#pragma once
// A small pool of threads over a range of work: each thread takes the next index until none is
// left, and the call returns when all are done.

#include <functional>

namespace kao {

using Progress = std::function<void(int done, int total)>;

// The threads a batch command runs on unless told otherwise: one per core.
int DefaultWorkers();

// Runs work(i, worker) for i in [0, n) on `workers` threads (worker: 0 .. workers - 1, for
// state of its own). Progress is reported after each item, one report at a time.
void ParallelFor(int n, int workers, const std::function<void(int, int)>& work, const Progress& progress = {});

}  // namespace kao
