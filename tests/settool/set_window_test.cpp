/*
 * Tests SetWindow, the settings tool's window over a SettingsTool, through its widgets and through
 * separate processes. SetWindowTest builds the tool on the fixture's home and scripted dialogs_,
 * which return queued files and folders and record messages. It shows the window and waits for it
 * to be exposed before calling Start. The last two tests instead use real WidgetDialogs, answered
 * by a ModalDriver inside an event loop. Two tests run the built kaotool and set executables
 * against the same home, to check what they read from or draw for a Set.ini.
 */
#include "settool/set_window.h"

#include "modal_driver.h"
#include "platform/widgets/widget_dialogs.h"
#include "settool_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kao::settool {
namespace {

using namespace testing;

class SetWindowTest : public SetToolFixture {
protected:
    // tool_ must exist before window_, which is built from *tool_. Start runs only once the window
    // is exposed, so the start-up messages follow a visible window.
    void SetUp() override
    {
        SetToolFixture::SetUp();
        tool_.emplace(home(), dialogs_);
        window_.emplace(*tool_);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
        window_->Start();
    }

    // Sends the click straight to the button, even if another widget covers it. ClickAt is the one
    // that hits whatever lies on top.
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // A click where the user would make it: through the window, so that whatever lies at that
    // spot gets it.
    void ClickAt(QWidget* control)
    {
        // Maps the control's centre into window coordinates and clicks the window's handle there,
        // so Qt's own hit testing picks the receiver.
        const QPoint spot = control->mapTo(&*window_, control->rect().center());
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, spot);
    }

    // Members are destroyed in reverse order, so window_ goes before the tool it was built from.
    std::optional<SettingsTool> tool_;
    std::optional<SetWindow> window_;
};

TEST_F(SetWindowTest, FixedCentredWindowWithTheControlsAtTheirPlaces)
{
    EXPECT_EQ(window_->windowTitle(), u"岚渊 头像编辑器 新武将编辑器 SET.INI 配置工具 by Qorin B1202"_s);
    // Fixed size: minimum equals maximum, with no minimise or maximise button.
    EXPECT_EQ(window_->size(), QSize(751, 536));
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    const QRect screen = window_->screen()->availableGeometry();
    // A Manhattan distance of 2 pixels between centres allows for rounding when centring.
    EXPECT_LE((window_->geometry().center() - screen.center()).manhattanLength(), 2);

    // Places in the window's client area: frame children sit inside their frame.
    struct Place {
        QWidget* control;
        const char16_t* name;
        QPoint at;
        const char16_t* caption;
    };
    SetWindow& w = *window_;
    const Place places[] = {
        {w.editDataFrame(), u"Frame2", {8, 8}, nullptr},
        {w.browseButton(kBrowseEditData), u"Command3(2)", {16, 32}, u"浏览"},
        {w.rowPath(0), u"Text1(0)", {152, 32}, nullptr},
        {w.hiddenMark(0), u"Check3(0)", {680, 32}, u"隐藏"},
        {w.manualBox(), u"ck_NOAUTO", {8, 80}, u"手动指定路径"},
        {w.prefixCaption(), u"Label4", {152, 78}, nullptr},
        {w.prefixBox(), u"Text4", {224, 78}, nullptr},
        {w.pathsFrame(), u"Frame1", {8, 104}, nullptr},
        {w.heading(), u"Label3", {152, 120}, nullptr},
        {w.folderCaption(0), u"Label2(0)", {24, 160}, nullptr},
        {w.folderBox(0), u"Text3(0)", {152, 160}, nullptr},
        {w.browseButton(kBrowseAddedFolder), u"Command3(1)", {688, 256}, u"浏览"},
        {w.rowCaption(4), u"Label1(4)", {24, 288}, nullptr},
        {w.rowStatus(4), u"Text2(4)", {496, 288}, nullptr},
        {w.readOnlyMark(6), u"Check1(6)", {584, 336}, u"只读"},
        {w.systemMark(6), u"Check2(6)", {632, 336}, u"系统"},
        {w.documentsFolderButton(), u"Command6", {32, 360}, u"调用我的文档目录"},
        {w.gameFolderButton(), u"Command7", {160, 360}, u"调用游戏目录"},
        {w.clearAttributesButton(), u"Command2", {584, 368}, u"取消只读属性"},
        {w.refreshButton(), u"Command1", {296, 456}, u"读取配置文件"},
        {w.saveButton(), u"Command5", {424, 456}, u"保存到SET.INI"},
    };
    for (const Place& p : places) {
        const QString name = QString::fromUtf16(p.name);
        EXPECT_EQ(p.control->objectName(), name);
        // Mapping the origin to the window gives the absolute place, even for a control nested in
        // a frame.
        EXPECT_EQ(p.control->mapTo(&w, QPoint(0, 0)), p.at) << name.toStdString();
        // Only buttons carry a caption, which is why the cast to QAbstractButton is safe to
        // dereference here.
        if (p.caption) {
            EXPECT_EQ(qobject_cast<QAbstractButton*>(p.control)->text(), QString::fromUtf16(p.caption));
        }
    }
    EXPECT_EQ(w.rowPath(3)->width(), 345);
    EXPECT_EQ(w.folderBox(1)->width(), 529);
    // right() is the last pixel column, so the prefix box ends at x = 736 inclusive.
    EXPECT_EQ(w.prefixBox()->geometry().right(), 736) << "ends with the browse buttons";
}

