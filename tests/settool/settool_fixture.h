#pragma once
// What the settings tool's tests share: a program folder, a fake Wine prefix with the game's
// installer keys, and game folders whose files are named as the game names them.

#include "byte_files.h"
#include "testing_dialogs.h"
#include "testing_wine_prefix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kao::settool::testing {

// The six library files in the letter case the game uses.
extern const QStringList kGameFileNames;

// Creates folder/grp/<name> for each name; returns the folder with a trailing "/".
QString MakeGameFolder(const QString& folder, const QStringList& names = kGameFileNames);
using kao::testing::WriteBytes;
// A Set.ini as a user might write it by hand: manual paths, CR LF.
QByteArray ManualSettings(const QString& game, const QString& editData, const QString& added);
// A Set.ini with only the mode line.
QByteArray ModeSettings(int autoReadPath);

// The base game installed at C:\Games\V13\, the expansion at C:\Games\V13 PK\, and the personal
// folder at C:\users\kao\Documents.
class SetToolFixture : public ::testing::Test {
protected:
    void SetUp() override;

    QString home() const { return home_.path(); }
    QString settingsPath() const { return home_.path() + QStringLiteral("/Set.ini"); }
    // The start's message without Set.ini in this program folder, which is not the tool's own:
    // the described text, and the folder named on a line below it.
    QString noSettingsMessage() const
    {
        return QString::fromUtf16(u"没有找到SET.INI 文件，请将此文件放在编辑器同一目录!\nSet.ini 应放在这个文件夹：") + home();
    }
    // The game folder the registry gives, as a native path with its trailing "/".
    QString registryGame() const;
    QString documents() const;

    QTemporaryDir home_;
    QTemporaryDir files_;  // game folders and other files the tests make
    platform::testing::FakeWinePrefix prefix_;
    platform::testing::RecordingDialogs dialogs_;
};

}  // namespace kao::settool::testing
