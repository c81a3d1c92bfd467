#include "app/editor_program.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSessionManager>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/choice_window.h"
#include "config/browser_state.h"
#include "config/save_journal.h"
#include "config/settings_file.h"
#include "app/splash_window.h"
#include "batch/batch_session.h"
#include "browser/batch_window.h"
#include "cutter/frame_adjust.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "browser/pack_window.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "cutter/cutting_window.h"
#include "cutter/imaging.h"
#include "editor/changed_portraits.h"
#include "editor/changed_window.h"
#include "editor/colour_window.h"
#include "editor/editor_model.h"
#include "editor/editor_window.h"
#include "editor/unsaved_work.h"
#include "editor/zoom_window.h"
#include "editor/library_presence.h"
#include "pack/pack_session.h"
#include "picture/artwork.h"
#include "platform/common_options.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/heap_setup.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/termination.h"
#include "platform/translations.h"
#include "platform/widgets/captions.h"
#include "platform/widgets/widget_dialogs.h"
#include "text/code_tables.h"
#include "text/names.h"
#include "platform/native_path.h"

using namespace Qt::StringLiterals;

namespace kao::app {
namespace {

using platform::Dialogs;
using platform::Message;
using platform::MessageIcon;

std::filesystem::path FsPath(const QString& path) { return platform::FsPath(path); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The browser and the choice window as the editor window sees them.
class EditorProgram::Host : public editor::EditorHost {
public:
    explicit Host(EditorProgram& program) : program_(program) {}
    game::SaveTarget saveTarget() const override { return program_.model().saveTarget(); }
    void portraitSaved() override
    {
        program_.browser().redrawCurrentCell();
        if (program_.changed_ && program_.changed_->isVisible()) program_.changed_->refresh();
    }
    void editorLeft() override
    {
        program_.browser().show();
        program_.browser().activateWindow();
        program_.choiceWindow().show();
    }
    void hidePreview() override { program_.browser().dismissPreview(); }
    void endProgram() override { program_.end(1); }

private:
    EditorProgram& program_;
};

ProgramHooks DefaultProgramHooks()
{
    return {[] { return platform::StartSettingsTool(); }, [](int exitCode) { QCoreApplication::exit(exitCode); }};
}

EditorProgram::EditorProgram(Edition edition, ProgramHooks hooks)
    : edition_(edition),
      hooks_(std::move(hooks)),
      model_(std::make_unique<browser::BrowserModel>(edition, config::ProgramPaths(), portraits::OpenLibrary())),
      browser_(std::make_unique<browser::BrowserWindow>(*model_)),
      choice_(std::make_unique<ChoiceWindow>()),
      host_(std::make_unique<Host>(*this))
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    browser_->setChoiceWindow(choice_.get());
    browser_->setEditorFactory([this] { return static_cast<portraits::PortraitEditor*>(&editorWindow()); });
    connect(browser_.get(), &browser::BrowserWindow::scriptSwitched, this, &EditorProgram::switchEditorScript);
    connect(browser_.get(), &browser::BrowserWindow::exitRequested, this, &EditorProgram::exit);
    connect(browser_.get(), &browser::BrowserWindow::settingsToolRequested, this, &EditorProgram::startSettingsTool);
    connect(browser_.get(), &browser::BrowserWindow::changedListRequested, this, &EditorProgram::openChangedList);
    connect(browser_.get(), &browser::BrowserWindow::packWindowRequested, this, &EditorProgram::openPackWindow);
    connect(browser_.get(), &browser::BrowserWindow::batchWindowRequested, this, &EditorProgram::openBatchWindow);
    connect(choice_.get(), &ChoiceWindow::chosen, this, &EditorProgram::choose);
    // What another program writes reaches the editor's untouched slots as it reaches the page.
    connect(browser_.get(), &browser::BrowserWindow::librariesFollowed, this, [this] {
        if (editor_) editor_->libraryChanged();
    });
#if QT_CONFIG(sessionmanager)
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            const bool canAsk = manager.allowsInteraction();
            const bool goOn = sessionMayEnd(canAsk);
            if (canAsk) manager.release();
            if (!goOn) manager.cancel();
        });
#endif
}

