#pragma once
// The one name of Set.ini on a file system that tells letter case apart.

#include <QString>

namespace kao::config {

inline constexpr char16_t kSettingsFileName[] = u"Set.ini";

// The settings file in a folder, for reading and for writing back: "Set.ini" when it exists, else
// the existing file whose name is "set.ini" in any letter case (the first in sorted order), else
// "Set.ini". So the editor and the settings tool always meet at the one file that is there.
QString SettingsFilePath(const QString& folder);

}  // namespace kao::config
