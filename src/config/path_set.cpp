/*
 * Builds the path set. ResolvePathSet reads AUTOREADPATH from Set.ini; in registry mode it takes
 * the game folder from the registry, puts the added library in that same folder and the edit data
 * under the personal folder; in manual mode it reads all three from Set.ini keys. FormLibraryPaths
 * then derives the six library file paths from the two folders. ResolveLibraryFolders and
 * ApplyLibraryFolders redo only the folders and the library paths for the added-library choice.
 * ProgramPaths holds the one program-wide copy that start-up fills.
 */
#include "config/path_set.h"

#include "config/settings_file.h"
#include "config/settings_file_name.h"
#include "game/edition_profile.h"
#include "platform/paths.h"
#include "platform/personal_folder.h"
#include "platform/prefix_search.h"
#include "platform/program_folder.h"
#include "platform/registry.h"

namespace kao::config {
namespace {

double AutoReadPath(const QString& settingsPath, platform::DialogService& dialogs)
{
    // The value is read as a number, so "1" and " 1" both mean registry mode, and an empty value
    // reads 0.
    return SettingNumber(ReadSetting(settingsPath, SettingKey::AutoReadPath, dialogs));
}

QString PathSetting(const QString& settingsPath, SettingKey key, platform::DialogService& dialogs)
{
    const QString value = TrimBlanks(ReadSetting(settingsPath, key, dialogs));
    // An empty value stays empty rather than being turned into a path, so an unset key leaves its
    // field empty.
    return value.isEmpty() ? value : platform::LocalPath(value);
}

}  // namespace

const QString& PathSet::library(LibrarySet set, PortraitSize size) const
{
    const auto& files = set == LibrarySet::Main ? mainLibrary : addedLibrary;
    // PortraitSize values 0, 1, 2 are the array slots for L, M and S.
    return files[static_cast<size_t>(size)];
}

QString InstallRegistryKey(Edition edition)
{
    const std::string_view key = game::ProfileOf(edition).installRegistryKey;
    // The size is passed explicitly because a string_view need not end in a terminator.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

QString RegistryGameFolder(Edition edition)
{
    const QString folder = TrimBlanks(platform::ReadRegString(
        platform::Hive::CurrentUser, InstallRegistryKey(edition), QString::fromUtf16(kInstallValueName)));
    return folder.isEmpty() ? folder : platform::LocalPath(folder);
}

QString ChooseGamePrefix(Edition edition)
{
    // When no prefix holds the key the result is empty, which is the value PathSet documents for
    // that case.
    return platform::ChooseWinePrefix(InstallRegistryKey(edition), QString::fromUtf16(kInstallValueName))
        .value_or(QString());
}

QString UnderDocuments(const QString& tail)
{
    // Only the personal folder is trimmed; the tail is appended as given, leading backslash
    // included.
    return platform::LocalPath(TrimBlanks(platform::GetMyDocumentsPath()) + tail);
}

void FormLibraryPaths(PathSet& paths)
{
    const QString game = TrimBlanks(paths.gameFolder);
    const QString added = TrimBlanks(paths.addedFolder);
    // Both name tables hold three entries in L, M, S order, so one index serves both.
    for (size_t i = 0; i < kMainLibraryNames.size(); ++i) {
        paths.mainLibrary[i] = platform::LocalPath(game + QString::fromUtf16(kMainLibraryNames[i]));
        paths.addedLibrary[i] = platform::LocalPath(added + QString::fromUtf16(kAddedLibraryNames[i]));
    }
}

PathSet ResolvePathSet(Edition edition, const QString& settingsPath, platform::DialogService& dialogs)
{
    PathSet paths;
    // Any AUTOREADPATH other than exactly 1 or 0, such as 2 or 0.5, is Unset. Then neither branch
    // runs, and the library paths are formed from empty folders.
    if (PathModeOf(AutoReadPath(settingsPath, dialogs)) == PathMode::Registry) {
        paths.winePrefix = ChooseGamePrefix(edition);
        paths.gameFolder = RegistryGameFolder(edition);
        paths.addedFolder = paths.gameFolder;
        paths.editDataPath = UnderDocuments(QString::fromUtf16(kDocumentsEditData));
    } else if (PathModeOf(AutoReadPath(settingsPath, dialogs)) == PathMode::Manual) {
        paths.gameFolder = PathSetting(settingsPath, SettingKey::GamePath, dialogs);
        paths.editDataPath = PathSetting(settingsPath, SettingKey::EditDataPath, dialogs);
        // The Wine prefix stays empty here: manual mode searches none.
        paths.addedFolder = PathSetting(settingsPath, SettingKey::AddedLibraryFolder, dialogs);
    }
    FormLibraryPaths(paths);
    return paths;
}

PathSet ResolvePathSet(Edition edition)
{
    return ResolvePathSet(edition, SettingsFilePath(platform::ProgramFolder()), platform::Dialogs());
}

LibraryFolders ResolveLibraryFolders(Edition edition, AddedLibraryChoice choice)
{
    LibraryFolders folders;
    folders.gameFolder = RegistryGameFolder(edition);
    folders.addedFolder = choice == AddedLibraryChoice::Game ? folders.gameFolder
                                                             : UnderDocuments(QString::fromUtf16(kDocumentsAddedFolder));
    return folders;
}

void ApplyLibraryFolders(PathSet& paths, const LibraryFolders& folders)
{
    paths.gameFolder = folders.gameFolder;
    paths.addedFolder = folders.addedFolder;
    // editDataPath and winePrefix keep their values.
    FormLibraryPaths(paths);
}

PathSet& ProgramPaths()
{
    // The function-local static is constructed once, on the first call, and lasts until the
    // program exits.
    static PathSet paths;
    return paths;
}

}  // namespace kao::config