EditorProgram::~EditorProgram() = default;

editor::EditorWindow& EditorProgram::editorWindow()
{
    if (!editor_) {
        editor::EditorTools tools;
        tools.colour = [this](editor::SlotTarget& target, QWidget* window) {
            if (editor::ColourWindow* colour = editor::OpenColourWindow(target, window))
                platform::ApplyCaptions(*colour, text::CaptionWindow::Colour, edition_, browser_->selectedScript());
        };
        tools.cut = [this](const QString& path, editor::SlotTarget& target) {
            const Status opened = cutter::OpenCuttingWindow(path, target);
            if (cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow()) {
                platform::ApplyCaptions(*cutting, text::CaptionWindow::Cutting, edition_, browser_->selectedScript());
                cutting->setScript(browser_->selectedScript());
            }
            return opened;
        };
        tools.cutPicture = [this](const QImage& picture, editor::SlotTarget& target) {
            const Status opened = cutter::OpenCuttingWindow(picture, target);
            if (cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow()) {
                platform::ApplyCaptions(*cutting, text::CaptionWindow::Cutting, edition_, browser_->selectedScript());
                cutting->setScript(browser_->selectedScript());
            }
            return opened;
        };
        tools.cuttingWindow = [] { return static_cast<QWidget*>(cutter::OpenedCuttingWindow()); };
        // The editor holds the imaging service from its making until its exit button. The browser
        // asked for the editor, so a failed start is its message.
        if (auto token = cutter::StartImagingOrReport(browser_.get()))
            tools.stopImaging = [t = *token] { cutter::StopImaging(t); };
        else
            end(1);
        editorModel_ = std::make_unique<editor::EditorModel>(edition_, config::ProgramPaths(), portraits::OpenLibrary());
        editorModel_->setUnsavedListener([this](const editor::UnsavedWork* work) { keepUnsaved(work); });
        editor_ = std::make_unique<editor::EditorWindow>(*editorModel_, *host_, std::move(tools));
        // Made after a start in the traditional script, it shows that script at once.
        const text::Script script = browser_->selectedScript();
        if (script == text::Script::Traditional) editor_->switchScript(script);
        else editor_->setScript(script);
    }
    return *editor_;
}

editor::ChangedWindow& EditorProgram::changedWindow()
{
    if (!changed_) {
        changedModel_ = std::make_unique<editor::ChangedPortraits>(edition_, config::ProgramPaths(), model_->names());
        changed_ = std::make_unique<editor::ChangedWindow>(*changedModel_);
        // Putting back the portrait the editor holds asks about its unsaved work first.
        changed_->setRestoreGuard([this](LibrarySet set, const std::vector<int>& cgs, std::function<void()> proceed) {
            const auto held = editorModel_ ? editorModel_->cg() : std::nullopt;
            const bool holdsOne = held && editorModel_->set() == set &&
                                  (cgs.empty() || std::find(cgs.begin(), cgs.end(), *held) != cgs.end());
            if (holdsOne) editor_->SettleUnsavedWork(std::nullopt, std::move(proceed));
            else proceed();
        });
        connect(changed_.get(), &editor::ChangedWindow::portraitsRestored, this, [this] {
            browser_->redrawPage();
            if (editor_) editor_->libraryChanged();
        });
    }
    return *changed_;
}

void EditorProgram::openChangedList(LibrarySet set) { changedWindow().open(set, browser_->selectedScript()); }

browser::PackWindow& EditorProgram::packWindow()
{
    if (!packs_) {
        packSession_ = std::make_unique<pack::PackSession>(edition_, config::ProgramPaths());
        packs_ = std::make_unique<browser::PackWindow>(*packSession_, edition_);
        // After every apply or removal the browser draws the set again, and the list of changed
        // portraits follows.
        connect(packs_.get(), &browser::PackWindow::packsChanged, this, [this] {
            browser_->redrawPage();
            if (changed_ && changed_->isVisible()) changed_->refresh();
        });
    }
    return *packs_;
}

void EditorProgram::openPackWindow(LibrarySet set) { packWindow().open(set, browser_->selectedScript()); }