// Beside the registry mode's check box: the prefix the registry was read from, or that none holds
// the game; greyed while the paths are given by hand.
TEST_F(SetWindowTest, PrefixBoxShowsWhereTheRegistryWasRead)
{
    // Read-only, and empty until a registry read has happened.
    const QLineEdit* box = window_->prefixBox();
    EXPECT_EQ(window_->prefixCaption()->text(), QString::fromUtf16(kPrefixCaption));
    EXPECT_EQ(box->text(), QString()) << "nothing read yet";
    EXPECT_TRUE(box->isReadOnly());

    // With this Set.ini, a refresh reads the registry and shows the prefix root it used.
    ASSERT_TRUE(WriteBytes(settingsPath(), ModeSettings(1)));
    Click(window_->refreshButton());
    EXPECT_EQ(box->text(), prefix_.root());
    EXPECT_TRUE(box->isEnabled());

    // A user.reg holding only its header has none of the game's keys, so the box shows
    // kNoPrefixFound instead of a path.
    ASSERT_TRUE(prefix_.writeUserReg(platform::testing::UserRegHeader()));
    Click(window_->refreshButton());
    EXPECT_EQ(box->text(), QString::fromUtf16(kNoPrefixFound));

    // Manual mode greys both the box and its caption.
    Click(window_->manualBox());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(window_->prefixCaption()->isEnabled());
}

TEST_F(SetWindowTest, RowsShowFoundAndMissingInTheirColours)
{
    // Start with no Set.ini shows exactly one message: the no-settings one.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{noSettingsMessage()});
    const QString editData = files_.path() + u"/EDATA000.13S"_s;
    ASSERT_TRUE(WriteBytes(editData, "x"));
    Click(window_->refreshButton());  // five warnings, then manual mode with empty paths
    // The next file dialog returns editData, which exists. Row 3 is left pointing at a file that
    // does not.
    dialogs_.files = {editData};
    Click(window_->browseButton(kBrowseEditData));

    struct Row {
        int row;
        const char16_t* text;
        QColor back, fore;
    };
    const Row rows[] = {
        {0, u"文件已找到", QColor(0, 255, 100), QColor(255, 0, 255)},
        {3, u"文件未找到", QColor(255, 30, 30), QColor(222, 255, 0)},
    };
    for (const Row& r : rows) {
        const QLineEdit* box = window_->rowStatus(r.row);
        EXPECT_EQ(box->text(), QString::fromUtf16(r.text));
        EXPECT_EQ(box->palette().color(QPalette::Base), r.back);
        EXPECT_EQ(box->palette().color(QPalette::Text), r.fore);
    }
    EXPECT_EQ(window_->rowPath(0)->text(), editData);
    // Row 1 shows its fixed relative name in lower case and cannot be edited.
    EXPECT_EQ(window_->rowPath(1)->text(), u"grp/kao_l.v13"_s);
    EXPECT_TRUE(window_->rowPath(1)->isReadOnly());
}

TEST_F(SetWindowTest, ManualCheckBoxEnablesTheManualControlsOnly)
{
    const SetWindow& w = *window_;
    const QList<QWidget*> manualControls{w.pathsFrame(),   w.folderBox(0),        w.browseButton(kBrowseGameFolder),
                                         w.browseButton(kBrowseAddedFolder), w.rowCaption(4),
                                         w.systemMark(5), w.documentsFolderButton(), w.gameFolderButton(),
                                         w.clearAttributesButton()};
    const QList<QWidget*> alwaysControls{w.browseButton(kBrowseEditData), w.rowPath(0), w.manualBox(),
                                         w.refreshButton(), w.saveButton()};
    // By name, so that a failure says which.
    const auto names = [](const QList<QWidget*>& controls, bool onlyEnabled) {
        QStringList out;
        for (const QWidget* control : controls)
            if (!onlyEnabled || control->isEnabled()) out << control->objectName();
        return out;
    };
    const QStringList manual = names(manualControls, false), always = names(alwaysControls, false);
    // The which argument is compared with the two name lists to choose the widget list. The lists
    // differ, so the choice is unambiguous.
    const auto enabled = [&](const QStringList& which) {
        return names(which == manual ? manualControls : alwaysControls, true);
    };
    EXPECT_EQ(enabled(manual), QStringList()) << "disabled at start";
    EXPECT_EQ(enabled(always), always);

    Click(window_->manualBox());
    // The check box and the tool's mode must agree after a click.
    EXPECT_TRUE(tool_->manual());
    EXPECT_EQ(enabled(manual), manual);
    Click(window_->manualBox());
    EXPECT_EQ(enabled(manual), QStringList());
    EXPECT_EQ(enabled(always), always);
}

