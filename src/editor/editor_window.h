#pragma once
// The editor window (Form1): the editor model's three slots and portrait, with the buttons that
// import, save, restore and export through the model, open the colour and cutting windows, and
// the library status lamps. Each handler is one call into the model plus the repaint; messages
// are the window's own, through the dialog service. The title's "*" shows the model's unsaved
// work, and the window asks about it before that work would be left or replaced. A save or a
// restore writes off the window's thread: while it waits for another program, the window says
// so and offers to stop waiting.

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "portraits/portrait_editor.h"
#include "common/result.h"
#include "editor/editor_model.h"
#include "editor/slot_target.h"
#include "text/script.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace kao::platform {
class WaitingStrip;
}

namespace kao::editor {

class LockedTask;

class SlotView;
class ZoomWindow;

// What the editor needs of the program around it.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual game::SaveTarget saveTarget() const = 0;
    // A save has rewritten the browser's current portrait.
    virtual void portraitSaved() = 0;
    // The editor was left: the browser and the choice window come back.
    virtual void editorLeft() = 0;
    virtual void hidePreview() = 0;
    // The imaging service could not start: the program ends.
    virtual void endProgram() = 0;
};

// Opens the colour or the cutting window on the editor's slots; empty until those exist.
struct EditorTools {
    std::function<void(SlotTarget&, QWidget* editor)> colour;
    std::function<Status(const QString& path, SlotTarget&)> cut;
    // The same for a picture that is no file (pasted).
    std::function<Status(const QImage& picture, SlotTarget&)> cutPicture;
    // The open cutting window, or nullptr: a box about its picture belongs to it.
    std::function<QWidget*()> cuttingWindow;
    // Gives back the imaging service the window took when it was made; the exit button calls it.
    std::function<void()> stopImaging;
};

class EditorWindow : public QWidget, public portraits::PortraitEditor, public SlotTarget {
    Q_OBJECT
public:
    // The model is not owned and outlives the window.
    EditorWindow(EditorModel& model, EditorHost& host, EditorTools tools = {}, QWidget* parent = nullptr);

    EditorModel& model() { return model_; }

    // PortraitEditor
    void OpenPortrait(const portraits::OpenedPortrait& portrait) override;
    void SetCategoryIndex(int category) override { model_.setCategory(category); }
    void ShowEditor() override;
    void SettleUnsavedWork(std::optional<portraits::PortraitId> next, std::function<void()> proceed) override;

    // SlotTarget
    const SlotPictures& slotPictures() const override { return model_.slotPictures(); }
    void SetSlotPicture(int slot, const QImage& picture) override;
    void SetSlotPictures(const std::array<std::optional<QImage>, kSlotCount>& pictures, ChangeKind kind) override;

    // The user's actions, one call each.
    void importInto(int slot, const QString& path, ChangeKind kind = ChangeKind::Import);
    void chooseAndImport(int slot);
    void browsePicture();
    void save();
    // Puts the portrait's original (before the first save changed it) back, after asking.
    void restoreOriginal();
    void exportBackup();
    void openColourWindow();
    // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, and the steps of the buttons' menus.
    void undo();
    void redo();
    void goToStep(std::size_t done);
    // Ctrl+C: the focused slot's picture as it is shown, to the system's clipboard.
    void copySlot();
    // Ctrl+V: a picture of the focused slot's size goes into it; any other picture opens in the
    // cutting window.
    void paste();
    // The slot with the keyboard focus, if one has it.
    std::optional<int> focusedSlot() const;
    // Pictures an earlier run left unsaved, into the portrait open now.
    void recover(const UnsavedWork& work);
    // The session ends (a logout): asks about unsaved work where the user can be asked, as the
    // exit button does. False when the user wants the session to go on (cancel, or a save that
    // failed); where nobody can be asked, the recovery file keeps the work and the session ends.
    bool settleForSessionEnd(bool canAsk);
    // Each slot as the game will show it after a save, with its difference to the imported
    // picture; off, the imported pictures again.
    void setPreviewShown(bool on);
    bool previewShown() const;
    // The slot at 2x, 4x or 8x, imported or as the game will show it.
    void zoomSlot(int slot);
    // The exit button, Esc and the close box: after asking about unsaved work.
    void leave();
    void statusTick();
    // The library changed under the editor (a restore from the list): what the user did not
    // change is read again.
    void libraryChanged();
    // A save or a restore is writing (or waiting to).
    bool busy() const;
    // The program is told to end from outside: a write still waiting for its lock gives up,
    // and nothing new is written or changed in answer to a question open now.
    void endWork();

