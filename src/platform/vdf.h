#pragma once
// The text form of Steam's key-value files (libraryfolders.vdf and the like):
//   "key"  "value"            a string pair
//   "key"  { ...pairs... }    an object
// Keys and values are quoted (with \\ \" \n \t escapes) or bare words; // starts a comment to the
// end of the line; a bracketed condition such as [$WIN32] after a key or value is ignored.

#include "common/result.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace kao::platform {

// A key-value file larger than this is not read: a library list is a few kilobytes.
inline constexpr qsizetype kMaxVdfBytes = 4 * 1024 * 1024;
// Objects nested deeper than this make the file malformed (a library list nests three deep).
inline constexpr int kMaxVdfDepth = 32;

struct VdfNode {
    QString key;
    QString value;                  // a string pair's text; empty for an object
    std::vector<VdfNode> children;  // an object's pairs, in file order
    bool isObject = false;

    // The first pair with this key, letter case aside (the format ignores it); nullptr if none.
    const VdfNode* child(QStringView name) const;
};

// The whole text as one object holding the top-level pairs. Bytes are UTF-8. An error
// ("vdf-malformed", with the line) for an unterminated string, an unbalanced brace, a key
// without a value, nesting beyond kMaxVdfDepth or a text beyond kMaxVdfBytes.
Result<VdfNode> ParseVdf(QByteArrayView text);

}  // namespace kao::platform