browser::BatchWindow& EditorProgram::batchWindow()
{
    if (!batch_) {
        batchSession_ = std::make_unique<batch::BatchSession>(edition_, config::ProgramPaths());
        batch_ = std::make_unique<browser::BatchWindow>(*batchSession_, edition_);
        // A batch goes into the set the browser shows, its pictures without a number from the
        // framed portrait on.
        batch_->setTargetSource([this] { return browser::BatchWindow::Target{model_->currentSet(), model_->batchFirstCg()}; });
        // "调整…" opens the one cutting window on the row's picture at its frames; a picture that
        // cannot be read is said there, and a failed start of the imaging service has been said.
        batch_->setFrameAdjuster([](QWidget* asking, const QString& picture, const framing::Frames& frames,
                                    std::function<void(const framing::Frames&)> done) {
            (void)cutter::AdjustFrames(asking, picture, frames, std::move(done));
        });
        // Writing over the portrait the editor holds asks about its unsaved work first.
        batch_->setWriteGuard([this](LibrarySet set, const std::vector<int>& cgs, std::function<void()> proceed) {
            const auto held = editorModel_ ? editorModel_->cg() : std::nullopt;
            const bool holdsOne = held && editorModel_->set() == set && std::find(cgs.begin(), cgs.end(), *held) != cgs.end();
            if (holdsOne) editor_->SettleUnsavedWork(std::nullopt, std::move(proceed));
            else proceed();
        });
        connect(batch_.get(), &browser::BatchWindow::portraitsWritten, this, [this] {
            browser_->redrawPage();
            if (editor_) editor_->libraryChanged();
            if (changed_ && changed_->isVisible()) changed_->refresh();
        });
    }
    return *batch_;
}

void EditorProgram::openBatchWindow(const QStringList& paths)
{
    browser::BatchWindow& window = batchWindow();
    window.open(browser_->selectedScript());
    if (!paths.isEmpty()) window.addPaths(paths);
}

void EditorProgram::switchEditorScript(text::Script script)
{
    // Setting the editor's captions makes the window if it does not exist, without showing it.
    editorWindow();
    followScript(script);
}

void EditorProgram::followScript(text::Script script)
{
    if (editor_) editor_->switchScript(script);
    if (changed_) changed_->setScript(script);
    if (packs_) packs_->setScript(script);
    if (batch_) batch_->setScript(script);
    choice_->setScript(script);
    if (cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow()) {
        platform::ApplyCaptions(*cutting, text::CaptionWindow::Cutting, edition_, script);
        cutting->setScript(script);
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* colour = qobject_cast<editor::ColourWindow*>(w))
            platform::ApplyCaptions(*colour, text::CaptionWindow::Colour, edition_, script);
}

void EditorProgram::setEditorFactory(std::function<portraits::PortraitEditor*()> factory)
{
    browser_->setEditorFactory(std::move(factory));
}

void EditorProgram::start(bool withSplash)
{
    config::ProgramPaths() = config::ResolvePathSet(edition_);
    platform::OnTerminationRequest(this, [this] { terminate(); });
    if (keepsUnsavedWork_) {
        keeper_ = std::make_unique<editor::UnsavedKeeper>(edition_, platform::ProgramFolder());
        if (!keeper_->claim())
            std::fprintf(stderr, "%s\n", "every recovery file is held by a running editor: unsaved work is not kept");
    }
    if (auto rolled = config::RollBackInterruptedSave(config::ProgramPaths()); !rolled)
        Dialogs().ShowMessage(nullptr, {MessageIcon::Error, u"提示"_s, Q(rolled.error().message)});
    else if (*rolled)
        Dialogs().ShowMessage(nullptr, {MessageIcon::Information, u"提示"_s,
                                        u"上次保存头像时程序被中断，头像库已恢复为保存前的内容。"_s});
    if (!withSplash) {
        afterSplash();
        return;
    }
    splash_ = std::make_unique<SplashWindow>(picture::SplashPicture(edition_));
    connect(splash_.get(), &SplashWindow::finished, this, &EditorProgram::afterSplash);
    splash_->show();
    splash_->start();
}

