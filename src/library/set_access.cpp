#include "library/set_access.h"

#include <algorithm>

#include "library/file.h"
#include "library/originals_store.h"
#include "os/paths.h"

namespace kao::library {
namespace {

// Readers give up after this many rounds of finding a journal, rolling it back and finding
// another one: some writer keeps being interrupted.
constexpr int kReadAttempts = 3;

Error HalfWritten(const std::string& journal, const Error& why)
{
    return MakeError("set-half-written", "头像库有一次中断的保存还没有恢复（保存日志 " + journal +
                                             "），现在无法恢复，为免读到写了一半的头像，没有读取：" + why.message);
}

// Journals that never got their name: a writer ended before renaming it into place, so before
// writing any library byte.
void RemoveUnnamedJournals(const std::string& journal) { RemoveLeftoverTemporaries(FolderOf(journal), NameOf(journal) + "."); }

}  // namespace

std::string SetOriginalsFolder(const SetPaths& paths) { return OriginalsStore::FolderBeside(FolderOf(paths[0])); }

namespace {

// Longer than the coarsest clock step of a file system's times (two seconds on FAT).
constexpr auto kSettledTimes = std::chrono::seconds(3);

}  // namespace

KeptOriginalsCache::Stamp KeptOriginalsCache::stampOf(const SetPaths& paths) const
{
    const OriginalsStore store(SetOriginalsFolder(paths));
    Stamp stamp;
    for (std::size_t s = 0; s < paths.size(); ++s) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(os::FsPath(store.fileFolder(paths[s])), ec);
        if (!ec) stamp[s] = time;
    }
    return stamp;
}

const std::vector<int>& KeptOriginalsCache::kept(const SetPaths& paths)
{
    const Stamp stamp = stampOf(paths);
    if (stamp_ && *stamp_ == stamp && paths_ == paths) return cgs_;
    paths_ = paths;
    cgs_ = KeptOriginals(paths);
    const auto settled = std::filesystem::file_time_type::clock::now() - kSettledTimes;
    const bool old = std::all_of(stamp.begin(), stamp.end(), [&](const auto& t) { return !t || *t < settled; });
    stamp_ = old ? std::optional(stamp) : std::nullopt;
    return cgs_;
}

std::vector<int> KeptOriginals(const SetPaths& paths)
{
    const OriginalsStore store(SetOriginalsFolder(paths));
    std::vector<int> cgs;
    for (const std::string& path : paths)
        for (int cg : store.kept(path)) cgs.push_back(cg);
    std::sort(cgs.begin(), cgs.end());
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    return cgs;
}

Result<SetAccess> LockSetForWriting(const SetPaths& paths, const AccessOptions& options)
{
    SetAccess access;
    if (!options.legacyJournal.empty()) {
        auto legacy = RollBackFoundJournal(options.legacyJournal, options.wait);
        if (!legacy) return legacy.error();
        access.rolledBack = *legacy == RollBack::RolledBack;
    }
    auto locks = FileLocks::Take({paths.begin(), paths.end()}, LockKind::Exclusive, options.wait, options.lockWait);
    if (!locks) return locks.error();
    access.locks = std::move(*locks);

    // The set's own journal, and any other that names one of its files.
    std::vector<std::string> journals{SetJournalPath(paths)};
    for (std::string& j : JournalsNaming(std::vector<std::string>(paths.begin(), paths.end())))
        if (std::find(journals.begin(), journals.end(), j) == journals.end()) journals.push_back(std::move(j));
    for (const std::string& journal : journals) {
        auto rolled = RollBackJournal(journal, access.locks);
        if (!rolled) return rolled.error();
        access.rolledBack = access.rolledBack || *rolled == RollBack::RolledBack;
    }
    RemoveUnnamedJournals(SetJournalPath(paths));

    // Originals an interrupted save kept pending: its bytes are back or stand by now.
    OriginalsStore store(SetOriginalsFolder(paths));
    for (const std::string& file : paths)
        if (auto resolved = store.resolvePending(file); !resolved) return resolved.error();
    if (!options.legacyOriginals.empty()) {
        for (const std::string& file : paths)
            if (auto merged = store.mergeLegacy(options.legacyOriginals, file); !merged) return merged.error();
    }
    return access;
}

Result<SetAccess> LockForReading(const std::vector<std::string>& files, const AccessOptions& options)
{
    SetAccess access;
    if (!options.legacyJournal.empty()) {
        auto legacy = RollBackFoundJournal(options.legacyJournal, options.wait);
        if (!legacy) return HalfWritten(options.legacyJournal, legacy.error());
        access.rolledBack = *legacy == RollBack::RolledBack;
    }
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        auto locks = FileLocks::Take(files, LockKind::Shared, options.wait, options.lockWait);
        if (!locks) return locks.error();
        // Under a shared lock no writer of these files is at work: a journal of theirs is a
        // leftover of an interrupted save.
        const std::vector<std::string> journals = JournalsNaming(files);
        if (journals.empty()) {
            access.locks = std::move(*locks);
            return access;
        }
        locks->release();  // rolling back takes the exclusive lock
        for (const std::string& journal : journals) {
            auto rolled = RollBackFoundJournal(journal, options.wait);
            if (!rolled) return rolled.error().tag == "library-busy" ? rolled.error() : HalfWritten(journal, rolled.error());
            access.rolledBack = access.rolledBack || *rolled == RollBack::RolledBack;
        }
    }
    return MakeError("library-busy", kLibraryBusyText);
}

Result<bool> RollBackInterruptedSaves(const SetPaths& paths, const AccessOptions& options)
{
    auto access = LockSetForWriting(paths, options);
    if (!access) return access.error();
    return access->rolledBack;
}

}  // namespace kao::library