TEST_F(SetWindowTest, IndicatorsOnlyDisplay)
{
    const QString editData = files_.path() + u"/EDATA000.13S"_s;
    ASSERT_TRUE(WriteBytes(editData, "x"));
    dialogs_.files = {editData};
    Click(window_->browseButton(kBrowseEditData));
    QCheckBox* readOnly = window_->readOnlyMark(0);
    ASSERT_FALSE(readOnly->isChecked());
    // ClickAt rather than Click, so the click lands the way a user's would. The indicator must
    // stay unchecked either way.
    ClickAt(readOnly);
    EXPECT_FALSE(readOnly->isChecked());
}

// The user picks folders and the file in the window and saves; kaotool then resolves the path set
// from that Set.ini to the same folders and to the game's own files.
TEST_F(SetWindowTest, SavedSettingsAreWhatKaotoolResolves)
{
    // MakeGameFolder's result ends with a separator, since grp/ is appended directly to it below.
    // The folder dialog returns the path without one, yet the box shows game.
    const QString game = MakeGameFolder(files_.path() + u"/game"_s);
    const QString added = MakeGameFolder(files_.path() + u"/added"_s);
    const QString editData = files_.path() + u"/EDATA000.13S"_s;
    Click(window_->manualBox());
    // The folders are consumed in the order of the two folder browse clicks that follow.
    dialogs_.folders = {files_.path() + u"/game"_s, added};
    dialogs_.files = {editData};
    Click(window_->browseButton(kBrowseGameFolder));
    Click(window_->browseButton(kBrowseAddedFolder));
    Click(window_->browseButton(kBrowseEditData));
    EXPECT_EQ(window_->folderBox(0)->text(), game);
    Click(window_->saveButton());
    EXPECT_EQ(dialogs_.MessageTexts().last(), QString::fromUtf16(kSaved));

    QProcess kaotool;
    // Runs kaotool's paths command on the same home, waiting up to 300000 ms.
    kaotool.start(QStringLiteral(KAOTOOL_EXE), {u"paths"_s, u"--home"_s, home()});
    ASSERT_TRUE(kaotool.waitForFinished(300000));
    ASSERT_EQ(kaotool.exitCode(), 0) << kaotool.readAllStandardError().toStdString();
    // Output is key=value lines, and each expected line must appear whole.
    const QStringList lines = QString::fromUtf8(kaotool.readAllStandardOutput()).split(u'\n');
    // main_l and added_m show that kaotool resolves the game's own files under each chosen folder.
    for (const QString& line : {u"game="_s + game, u"added="_s + added, u"edit_data="_s + editData,
                                u"main_l="_s + game + u"grp/KAO_l.V13"_s,
                                u"added_m="_s + added + u"grp/EDIT_KAO_M.v13"_s})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
}

