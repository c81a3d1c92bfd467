#include "editor/library_presence.h"

#include "platform/file_system.h"

namespace kao::editor {
namespace {

bool SetPresent(const std::array<QString, 3>& set)
{
    bool present = true;
    for (PortraitSize size : {PortraitSize::M, PortraitSize::L, PortraitSize::S})
        present = platform::IsFilePresent(set[static_cast<int>(size)]) && present;
    return present;
}

}  // namespace

LibraryPresence CheckLibraryPresence(const config::PathSet& paths)
{
    return {SetPresent(paths.mainLibrary), SetPresent(paths.addedLibrary)};
}

}  // namespace kao::editor
