/*
 * Checks on disk whether each file of the main set and of the added set is present, and gathers
 * the paths of the absent ones in one list.
 */
#include "editor/library_presence.h"

#include "platform/file_system.h"

namespace kao::editor {
namespace {

bool SetPresent(const std::array<QString, 3>& set, QStringList& missing)
{
    bool present = true;
    // Each size is checked even after a miss, so missing names every absent file of the set, not
    // just the first.
    for (PortraitSize size : {PortraitSize::M, PortraitSize::L, PortraitSize::S}) {
        const QString& path = set[static_cast<int>(size)];
        if (platform::IsFilePresent(path)) continue;
        present = false;
        missing << path;
    }
    return present;
}

}  // namespace

LibraryPresence CheckLibraryPresence(const config::PathSet& paths)
{
    LibraryPresence presence;
    presence.main = SetPresent(paths.mainLibrary, presence.missing);
    presence.added = SetPresent(paths.addedLibrary, presence.missing);
    return presence;
}

}  // namespace kao::editor
