// The colour window on a small fake editor: live apply on and off, "处理" with typed factors,
// grey, "确定" and "退出", and the editor disabled exactly while the window is open.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

#include "editor/colour_window.h"
#include "editor/slot_files.h"
#include "library/corner_mask.h"
#include "platform/program_folder.h"
#include "testing_dialogs.h"
#include "slot_pattern.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

// Indices of the three slot sizes; every kSlotCount loop, the FakeSlots record and the window's
// per-slot accessors count in this order, 0 for L up to 2 for S.
constexpr int kL = 0, kM = 1, kS = 2;

// The editor as the colour window sees it; records every picture handed back.
struct FakeSlots : SlotTarget {
    // Starts as the plain slot pattern for every slot; the window's Ok writes into it through
    // SetSlotPicture, so display() and saveBuffer() show what was handed back.
    SlotPictures pictures;
    // Slot numbers in the order they were handed back, with a repeat for each call, so tests can
    // check the order as well as which slots; empty means the window handed nothing back.
    std::vector<int> set;
    const SlotPictures& slotPictures() const override { return pictures; }
    void SetSlotPicture(int slot, const QImage& picture) override
    {
        // The call is recorded before it is forwarded, so a picture that fails to store still
        // shows up as a hand-back.
        set.push_back(slot);
        pictures.SetSlotPicture(slot, picture);
    }
};

using testing::SlotPattern;

// What the window starts from: the slot pictures, S with its corners white.
QImage Source(int slot)
{
    // The S picture differs from the target's own pattern: each of its 60 x 60 pixels for which
    // library::IsTotalZero gives 0 is painted white, while L and M are the pattern unchanged. The
    // tests compare the window's displays against this, not against SlotPattern.
    QImage image = SlotPattern(slot);
    if (slot == kS)
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (library::IsTotalZero(x, y) == 0) image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

// Each test gets a fresh temporary program folder, a fake editor whose slots hold the plain
// patterns, and a shown editor widget to parent the window.
class ColourWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder must exist before it becomes the program folder, because slot files go under
        // it; the unwritable case points the program folder at a subfolder that was never made.
        ASSERT_TRUE(folder_.isValid());
        platform::SetProgramFolder(folder_.path());
        for (int s = 0; s < kSlotCount; ++s) target_.pictures.SetSlotPicture(s, SlotPattern(s));
        editor_ = std::make_unique<QWidget>();
        // Shown so that isEnabled on the editor reflects what the open window does to it, not a
        // hidden widget.
        editor_->show();
    }
    void TearDown() override
    {
        // window_ is a QPointer, so after a test in which the window deleted itself this deletes
        // null, which does nothing; the posted deletions are then flushed before the next test.
        delete window_.data();
        DeleteClosed();
    }

    ColourWindow* Open()
    {
        // May be null, when the slot files cannot be written; each caller asserts on the result
        // before using window_.
        window_ = OpenColourWindow(target_, editor_.get());
        return window_;
    }
    // Runs every pending deleteLater now, without an event loop, so a window that closed itself is
    // really gone and window_ reads null.
    static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The label's pixmap is read back and converted to RGB32, so every comparison happens in one
    // fixed pixel format.
    QImage Shown(int size) const { return window_->display(size)->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }
    void Type(int size, int channel, const QString& text) const
    {
        // Clearing and inserting replaces the whole text as typing would; the live-apply test
        // checks that this alone changes no display.
        window_->factorBox(size, channel)->clear();
        window_->factorBox(size, channel)->insert(text);
    }

    QTemporaryDir folder_;
    // Declared before scopedDialogs_, which is built from it, and members are constructed in
    // declaration order.
    platform::testing::RecordingDialogs dialogs_;
    platform::ScopedDialogs scopedDialogs_{dialogs_};
    FakeSlots target_;
    std::unique_ptr<QWidget> editor_;
    // A guarded pointer, since the window deletes itself on close; the tests read isNull() to see
    // that it has gone.
    QPointer<ColourWindow> window_;
};

