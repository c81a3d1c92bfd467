#pragma once
// The picture cutting window (Form_NewPIC): a picture at a chosen zoom in a scrolling viewport, a
// rectangle or a fixed frame marked on it, cut into the L, M and S previews, and "确定" hands the
// previews to the editor's slots. Each handler is one call into the cutter model plus the repaint.

#include <QMetaObject>
#include <QWidget>

#include <array>

#include "common/result.h"
#include "cutter/cutter_model.h"
#include "cutter/imaging.h"
#include "editor/slot_target.h"
#include "text/script.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace kao::cutter {

class CanvasBox;
class OutlineBox;
class PreviewBox;

// Shows the one cutting window (not modal) and loads the picture at zoom 1. Opening again while
// it is open brings the same window to the front with the new file at zoom 1. Fails with
// "invalid-picture" when the picture cannot be decoded (the window then stays open without a
// picture and says so), and with "imaging-start" when the imaging service cannot start (its
// message has been shown, owned by the target's window; the program then ends).
Status OpenCuttingWindow(const QString& path, editor::SlotTarget& target);
// The same for a picture that is no file (one pasted from the clipboard).
Status OpenCuttingWindow(const QImage& picture, editor::SlotTarget& target);
// A file at frames placed already, at a zoom that shows the whole picture where it can.
Status OpenCuttingWindow(const QString& path, const framing::Frames& frames, editor::SlotTarget& target);
// Whether a picture loaded into the window gets its frames proposed (on unless a test of the
// fixed frames of their described sizes turns it off).
void ProposeFramesOnLoad(bool propose);

// The open cutting window, or nullptr.
class CuttingWindow;
CuttingWindow* OpenedCuttingWindow();

class CuttingWindow : public QWidget {
    Q_OBJECT
public:
    // Takes over the imaging token and gives it back when the window closes. The window hands its
    // previews to the target; it closes itself should the target (a QObject) go away first.
    CuttingWindow(ImagingToken token, editor::SlotTarget& target, QWidget* parent = nullptr);
    ~CuttingWindow() override;

    void setTarget(editor::SlotTarget& target);
    Status LoadPicToPicbox(const QString& nPicFile, float zoomX);
    // A picture from memory (the clipboard), shown at zoom 1 like a file.
    Status LoadPicture(const QImage& picture);
    // A file shown at the zoom with frames placed already (a batch row's, to be adjusted): no
    // face is looked for.
    Status LoadPictureAtFrames(const QString& path, float zoomX, const framing::Frames& frames);
    // The script of the window's own notes (the described texts follow the caption table).
    void setScript(text::Script script);
    // Whether the frames of the picture shown are still being proposed off the window's thread.
    bool proposing() const { return proposing_; }

    const CutterModel& model() const { return model_; }

    // The controls, for the program's tests; each carries its described name as objectName.
    QWidget* viewport() const;
    QWidget* canvas() const;
    QScrollBar* verticalScroll() const { return verticalScroll_; }
    QScrollBar* horizontalScroll() const { return horizontalScroll_; }
    QRadioButton* targetButton(int k) const { return targetButtons_[k]; }
    QWidget* preview(int k) const;
    QLabel* zoomCaption() const { return zoomCaption_; }
    QLineEdit* zoomBox() const { return zoomBox_; }
    QPushButton* zoomButton() const { return zoomButton_; }
    QScrollBar* zoomSlider() const { return zoomSlider_; }
    QGroupBox* modeGroup() const { return modeGroup_; }
    QRadioButton* modeButton(int i) const { return modeButtons_[i]; }
    QLabel* readout() const { return readout_; }
    QPushButton* cutButton() const { return cutButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QWidget* manualRectangle() const;
    QWidget* fixedFrame(int k) const;
    // The viewport's notice while the file could not be decoded.
    QLabel* pictureNotice() const { return notice_; }
    // What the user should know of the frames: being proposed, no face found, a cut past the edge.
    QLabel* frameNotice() const { return frameNotice_; }

signals:
    // The frames of the picture shown were proposed.
    void framesProposed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildViewport();
    void BuildControls();
    void Connect();

    void ZoomFromSlider(int position);
    void ZoomFromBox();
    void ApplyZoom(bool fromSlider);
    void Confirm();

    void ShowCanvas();
    void PlaceCanvas();
    void ShowSelection();
    void ShowFrameNotes();
    void ProposeFramesIfNew();
    void Finish();

    CutterModel model_;
    ImagingToken token_;
    editor::SlotTarget* target_;
    QMetaObject::Connection targetGone_;
    bool finished_ = false;
    text::Script script_ = text::Script::Simplified;
    bool proposing_ = false;
    int proposal_ = 0;  // the proposal in flight; an older one's result is dropped

    QWidget* viewport_;
    CanvasBox* canvas_;
    QScrollBar* verticalScroll_;
    QScrollBar* horizontalScroll_;
    OutlineBox* manualRectangle_;
    std::array<OutlineBox*, editor::kSlotCount> fixedFrames_{};
    QLabel* notice_;
    std::array<QRadioButton*, editor::kSlotCount> targetButtons_{};
    std::array<PreviewBox*, editor::kSlotCount> previews_{};
    QLabel* zoomCaption_;
    QLineEdit* zoomBox_;
    QPushButton* zoomButton_;
    QScrollBar* zoomSlider_;
    QGroupBox* modeGroup_;
    std::array<QRadioButton*, 2> modeButtons_{};
    QLabel* readout_;
    QLabel* frameNotice_;
    QPushButton* cutButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace kao::cutter
