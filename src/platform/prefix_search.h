#pragma once
// Where the registry mode looks for the game when $WINEPREFIX does not name a prefix: ~/.wine,
// then the compatibility prefixes of every Steam library, then the prefixes the game managers
// make (Lutris and Heroic under ~/Games, Bottles, PlayOnLinux). The first whose user.reg holds
// the game's installer value stands in for the registry, the drive letters and the personal
// folder.

#include <QString>
#include <QStringList>

#include <optional>

namespace kao::platform {

// No more folders than this are taken as candidates, and no more names than this are read from
// one folder: a home with thousands of games still starts at once.
inline constexpr int kMaxWinePrefixes = 256;
inline constexpr int kMaxFolderEntries = 4096;

// The candidate prefixes under a home folder, in search order, each once, as canonical paths of
// existing folders. Folders are listed one level deep only, in name order; a sub-folder that a
// link takes out of the folder listed, and a link loop, are passed over. A libraryfolders.vdf
// that cannot be read is skipped with a warning (on stderr), its Steam folder still searched.
QStringList WinePrefixCandidates(const QString& home);

// The first of the prefixes whose user.reg, a file inside the prefix, gives a non-empty string
// for valueName under keyPath.
std::optional<QString> FirstPrefixHolding(const QStringList& prefixes, const QString& keyPath,
                                          const QString& valueName);

// The registry mode's choice: $WINEPREFIX alone when it is set, else the candidates under the
// home folder. The prefix found becomes the one in use (UseWinePrefix); with none found, the
// default prefix stays in use. Returns the prefix found.
std::optional<QString> ChooseWinePrefix(const QString& keyPath, const QString& valueName);

}  // namespace kao::platform
