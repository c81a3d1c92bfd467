/*
 * Carries a pack onto a portrait library set and takes it off again. ApplyPack checks edition and
 * set with PackTarget, takes the set's writer lock, settles and reads the pack records, plans with
 * PlanApply, then captures the current bytes of every entry it will change in a PackRecord. Inside
 * the writer's callback, just before the journaled write, that record is stored as pending; it is
 * committed once the write stands. RemovePack takes the same lock, finds the named record, checks
 * each entry, and journals the recorded bytes back between markRemoving and finishRemoval.
 * PreviewPack, ListApplied and dry runs only read, under a shared lock.
 */
#include "pack/pack_apply.h"

#include <QDateTime>

#include <algorithm>
#include <map>

#include "config/save_journal.h"
#include "library/set_access.h"

namespace kao::pack {
namespace {

using library::SetPaths;

// Used for a stop before the write and for a stop while the record is gathered; either way no file
// has been touched.
Error Cancelled() { return MakeError("cancelled", "已取消，什么都没有写入"); }

const char* EditionName(Edition e) { return e == Edition::Base ? "基本版（base）" : "扩展版（pk）"; }

// Joins the letters of the sizes with that status by single spaces, e.g. L and S in conflict give
// "L S"; empty when none match.
std::string SizesOf(const PortraitPlan& p, SizeStatus status)
{
    std::string out;
    for (const SizePlan& s : p.sizes)
        if (s.status == status) out += std::string(out.empty() ? "" : " ") + SizeLetter(s.size);
    return out;
}

// Walks from the end of the list, so with several records of one name the last one is returned.
Result<PackRecord> FindApplied(const std::vector<PackRecord>& applied, const std::string& name)
{
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        if (it->name == name) return *it;
    return MakeError("pack-not-applied", "这个头像库没有应用过名为“" + name + "”的头像包");
}

// The record of an apply before its write: every entry it is about to change, as it is now.
// step after each portrait; a stop ends it with "cancelled".
Result<PackRecord> PendingRecord(const SetEntries& entries, const Pack& pack, const std::vector<library::PortraitWrite>& writes,
                                 uint32_t sequence, const std::function<void(std::size_t)>& step, const std::atomic<bool>* stop)
{
    PackRecord r;
    r.sequence = sequence;
    r.appliedAt = QDateTime::currentSecsSinceEpoch();
    r.name = pack.manifest.name;
    r.author = pack.manifest.author;
    r.manifestSha256 = pack.manifestSha256;
    r.edition = pack.manifest.edition;
    r.set = pack.manifest.set;
    r.manifest = ManifestText(pack.manifest);
    // Only sizes the write carries a picture for are read. The last field is left empty here;
    // recordFirst hands the record to FingerprintPlanned before it is stored.
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Checked once per portrait, before its reads.
        if (stop && *stop) return Cancelled();
        const library::PortraitWrite& w = writes[i];
        for (int s = 0; s < 3; ++s) {
            if (!w.pictures[static_cast<std::size_t>(s)]) continue;
            auto now = entries.read(w.cg, static_cast<PortraitSize>(s));
            if (!now) return now.error();
            r.items.push_back({w.cg, now->size, now->position, std::move(now->region), std::move(now->sizeElements), {}});
        }
        step(i + 1);
    }
    return r;
}

Error ConflictError(const ApplyPlan& plan)
{
    std::string lines;
    for (const PortraitPlan& p : plan.portraits) {
        // Every Missing or Conflict portrait adds a line, conflicts with their sizes, so one
        // message lists all of them.
        if (p.status() == SizeStatus::Missing) lines += "\n缺少 CG " + std::to_string(p.cg) + "：这个头像库里没有";
        else if (p.status() == SizeStatus::Conflict)
            lines += "\n冲突 CG " + std::to_string(p.cg) + " " + SizesOf(p, SizeStatus::Conflict) + "：制作头像包之后被别的修改改过";
    }
    return MakeError("pack-conflict", "头像包没有应用，什么都没有写入（要覆盖冲突、跳过缺少的头像请加 --force）：" + lines);
}

}  // namespace

Result<library::SetPaths> PackTarget(const config::PathSet& paths, const Manifest& manifest, Edition edition)
{
    if (manifest.edition != edition)
        return MakeError("pack-edition", std::string("这个头像包是为") + EditionName(manifest.edition) + "做的，不能用于" + EditionName(edition));
    const SetPaths target = config::LibrarySetPaths(paths, manifest.set);
    // Every file of the target set must exist; the first one missing is named.
    for (const std::string& file : target)
        if (!library::FileExists(file))
            return MakeError("pack-set", std::string("这个头像包是为") + (manifest.set == LibrarySet::Main ? "主头像库" : "追加头像库") +
                                             "做的，但这里找不到它的文件：" + file);
    return target;
}

