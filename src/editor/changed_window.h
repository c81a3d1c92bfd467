#pragma once
// The list of changed portraits (Form_Changed): a small window over the changed-portraits model,
// opened from the browser on the set it shows, with a restore button per row and one for the
// whole list. Each handler is one call into the model plus the repaint; questions and failures go
// through the dialog service, as the window's own.

#include <QWidget>

#include <vector>

#include "editor/changed_portraits.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace kao::editor {

class ChangedWindow : public QWidget {
    Q_OBJECT
public:
    // The model is not owned and outlives the window.
    explicit ChangedWindow(ChangedPortraits& model, QWidget* parent = nullptr);

    ChangedPortraits& model() { return model_; }

    // Reads the list of a set and shows the window in front.
    void open(LibrarySet set, text::Script script);
    // Reads the list shown again (the editor saved or restored a portrait).
    void refresh();
    // A row's restore button and the one for the whole list, each after asking.
    void restoreRow(int row);
    void restoreAll();

    // The controls, for the program and its tests; each carries its described name as objectName.
    QLabel* summary() const { return summary_; }
    QTableWidget* table() const { return table_; }
    QPushButton* restoreButton(int row) const { return restoreButtons_.at(static_cast<std::size_t>(row)); }
    QPushButton* restoreAllButton() const { return restoreAllButton_; }
    QPushButton* closeButton() const { return closeButton_; }

signals:
    // Portraits of the set went back to their originals: the browser reads its page again.
    void portraitsRestored();

private:
    void showRows();
    // The outcome of a restore: a failure is said with the library's message.
    void afterRestore(const Status& restored);

    ChangedPortraits& model_;
    QLabel* summary_;
    QTableWidget* table_;
    std::vector<QPushButton*> restoreButtons_;
    QPushButton* restoreAllButton_;
    QPushButton* closeButton_;
};

}  // namespace kao::editor