TEST_F(ColourWindowTest, OpensWithInitialControlsOverTheSlotPictures)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(window_->windowTitle(), u"颜色调试"_s);
    EXPECT_EQ(window_->size(), QSize(724, 499));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isModal());
    // The editor is disabled as soon as the window opens, and the window is not modal.
    EXPECT_FALSE(editor_->isEnabled());
    EXPECT_TRUE(window_->isEnabled()) << "not a child the editor's disabling reaches";
    for (int s = 0; s < kSlotCount; ++s) {
        for (int c = 0; c < kChannelCount; ++c) {
            const QScrollBar* bar = window_->scrollBar(s, c);
            // Every bar runs 0 to 100, starts at 10 and moves by 1 a step or a page; the factor
            // shown is the value divided by ten, so 10 reads "1" and 15 reads "1.5".
            EXPECT_EQ(std::make_tuple(bar->minimum(), bar->maximum(), bar->value(), bar->singleStep(), bar->pageStep()),
                      std::make_tuple(0, 100, 10, 1, 1))
                << s << "/" << c;
            EXPECT_EQ(window_->factorBox(s, c)->text(), u"1"_s) << s << "/" << c;
        }
        EXPECT_TRUE(window_->liveApplyBox(s)->isChecked()) << s;
        EXPECT_FALSE(window_->greyBox(s)->isChecked()) << s;
        // For S this is the picture with its corners white: the window starts from the whitened
        // picture, not from the target's own.
        EXPECT_EQ(Shown(s), Source(s)) << s;
    }
    // Opening shows no slot file on disk; the missing-folder test shows that the slot files are
    // still tried while the window opens.
    for (int i = 0; i < kSlotCount; ++i) EXPECT_FALSE(QFile::exists(SlotFilePath(i))) << "slot file " << i;
}

TEST_F(ColourWindowTest, ControlsCarryTheirNamesAtTheirPlaces)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(window_->objectName(), u"Form3"_s);
    struct Place {
        QWidget* control;
        const char16_t* name;
        QPoint at;  // in the frame, the two buttons in the window
    };
    // Scroll bars and boxes are named by size letter and channel index, and each button by its own
    // number; positions are in the frame, the two bottom buttons in the window.
    const Place places[] = {
        {window_->display(kL), u"PicTmp(0)", {8, 16}},
        {window_->scrollBar(kL, kRed), u"L_R", {8, 272}},
        {window_->factorBox(kL, kBlue), u"txLRGB(2)", {256, 320}},
        {window_->applyButton(kL), u"Command2", {104, 400}},
        {window_->display(kM), u"PicTmp(1)", {280, 16}},
        {window_->scrollBar(kM, kGreen), u"M_G", {392, 48}},
        {window_->factorBox(kM, kGreen), u"txMRGB(1)", {648, 48}},
        {window_->applyButton(kM), u"Command3", {496, 128}},
        {window_->display(kS), u"PicTmp(2)", {280, 160}},
        {window_->scrollBar(kS, kBlue), u"S_B", {392, 208}},
        {window_->factorBox(kS, kRed), u"txSRGB(0)", {648, 160}},
        {window_->applyButton(kS), u"Command4", {496, 272}},
        {window_->okButton(), u"Command5", {480, 456}},
        {window_->exitButton(), u"Command1", {616, 456}},
    };
    for (const Place& p : places) {
        const QString name = QString::fromUtf16(p.name);
        EXPECT_EQ(p.control->objectName(), name);
        EXPECT_EQ(p.control->pos(), p.at) << name.toStdString();
    }
    // The tick boxes grow about their middle line to fit the style's box.
    EXPECT_EQ(window_->liveApplyBox(kM)->objectName(), u"CkOpr(1)"_s);
    EXPECT_EQ(window_->greyBox(kS)->objectName(), u"CKHD(2)"_s);
    // Only the vertical middle is fixed, because the box's height and width follow the style.
    EXPECT_EQ(window_->greyBox(kS)->geometry().center().y(), QRect(392, 248, 57, 12).center().y());
}

TEST_F(ColourWindowTest, LiveApplyShowsEveryScrollMoveWithTheTypedFactorsOfTheOtherChannels)
{
    ASSERT_TRUE(Open());
    Type(kL, kGreen, u"0.5"_s);
    Type(kL, kBlue, u"2"_s);
    // Typed factors are read only when something is applied; here a scroll move on red applies all
    // three.
    EXPECT_EQ(Shown(kL), Source(kL)) << "typing alone does nothing";

    // 15 becomes factor 1.5 for red, while green and blue keep the typed 0.5 and 2, not their
    // bars' 1.
    window_->scrollBar(kL, kRed)->setValue(15);
    EXPECT_EQ(window_->factorBox(kL, kRed)->text(), u"1.5"_s);
    EXPECT_EQ(Shown(kL), AdjustColours(Source(kL), {1.5f, 0.5f, 2.0f}, false));

    // A dragged thumb: each move is shown before the next is handled, so the last one stays.
    for (int value : {40, 3, 77}) window_->scrollBar(kL, kRed)->setValue(value);
    EXPECT_EQ(window_->factorBox(kL, kRed)->text(), u"7.7"_s);
    EXPECT_EQ(Shown(kL), AdjustColours(Source(kL), {7.7f, 0.5f, 2.0f}, false));

    // An arrow click goes the same way.
    window_->scrollBar(kL, kGreen)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(window_->factorBox(kL, kGreen)->text(), u"1.1"_s);
    EXPECT_EQ(Shown(kL), AdjustColours(Source(kL), {7.7f, 1.1f, 2.0f}, false));

    EXPECT_EQ(Shown(kM), Source(kM)) << "other sizes untouched";
    EXPECT_EQ(Shown(kS), Source(kS));
}

