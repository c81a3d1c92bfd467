#pragma once
// The editor window (Form1): three slots of one portrait, their import, the save into the
// library, the backup export, the colour and cutting windows, and the library status lamps.

#include <QWidget>

#include <array>
#include <functional>

#include "config/path_set.h"
#include "game/category_table.h"
#include "browser/portrait_editor.h"
#include "common/result.h"
#include "editor/slot_pictures.h"
#include "editor/slot_target.h"
#include "text/script.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kao::editor {

class SlotView;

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
    // The open cutting window, or nullptr: a box about its picture belongs to it.
    std::function<QWidget*()> cuttingWindow;
    // Gives back the imaging service the window took when it was made; the exit button calls it.
    std::function<void()> stopImaging;
};

class EditorWindow : public QWidget, public browser::PortraitEditor, public SlotTarget {
    Q_OBJECT
public:
    EditorWindow(Edition edition, const config::PathSet& paths, EditorHost& host, EditorTools tools = {},
                 QWidget* parent = nullptr);

    // PortraitEditor
    void OpenPortrait(const browser::OpenedPortrait& portrait) override;
    void SetCategoryIndex(int category) override { category_ = category; }
    void ShowEditor() override;

    // SlotTarget
    const SlotPictures& slotPictures() const override { return slots_; }
    void SetSlotPicture(int slot, const QImage& picture) override;

    // The user's actions, one call each.
    void importInto(int slot, const QString& path);
    void chooseAndImport(int slot);
    void browsePicture();
    void save();
    // Puts the portrait's original (before the first save changed it) back, after asking.
    void restoreOriginal();
    void exportBackup();
    void openColourWindow();
    void leave();
    void statusTick();

    // The script switch: captions of the table and the name box follow the script.
    bool setCaption(std::string_view control, const QString& text);
    void setScript(text::Script script);

    int categoryIndex() const { return category_; }
    LibrarySet portraitSet() const { return set_; }
    QLineEdit* nameBox() const { return txCg_[0]; }
    QLineEdit* cgBox() const { return txCg_[1]; }
    QLabel* hint() const { return label6_; }
    QLabel* mainStatus() const { return lbMain_; }
    QLabel* addedStatus() const { return lbAdded_; }
    QLabel* lamp(int i) const { return lamps_[i]; }
    QPushButton* button(std::string_view control) const;
    SlotView* slotView(int slot) const { return views_[slot]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshSlots();
    void updateNameBox();

    Edition edition_;
    const config::PathSet& paths_;
    EditorHost& host_;
    EditorTools tools_;
    SlotPictures slots_;
    QString name_;
    LibrarySet set_ = LibrarySet::Main;
    int category_ = -1;
    text::Script script_ = text::Script::Simplified;
    bool centred_ = false;
    QPoint dragOffset_;

    std::array<SlotView*, kSlotCount> views_{};
    QLabel* label6_;
    QLabel* label5_;
    std::array<QLineEdit*, 2> txCg_{};
    QPushButton* command11_;
    QPushButton* command10_;
    QPushButton* command5_;
    QPushButton* command1_;
    QPushButton* restore_;
    QPushButton* command6_;
    std::array<QLabel*, 4> lamps_{};
    QLabel* lbMain_;
    QLabel* lbAdded_;
    QTimer* statusTimer_;
};

}  // namespace kao::editor
