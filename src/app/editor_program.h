#pragma once
// The editor program from start to end: the path set, the splash, the browser load with its
// library check, the added-library choice, the settings tool and the end of the program.

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "config/path_set.h"
#include "common/result.h"
#include "text/script.h"

namespace kao::batch {
class BatchSession;
}

namespace kao::browser {
class BatchWindow;
class BrowserModel;
class BrowserWindow;
class PackWindow;
}  // namespace kao::browser

namespace kao::pack {
class PackSession;
}

namespace kao::portraits {
class PortraitEditor;
}

namespace kao::editor {
class ChangedPortraits;
class ChangedWindow;
class EditorModel;
class EditorWindow;
class UnsavedKeeper;
struct UnsavedWork;
}

namespace kao::app {

class ChoiceWindow;
class SplashWindow;

// What the program asks of the system, replaceable in tests.
struct ProgramHooks {
    std::function<Status()> startSettingsTool;
    std::function<void(int exitCode)> quit;
};
ProgramHooks DefaultProgramHooks();

// The program ends when it says so (the exit button, the library check, a failed imaging start),
// never because the last visible window closed: while the editor works the browser is only hidden,
// and a closing message box is not the end of anything.
class EditorProgram : public QObject {
    Q_OBJECT
public:
    explicit EditorProgram(Edition edition, ProgramHooks hooks = DefaultProgramHooks());
    ~EditorProgram() override;

    // The editor window, made at the first portrait handed over (tests put their own in).
    void setEditorFactory(std::function<portraits::PortraitEditor*()> factory);
    // The editor window, made now if it does not exist yet.
    editor::EditorWindow& editorWindow();
    // The list of changed portraits, made now if it does not exist yet.
    editor::ChangedWindow& changedWindow();
    // The browser's button: the list of the set it shows.
    void openChangedList(LibrarySet set);
    // The portrait-pack window, made now if it does not exist yet.
    browser::PackWindow& packWindow();
    void openPackWindow(LibrarySet set);
    // The batch window, made now if it does not exist yet; opened with what was dropped on the
    // browser (nothing from its button).
    browser::BatchWindow& batchWindow();
    void openBatchWindow(const QStringList& paths);

    // Resolves the path set, rolls back an interrupted save, then shows the splash, after which
    // the browser loads. Without the splash the browser loads at once (for --screenshot).
    void start(bool withSplash = true);
    // The browser load; false when a missing library ended the program.
    bool loadBrowser();
    // The added-library choice: new folders, the browser loaded again on the remembered category;
    // after asking about the editor's unsaved work.
    void choose(config::AddedLibraryChoice choice);
    // Starts the settings tool; a failure is reported and the program goes on.
    void startSettingsTool();
    // The browser's exit: after asking about the editor's unsaved work.
    void exit();
    // The session ends (a logout): the editor's unsaved work is asked about where the user can
    // be asked, as the exit does; false when the user wants the session to go on. Where nobody
    // can be asked, the recovery file keeps the work.
    bool sessionMayEnd(bool canAsk);
    // A request from outside to end (SIGTERM): the program ends through its event loop, the
    // unsaved work kept in its recovery file and the libraries untouched.
    void terminate();
    // Whether unsaved work is kept in a recovery file and offered back at the start (not in a
    // screenshot run, where nobody can answer). Set before start().
    void setKeepsUnsavedWork(bool on) { keepsUnsavedWork_ = on; }
    // The recovery file this program writes, once it started.
    editor::UnsavedKeeper* unsavedKeeper() { return keeper_.get(); }

    bool ended() const { return ended_; }
    config::PathSet& paths() { return config::ProgramPaths(); }
    browser::BrowserModel& model() { return *model_; }
    browser::BrowserWindow& browser() { return *browser_; }
    ChoiceWindow& choiceWindow() { return *choice_; }
    SplashWindow* splash() { return splash_.get(); }

private:
    bool CheckLibraries();
    void afterSplash();
    void end(int exitCode = 0);
    // The user's switch: it makes the editor if it does not exist yet.
    void switchEditorScript(text::Script script);
    // Every window that exists shows the script.
    void followScript(text::Script script);
    void chooseNow(config::AddedLibraryChoice choice);
    void exitNow();
    // Unsaved work an earlier run left: offered back, or refused as damaged.
    void offerUnsavedWork();
    void keepUnsaved(const editor::UnsavedWork* work);
    void keepBrowserState();

    class Host;

    Edition edition_;
    ProgramHooks hooks_;
    std::unique_ptr<browser::BrowserModel> model_;
    std::unique_ptr<browser::BrowserWindow> browser_;
    std::unique_ptr<ChoiceWindow> choice_;
    std::unique_ptr<SplashWindow> splash_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<editor::EditorModel> editorModel_;
    std::unique_ptr<editor::EditorWindow> editor_;
    std::unique_ptr<editor::ChangedPortraits> changedModel_;
    std::unique_ptr<editor::ChangedWindow> changed_;
    std::unique_ptr<pack::PackSession> packSession_;
    std::unique_ptr<browser::PackWindow> packs_;
    std::unique_ptr<batch::BatchSession> batchSession_;
    std::unique_ptr<browser::BatchWindow> batch_;
    std::unique_ptr<editor::UnsavedKeeper> keeper_;
    bool keepsUnsavedWork_ = true;
    bool keepFailureShown_ = false;
    bool ended_ = false;
};

// main() of both editions: options, translation, dialogs, then the program's event loop.
int RunEditor(int argc, char** argv, Edition edition);

}  // namespace kao::app
