#pragma once
// The batch window (Form_Batch), opened by "批量制作头像…" in the browser or by pictures or a
// folder dropped on it: a row per picture with the portrait it makes (its CG, the picture with
// its three frames, the portraits the set shows now and will show after the write, what the
// user should know, "调整…"), rows left out by their check box, "应用" writing every row at
// once, all or nothing, with a progress bar and "取消", and "存为头像包…" making a pack of the
// rows instead. Handlers are one call into the batch session; the preparation, the cuts after an
// adjustment, the write and the pack run off the window's thread and hand their results back.

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "batch/batch_session.h"
#include "batch/batch_write.h"
#include "text/script.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QThread;

namespace kao::browser {

class BatchWindow : public QWidget {
    Q_OBJECT
public:
    // Where a batch goes: the set the browser shows, and where its pictures without a number
    // begin (the framed portrait). Asked when the pictures come.
    struct Target {
        LibrarySet set = LibrarySet::Main;
        int firstCg = 0;
    };
    using TargetSource = std::function<Target()>;
    // Opens the cutting window on a picture at the frames; done receives the frames the user
    // confirmed, and is not called when the user cancels.
    using FrameAdjuster = std::function<void(QWidget* asking, const QString& picture, const framing::Frames& frames,
                                             std::function<void(const framing::Frames&)> done)>;
    // Runs proceed once the editor's unsaved work on any of these CGs of the set allows it.
    using WriteGuard = std::function<void(LibrarySet set, const std::vector<int>& cgs, std::function<void()> proceed)>;

    // The session is not owned and outlives the window.
    BatchWindow(batch::BatchSession& session, Edition edition, QWidget* parent = nullptr);
    ~BatchWindow() override;

    void setTargetSource(TargetSource source) { targetSource_ = std::move(source); }
    void setFrameAdjuster(FrameAdjuster adjuster) { adjuster_ = std::move(adjuster); }
    void setWriteGuard(WriteGuard guard) { guard_ = std::move(guard); }

    batch::BatchSession& session() { return session_; }
    // Shows the window in front, with the rows it holds.
    void open(text::Script script);
    void setScript(text::Script script);
    // The folder dialog's choice, or what was dropped (folders and files): a new batch.
    void chooseFolder();
    void addPaths(const QStringList& paths);
    void setIncluded(int row, bool included);
    void adjustRow(int row);
    void apply();
    void cancel();
    void savePack();
    // Preparing, cutting again, writing or making a pack.
    bool busy() const { return !threads_.empty(); }

    QPushButton* folderButton() const { return folderButton_; }
    QLabel* targetLabel() const { return targetLabel_; }
    QTableWidget* rowTable() const { return table_; }
    QPushButton* adjustButton(int row) const;
    QLabel* summary() const { return summary_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* applyButton() const { return applyButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLineEdit* packName() const { return packName_; }
    QLineEdit* packAuthor() const { return packAuthor_; }
    QLineEdit* packDescription() const { return packDescription_; }
    QPushButton* packButton() const { return packButton_; }

signals:
    // Portraits were written: the browser reads its page again.
    void portraitsWritten();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs work on a thread of its own; then, back on the window's thread, when it has ended.
    void runOffThread(std::function<void()> work, std::function<void()> then = {});
    void prepare();
    void recut(int generation, int row, const framing::Frames& frames);
    void write(std::vector<library::PortraitWrite> writes);
    void writeFinished(const Result<batch::ApplyOutcome>& outcome, const std::vector<library::ChangedEntry>& changed,
                       std::vector<library::PortraitWrite> writes);
    // What the set shows for every ready row, read again.
    void rereadRows();
    void showRows();
    void showRow(int row);
    void showState();
    void setProgress(int done, int total);
    QString T(const QString& simplified) const;

    batch::BatchSession& session_;
    Edition edition_;
    text::Script script_ = text::Script::Simplified;
    TargetSource targetSource_;
    FrameAdjuster adjuster_;
    WriteGuard guard_;

    QPushButton* folderButton_;
    QLabel* targetLabel_;
    QTableWidget* table_;
    QLabel* summary_;
    QProgressBar* progress_;
    QPushButton* applyButton_;
    QPushButton* cancelButton_;
    QLineEdit* packName_;
    QLineEdit* packAuthor_;
    QLineEdit* packDescription_;
    QPushButton* packButton_;
    QPushButton* closeButton_;

    std::vector<QThread*> threads_;
    // The running preparation, write or pack stops when this is set; each run has its own.
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool writing_ = false;  // a write is asked for or running: nothing else starts meanwhile
    bool filling_ = false;  // the table is being filled: its check boxes are not the user's
};

}  // namespace kao::browser
