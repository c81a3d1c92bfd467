/*
 * Runs a batch's write through the library's set writer and helps the window decide what to do
 * after a refusal. ApplyBatch opens the writer, which waits for the set's lock, and gives its
 * checks a last call that is the final place a stop is heard. ExpectAsFound and DescribeChanged
 * both read the changed list that a refused write filled.
 */
#include "batch/batch_write.h"

namespace kao::batch {

Result<ApplyOutcome> ApplyBatch(const library::SetPaths& set, const std::vector<library::PortraitWrite>& writes,
                                const ApplyOptions& options, std::vector<library::ChangedEntry>* changed)
{
    constexpr int kSteps = 3;  // the lock, the checks, the write
    const auto progress = [&](int done) {
        if (options.progress) options.progress(done, kSteps);
    };
    const auto stopped = [&] { return options.stop && options.stop->load(); };
    progress(0);
    library::WriteOptions write = options.write;
    // The lock wait ends on the batch's stop as well as on any cancel the program's options
    // already had; that earlier one is captured by value, so the new lambda never calls itself.
    write.lockWait.cancelled = [&, before = write.lockWait.cancelled] { return stopped() || (before && before()); };
    auto writer = library::SetWriter::Open(set, write);
    // A failed open while stopped is reported as cancelled, whatever the writer's own error was.
    if (!writer && stopped()) return MakeError("cancelled", "已取消，什么都没有写入");
    if (!writer) return writer.error();
    if (stopped()) return MakeError("cancelled", "已取消，什么都没有写入");
    progress(1);
    ApplyOutcome outcome;
    outcome.rolledBack = writer->rolledBack();
    outcome.shared = writer->shared(writes);
    // The last moment to stop: once the checks pass, the journal and the files follow.
    const auto lastCall = [&](const library::PlannedWrite&) -> Status {
        // The writer calls this after its checks pass, so an error here still leaves the set
        // untouched.
        if (stopped()) return MakeError("cancelled", "已取消，什么都没有写入");
        progress(2);
        return Ok();
    };
    if (auto s = writer->write(writes, changed, lastCall); !s) return s.error();
    outcome.written = static_cast<int>(writes.size());
    progress(kSteps);
    return outcome;
}

void ExpectAsFound(std::vector<library::PortraitWrite>& writes, const std::vector<library::ChangedEntry>& changed)
{
    // Only the sizes that changed are reset: a change to CG 12's L and M sets expected[L] and
    // expected[M] to what was found, and S keeps what the row read.
    for (const library::ChangedEntry& c : changed)
        for (library::PortraitWrite& w : writes)
            if (w.cg == c.cg)
                for (PortraitSize size : c.sizes) w.expected[static_cast<int>(size)] = c.found[static_cast<int>(size)];
}

std::string DescribeChanged(const std::vector<library::ChangedEntry>& changed)
{
    std::string out;
    // The separator goes before every entry but the first.
    for (const library::ChangedEntry& c : changed)
        out += (out.empty() ? "" : "，") + std::string("CG ") + std::to_string(c.cg) + "（" + library::DescribeSizes(c.sizes) + "）";
    return out;
}

}  // namespace kao::batch
