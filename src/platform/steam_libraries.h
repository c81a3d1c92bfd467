#pragma once
// The Steam libraries an installation knows: its own folder and those its
// steamapps/libraryfolders.vdf lists.

#include "common/result.h"

#include <QByteArrayView>
#include <QStringList>

namespace kao::platform {

// A list naming more libraries than this is cut there: one per disk is the usual count.
inline constexpr int kMaxSteamLibraries = 64;

// The library folders a libraryfolders.vdf text lists, in file order: the "path" of each numbered
// entry under "libraryfolders" (an older file gives the path as the entry's own value). An error
// when the text is malformed or holds no "libraryfolders" object.
Result<QStringList> SteamLibraryFolders(QByteArrayView vdf);

}  // namespace kao::platform
