// kaotool's commands over whole sets: export-set, import-set, restore.

#include <QString>

#include <unistd.h>

#include "library/library_writer.h"
#include "tool/installation.h"
#include "tool/set_batch.h"
#include "tool/tool.h"

namespace kao::tool {
namespace {

// A progress line that rewrites itself, only when stderr is a terminal.
Progress TerminalProgress(Io& io, const char* what)
{
    if (!::isatty(STDERR_FILENO)) return {};
    return [&io, what](int done, int total) {
        if (done == total || done % 16 == 0) io.err << '\r' << what << ' ' << done << '/' << total << (done == total ? "\n" : "") << std::flush;
    };
}

struct SetInstallation {
    LibrarySet set;
    library::SetPaths paths;
};

Result<SetInstallation> ResolveSet(const Arguments& a)
{
    auto set = SetOption(a);
    if (!set) return set.error();
    auto paths = ResolveInstallation(a);
    if (!paths) return paths.error();
    return SetInstallation{*set, config::LibrarySetPaths(*paths, *set)};
}

}  // namespace

int CmdExportSet(const Arguments& a, Io& io)
{
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    auto summary = ExportSet(target->paths, QString::fromStdString(a.positional[0]), a.has("overwrite"),
                             TerminalProgress(io, "export-set"));
    if (!summary) return Report(io, summary.error());
    io.out << "portraits=" << summary->portraits << "\nfiles=" << summary->files
           << "\nunreadable=" << summary->unreadable.size() << '\n';
    for (const std::string& u : summary->unreadable) io.out << "unreadable " << u << '\n';
    return kExitOk;
}

int CmdImportSet(const Arguments& a, Io& io)
{
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    if (!a.has("dry-run"))
        if (auto s = RollBackPendingSave(io); !s) return Report(io, s.error());
    auto plan = PlanImport(target->paths, QString::fromStdString(a.positional[0]), TerminalProgress(io, "import-set"));
    if (!plan) return Report(io, plan.error());

    for (const auto& [cg, reasons] : plan->refused) io.out << "refused CG " << cg << ": " << reasons << '\n';
    const bool blocked = !plan->refused.empty() && !a.has("force-valid");
    const bool write = !a.has("dry-run") && !blocked && !plan->writes.empty();
    for (const std::string& change : plan->changes) io.out << (write ? "write " : "would write ") << change << '\n';
    if (write)
        if (auto s = library::WritePortraitBatch(target->paths, plan->writes, config::ProgramWriteOptions()); !s)
            return Report(io, s.error());
    io.out << "written=" << (write ? plan->writes.size() : 0) << "\nunchanged=" << plan->unchanged.size()
           << "\nrefused=" << plan->refused.size() << '\n';
    if (blocked)
        return Report(io, MakeError("import-refused", "有图片不合格，什么都没有写入；只写入合格的头像请加 --force-valid"));
    return kExitOk;
}

int CmdRestore(const Arguments& a, Io& io)
{
    const auto cgText = a.value("cg");
    if (cgText.has_value() == a.has("all")) return Report(io, MakeError("usage", "需要 --cg N 或 --all 二者之一"));
    std::vector<int> cgs;
    if (cgText) {
        auto cg = IntegerArgument(*cgText, "--cg");
        if (!cg) return Report(io, cg.error());
        cgs.push_back(*cg);
    }
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    if (auto s = RollBackPendingSave(io); !s) return Report(io, s.error());
    auto report = library::RestoreOriginals(target->paths, cgs, config::ProgramWriteOptions());
    if (!report) return Report(io, report.error());
    io.out << "restored=" << report->restored.size() << '\n';
    for (int cg : report->restored) io.out << "restored CG " << cg << '\n';
    for (int cg : report->noOriginal) io.out << "unchanged CG " << cg << " (never changed, nothing to restore)\n";
    return kExitOk;
}

}  // namespace kao::tool
