#pragma once
// The browser window (Form_CGBR): the program's main window. Each handler is one call into the
// browser model plus the repaint.

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "browser/browser_model.h"
#include "portraits/portrait_editor.h"
#include "config/browser_state.h"
#include "text/script.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace kao::browser {

class LibraryWatch;
class PortraitGrid;
class PreviewWindow;

QString BrowserCaption(Edition edition);

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    BrowserWindow(BrowserModel& model, QWidget* parent = nullptr);

    BrowserModel& model() { return model_; }

    // The editor is created at the first portrait handed over.
    void setEditorFactory(std::function<portraits::PortraitEditor*()> factory) { editorFactory_ = std::move(factory); }
    // The added-library choice window, docked to the left edge and hidden with the browser.
    void setChoiceWindow(QWidget* window) { choiceWindow_ = window; }

    // Selects a category in the list and shows it, also when it is the one selected already.
    void selectCategory(int index);
    void setPathLabel(const QString& text);
    // A passing word in the path label, until the next search or page.
    void showStatus(const QString& text);
    // What a start shows again from the last run: script, category and page. Made for the first
    // load, before the editor exists (the editor takes the script when it is made).
    void restoreShown(const config::BrowserState& state);
    config::BrowserState shownState() const;
    // A save has rewritten the current portrait: draw its cell again.
    void redrawCurrentCell();
    // Portraits were put back to their originals: read the page shown again.
    void redrawPage();
    // Follows what other programs write into these libraries: the page, the preview and the
    // marks show the files as they are, a moment after each change.
    void watchLibraries(const config::PathSet& paths);
    // The files changed: the page shown and the preview read again, the search frame and the
    // selection kept.
    void followLibraryChange();
    text::Script selectedScript() const;
    // Shows where a portrait of a set lies and opens it in the editor, as a double click on its
    // cell does. False when no category of the set shows it.
    bool editPortrait(LibrarySet set, int cg);

    // The controls, for the program and its tests; each carries its described name as objectName.
    QComboBox* categoryList() const { return categoryList_; }
    QPushButton* pageButton(int k) const { return pageButtons_[k]; }
    QLineEdit* searchText() const { return searchText_; }
    QPushButton* searchButton() const { return searchButton_; }
    QGroupBox* scriptFrame() const { return scriptFrame_; }
    QRadioButton* scriptButton(int i) const { return scriptButtons_[i]; }
    PortraitGrid* grid() const { return grid_; }
    QPushButton* exitButton() const { return exitButton_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    QPushButton* editButton() const { return editButton_; }
    QPushButton* changedButton() const { return changedButton_; }
    QPushButton* packsButton() const { return packsButton_; }
    QPushButton* batchButton() const { return batchButton_; }
    QLabel* pathLabel() const { return pathLabel_; }
    PreviewWindow* preview() const { return preview_; }
    bool previewShown() const { return previewShown_; }

    // Docks the choice window: its right edge on the browser's left edge, tops level; on the
    // browser's right, or inside the screen, where the screen has no room on the left.
    void dockChoiceWindow();
    // The window at a size the user chose before, or at its described size, each shrunk to fit
    // the screen.
    void openAtSize(std::optional<QSize> chosen);
    // The pointer crossed the background: the preview goes, and the next cell shows its own.
    void hidePreview();
    // A category change, a double click or the editor put the preview away without re-arming it:
    // the next preview appears only after the pointer has crossed the background.
    void dismissPreview();

signals:
    void exitRequested();
    void settingsToolRequested();
    // The list of changed portraits of the set shown.
    void changedListRequested(LibrarySet set);
    // The portrait-pack window on the set shown.
    void packWindowRequested(LibrarySet set);
    // The batch window, with the pictures and folders dropped on the browser (none from the button).
    void batchWindowRequested(const QStringList& paths);
    // The user picked the other script: the rest of the interface follows.
    void scriptSwitched(text::Script script);
    // Another program changed the library files, and the page shows them as they are now.
    void librariesFollowed();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The grid at the largest scale that fits (display_scale.h), the bottom row over its foot,
    // the script choice inside the window.
    void layOut();
    void showCategory(int index);
    // The list's activation: the entry shown already is shown again, from page ①.
    void categoryActivated(int index);
    void showPage(int page);
    // The next or previous page of the category, if it has one (wheel, Page Up/Down).
    void stepPage(int step);
    void refreshGrid();
    // After a fill: the new cells, without the search frame.
    void showFilledPage();
    void hoverCell(int cell);
    void pressCell(int cell);
    void doubleClickCell(int cell);
    // The arrow keys and Enter on the grid.
    void moveSelection(int step);
    void openSelection();
    void search();
    // A search for a CG number: its category, page and cell in the current set.
    void jumpTo(int cg);
    void edit();
    void switchScript();
    // The browser's own texts, labels and marks in a script.
    void applyScript(text::Script script);
    void movePreview();
    portraits::PortraitEditor* editor();
    // Runs proceed once the editor's unsaved work allows pressing CG cg of the set shown, if the
    // browser still shows the same page then.
    void settleThen(int cg, std::function<void()> proceed);

    BrowserModel& model_;
    std::function<portraits::PortraitEditor*()> editorFactory_;
    portraits::PortraitEditor* editor_ = nullptr;
    QWidget* choiceWindow_ = nullptr;

    QComboBox* categoryList_;
    std::array<QPushButton*, game::kPageButtonCount> pageButtons_{};
    QLineEdit* searchText_;
    QPushButton* searchButton_;
    QGroupBox* scriptFrame_;
    std::array<QRadioButton*, 2> scriptButtons_{};
    PortraitGrid* grid_;
    QPushButton* exitButton_;
    QPushButton* settingsButton_;
    QPushButton* editButton_;
    QPushButton* changedButton_;
    QPushButton* packsButton_;
    QPushButton* batchButton_;
    QLabel* pathLabel_;
    // The bottom row's buttons with their described lefts.
    std::vector<std::pair<QPushButton*, int>> bottomRow_;
    QString pathText_;  // the library folders, set by the program
    PreviewWindow* preview_;
    std::optional<int> previewCell_;  // the cell the preview shows
    LibraryWatch* watch_;
    QTimer* previewTimer_;
    QTimer* dockTimer_;
    bool previewShown_ = false;
    // The list changed its index in this turn of the event loop: the activation that follows
    // has been shown by the change already.
    bool indexJustChanged_ = false;
    text::Script shownScript_ = text::Script::Simplified;
};

}  // namespace kao::browser
