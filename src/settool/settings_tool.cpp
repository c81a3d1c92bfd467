/*
 * Implements the settings tool's model. Start only warns when Set.ini is missing. Refresh reads
 * Set.ini, rebuilds the seven row paths from the three folder fields, and checks each file for
 * existence and attributes. The browse and folder buttons clear reread_ before they call Refresh,
 * so the refresh keeps the path just chosen instead of reading Set.ini over it. Refresh then sets
 * the flag again. pathsAsOpened_ stays true until the first refresh or edit-data choice, and Save
 * asks before it writes those untouched paths over an existing Set.ini. Every message goes through
 * dialogs_ with owner_ as its parent.
 */
#include "settool/settings_tool.h"

#include "config/path_set.h"
#include "config/settings_file.h"
#include "config/settings_file_name.h"
#include "config/settings_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kao::settool {
namespace {

// The name under which Set.ini stores this key.
QString Key(config::SettingKey key)
{
    return config::SettingName(key);
}

// The tool serves both editions but always asks the base game's installer key.
constexpr Edition kRegistryEdition = Edition::Base;

// The game folder the installer key names, always read for the base edition.
QString RegistryGameFolder()
{
    return config::RegistryGameFolder(kRegistryEdition);
}

// A folder from the browser ends with exactly one separator: file names are appended directly.
QString WithTrailingSeparator(const QString& folder)
{
    // For example, "/home/x/game " becomes "/home/x/game/", and "C:\Game\" is kept as it is.
    const QString trimmed = config::TrimBlanks(folder);
    return trimmed.endsWith(u'/') || trimmed.endsWith(u'\\') ? trimmed : trimmed + u'/';
}

}  // namespace

SettingsTool::SettingsTool(const QString& programFolder, platform::DialogService& dialogs)
    : programFolder_(programFolder), dialogs_(dialogs)
{
}

QString SettingsTool::SettingsFile() const
{
    // Set.ini always lives in the program folder given at construction.
    return config::SettingsFilePath(programFolder_);
}

void SettingsTool::Start()
{
    reread_ = true;
    ED(1);
    // Row 0 mirrors the edit-data path as it stands now. The other rows keep their paths until a
    // refresh.
    rows_[0].path = wjdat_;
    if (QFileInfo(SettingsFile()).isFile()) return;
    // "The editor's folder" is where Set.ini belongs only where the programs keep their files
    // beside themselves; else the folder is named.
    QString text = QString::fromUtf16(kNoSettingsFile);
    const QString executableFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // canonicalFilePath resolves links and gives an empty string for a path that does not exist.
    // The folder line is added only when the two resolved folders differ.
    if (QFileInfo(programFolder_).canonicalFilePath() != QFileInfo(executableFolder).canonicalFilePath())
        text += u'\n' + QString::fromUtf16(kSettingsFolderLine) + QDir::toNativeSeparators(programFolder_);
    dialogs_.ShowMessage(owner_, {platform::MessageIcon::Error, QString(), text, platform::MessageButtons::Ok});
}

void SettingsTool::ED(int nA)
{
    // Only 0 and 1 change the flag, so SetManual's 0-or-1 mapping is the only path that enables
    // the controls from the check box.
    if (nA == 0) manualControlsEnabled_ = true;
    else if (nA == 1) manualControlsEnabled_ = false;
}

void SettingsTool::SetManual(bool ticked)
{
    manual_ = ticked;
    ED(ticked ? 0 : 1);
}

QString SettingsTool::LoadIni(const QString& LoadFileName, const QString& CharMain)
{
    const std::optional<QString> text = config::LoadSettingsText(LoadFileName);
    if (!text) {
        dialogs_.ShowMessage(owner_, {platform::MessageIcon::Warning, std::nullopt,
                                      LoadFileName + QString::fromUtf16(kSettingsUnreadable),
                                      platform::MessageButtons::Ok});
        return {};
    }
    // A missing key also gives an empty string, the same as an unreadable file, but without the
    // warning.
    return config::FindSettingLine(*text, CharMain).value_or(QString());
}

void SettingsTool::ReadSettings()
{
    const QString file = SettingsFile();
    const QString autoReadPath = Key(config::SettingKey::AutoReadPath);
    if (config::PathModeOf(config::SettingNumber(LoadIni(file, autoReadPath))) == config::PathMode::Registry) {
        manual_ = false;
        ED(1);
        // The prefix is chosen before the registry folder is read. Both the game folder and the
        // added-library folder take that same folder.
        winePrefix_ = config::ChooseGamePrefix(kRegistryEdition);
        gamePath_ = RegistryGameFolder();
        editKaoPath_ = gamePath_;
        wjdat_ = config::UnderDocuments(QString::fromUtf16(config::kDocumentsEditData));
        return;
    }
    // The file is read a second time on purpose: each key read warns on its own when it is unreadable.
    if (config::PathModeOf(config::SettingNumber(LoadIni(file, autoReadPath))) == config::PathMode::Manual) {
        manual_ = true;
        ED(0);
        // The values are only trimmed. No separator is added here, unlike after a browse, and
        // FillRows appends file names directly to these folders.
        gamePath_ = config::TrimBlanks(LoadIni(file, Key(config::SettingKey::GamePath)));
        wjdat_ = config::TrimBlanks(LoadIni(file, Key(config::SettingKey::EditDataPath)));
        editKaoPath_ = config::TrimBlanks(LoadIni(file, Key(config::SettingKey::AddedLibraryFolder)));
    }
    // Any other number leaves the flag, the controls and the paths as they are.
}

