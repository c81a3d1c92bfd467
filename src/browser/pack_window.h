#pragma once
// The portrait-pack window (Form_Packs), opened by "头像包…" in the browser: a pack file opened
// by the file dialog or dropped on the window, its name, author and description, a grid of
// before/after thumbnails with conflict marks, the apply with a progress bar and a cancel, the
// packs applied to the set with "移除", and "制作头像包…" from the set's changed portraits.
// Handlers are one call into the pack session; questions and failures go through the dialog
// service. The apply runs on a thread of its own; the window's other controls wait for it.

#include <QWidget>

#include <atomic>
#include <memory>

#include "pack/pack_session.h"
#include "text/script.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace kao::browser {

class PackWindow : public QWidget {
    Q_OBJECT
public:
    // The session is not owned and outlives the window.
    PackWindow(pack::PackSession& session, Edition edition, QWidget* parent = nullptr);
    ~PackWindow() override;

    pack::PackSession& session() { return session_; }

    // Shows the window in front on a set: its applied packs, and packs are made from it.
    void open(LibrarySet set, text::Script script);
    void setScript(text::Script script);
    // The file dialog's choice, or a dropped file.
    void choosePack();
    void openPack(const QString& file);
    void apply();
    void cancelApply();
    void removeSelected();
    void makePack();
    bool applying() const { return worker_ != nullptr; }

    QPushButton* openButton() const { return openButton_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* authorLabel() const { return authorLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    QTableWidget* previewTable() const { return preview_; }
    QLabel* summary() const { return summary_; }
    QPushButton* applyButton() const { return applyButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QProgressBar* progressBar() const { return progress_; }
    QListWidget* appliedList() const { return applied_; }
    QPushButton* removeButton() const { return removeButton_; }
    QLineEdit* makeName() const { return makeName_; }
    QLineEdit* makeAuthor() const { return makeAuthor_; }
    QLineEdit* makeDescription() const { return makeDescription_; }
    QPushButton* makeButton() const { return makeButton_; }

signals:
    // A pack was applied or removed: the browser reads its page again.
    void packsChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPack();
    void showApplied();
    void applyFinished();
    void setBusy(bool busy);
    // A text of the window's own in the script shown.
    QString T(const QString& simplified) const;

    pack::PackSession& session_;
    Edition edition_;
    text::Script script_ = text::Script::Simplified;
    QPushButton* openButton_;
    QLabel* nameLabel_;
    QLabel* authorLabel_;
    QLabel* descriptionLabel_;
    QTableWidget* preview_;
    QLabel* summary_;
    QPushButton* applyButton_;
    QPushButton* cancelButton_;
    QProgressBar* progress_;
    QLabel* appliedLabel_;
    QListWidget* applied_;
    QPushButton* removeButton_;
    QLineEdit* makeName_;
    QLineEdit* makeAuthor_;
    QLineEdit* makeDescription_;
    QPushButton* makeButton_;
    QPushButton* closeButton_;

    QThread* worker_ = nullptr;
    std::atomic<bool> stop_{false};
    std::unique_ptr<Result<pack::ApplyReport>> outcome_;
};

}  // namespace kao::browser
