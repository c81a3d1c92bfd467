#pragma once
// The editor program on a test installation for browser window tests: dialogs and system calls
// recorded, and an editor that records what the browser hands it.

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor_program.h"
#include "browser/browser_model.h"
#include "browser/browser_window.h"
#include "installation.h"
#include "platform/program_folder.h"
#include "testing_dialogs.h"

namespace kao::browser {

// Records what the browser hands to the editor.
struct FakeEditor : portraits::PortraitEditor {
    std::vector<portraits::OpenedPortrait> opened;
    int shown = 0;
    int category = -2;
    void OpenPortrait(const portraits::OpenedPortrait& p) override { opened.push_back(p); }
    void SetCategoryIndex(int c) override { category = c; }
    void ShowEditor() override { ++shown; }
    void SettleUnsavedWork(std::optional<portraits::PortraitId>, std::function<void()> proceed) override { proceed(); }
};

// One running program on a fresh installation, with dialogs and system calls recorded.
struct Program {
    explicit Program(Edition edition, testing::TestInstallation& inst, bool writeNames = true) : scoped(dialogs)
    {
        platform::SetProgramFolder(inst.home());
        if (writeNames) {
            // A name for every entry of the list: "名" and the index.
            QFile names(inst.home() + QStringLiteral("/names.txt"));
            EXPECT_TRUE(names.open(QIODevice::WriteOnly));
            for (int i = 0; i < 1277; ++i) names.write((QStringLiteral("名") + QString::number(i) + QStringLiteral("\n")).toUtf8());
        }
        app::ProgramHooks hooks;
        hooks.startSettingsTool = [this] {
            ++settingsStarts;
            return settingsResult;
        };
        hooks.quit = [this](int) { ++quits; };
        program = std::make_unique<app::EditorProgram>(edition, hooks);
        program->setEditorFactory([this] { return &editor; });
    }
    void start()
    {
        program->start(false);
        browser().show();
    }
    BrowserWindow& browser() { return program->browser(); }
    BrowserModel& model() { return program->model(); }
    std::vector<int> cgs() const
    {
        std::vector<int> out;
        for (const GridCell& c : program->model().cells()) out.push_back(c.cg.value_or(-1));
        return out;
    }
    int visiblePages()
    {
        int n = 0;
        for (int k = 0; k < game::kPageButtonCount; ++k) n += browser().pageButton(k)->isVisibleTo(&browser());
        return n;
    }
    void choose(int row) { browser().categoryList()->setCurrentIndex(row); }

    platform::testing::RecordingDialogs dialogs;
    platform::ScopedDialogs scoped;
    FakeEditor editor;
    int settingsStarts = 0;
    Status settingsResult = Ok();
    int quits = 0;
    std::unique_ptr<app::EditorProgram> program;
};

}  // namespace kao::browser
