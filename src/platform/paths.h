#pragma once
// Paths as the programs form them: the Windows side writes "\" and does not care about letter
// case; on this system we form paths with "/", accept both, and find a file whose name differs
// only in case, as Wine does.

#include <QString>

namespace kao::platform {

// "\" becomes "/": both separators are accepted in what users and Set.ini give us.
QString NativeSeparators(QString path);

// The path itself when it exists; else the path whose components match it letter case aside,
// walking from the root (or the current folder for a relative path) and taking, in each folder,
// the exact name when present or else the first name in sorted order that matches without
// regard to case. When some component has no match, the path is returned unchanged. A trailing
// separator is kept. Expects native separators.
QString ResolveCaseInsensitive(const QString& path);

// A path from the Windows side (registry, Set.ini, a settings row) as a path on this system:
// drive letters through the Wine prefix's dosdevices/ links, "\" as "/", and letter case resolved
// when the exact path is absent. On Windows itself: the path with "/" as its separator.
QString LocalPath(const QString& path);

}  // namespace kao::platform