TEST_F(ColourWindowTest, WithoutLiveApplyTheScrollBarSetsOnlyTheTextUntilApply)
{
    ASSERT_TRUE(Open());
    // Live apply is turned off for M only; L and S keep theirs.
    window_->liveApplyBox(kM)->click();
    ASSERT_FALSE(window_->liveApplyBox(kM)->isChecked());
    EXPECT_EQ(Shown(kM), Source(kM)) << "unticking does not adjust";

    // 30 makes the text "3", but without live apply the display keeps the source.
    window_->scrollBar(kM, kGreen)->setValue(30);
    EXPECT_EQ(window_->factorBox(kM, kGreen)->text(), u"3"_s);
    EXPECT_EQ(Shown(kM), Source(kM));

    window_->applyButton(kM)->click();
    // Apply reads all three boxes: red and blue still "1", green the "3" the bar set.
    EXPECT_EQ(Shown(kM), AdjustColours(Source(kM), {1.0f, 3.0f, 1.0f}, false));
}

TEST_F(ColourWindowTest, ApplyReadsTypedFactorsAndLeavesTheScrollBars)
{
    ASSERT_TRUE(Open());
    // "1.5abc" is read as 1.5 and "abc" as 0, so bad text is taken as its leading number or as
    // zero, with no message.
    Type(kS, kRed, u"1.5abc"_s);
    Type(kS, kGreen, u"abc"_s);
    Type(kS, kBlue, u"2"_s);
    window_->applyButton(kS)->click();

    EXPECT_EQ(Shown(kS), AdjustColours(Source(kS), {1.5f, 0.0f, 2.0f}, false));
    EXPECT_EQ(Shown(kS).pixel(30, 30), qRgb(45, 0, 255)) << "blue 160 doubled stops at 255; green black";
    // Apply changes no bar: the bars keep 10 whatever the boxes hold.
    for (int c = 0; c < kChannelCount; ++c) EXPECT_EQ(window_->scrollBar(kS, c)->value(), 10) << c;
}

TEST_F(ColourWindowTest, GreyShowsAtOnceFromTheSourceWhateverTheFactors)
{
    ASSERT_TRUE(Open());
    window_->liveApplyBox(kM)->click();
    // With live apply off, moving red to 0 sets only the text "0".
    window_->scrollBar(kM, kRed)->setValue(0);
    Type(kM, kBlue, u"4"_s);

    window_->greyBox(kM)->click();
    // Grey on shows the grey of the source at once, whatever the factors; an empty factor set is
    // passed because the factors play no part.
    EXPECT_EQ(Shown(kM), AdjustColours(Source(kM), {}, true));
    window_->greyBox(kM)->click();
    // Grey off applies the current boxes at once: red 0 from the bar, green 1, blue the typed 4.
    EXPECT_EQ(Shown(kM), AdjustColours(Source(kM), {0.0f, 1.0f, 4.0f}, false));
}

// Esc, wherever the focus is, leaves as "退出" does.
void PressEscape(ColourWindow& w, QWidget* focus)
{
    // The window must be the active one before the key is sent; otherwise Esc would not reach the
    // focused control.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
}

TEST_F(ColourWindowTest, ExitAndEscapeLeaveTheSlotsUnchanged)
{
    // Both ways of leaving run on the same fixture, so what the first leaves behind must be reset
    // at the top of each pass.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc in a factor box" : "退出");
        // Cleared because target_ lives for the whole test, across both passes.
        target_.set.clear();
        ASSERT_TRUE(Open());
        // Each size is changed a different way (live scroll on L, grey on M, typed factor and
        // apply on S), so any hand-back on leaving would show.
        window_->scrollBar(kL, kRed)->setValue(50);
        window_->greyBox(kM)->click();
        Type(kS, kBlue, u"0"_s);
        window_->applyButton(kS)->click();

        if (escape) PressEscape(*window_, window_->factorBox(kS, kBlue));
        else window_->exitButton()->click();
        // The window deletes itself through deleteLater; flushing makes the close visible to
        // window_.
        DeleteClosed();
        EXPECT_TRUE(window_.isNull()) << "closed";
        EXPECT_TRUE(editor_->isEnabled());
        EXPECT_TRUE(target_.set.empty());
        // Still the plain patterns, not even the whitened S: leaving hands nothing back.
        for (int s = 0; s < kSlotCount; ++s) EXPECT_EQ(target_.pictures.display(s), SlotPattern(s)) << s;
    }
}

