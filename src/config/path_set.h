#pragma once
// The path set: where the game, the added library and the game's edit-data file are, resolved
// once at start-up from Set.ini or the registry, and again by the added-library choice.

#include "game/edition.h"
#include "platform/dialogs.h"

#include <QString>

#include <array>

namespace kao::config {

struct PathSet {
    QString gameFolder;    // ends with a separator when configured properly
    QString addedFolder;   // the folder whose grp/ holds the added library
    QString editDataPath;  // the game's EDATA000.13S
    std::array<QString, 3> mainLibrary;   // by PortraitSize: L, M, S
    std::array<QString, 3> addedLibrary;  // by PortraitSize: L, M, S
    // The Wine prefix whose registry gave the game folder; empty in manual mode and when no
    // prefix holds the edition's key.
    QString winePrefix;

    const QString& library(LibrarySet set, PortraitSize size) const;
};

// The library file names as the game spells them, appended to the folders as they are: a folder
// without its trailing separator gives a path that does not exist, which the library check
// reports.
inline constexpr std::array<const char16_t*, 3> kMainLibraryNames{u"grp\\KAO_l.V13", u"grp\\KAO_M.V13",
                                                                   u"grp\\KAO_s.V13"};
inline constexpr std::array<const char16_t*, 3> kAddedLibraryNames{
    u"grp\\EDIT_KAO_l.V13", u"grp\\EDIT_KAO_M.v13", u"grp\\EDIT_KAO_s.V13"};

// Under the personal folder, the same for both editions.
inline constexpr char16_t kDocumentsEditData[] = u"\\Zemtra\\Velmora13\\EDIT\\SETDATA\\EDATA000.13S";
inline constexpr char16_t kDocumentsAddedFolder[] = u"\\Zemtra\\Velmora13\\";

// The registry key under which the edition's installer records the game folder, and its value.
QString InstallRegistryKey(Edition edition);
inline constexpr char16_t kInstallValueName[] = u"InstallInfo";

// The game folder the installer recorded, blanks trimmed, as a native path.
QString RegistryGameFolder(Edition edition);
// Registry mode's choice of the Wine prefix that holds the edition's key, which then stands in for
// the registry and the personal folder; empty when none holds it.
QString ChooseGamePrefix(Edition edition);
// The personal folder, blanks trimmed, followed by a Windows-style tail, as a native path.
QString UnderDocuments(const QString& tail);

// Forms the six library paths from the two folders: the trimmed folder and the name joined as
// they stand, then made a native path (letter case resolved when the exact file is absent).
void FormLibraryPaths(PathSet& paths);

// Resolves the whole path set as at start-up from the settings file at settingsPath. Set.ini
// values are native paths; a drive-letter path there maps through the Wine prefix like a
// registry value. An unreadable file shows one warning per key read: five in all. Registry mode
// first chooses the Wine prefix that holds the edition's key (platform/prefix_search.h); manual
// mode searches none.
PathSet ResolvePathSet(Edition edition, const QString& settingsPath, platform::DialogService& dialogs);
// The same with the settings file in the program folder and the program-wide dialog service.
PathSet ResolvePathSet(Edition edition);

// The added-library choice: the added library in the game folder, or under the personal folder.
enum class AddedLibraryChoice { Game, Documents };

struct LibraryFolders {
    QString gameFolder;
    QString addedFolder;
};

// The two folders of a choice; Set.ini plays no part.
LibraryFolders ResolveLibraryFolders(Edition edition, AddedLibraryChoice choice);
// Puts the two folders into the path set and forms the library paths again; the edit-data path
// stays as it is.
void ApplyLibraryFolders(PathSet& paths, const LibraryFolders& folders);

// The program-wide path set, empty until start-up resolves it.
PathSet& ProgramPaths();

}  // namespace kao::config