Result<ApplyPlan> PreviewPack(const SetPaths& paths, const Pack& pack, const library::AccessOptions& access)
{
    // The shared lock lives in this local through Open and PlanApply, so the plan reads one state
    // of the set.
    auto reading = library::LockForReading({paths.begin(), paths.end()}, access);
    if (!reading) return reading.error();
    auto entries = SetEntries::Open(paths);
    if (!entries) return entries.error();
    return PlanApply(*entries, pack);
}

Result<ApplyReport> ApplyPack(const config::PathSet& paths, const Pack& pack, const ApplyOptions& options)
{
    auto target = PackTarget(paths, pack.manifest, options.edition);
    if (!target) return target.error();
    ApplyReport report;
    // The steps: the plan, a portrait at a time; the record of what the write replaces, a
    // portrait at a time; the write.
    const auto portraits = static_cast<int>(pack.manifest.cgs().size());
    // Example: 10 portraits give a total of 21: up to 10 for the plan, 11 to 20 while recording,
    // 21 after the write.
    const int total = 2 * portraits + 1;
    // The caller's second argument is dropped and total put in its place, so the plan's reports
    // land on the same 2n + 1 scale.
    const Progress progress = [&](int done, int) {
        if (options.progress) options.progress(done, total);
    };
    // Shared by the dry run and the real apply, so both refuse the same name and build the same
    // plan; the name check comes before the plan's cost.
    const auto checkAndPlan = [&](const SetEntries& entries, const PackRecords& records) -> Status {
        auto applied = records.applied(entries);
        if (!applied) return applied.error();
        if (std::any_of(applied->begin(), applied->end(), [&](const PackRecord& r) { return r.name == pack.manifest.name; }))
            return MakeError("pack-applied", "名为“" + pack.manifest.name + "”的头像包已经应用在这个头像库上了，要再次应用请先移除它");
        auto plan = PlanApply(entries, pack, progress, options.stop);
        if (!plan) return plan.error();
        report.plan = std::move(*plan);
        return Ok();
    };
    // A dry run neither settles nor writes records; the report carries the plan with written left
    // at 0.
    if (options.dryRun) {
        auto reading = library::LockForReading({target->begin(), target->end()}, options.write);
        if (!reading) return reading.error();
        report.rolledBack = reading->rolledBack;
        auto entries = SetEntries::Open(*target);
        if (!entries) return entries.error();
        if (auto s = checkAndPlan(*entries, PackRecords(*target)); !s) return s.error();
        return report;
    }

    // From here until the record is written the set is ours alone. A stop is heard until the
    // writer begins its journal.
    library::WriteOptions writeOptions = options.write;
    writeOptions.stop = options.stop;
    auto writer = library::SetWriter::Open(*target, writeOptions);
    if (!writer) return writer.error();
    report.rolledBack = writer->rolledBack();
    auto entries = SetEntries::Open(*target);
    if (!entries) return entries.error();
    PackRecords records(*target);
    // The records are settled against the entries under the exclusive lock before applied() reads
    // them.
    if (auto s = records.settle(*entries); !s) return s.error();
    if (auto s = checkAndPlan(*entries, records); !s) return s.error();
    if (options.previewed && !options.previewed->sameEntries(report.plan))
        return MakeError("entry-changed", "头像库在预览之后被别的程序改过，什么都没有写入。请重新打开头像包，看看现在的情况。");
    // Without force, one Conflict or Missing portrait stops the apply before anything is recorded.
    if (!options.force && (report.plan.count(SizeStatus::Conflict) > 0 || report.plan.count(SizeStatus::Missing) > 0))
        return ConflictError(report.plan);
    const std::vector<library::PortraitWrite> writes = report.plan.writes(options.force);
    // Nothing to write, e.g. everything already the same: the report returns with written 0 and no
    // record.
    if (writes.empty()) return report;
    if (options.stop && *options.stop) return Cancelled();

    const auto recordStep = [&](std::size_t done) {
        // Maps done out of writes.size() onto steps n + 1 to 2n; writes is non-empty here.
        // Example: n = 10, 4 writes, done = 2 gives 10 + 20 / 4 = 15.
        progress(portraits + static_cast<int>(done * static_cast<std::size_t>(portraits) / writes.size()), total);
    };
    auto record = PendingRecord(*entries, pack, writes, records.nextSequence(), recordStep, options.stop);
    if (!record) return record.error();
    // The record goes first, whole, with what the write will leave.
    bool recorded = false;
    // Run by the writer with its planned write before writing: fingerprints what will be written,
    // stores the record as pending, and sets recorded for the error path.
    const auto recordFirst = [&](const library::PlannedWrite& planned) -> Status {
        if (auto s = FingerprintPlanned(planned, *record); !s) return s;
        if (auto s = records.writePending(*record); !s) return s;
        recorded = true;
        return Ok();
    };
    if (auto s = writer->write(writes, nullptr, recordFirst); !s) {
        // A failure after recordFirst stored the record drops it, so no pending record describes a
        // write that did not happen.
        if (recorded) records.dropPending(record->sequence);
        return s.error();
    }
    // The write stands; the record follows it (or the next holder of the lock finishes it).
    if (auto s = records.commit(record->sequence); !s) return s.error();
    // Counts portraits, not sizes: one PortraitWrite may carry up to three pictures.
    report.written = static_cast<int>(writes.size());
    progress(total, total);
    return report;
}

