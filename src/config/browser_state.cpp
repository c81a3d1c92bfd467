/*
 * Saves and restores the browser state as key=value lines. BrowserStateBytes writes them, and
 * ParseBrowserState takes them back only when category, page and script are present and fit the
 * edition's category table. ReadBrowserState and WriteBrowserState move the bytes between memory
 * and the file, writing through library::WriteFileAtomically.
 */
#include "config/browser_state.h"

#include <QFile>
#include <QList>

#include "game/category_table.h"
#include "library/file.h"
#include "platform/program_folder.h"
#include "platform/native_path.h"

using namespace Qt::StringLiterals;

namespace kao::config {
namespace {

constexpr QByteArrayView kCategoryKey = "category";
constexpr QByteArrayView kPageKey = "page";
constexpr QByteArrayView kScriptKey = "script";
constexpr QByteArrayView kWidthKey = "width";
constexpr QByteArrayView kHeightKey = "height";
constexpr QByteArrayView kSimplified = "gb";
constexpr QByteArrayView kTraditional = "big5";

// A small decimal number, digits only.
std::optional<int> Number(QByteArrayView text)
{
    // Four digits cap the value at 9999, so the sum never overflows an int; a sign, a blank or a
    // fifth digit makes the value unreadable.
    constexpr qsizetype kMaxDigits = 4;
    if (text.isEmpty() || text.size() > kMaxDigits) return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

QString BrowserStatePath(Edition edition)
{
    return platform::ProgramFile(edition == Edition::Expansion ? u"kaoedit-browser-pk.ini"_s : u"kaoedit-browser-base.ini"_s);
}

QByteArray BrowserStateBytes(const BrowserState& state)
{
    QByteArray bytes;
    bytes += kCategoryKey.toByteArray() + '=' + QByteArray::number(state.category) + '\n';
    bytes += kPageKey.toByteArray() + '=' + QByteArray::number(state.page) + '\n';
    bytes += kScriptKey.toByteArray() + '=' +
             (state.script == text::Script::Traditional ? kTraditional : kSimplified).toByteArray() + '\n';
    // Width and height are written only together, so a state without a size gives three lines.
    if (state.size) {
        bytes += kWidthKey.toByteArray() + '=' + QByteArray::number(state.size->width()) + '\n';
        bytes += kHeightKey.toByteArray() + '=' + QByteArray::number(state.size->height()) + '\n';
    }
    return bytes;
}

std::optional<BrowserState> ParseBrowserState(QByteArrayView bytes, Edition edition)
{
    // A text over the limit fails before any line is split; ReadBrowserState's one extra byte is
    // what lets it reach this test.
    if (bytes.size() > kMaxBrowserStateBytes) return std::nullopt;
    std::optional<int> category, page, width, height;
    std::optional<text::Script> script;
    // Lines may end in LF or CR LF and blank lines are skipped. A line without '=' rejects the
    // whole file, and a repeated key keeps its last value.
    for (QByteArrayView line : QByteArray::fromRawData(bytes.data(), bytes.size()).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) return std::nullopt;
        const QByteArrayView key = line.first(eq), value = line.sliced(eq + 1);
        if (key == kCategoryKey) {
            // The assignment sits inside the test: the optional takes the parsed number, and an
            // unreadable value rejects the file.
            if (!(category = Number(value))) return std::nullopt;
        } else if (key == kPageKey) {
            if (!(page = Number(value))) return std::nullopt;
        } else if (key == kWidthKey) {
            if (!(width = Number(value))) return std::nullopt;
        } else if (key == kHeightKey) {
            if (!(height = Number(value))) return std::nullopt;
        } else if (key == kScriptKey) {
            if (value == kSimplified) script = text::Script::Simplified;
            else if (value == kTraditional) script = text::Script::Traditional;
            else return std::nullopt;
        }
    }
    // Width and height may be absent so that older files still load; category, page and script may
    // not.
    if (!category || !page || !script) return std::nullopt;
    // The numbers must still fit the edition's table: an unknown category fails, and since pages
    // count from 0, page 3 fails for a row of 3 pages.
    const auto row = game::CategoryAt(edition, *category);
    if (!row || *page >= game::PageCount(*row)) return std::nullopt;
    // A size is whole only with both of its halves; the window fits it to the screen.
    std::optional<QSize> size;
    // A zero dimension is dropped in the same way, so the rest of the state is still used.
    if (width && height && *width > 0 && *height > 0) size = QSize(*width, *height);
    return BrowserState{*category, *page, *script, size};
}

std::optional<BrowserState> ReadBrowserState(const QString& path, Edition edition)
{
    QFile file(path);
    // A missing or unopenable file gives nullopt, the same answer as a damaged one, and the start
    // is the plain one.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // One byte more than the limit tells a file that is too large from one that fits.
    return ParseBrowserState(file.read(kMaxBrowserStateBytes + 1), edition);
}

Status WriteBrowserState(const QString& path, const BrowserState& state)
{
    const QByteArray bytes = BrowserStateBytes(state);
    return library::WriteFileAtomically(platform::NativePath(path), reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size()));
}

}  // namespace kao::config
