// kaotool's portrait packs: pack make, show, apply, list, remove.

#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include "config/save_journal.h"
#include "pack/pack_apply.h"
#include "pack/pack_make.h"
#include "picture/picture_io.h"
#include "tool/installation.h"
#include "tool/tool.h"

namespace kao::tool {
namespace {

using pack::SizeStatus;

// "CG 12: L=new M=same".
std::string PortraitLine(const pack::PortraitPlan& p)
{
    // A size missing from p.sizes simply does not appear in the line.
    std::string line = "CG " + std::to_string(p.cg) + ":";
    for (const pack::SizePlan& s : p.sizes) line += std::string(" ") + SizeLetter(s.size) + "=" + pack::StatusText(s.status);
    return line;
}

void PrintCounts(Io& io, const pack::ApplyPlan& plan)
{
    // The four counts are always printed, in this fixed order.
    for (SizeStatus s : {SizeStatus::New, SizeStatus::Same, SizeStatus::Conflict, SizeStatus::Missing})
        io.out << pack::StatusText(s) << '=' << plan.count(s) << '\n';
}

// "CG 12: L M S" per portrait of a pack.
void PrintContents(Io& io, const pack::Manifest& m)
{
    // For each CG, all pictures are scanned, and size letters appear in manifest order.
    for (int cg : m.cgs()) {
        io.out << "CG " << cg << ":";
        for (const pack::ManifestPicture& p : m.pictures)
            if (p.cg == cg) io.out << ' ' << SizeLetter(p.size);
        io.out << '\n';
    }
}

std::string Escaped(const std::string& s)
{
    std::string out;
    // Newlines and backslashes are escaped so the description stays on one line and can be told
    // apart: a real newline becomes \n, and a backslash becomes \\.
    for (char c : s) out += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

Result<pack::Pack> OpenPackArgument(const std::string& path)
{
    return pack::OpenPack(QString::fromStdString(path));
}

}  // namespace

int CmdPackMake(const Arguments& a, Io& io)
{
    // --set and --edition are checked before the output file or the installation is looked at.
    auto set = SetOption(a);
    if (!set) return Report(io, set.error());
    auto edition = EditionOption(a);
    if (!edition) return Report(io, edition.error());
    pack::MakeRequest request;
    request.edition = *edition;
    request.set = *set;
    // Without --cg, request.cgs keeps its default.
    if (const auto list = a.value("cg")) {
        auto cgs = CgListArgument(*list);
        if (!cgs) return Report(io, cgs.error());
        request.cgs = std::move(*cgs);
    }
    const QString out = QString::fromStdString(a.positional[0]);
    // The name defaults to the output file name without its last suffix, e.g. "faces.v1.pack"
    // gives "faces.v1".
    request.name = a.value("name").value_or(QFileInfo(out).completeBaseName().toStdString());
    request.author = a.value("author").value_or("");
    request.description = a.value("description").value_or("");
    // The existing-file check comes before the installation is resolved and the pack is built, so
    // a refusal costs no work.
    if (!a.has("overwrite") && QFileInfo::exists(out))
        return Report(io, MakeError("file-exists", "文件已存在（要替换请加 --overwrite）：" + a.positional[0]));
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    auto made = pack::MakePack(config::LibrarySetPaths(*paths, *set), request, config::ProgramAccessOptions());
    if (!made) return Report(io, made.error());
    // The pack is written only after MakePack has succeeded, so a failed build leaves no output
    // file.
    if (auto s = picture::WriteWholeFile(out, made->bytes); !s) return Report(io, s.error());
    const pack::Manifest& m = made->manifest;
    io.out << "pack=" << a.positional[0] << "\nname=" << m.name << "\nportraits=" << m.cgs().size()
           << "\npictures=" << m.pictures.size() << '\n';
    PrintContents(io, m);
    return kExitOk;
}

int CmdPackShow(const Arguments& a, Io& io)
{
    auto opened = OpenPackArgument(a.positional[0]);
    if (!opened) return Report(io, opened.error());
    const pack::Manifest& m = opened->manifest;
    io.out << "format=" << m.format << "\nname=" << m.name << "\nauthor=" << m.author << "\ndescription=" << Escaped(m.description)
           << "\nedition=" << pack::EditionText(m.edition) << "\nset=" << pack::SetText(m.set) << "\nportraits=" << m.cgs().size() << '\n';
    // Without --home only the contents are listed, and the installation is never resolved.
    if (!a.value("home")) {
        PrintContents(io, m);
        return kExitOk;
    }
    auto edition = EditionOption(a);
    if (!edition) return Report(io, edition.error());
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    // PackTarget chooses the set to compare with from the manifest and the chosen edition.
    auto target = pack::PackTarget(*paths, m, *edition);
    if (!target) return Report(io, target.error());
    auto plan = pack::PreviewPack(*target, *opened, config::ProgramAccessOptions());
    if (!plan) return Report(io, plan.error());
    // Each line starts with the portrait's overall status, then gives its per-size statuses.
    for (const pack::PortraitPlan& p : plan->portraits) io.out << pack::StatusText(p.status()) << ' ' << PortraitLine(p) << '\n';
    PrintCounts(io, *plan);
    return kExitOk;
}

int CmdPackApply(const Arguments& a, Io& io)
{
    auto edition = EditionOption(a);
    if (!edition) return Report(io, edition.error());
    auto opened = OpenPackArgument(a.positional[0]);
    if (!opened) return Report(io, opened.error());
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    pack::ApplyOptions options;
    options.edition = *edition;
    options.dryRun = a.has("dry-run");
    options.force = a.has("force");
    options.write = config::ProgramWriteOptions();
    auto report = pack::ApplyPack(*paths, *opened, options);
    if (!report) return Report(io, report.error());
    NoteRollBack(io, report->rolledBack);
    // "write" versus "would write" is decided by whether anything was actually written, so a dry
    // run or a run that wrote nothing says "would write".
    const bool wrote = report->written > 0;
    for (const pack::PortraitPlan& p : report->plan.portraits) {
        const SizeStatus status = p.status();
        // Only New portraits, plus Conflict ones when --force is given, are marked as writes;
        // other statuses get no prefix.
        const bool writes = status == SizeStatus::New || (options.force && status == SizeStatus::Conflict);
        io.out << (writes ? (wrote ? "write " : "would write ") : "") << pack::StatusText(status) << ' ' << PortraitLine(p) << '\n';
    }
    PrintCounts(io, report->plan);
    io.out << "written=" << report->written << '\n';
    return kExitOk;
}

int CmdPackList(const Arguments& a, Io& io)
{
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    auto applied = pack::ListApplied(target->paths, config::ProgramAccessOptions());
    if (!applied) return Report(io, applied.error());
    // appliedAt is in seconds since the epoch and is printed as a UTC ISO date-time.
    for (const pack::PackRecord& r : *applied)
        io.out << r.name << "\tportraits=" << r.cgs().size() << "\tauthor=" << r.author << "\tapplied="
               << QDateTime::fromSecsSinceEpoch(r.appliedAt, Qt::UTC).toString(Qt::ISODate).toStdString() << '\n';
    return kExitOk;
}

int CmdPackRemove(const Arguments& a, Io& io)
{
    auto target = ResolveSet(a);
    if (!target) return Report(io, target.error());
    // positional[0] names the pack to remove; --force is passed through to RemovePack.
    auto report = pack::RemovePack(target->paths, a.positional[0], a.has("force"), config::ProgramWriteOptions());
    if (!report) return Report(io, report.error());
    NoteRollBack(io, report->rolledBack);
    io.out << "removed=" << report->name << '\n';
    for (int cg : report->cgs) io.out << "restored CG " << cg << '\n';
    // Each entry changed since the pack was applied, and overwritten by this removal, is reported.
    for (const pack::ChangedSince& c : report->changed) io.out << "overwrote " << pack::DescribeChange(c) << '\n';
    return kExitOk;
}

}  // namespace kao::tool