// The set executable runs offscreen with --screenshot. It must exit 0 without waiting for input,
// write a PNG of the window's size, and print to stderr each message it would show.
TEST_F(SetWindowTest, ScreenshotRunRendersTheWindowWithoutWaitingForAnyone)
{
    struct Case {
        const char* name;
        bool settings;
        int messages;  // lines on stderr from the dialog service
    };
    const Case cases[] = {
        {"no Set.ini: the start message and five warnings", false, 6},
        {"manual Set.ini: no message", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set.ini and the PNG are removed at the start of each case, so a file left by the
        // previous case cannot satisfy this one.
        QFile::remove(settingsPath());
        if (c.settings) {
            const QString game = MakeGameFolder(files_.path() + u"/game"_s);
            ASSERT_TRUE(WriteBytes(settingsPath(), ManualSettings(game, QString(), game)));
        }
        const QString png = files_.path() + u"/set.png"_s;
        QFile::remove(png);
        QProcess set;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        set.setProcessEnvironment(environment);
        set.start(QStringLiteral(SET_EXE), {u"--home"_s, home(), u"--screenshot"_s, png});
        ASSERT_TRUE(set.waitForFinished(300000));
        const QString err = QString::fromUtf8(set.readAllStandardError());
        EXPECT_EQ(set.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(QImage(png).size(), QSize(751, 536));
        // Six is the start message plus five warnings, one for each key read from the missing
        // file.
        EXPECT_EQ(err.count(u"无法加载配置文件！"_s) + err.count(QString::fromUtf16(kNoSettingsFile)), c.messages)
            << err.toStdString();
    }
}

// The tool's messages as real boxes, closed by Return and by a click: each belongs to the tool's
// window, which stays as it was.
TEST_F(SetToolFixture, RealMessagesBelongToTheWindowAndLeaveItOpen)
{
    // Runs inside an event loop so that the real modal boxes can open and the driver can answer
    // them.
    kao::testing::InEventLoop([this] {
        platform::WidgetDialogs dialogs;
        SettingsTool tool(home(), dialogs);
        SetWindow window(tool);
        window.show();
        kao::testing::ModalDriver driver;
        // Waits 20 ms for boxes to close, then checks that the window is visible and that every
        // box met so far was owned by it.
        const auto stillOpen = [&](const char* after) {
            QTest::qWait(20);
            EXPECT_TRUE(window.isVisible()) << after;
            for (const auto& met : driver.met()) EXPECT_EQ(met.owner.data(), &window) << met.text.toStdString();
        };

        // Answers are queued before the action that opens the box. Return closes the start
        // message.
        driver.pressKey(Qt::Key_Return);
        window.Start();  // no Set.ini here
        stillOpen("the start message");
        // Reading the missing file warns once for each key read.
        for (int i = 0; i < 5; ++i) {
            // Alternates Escape and OK, so both ways of closing a warning are covered.
            if (i % 2) driver.click(QMessageBox::Ok);
            else driver.pressKey(Qt::Key_Escape);
        }
        QTest::mouseClick(window.refreshButton(), Qt::LeftButton);
        stillOpen("the warnings");
        // OK closes the saved message.
        driver.click(QMessageBox::Ok);
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        stillOpen("saved");
        EXPECT_EQ(driver.texts().first(), noSettingsMessage());
        // Seven messages: the start message, five warnings and the saved message.
        EXPECT_EQ(driver.texts().size(), 7);
        EXPECT_EQ(driver.texts().back(), QString::fromUtf16(kSaved));
    });
}

}  // namespace
}  // namespace kao::settool

namespace kao::settool {
namespace {

using namespace testing;

// A working Set.ini is not wiped by a save pressed before anything was read: the save asks, No
// leaves the file byte for byte, Yes writes what the window shows; once the file has been read,
// the save asks nothing.
TEST_F(SetToolFixture, SaveBeforeReadingAsksBeforeItWritesEmptyPathsOverSetIni)
{
    kao::testing::InEventLoop([this] {
        const QString game = MakeGameFolder(files_.path() + u"/game"_s);
        // A working manual Set.ini, read back byte for byte through settings().
        const QByteArray working = ManualSettings(game, files_.path() + u"/EDATA000.13S"_s, game);
        ASSERT_TRUE(WriteBytes(settingsPath(), working));
        // Returns the current Set.ini bytes, or an empty array if the file cannot be opened.
        const auto settings = [this] {
            QFile f(settingsPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        platform::WidgetDialogs dialogs;
        SettingsTool tool(home(), dialogs);
        SetWindow window(tool);
        window.show();
        window.Start();
        kao::testing::ModalDriver driver;

        // No answers the question that a save asks before anything has been read.
        driver.click(QMessageBox::No);
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        // done() confirms that every queued answer was used, so no box is still waiting.
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts(), QStringList{QString::fromUtf16(kUnreadSaveQuestion)});
        EXPECT_EQ(settings(), working) << "No keeps the file";

        // Yes answers the same question, and Return then closes the saved message.
        driver.click(QMessageBox::Yes);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(driver.texts().back(), QString::fromUtf16(kSaved));
        // GAMEPATH empty between CRLFs shows that the window's empty paths were written.
        EXPECT_TRUE(settings().contains("\r\nGAMEPATH=\r\n")) << "Yes writes the empty paths shown";

        // The working file is restored and read first, so the following save needs only the one
        // Return for its saved message.
        ASSERT_TRUE(WriteBytes(settingsPath(), working));
        QTest::mouseClick(window.refreshButton(), Qt::LeftButton);
        EXPECT_EQ(window.folderBox(0)->text(), game);
        driver.pressKey(Qt::Key_Return);
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(driver.done());
        // Four messages in all: two questions and two saved messages, with no question for this
        // last save.
        EXPECT_EQ(driver.texts().size(), 4) << "read first: saved without a question";
        EXPECT_EQ(driver.texts().back(), QString::fromUtf16(kSaved));
        // The game path is written in the local 8-bit encoding, between CRLF line ends.
        EXPECT_TRUE(settings().contains(("\r\nGAMEPATH=" + game.toLocal8Bit() + "\r\n"))) << settings().toStdString();
    });
}

}  // namespace
}  // namespace kao::settool