void EditorProgram::afterSplash()
{
    platform::makeDir();
    const bool loaded = loadBrowser();
    // The first load goes on where the last run ended; a missing or damaged state changes nothing.
    if (loaded)
        if (const auto state = config::ReadBrowserState(config::BrowserStatePath(edition_), edition_)) {
            browser_->restoreShown(*state);
            followScript(browser_->selectedScript());
        }
    if (splash_) splash_->close();
    if (loaded) browser_->show();
    platform::SettleHeapAfterStart();
    if (loaded) offerUnsavedWork();
}

void EditorProgram::offerUnsavedWork()
{
    if (!keeper_ || !keeper_->holdsWork()) return;
    const Result<editor::UnsavedWork> work = keeper_->read();
    if (!work) {
        // Nothing else is touched: the libraries, the settings and the browser stay as they are.
        Dialogs().ShowMessage(browser_.get(), {MessageIcon::Error, u"提示"_s,
                                               Q(work.error().message) + u"\n上次未保存的头像无法恢复。"_s});
        if (work.error().tag == "unsaved-damaged") keeper_->setAside();
        return;
    }
    const QString question = u"上次有未保存的头像（CG "_s + QString::number(work->cg) + u"）。要恢复吗？"_s;
    if (!platform::AskYes(browser_.get(), MessageIcon::Question, u"提示"_s, question)) {
        if (auto dropped = keeper_->keep(nullptr); !dropped)
            Dialogs().ShowMessage(browser_.get(), {MessageIcon::Error, u"提示"_s, Q(dropped.error().message)});
        return;
    }
    const auto cannot = [this, &work](const QString& why) {
        // The file stays as it is, to be offered again by a later start (with the library it
        // belongs to); this run keeps its own work in another.
        const QString path = keeper_->path();
        if (!keeper_->passOver())
            std::fprintf(stderr, "%s\n", "every recovery file is held or in use: unsaved work is not kept");
        Dialogs().ShowMessage(browser_.get(), {MessageIcon::Error, u"提示"_s,
                                               u"无法恢复上次未保存的头像（CG "_s + QString::number(work->cg) + u"）："_s +
                                                   why + u"\n"_s + QDir::toNativeSeparators(path)});
    };
    for (int i = 0; i < editor::kSlotCount; ++i)
        if (work->libraryPaths[i] != config::ProgramPaths().library(work->set, static_cast<PortraitSize>(i)))
            return cannot(u"它属于另一个头像库："_s + QDir::toNativeSeparators(work->libraryPaths[i]));
    if (!browser_->editPortrait(work->set, work->cg) || !editorModel_ || !editorModel_->holds(work->set, work->cg))
        return cannot(u"头像库中没有这个头像。"_s);
    editor_->recover(*work);
}

void EditorProgram::keepUnsaved(const editor::UnsavedWork* work)
{
    if (!keeper_) return;
    const Status kept = keeper_->keep(work);
    if (kept || std::exchange(keepFailureShown_, true)) return;
    // Said once, after the change that failed has been shown: the work itself is still in the editor.
    QTimer::singleShot(0, this, [this, message = Q(kept.error().message)] {
        Dialogs().ShowMessage(editor_.get(), {MessageIcon::Warning, u"提示"_s,
                                              u"无法写入未保存头像的恢复文件，程序意外结束时未保存的修改会丢失：\n"_s + message});
    });
}

bool EditorProgram::CheckLibraries()
{
    if (editor::CheckLibraryPresence(config::ProgramPaths()).complete()) return true;
    Dialogs().ShowMessage(browser_.get(), {MessageIcon::None, std::nullopt, u"主头像库没有找到,准备启动配置工具！"_s});
    startSettingsTool();
    end();
    return false;
}

