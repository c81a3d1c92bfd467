// kaotool's commands over many portraits at a time: export-set, export-all, import-set, restore.

#include <QString>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>

#include "library/library_writer.h"
#include "os/interrupt.h"
#include "tool/installation.h"
#include "tool/set_batch.h"
#include "tool/set_export.h"
#include "tool/tool.h"

namespace kao::tool {
namespace {

// A progress line that rewrites itself, only when stderr is a terminal.
Progress TerminalProgress(Io& io, const char* what)
{
    // When stderr is not a terminal this returns a default-constructed Progress instead of a
    // callback, so redirected or piped runs get no progress text.
    if (!::isatty(STDERR_FILENO)) return {};
    // The callback keeps io by reference and what by pointer, so both must outlive every call to
    // it; the callers here pass string literals and their own Io.
    return [&io, what](int done, int total) {
        // Only multiples of 16 and the final count are printed: with total 40, counts 16, 32 and
        // 40 write lines, and only the last ends with a newline. The leading '\r' makes each line
        // overwrite the one before it.
        if (done == total || done % 16 == 0) io.err << '\r' << what << ' ' << done << '/' << total << (done == total ? "\n" : "") << std::flush;
    };
}

// What export-set and export-all share: --overwrite, a note of what a batch's lock rolled back,
// progress on a terminal, an interrupt that leaves nothing.
int RunExport(const Arguments& a, Io& io, const char* what, ExportOptions options,
              const std::function<int(const ExportOptions&)>& run)
{
    // options arrives by value, so each command's own settings are copied and then given the
    // shared ones.
    options.overwrite = a.has("overwrite");
    // Any rollback found while the batch takes its lock is reported through the same Io the
    // command writes to.
    options.onRollBack = [&io] { NoteRollBack(io, true); };
    options.progress = TerminalProgress(io, what);
    // The interrupt flag lives on this frame until run returns, and options.stop is taken from it.
    // An interrupt during run therefore reaches the batch only while this call is active.
    const os::InterruptFlag interrupt;
    options.stop = interrupt.flag();
    return run(options);
}

}  // namespace

int CmdExportSet(const Arguments& a, Io& io)
{
    // The set to export is chosen from the command line before any option is built, so a bad set
    // fails before any lock is taken.
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    ExportOptions options;
    options.access = config::ProgramAccessOptions();
    // Without --fast the compression stays at the ExportOptions default.
    if (a.has("fast")) options.compression = picture::PngCompression::Fast;
    return RunExport(a, io, "export-set", options, [&](const ExportOptions& o) {
        // positional[0] is the destination folder for the whole set.
        auto summary = ExportSet(target->paths, QString::fromStdString(a.positional[0]), o);
        if (!summary) return Report(io, summary.error());
        // Output is key=value lines, followed by one "unreadable" line for each entry that could
        // not be read.
        io.out << "portraits=" << summary->portraits << "\nfiles=" << summary->files
               << "\nunreadable=" << summary->unreadable.size() << '\n';
        for (const std::string& u : summary->unreadable) io.out << "unreadable " << u << '\n';
        return kExitOk;
    });
}

int CmdExportAll(const Arguments& a, Io& io)
{
    // export-all starts from default ExportOptions, so unlike export-set it sets neither program
    // access options nor compression.
    return RunExport(a, io, "export-all", {}, [&](const ExportOptions& o) {
        // positional[0] is the library file and positional[1] the destination.
        auto summary = ExportFile(a.positional[0], QString::fromStdString(a.positional[1]), o);
        if (!summary) return Report(io, summary.error());
        // Only the count of unreadable entries is printed here, not their names.
        io.out << "written=" << summary->files << "\nunreadable=" << summary->unreadable.size() << '\n';
        return kExitOk;
    });
}

int CmdImportSet(const Arguments& a, Io& io)
{
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    // The plan reads the set as it is under the lock that the write then keeps: a dry run
    // reads under a shared lock, a write holds the exclusive one from its checks to its end.
    const bool dryRun = a.has("dry-run");
    // Only one of the two is ever engaged. Keeping it in an optional holds its lock until this
    // function returns, across both the plan and the write.
    std::optional<library::SetAccess> reading;
    std::optional<library::SetWriter> writer;
    if (dryRun) {
        auto access = library::LockForReading({target->paths.begin(), target->paths.end()}, config::ProgramAccessOptions());
        if (!access) return Report(io, access.error());
        NoteRollBack(io, access->rolledBack);
        reading = std::move(*access);
    } else {
        // SetWriter::Open takes the exclusive lock that the later write uses, so the plan is made
        // from exactly the contents being written over.
        auto opened = library::SetWriter::Open(target->paths, config::ProgramWriteOptions());
        if (!opened) return Report(io, opened.error());
        NoteRollBack(io, opened->rolledBack());
        writer = std::move(*opened);
    }
    // --fit makes pictures of the wrong size framed (ImportFit::Frame) instead of refused under
    // ImportFit::Exact.
    auto plan = PlanImport(target->paths, QString::fromStdString(a.positional[0]), TerminalProgress(io, "import-set"),
                           a.has("fit") ? ImportFit::Frame : ImportFit::Exact);
    if (!plan) return Report(io, plan.error());

    for (const auto& [cg, how] : plan->framed) io.out << "frame CG " << cg << ": " << how << '\n';

    for (const auto& [cg, reasons] : plan->refused) io.out << "refused CG " << cg << ": " << reasons << '\n';
    // A single refused picture blocks the whole write unless --force-valid is given.
    const bool blocked = !plan->refused.empty() && !a.has("force-valid");
    // Nothing is written on a dry run, when the import is blocked, or when the plan holds no
    // writes.
    const bool write = !dryRun && !blocked && !plan->writes.empty();
    const auto& shared = plan->shared;
    // Lines say "write" only for what was written.
    if (write)
        if (auto s = writer->write(plan->writes); !s) return Report(io, s.error());
    // changes, writes and encodes are read with the same index, so the code relies on changes[i]
    // describing writes[i] and encodes[i].
    for (std::size_t i = 0; i < plan->changes.size(); ++i) {
        io.out << (write ? "write " : "would write ") << plan->changes[i];
        for (const auto& e : shared)
            if (e.cg == plan->writes[i].cg) io.out << "; also changes " << library::DescribeShared(e);
        io.out << '\n';
        if (!plan->encodes[i].empty()) io.out << "encode " << plan->encodes[i] << '\n';
    }
    // written is 0 unless the write ran, even if the plan holds writes.
    io.out << "written=" << (write ? plan->writes.size() : 0) << "\nunchanged=" << plan->unchanged.size()
           << "\nrefused=" << plan->refused.size() << '\n';
    // The error comes after the full plan and the refusal reasons are printed, so the user sees
    // why nothing was written.
    if (blocked)
        return Report(io, MakeError("import-refused", "有图片不合格，什么都没有写入；只写入合格的头像请加 --force-valid"));
    return kExitOk;
}

int CmdRestore(const Arguments& a, Io& io)
{
    const auto cgText = a.value("cg");
    // has_value() == has("all") is true when both or neither are given, so exactly one of --cg and
    // --all must be present.
    if (cgText.has_value() == a.has("all")) return Report(io, MakeError("usage", "需要 --cg N 或 --all 二者之一"));
    // With --all, cgs stays empty when it is passed to restore.
    std::vector<int> cgs;
    if (cgText) {
        auto cg = IntegerArgument(*cgText, "--cg");
        if (!cg) return Report(io, cg.error());
        cgs.push_back(*cg);
    }
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    auto writer = library::SetWriter::Open(target->paths, config::ProgramWriteOptions());
    if (!writer) return Report(io, writer.error());
    NoteRollBack(io, writer->rolledBack());
    // Restore runs under the writer's exclusive lock, after any leftover journal was rolled back.
    auto report = writer->restore(cgs);
    if (!report) return Report(io, report.error());
    io.out << "restored=" << report->restored.size() << '\n';
    for (int cg : report->restored) {
        io.out << "restored CG " << cg;
        for (const auto& e : report->shared)
            if (e.cg == cg) io.out << "; also changes " << library::DescribeShared(e);
        io.out << '\n';
    }
    // CGs with nothing to restore are listed but do not fail the command.
    for (int cg : report->noOriginal) io.out << "unchanged CG " << cg << " (never changed, nothing to restore)\n";
    return kExitOk;
}

}  // namespace kao::tool