    // The name box follows the script, from the window's making on.
    void setScript(text::Script script);
    // The script switch: the caption table's texts too.
    void switchScript(text::Script script);

    // The controls, for the program and its tests; each carries its described name as objectName.
    SlotView* slotView(int slot) const { return slotViews_[slot]; }
    QLabel* hint() const { return hint_; }
    QPushButton* previewButton() const { return previewButton_; }
    QPushButton* zoomButton() const { return zoomButton_; }
    QLabel* psnrLabel(int slot) const { return psnrLabels_[slot]; }
    ZoomWindow* zoomWindow() const { return zoom_; }
    QPushButton* colourButton() const { return colourButton_; }
    QLabel* targetLabel() const { return targetLabel_; }
    QLineEdit* nameBox() const { return nameBox_; }
    QLineEdit* cgBox() const { return cgBox_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* browseButton() const { return browseButton_; }
    QPushButton* restoreButton() const { return restoreButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* exitButton() const { return exitButton_; }
    QFrame* statusStrip() const { return statusStrip_; }
    QLabel* lamp(int i) const { return lamps_[i]; }
    QLabel* mainStatus() const { return mainStatus_; }
    QLabel* addedStatus() const { return addedStatus_; }
    platform::WaitingStrip* waitingStrip() const { return waiting_; }
    QToolButton* undoButton() const { return undoButton_; }
    QToolButton* redoButton() const { return redoButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSlots();
    void showPortrait();
    void showStatus();
    // The save's question, then the write; then runs after a successful write. A save the user
    // confirmed already (保存 on the question about unsaved work) asks only where it would
    // change other portraits as well.
    void saveThen(std::function<void()> then, bool confirmed = false);
    // The question before a save, as the question work gave it: all of it, or for a save the
    // user confirmed already only the portraits that share its entries (true at once without).
    bool AskSave(const QString& question, bool confirmed);
    // doneText: what the user is told once written.
    void write(std::function<void()> then, const QString& doneText);
    void afterWrite(const SaveResult& written, std::function<void()> then, const QString& doneText);
    // "否" to overwriting another program's pictures: those are kept, the rest is written.
    void keepLibraryThenWrite(const SaveResult& refused);
    // What waited for the write to end: the last request to settle the unsaved work, a reload.
    void afterTask();
    // Work that may wait for another program's lock, off the window's thread.
    template <typename T>
    void runLocked(std::function<T(const library::LockWait&)> work, std::function<void(T)> done);
    void setActionsEnabled(bool on);
    // Leaves without asking.
    void hideEditor();
    QString inScript(const QString& simplified) const;
    // The undo and redo buttons, their tips and menus, from the history.
    void showHistory();
    void fillStepMenu(QMenu* menu, bool undone);
    // The zoom window's title: the slot it shows, in the script shown.
    void titleZoom();

    EditorModel& model_;
    EditorHost& host_;
    EditorTools tools_;
    bool centred_ = false;
    QPoint dragOffset_;

    std::array<SlotView*, kSlotCount> slotViews_{};
    QLabel* hint_;
    QPushButton* previewButton_;
    QPushButton* zoomButton_;
    std::array<QLabel*, kSlotCount> psnrLabels_{};
    ZoomWindow* zoom_;
    int zoomedSlot_ = 0;
    QPushButton* colourButton_;
    QLabel* targetLabel_;
    QLineEdit* nameBox_;
    QLineEdit* cgBox_;
    QPushButton* exportButton_;
    QPushButton* browseButton_;
    QPushButton* restoreButton_;
    QPushButton* saveButton_;
    QPushButton* exitButton_;
    QFrame* statusStrip_;
    std::array<QLabel*, 4> lamps_{};
    QLabel* mainStatus_;
    QLabel* addedStatus_;
    QTimer* statusTimer_;
    std::optional<LibraryPresence> presence_;  // nothing before the first tick
    LockedTask* task_;
    platform::WaitingStrip* waiting_;
    QToolButton* undoButton_;
    QToolButton* redoButton_;
    // A request to settle the unsaved work that came while a write waited or ran: the last one
    // is carried out once it ends.
    struct Settle {
        std::optional<portraits::PortraitId> next;
        std::function<void()> proceed;
    };
    std::optional<Settle> pendingSettle_;
    bool reloadPending_ = false;  // the library changed while a write waited or ran
    bool ending_ = false;
};

}  // namespace kao::editor