bool EditorProgram::loadBrowser()
{
    std::vector<std::filesystem::path> folders;
    for (const QString& folder : platform::DataFolders()) folders.push_back(FsPath(folder));
    text::UseCodeTablesFrom(std::move(folders));
    if (!CheckLibraries()) return false;

    text::LoadedNames names = text::LoadNameList(FsPath(platform::ProgramFolder()));
    if (names.problem) Dialogs().ShowMessage(browser_.get(), {MessageIcon::Warning, u"提示"_s, Q(names.problem->message)});
    model_->setNames(std::move(names.names));
    model_->resetForLoad();
    portraits::OpenLibrary().open(config::ProgramPaths().mainLibrary[static_cast<int>(PortraitSize::M)]);
    browser_->watchLibraries(config::ProgramPaths());
    // The folders the libraries come from, from the start: the label never shows a bare "-".
    browser_->setPathLabel(u"master:"_s + config::TrimBlanks(config::ProgramPaths().gameFolder) + u" backup:"_s +
                           config::TrimBlanks(config::ProgramPaths().addedFolder));
    browser_->selectCategory(0);
    choice_->setGameFound(!config::RegistryGameFolder(edition_).isEmpty());
    choice_->show();
    return true;
}

void EditorProgram::choose(config::AddedLibraryChoice choice)
{
    // Other folders under the editor's portrait: its unsaved work is asked about first.
    if (editor_) editor_->SettleUnsavedWork(std::nullopt, [this, choice] { chooseNow(choice); });
    else chooseNow(choice);
}

void EditorProgram::chooseNow(config::AddedLibraryChoice choice)
{
    // The other set is checked before anything changes: a set with files missing is not taken,
    // and the program goes on with the one it has.
    config::PathSet chosen = config::ProgramPaths();
    config::ApplyLibraryFolders(chosen, config::ResolveLibraryFolders(edition_, choice));
    if (const auto presence = editor::CheckLibraryPresence(chosen); !presence.complete()) {
        Dialogs().ShowMessage(choice_.get(), {MessageIcon::Warning, u"提示"_s,
                                              u"没有找到以下头像库文件，仍使用当前的头像库：\n"_s +
                                                  presence.missing.join(u'\n')});
        return;
    }
    config::ProgramPaths() = chosen;
    model_->setReloading(true);
    browser_->hide();
    if (!loadBrowser()) return;
    browser_->show();
    browser_->selectCategory(model_->rememberedCategory());
    model_->setReloading(false);
    // The editor's portrait as the chosen folders hold it.
    if (editor_) editor_->libraryChanged();
}

void EditorProgram::startSettingsTool()
{
    if (auto s = hooks_.startSettingsTool(); !s)
        Dialogs().ShowMessage(browser_.get(),
                              {MessageIcon::Error, u"提示"_s, u"无法启动配置工具："_s + Q(s.error().message)});
}

void EditorProgram::exit()
{
    if (editor_) editor_->SettleUnsavedWork(std::nullopt, [this] { exitNow(); });
    else exitNow();
}

void EditorProgram::exitNow()
{
    keepBrowserState();
    end();
}

void EditorProgram::keepBrowserState()
{
    // Not worth a question at the end: the next start is then the plain one.
    if (auto saved = config::WriteBrowserState(config::BrowserStatePath(edition_), browser_->shownState()); !saved)
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
}

bool EditorProgram::sessionMayEnd(bool canAsk)
{
    if (editor_ && !editor_->settleForSessionEnd(canAsk)) return false;
    keepBrowserState();
    return true;
}

void EditorProgram::terminate()
{
    // The recovery file follows every change, so it holds the unsaved work already. A write
    // still waiting for its lock gives up; one past it finishes, all or nothing, before the end.
    if (editor_) editor_->endWork();
    end();
}

void EditorProgram::end(int exitCode)
{
    ended_ = true;
    browser_->dismissPreview();
    if (hooks_.quit) hooks_.quit(exitCode);
}

