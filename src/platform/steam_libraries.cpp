/*
 * Parses libraryfolders.vdf text with ParseVdf and collects, in file order, the non-empty path of
 * each all-digit entry under "libraryfolders", stopping once kMaxSteamLibraries are found.
 */
#include "platform/steam_libraries.h"

#include "platform/vdf.h"

#include <algorithm>

namespace kao::platform {
namespace {

bool IsEntryNumber(const QString& key)
{
    // An empty key would pass all_of, so it is ruled out first.
    return !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

Result<QStringList> SteamLibraryFolders(QByteArrayView vdf)
{
    auto root = ParseVdf(vdf);
    if (!root) return root.error();
    const VdfNode* folders = root->child(u"libraryfolders");
    if (!folders || !folders->isObject) return MakeError("vdf-malformed", "缺少 libraryfolders");

    QStringList libraries;
    for (const VdfNode& entry : folders->children) {
        // Other keys beside the numbered entries hold statistics, not libraries.
        if (!IsEntryNumber(entry.key)) continue;
        QString path = entry.value;
        // An object entry gives its path in a "path" string child; a missing or object-valued
        // "path" leaves the path empty, and the entry is skipped.
        if (entry.isObject) {
            const VdfNode* pathNode = entry.child(u"path");
            path = pathNode && !pathNode->isObject ? pathNode->value : QString();
        }
        if (path.isEmpty()) continue;
        libraries.append(path);
        if (libraries.size() == kMaxSteamLibraries) break;
    }
    return libraries;
}

}  // namespace kao::platform
