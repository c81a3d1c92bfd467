#pragma once
// What the browser showed when the editor program ended, per edition: the category, its page,
// the script and the window's size, shown again at the next start. A small text file in the program folder, one
// key=value line each, written whole; a file that is missing, damaged or from a table it no
// longer fits is not used, and the start is the plain one.

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>

#include <optional>

#include "common/result.h"
#include "game/edition.h"
#include "text/script.h"

namespace kao::config {

struct BrowserState {
    int category = 0;
    int page = 0;
    text::Script script = text::Script::Simplified;
    // The browser's size as the user left it; files from before it was kept have none.
    std::optional<QSize> size;

    friend bool operator==(const BrowserState&, const BrowserState&) = default;
};

// A larger file is not read: the program writes three short lines.
inline constexpr qsizetype kMaxBrowserStateBytes = 4096;

// kaoedit-browser-pk.ini or kaoedit-browser-base.ini in the program folder.
QString BrowserStatePath(Edition edition);

QByteArray BrowserStateBytes(const BrowserState& state);
// The state of the bytes when every line is whole and fits the edition's category table; lines
// of keys this version does not know are passed over.
std::optional<BrowserState> ParseBrowserState(QByteArrayView bytes, Edition edition);

std::optional<BrowserState> ReadBrowserState(const QString& path, Edition edition);
Status WriteBrowserState(const QString& path, const BrowserState& state);

}  // namespace kao::config