namespace {

// The value after an option among the program's own arguments, or empty.
QString OptionValue(const QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// --screenshot FILE renders the browser once its first page is drawn; --show picks another view
// for the user guide: splash, preview (the browser with a portrait selected and another one
// previewed), changed (the list of changed portraits of the main set), pack=FILE (the pack window
// with a pack opened), editor, effect (the editor's preview of the save of other pictures), zoom
// (its M slot at 4x as the game shows it), colour, or cut=PICTURE.
bool SaveScreenshot(EditorProgram& program, Edition edition, const QString& file, const QString& show)
{
    constexpr int kCell = 9;
    constexpr int kSelectedCell = 3;
    browser::BrowserWindow& b = program.browser();
    if (show == u"splash"_s) return SplashWindow(picture::SplashPicture(edition)).grab().save(file);
    if (show == u"preview"_s) {
        emit b.grid()->cellPressed(kSelectedCell);
        QImage shot = b.grab().toImage();
        emit b.grid()->cellHovered(kCell);
        QPainter p(&shot);
        // Where the pointer would be over the cell's middle, at the grid's scale.
        const QPoint pointer = b.grid()->mapTo(&b, browser::CellRect(kCell).center() * b.grid()->scale());
        p.drawPixmap(pointer + QPoint(2, 2), b.preview()->grab());
        p.end();
        return shot.save(file);
    }
    if (show.isEmpty() || show == u"browser"_s) return b.grab().save(file);
    if (show == u"changed"_s) {
        emit b.changedListRequested(LibrarySet::Main);
        return program.changedWindow().grab().save(file);
    }
    if (show.startsWith(u"pack="_s)) {
        emit b.packWindowRequested(LibrarySet::Main);
        program.packWindow().openPack(show.mid(5));
        return program.packWindow().grab().save(file);
    }

    emit b.grid()->cellDoubleClicked(kCell);
    editor::EditorWindow& e = program.editorWindow();
    if (show == u"editor"_s) {
        e.statusTick();
        return e.grab().save(file);
    }
    if (show == u"effect"_s || show == u"zoom"_s) {
        // A raw portrait's pictures imported into this compressed one: what the save would lose.
        constexpr int kRawCg = 1300;
        const auto pictures = program.model().readPortrait(kRawCg);
        for (int i = 0; i < editor::kSlotCount; ++i) e.SetSlotPicture(i, pictures[i]);
        e.setPreviewShown(true);
        e.statusTick();
        if (show == u"effect"_s) return e.grab().save(file);
        e.zoomSlot(1);
        return e.zoomWindow()->grab().save(file);
    }
    if (show == u"colour"_s) {
        editor::ColourWindow* colour = editor::OpenColourWindow(e, &e);
        return colour && colour->grab().save(file);
    }
    if (show.startsWith(u"cut="_s) || show.startsWith(u"cutframes="_s)) {
        const bool framed = show.startsWith(u"cutframes="_s);
        const QString picture = show.mid(show.indexOf(u'=') + 1);
        if (!cutter::OpenCuttingWindow(picture, e)) return false;
        cutter::CuttingWindow* cutting = cutter::OpenedCuttingWindow();
        if (!cutting) return false;
        if (framed) {
            // The frames proposed around the face, at a zoom where the picture shows whole, cut.
            if (cutting->proposing()) {
                QEventLoop wait;
                QObject::connect(cutting, &cutter::CuttingWindow::framesProposed, &wait, &QEventLoop::quit);
                wait.exec();
            }
            cutting->zoomBox()->setText(QString::number(std::min(1.0, 660.0 / std::max(cutting->model().pictureSize().width(),
                                                                                        cutting->model().pictureSize().height()))));
            cutting->zoomButton()->click();
            cutting->cutButton()->click();
        }
        return cutting->grab().save(file);
    }
    std::fprintf(stderr, "unknown --show %s\n", show.toLocal8Bit().constData());
    return false;
}

}  // namespace

int RunEditor(int argc, char** argv, Edition edition)
{
    platform::PrepareHeapForStart();
    platform::PrepareScreenshotPlatform(argc, argv);
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    auto options = platform::ParseCommonOptions(args);
    if (!options) {
        std::fprintf(stderr, "%s\n", options.error().message.c_str());
        return 2;
    }
    platform::InitProgramFolder(*options);
    platform::InstallQtTranslation();
    platform::WidgetDialogs dialogs;
    platform::ScopedDialogs scoped(dialogs);

    EditorProgram program(edition);
    if (!options->screenshot.isEmpty()) {
        // Messages of a screenshot run go to stderr: nobody is there to answer them, nor to be
        // offered unsaved work.
        platform::SetDialogs(nullptr);
        program.setKeepsUnsavedWork(false);
        program.start(false);
        if (program.ended()) return 1;
        return SaveScreenshot(program, edition, options->screenshot, OptionValue(options->rest, u"--show"_s)) ? 0 : 1;
    }
    program.start();
    return app.exec();
}

}  // namespace kao::app
