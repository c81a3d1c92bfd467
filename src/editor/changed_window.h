#pragma once
// The list of changed portraits (Form_Changed): a small window over the changed-portraits model,
// opened from the browser on the set it shows, with a restore button per row and one for the
// whole list. Each handler is one call into the model plus the repaint; questions and failures go
// through the dialog service, as the window's own. A restore writes off the window's thread:
// while it waits for another program, the window says so and offers to stop waiting.

#include <QWidget>

#include <functional>
#include <vector>

#include "editor/changed_portraits.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kao::platform {
class WaitingStrip;
}

namespace kao::editor {

class LockedTask;

class ChangedWindow : public QWidget {
    Q_OBJECT
public:
    // The model is not owned and outlives the window.
    explicit ChangedWindow(ChangedPortraits& model, QWidget* parent = nullptr);

    ChangedPortraits& model() { return model_; }

    // Before portraits of a set go back (cgs empty: all kept ones): proceed runs once whatever
    // holds unsaved work on them allows it. Without a guard a restore goes on at once.
    using RestoreGuard = std::function<void(LibrarySet set, const std::vector<int>& cgs, std::function<void()> proceed)>;
    void setRestoreGuard(RestoreGuard guard) { guard_ = std::move(guard); }

    // Reads the list of a set and shows the window in front.
    void open(LibrarySet set, text::Script script);
    // Reads the list shown again (the editor saved or restored a portrait).
    void refresh();
    // Every text in the script the browser shows.
    void setScript(text::Script script);
    // A row's restore button and the one for the whole list, each after asking.
    void restoreRow(int row);
    void restoreAll();
    // A restore is writing (or waiting to).
    bool busy() const;

    // The controls, for the program and its tests; each carries its described name as objectName.
    QLabel* summary() const { return summary_; }
    QTableWidget* table() const { return table_; }
    QPushButton* restoreButton(int row) const { return restoreButtons_.at(static_cast<std::size_t>(row)); }
    QPushButton* restoreAllButton() const { return restoreAllButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    platform::WaitingStrip* waitingStrip() const { return waiting_; }

signals:
    // Portraits of the set went back to their originals: the browser reads its page again.
    void portraitsRestored();

private:
    void showRows();
    // Asks, lets the guard clear the way, then puts the originals of cgs back; `all` says how
    // many went back.
    void restoreAfterAsking(const std::vector<int>& cgs, const QString& question, bool all);
    // The outcome of a restore: a failure is said with the library's message.
    void afterRestore(const Result<int>& restored, bool all);
    QString inScript(const QString& simplified) const;

    ChangedPortraits& model_;
    RestoreGuard guard_;
    QLabel* summary_;
    QTableWidget* table_;
    std::vector<QPushButton*> restoreButtons_;
    QPushButton* restoreAllButton_;
    QPushButton* closeButton_;
    LockedTask* task_;
    platform::WaitingStrip* waiting_;
};

}  // namespace kao::editor