TEST_F(ColourWindowTest, OkAtOnceHandsNothingBack)
{
    // Not even S with its corners whitened: nothing was adjusted, so nothing is unsaved.
    ASSERT_TRUE(Open());
    window_->scrollBar(kM, kRed)->setValue(20);
    // Back at 10, factor 1, so M shows its source again; Ok then compares against what was opened
    // and finds nothing to hand back.
    window_->scrollBar(kM, kRed)->setValue(10);  // adjusted back to where it was
    window_->okButton()->click();
    EXPECT_TRUE(target_.set.empty());
    // S's display differs from the target's picture by its whitened corners, yet it is not handed
    // back.
    for (int s = 0; s < kSlotCount; ++s) EXPECT_EQ(target_.pictures.display(s), SlotPattern(s)) << s;
}

TEST_F(ColourWindowTest, OkHandsBackWhatEachAdjustedDisplayShows)
{
    ASSERT_TRUE(Open());
    // 20 is factor 2 for red, live-applied to L.
    window_->scrollBar(kL, kRed)->setValue(20);
    window_->greyBox(kS)->click();
    window_->okButton()->click();
    // Only the changed displays go back, in slot order: L, then S; M, never touched, is skipped.
    EXPECT_EQ(target_.set, (std::vector<int>{kL, kS}));
    EXPECT_EQ(target_.pictures.display(kL), AdjustColours(Source(kL), {2.0f, 1.0f, 1.0f}, false));
    EXPECT_EQ(target_.pictures.display(kM), SlotPattern(kM));
    EXPECT_EQ(target_.pictures.display(kS), AdjustColours(Source(kS), {}, true));
    // The save buffer of a handed-back slot is its display turned upside down.
    EXPECT_EQ(target_.pictures.saveBuffer(kS), AdjustColours(Source(kS), {}, true).mirrored(false, true));
}

TEST_F(ColourWindowTest, EditorEnabledAgainHoweverTheWindowCloses)
{
    // Each way is tried on a freshly opened window, since every one of them ends with the window
    // deleted.
    const struct {
        const char* name;
        std::function<void(ColourWindow&)> close;
    } ways[] = {
        {"退出", [](ColourWindow& w) { w.exitButton()->click(); }},
        {"确定", [](ColourWindow& w) { w.okButton()->click(); }},
        {"frame close box", [](ColourWindow& w) { w.windowHandle()->close(); }},
        {"Esc", [](ColourWindow& w) { PressEscape(w, w.okButton()); }},
    };
    for (const auto& way : ways) {
        ASSERT_TRUE(Open()) << way.name;
        EXPECT_FALSE(editor_->isEnabled()) << way.name;
        way.close(*window_);
        // The deletion is deferred; flushing it makes the enabled editor and the null pointer both
        // observable here.
        DeleteClosed();
        EXPECT_TRUE(editor_->isEnabled()) << way.name;
        EXPECT_TRUE(window_.isNull()) << way.name << ": deletes itself";
    }
}

TEST_F(ColourWindowTest, ClosesWhenTheEditorGoesAway)
{
    ASSERT_TRUE(Open());
    // Destroying the editor also destroys the window, and nothing is handed back on the way out.
    editor_.reset();
    DeleteClosed();
    EXPECT_TRUE(window_.isNull());
    EXPECT_TRUE(target_.set.empty());
}

TEST_F(ColourWindowTest, UnwritableSlotFilesAreReportedAndNothingOpens)
{
    // A program folder that does not exist, so the slot files cannot be written.
    platform::SetProgramFolder(folder_.path() + u"/missing"_s);
    // Open fails with one error message and no window, and the editor is left enabled since
    // nothing opened.
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].message.icon, platform::MessageIcon::Error);
    EXPECT_TRUE(editor_->isEnabled());
    EXPECT_TRUE(target_.set.empty());
}

}  // namespace
}  // namespace kao::editor