void SettingsTool::FillRows()
{
    // For example, gamePath_ "/g/" gives row 1 the path "/g/grp/kao_l.v13", while row 0 always
    // takes the edit-data path.
    for (size_t i = 0; i < kRows.size(); ++i) {
        const RowInfo& info = kRows[i];
        if (info.folder == RowFolder::None) {
            rows_[i].path = wjdat_;
            continue;
        }
        const QString& folder = info.folder == RowFolder::Game ? gamePath_ : editKaoPath_;
        // The game names its files in mixed case; the lookup finds them whatever the case.
        rows_[i].path = platform::LocalPath(folder + QString::fromUtf16(info.name));
    }
}

bool SettingsTool::CheckFileIS(const QString& nFile)
{
    return platform::IsFilePresent(nFile);
}

void SettingsTool::CheckRow(int i)
{
    FileRow& row = rows_[static_cast<size_t>(i)];
    // A missing file keeps its previous indicators. Only the status changes.
    if (!CheckFileIS(row.path)) {
        row.status = FileStatus::Missing;
        return;
    }
    row.status = FileStatus::Found;
    // A failed attribute read also leaves the old indicators in place.
    if (const auto attributes = platform::ReadFileAttributes(row.path)) row.indicators = *attributes;
}

void SettingsTool::Refresh()
{
    // The flag is false only when a button has just chosen a path that Set.ini must not overwrite.
    if (reread_) ReadSettings();
    pathsAsOpened_ = false;
    FillRows();
    for (int i = 0; i < kRowCount; ++i) CheckRow(i);
    reread_ = true;
}

void SettingsTool::Browse(int index)
{
    // A cancelled choice returns before Refresh, so the flag stays cleared and the next refresh
    // also skips reading Set.ini.
    reread_ = false;
    if (index == kBrowseGameFolder || index == kBrowseAddedFolder) {
        const QString chosen = dialogs_.ChooseFolder(owner_, QString::fromUtf16(kFolderBrowserTitle));
        if (chosen.isEmpty()) return;
        (index == kBrowseGameFolder ? gamePath_ : editKaoPath_) = WithTrailingSeparator(chosen);
        Refresh();
    } else if (index == kBrowseEditData) {
        const QString chosen =
            config::TrimBlanks(dialogs_.OpenFile(owner_, QString(), QString::fromUtf16(kEditDataFilter)));
        if (chosen.isEmpty()) return;
        // Only row 0 depends on this path, so only that row is checked again, without a full
        // refresh.
        pathsAsOpened_ = false;
        wjdat_ = chosen;
        rows_[0].path = chosen;
        CheckRow(0);
    }
}

void SettingsTool::UseDocumentsFolder()
{
    reread_ = false;
    editKaoPath_ = config::UnderDocuments(QString::fromUtf16(config::kDocumentsAddedFolder));
    Refresh();
}

void SettingsTool::UseGameFolder()
{
    reread_ = false;
    editKaoPath_ = RegistryGameFolder();
    Refresh();
}

void SettingsTool::SetFIleATTRIB(const QString& nFile)
{
    // Missing files are skipped without a message.
    if (!CheckFileIS(nFile)) return;
    // No file here is locked by being open, so there is nothing to tell the user; a file whose
    // attributes stay set shows them again at the refresh that follows.
    (void)platform::SetAttributesNormal(nFile);
}

void SettingsTool::ClearAttributes()
{
    // All seven rows are tried, and the refresh that follows shows any attributes that stayed set.
    for (const FileRow& row : rows_) SetFIleATTRIB(row.path);
    Refresh();
}

bool SettingsTool::Save()
{
    // The question is asked only while nothing has been read or chosen and a Set.ini would be
    // overwritten. Any answer but Yes writes nothing.
    if (pathsAsOpened_ && QFileInfo(SettingsFile()).isFile() &&
        dialogs_.ShowMessage(owner_, {platform::MessageIcon::Warning, std::nullopt, QString::fromUtf16(kUnreadSaveQuestion),
                                      platform::MessageButtons::YesNo}) != platform::MessageAnswer::Yes)
        return false;
    config::SettingsValues values;
    values.manual = manual_;
    // The edit-data path is taken from row 0, which FillRows, Start and the edit-data browse keep
    // equal to wjdat_.
    values.editDataPath = rows_[0].path;
    values.gameFolder = gamePath_;
    values.addedFolder = editKaoPath_;
    if (const Status written = config::WriteSettingsFile(SettingsFile(), values); !written) {
        dialogs_.ShowMessage(owner_, {platform::MessageIcon::Error, std::nullopt,
                                      QString::fromStdString(written.error().message),
                                      platform::MessageButtons::Ok});
        return false;
    }
    // The success message carries no icon.
    dialogs_.ShowMessage(owner_, {platform::MessageIcon::None, std::nullopt, QString::fromUtf16(kSaved),
                                  platform::MessageButtons::Ok});
    return true;
}

}  // namespace kao::settool
