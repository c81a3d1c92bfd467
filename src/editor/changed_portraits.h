#pragma once
// The changed portraits of one library set, without a window: every CG whose original the set's
// originals store keeps, whether the files hold that original again (a restore keeps the record),
// the general's name where the built-in list gives one, and the restores of one row or of all.

#include <QString>

#include <vector>

#include "common/result.h"
#include "config/path_set.h"
#include "editor/portrait_save.h"
#include "text/names.h"
#include "text/script.h"

namespace kao::editor {

struct ChangedRow {
    int cg = 0;
    QString name;           // in the list's script; empty where the name rule gives none
    bool restored = false;  // the set's files hold the original again
};

class ChangedPortraits {
public:
    // The path set and the names are the program's; they outlive the list.
    ChangedPortraits(Edition edition, const config::PathSet& paths, const text::NameList& names);

    // Reads the list of a set. On an error (its message is the user's) the list stays empty.
    Status show(LibrarySet set, text::Script script);
    // Reads the list of the same set again.
    Status reread() { return show(set_, script_); }
    // The names in another script: the list is read again.
    Status setScript(text::Script script) { return show(set_, script); }
    Edition edition() const { return edition_; }
    LibrarySet set() const { return set_; }
    text::Script script() const { return script_; }
    const std::vector<ChangedRow>& rows() const { return rows_; }
    // The rows whose portrait differs from its original.
    int changedCount() const;
    // Their CG numbers: what "全部恢复" puts back.
    std::vector<int> changedCgs() const;

    // A restore in steps, so that its write can run off the window's thread: the job puts the
    // originals of cgs back in one all-or-nothing write; finishing reads the list again and
    // gives how many portraits went back.
    RestoreJob prepareRestore(std::vector<int> cgs) const;
    Result<int> finishRestore(const Result<library::RestoreReport>& report);

    // Puts one portrait's original back, then reads the list again.
    Status restore(int cg);
    // Puts back every portrait of the list that differs from its original, in one all-or-nothing
    // write, then reads the list again.
    Status restoreAll();

private:
    Status restoreThenReread(const std::vector<int>& cgs);
    QString name(int cg) const;

    Edition edition_;
    const config::PathSet& paths_;
    const text::NameList& names_;
    LibrarySet set_ = LibrarySet::Main;
    text::Script script_ = text::Script::Simplified;
    std::vector<ChangedRow> rows_;
};

}  // namespace kao::editor
