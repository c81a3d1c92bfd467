#pragma once
// The portrait-pack window's model, without widgets: the pack opened (its texts and a row per
// portrait with the picture the set shows now, the one it would show after the apply, re-encoded
// where the entry is compressed, and the plan's status), the packs applied to the set, and the
// apply, removal and making of packs. The apply runs on a thread of the caller's choosing with
// progress and a stop; everything else is quick and runs where it is called.

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

#include "common/result.h"
#include "config/path_set.h"
#include "pack/pack_apply.h"
#include "pack/pack_file.h"

namespace kao::pack {

struct SizeState {
    PortraitSize size = PortraitSize::L;
    SizeStatus status = SizeStatus::New;
    bool operator==(const SizeState&) const = default;
};

struct PreviewRow {
    int cg = 0;
    QString sizes;        // "L M S"
    SizeStatus status = SizeStatus::New;  // the portrait's: its sizes' worst
    std::vector<SizeState> states;        // each size the pack holds, with its own status
    QImage before;        // what the set shows now (the first size the pack holds)
    QImage after;         // what it will show
};

class PackSession {
public:
    // The path set is the program's and outlives the session.
    PackSession(Edition edition, const config::PathSet& paths);

    // The set whose applied packs are listed and from which packs are made.
    void setSet(LibrarySet set);
    LibrarySet set() const { return set_; }

    // Reads a pack file and its preview against the installation. On an error the pack opened
    // before stays.
    Status open(const QString& file);
    bool hasPack() const { return pack_.has_value(); }
    const Pack& pack() const { return *pack_; }
    const std::vector<PreviewRow>& rows() const { return rows_; }
    int conflicts() const;
    // Whether an apply would write anything: a pack whose every portrait the set shows already
    // has nothing left to do.
    bool hasWork() const;

    // Applies the open pack: safe on another thread while the session is otherwise left alone.
    Result<ApplyReport> apply(bool force, const Progress& progress, const std::atomic<bool>* stop) const;
    // After an apply or removal: the preview and the applied list read again.
    Status reread();

    const std::vector<PackRecord>& applied() const { return applied_; }
    Status readApplied();
    Result<RemoveReport> remove(const std::string& name, bool force);
    // A pack of the set's changed portraits, written to file (replacing it: the dialog asked).
    Result<Manifest> make(const QString& file, const std::string& name, const std::string& author, const std::string& description) const;

private:
    Status preview();

    Edition edition_;
    const config::PathSet& paths_;
    LibrarySet set_ = LibrarySet::Main;
    std::optional<Pack> pack_;
    std::optional<ApplyPlan> plan_;  // what the rows show
    std::vector<PreviewRow> rows_;
    std::vector<PackRecord> applied_;
};

}  // namespace kao::pack