Result<std::vector<PackRecord>> ListApplied(const SetPaths& paths, const library::AccessOptions& access)
{
    auto reading = library::LockForReading({paths.begin(), paths.end()}, access);
    if (!reading) return reading.error();
    auto entries = SetEntries::Open(paths);
    if (!entries) return entries.error();
    // Reads the records against the current entries without settling them.
    return PackRecords(paths).applied(*entries);
}

std::string DescribeChange(const ChangedSince& c)
{
    std::string s = "CG " + std::to_string(c.cg) + " " + SizeLetter(c.size);
    return s + (c.laterPack.empty() ? "：应用之后被别的修改改过" : "：之后应用的头像包“" + c.laterPack + "”也改了它");
}

Result<RemoveReport> RemovePack(const SetPaths& paths, const std::string& name, bool force, const library::WriteOptions& options)
{
    // The exclusive lock comes first; the records are settled under it, as in ApplyPack.
    auto writer = library::SetWriter::Open(paths, options);
    if (!writer) return writer.error();
    RemoveReport report;
    report.name = name;
    report.rolledBack = writer->rolledBack();
    auto entries = SetEntries::Open(paths);
    if (!entries) return entries.error();
    PackRecords records(paths);
    if (auto s = records.settle(*entries); !s) return s.error();
    auto applied = records.applied(*entries);
    if (!applied) return applied.error();
    auto record = FindApplied(*applied, name);
    if (!record) return record.error();
    report.cgs = record->cgs();

    std::vector<library::JournalRecord> changes;
    for (const RecordItem& item : record->items) {
        const int s = static_cast<int>(item.size);
        auto now = entries->read(item.cg, item.size);
        // The bytes go back only where the entry still takes them: its region, at its place.
        if (!now || now->position != item.position || now->region.size() != item.replaced.size())
            return MakeError("pack-entry-moved", "CG " + std::to_string(item.cg) + " " + SizeLetter(item.size) +
                                                     " 的条目位置或格式已变，不能移除头像包：" + paths[s]);
        // A missing fingerprint counts as changed; changed entries are collected, not refused at
        // once, so all can be listed.
        const auto holds = entries->fingerprint(item.cg, item.size);
        if (!holds || *holds != item.written) {
            ChangedSince c{item.cg, item.size, {}};
            // Each later record touching this CG and size overwrites laterPack, so the last match
            // in list order is named; empty when none touched it.
            for (const PackRecord& later : *applied)
                if (later.sequence > record->sequence &&
                    std::any_of(later.items.begin(), later.items.end(), [&](const RecordItem& i) { return i.cg == item.cg && i.size == item.size; }))
                    c.laterPack = later.name;
            report.changed.push_back(std::move(c));
        }
        // The region goes back at its recorded position, then each replaced size element at the
        // position sizeElementPosition gives for its CG, all in one journaled change list.
        changes.push_back({paths[s], item.position, item.replaced});
        for (const auto& [cg, element] : item.replacedSizes)
            changes.push_back({paths[s], entries->sizeElementPosition(item.size, cg), {element.begin(), element.end()}});
    }
    if (!report.changed.empty() && !force) {
        std::string lines;
        for (const ChangedSince& c : report.changed) lines += "\n" + DescribeChange(c);
        return MakeError("pack-changed", "头像包“" + name + "”没有移除，什么都没有写入（要照样放回原来的内容请加 --force）：" + lines);
    }
    // Marked before the write and unmarked if it fails, so a failed removal leaves the record
    // applied; finishRemoval runs only once the bytes are back.
    if (auto s = records.markRemoving(record->sequence); !s) return s.error();
    library::JournaledWriteOptions journaled;
    journaled.flush = options.flush;
    if (auto s = library::WriteJournaled(changes, library::SetJournalPath(paths), journaled); !s) {
        records.unmarkRemoving(record->sequence);
        return s.error();
    }
    if (auto s = records.finishRemoval(record->sequence); !s) return s.error();
    return report;
}

}  // namespace kao::pack
