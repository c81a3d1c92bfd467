#pragma once
// The Wine prefix that stands in for the Windows installation: where the registry hive and the
// drive letters of Windows paths are found.

#include <QString>

#include <optional>

namespace kao::platform {

// The prefix in use: $WINEPREFIX when set and not empty; else the one UseWinePrefix chose (the
// registry mode's search, prefix_search.h); else ~/.wine. The folder may not exist.
QString WinePrefix();

// Makes a prefix the one in use for this program while $WINEPREFIX is not set; an empty path goes
// back to ~/.wine.
void UseWinePrefix(const QString& prefix);

// True for "C:", "C:\..." and "C:/...": a drive-letter path of the Windows side.
bool IsWindowsDrivePath(QStringView path);

// A drive-letter path as a native path through the prefix's dosdevices/ links ("c:" or "C:"),
// with "\" turned into "/" and a trailing separator kept. nullopt when the path has no drive
// letter or the prefix has no link for it.
std::optional<QString> MapWindowsPath(const QString& path, const QString& prefix = WinePrefix());

}  // namespace kao::platform
