/*
 * Reads string values from a Wine registry hive held as bytes, without the Windows API.
 * VisitKeyValues walks the text with a LineReader, tracks whether the current [key] section is the
 * wanted one, parses each value line into a RegValue and passes it to a callback. FindRegValue,
 * ExpandRegString and RegStringFromHive are built on that walk. hex: values may pull continuation
 * lines from the same reader, which the walk then skips.
 */
#include "platform/registry.h"

#include "platform/wine_prefix.h"

#include <QFile>
#include <QHash>

#include <functional>

namespace kao::platform {
namespace {

class LineReader {
public:
    explicit LineReader(QByteArrayView text) : text_(text) {}

    // Yields each line without its "\n" or a "\r" before it; a last line without "\n" is still
    // returned, and text ending in "\n" yields no empty final line.
    bool Next(QByteArrayView& line)
    {
        if (pos_ >= text_.size()) return false;
        qsizetype end = text_.indexOf('\n', pos_);
        if (end < 0) end = text_.size();
        line = text_.sliced(pos_, end - pos_);
        if (line.endsWith('\r')) line.chop(1);
        pos_ = end + 1;
        return true;
    }

private:
    QByteArrayView text_;
    qsizetype pos_ = 0;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char16_t CEscape(char c)
{
    switch (c) {
    case 'a': return 0x07;
    case 'b': return 0x08;
    case 'e': return 0x1b;
    case 'f': return 0x0c;
    case 'n': return 0x0a;
    case 'r': return 0x0d;
    case 't': return 0x09;
    case 'v': return 0x0b;
    default: return static_cast<unsigned char>(c);
    }
}

// Reads escaped text from line[i] up to the unescaped terminator and leaves i after it.
// Bytes outside escapes are UTF-8. nullopt when the terminator is missing.
std::optional<QString> ReadEscaped(QByteArrayView line, qsizetype& i, char terminator)
{
    QString out;
    // Ordinary bytes are not copied one at a time; they stay in the run starting at plainStart and
    // are decoded as UTF-8 together, so multi-byte sequences stay whole.
    qsizetype plainStart = i;
    const auto flushPlain = [&](qsizetype plainEnd) {
        if (plainEnd > plainStart) out += QString::fromUtf8(line.sliced(plainStart, plainEnd - plainStart));
    };
    while (i < line.size()) {
        const char c = line[i];
        if (c == terminator) {
            flushPlain(i);
            ++i;
            return out;
        }
        if (c != '\\' || i + 1 >= line.size()) {
            ++i;
            continue;
        }
        flushPlain(i);
        const char e = line[i + 1];
        i += 2;
        char16_t code = 0;
        if (e == 'x') {
            // \x takes up to four hex digits, so "\x41" gives 'A' and "\x263a" one UTF-16 unit; \x
            // with no digits gives U+0000. Octal takes one to three digits, so "\101" is also 65.
            for (int n = 0; n < 4 && i < line.size() && HexDigit(line[i]) >= 0; ++n, ++i)
                code = static_cast<char16_t>(code * 16 + HexDigit(line[i]));
        } else if (e >= '0' && e <= '7') {
            code = static_cast<char16_t>(e - '0');
            for (int n = 1; n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++n, ++i)
                code = static_cast<char16_t>(code * 8 + (line[i] - '0'));
        } else {
            code = CEscape(e);
        }
        out += QChar(code);
        plainStart = i;
    }
    return std::nullopt;
}

// These are the Windows registry type numbers: 1 is REG_SZ, 2 is REG_EXPAND_SZ and 7 is
// REG_MULTI_SZ.
RegValueType TypeOf(unsigned type)
{
    switch (type) {
    case 1: return RegValueType::String;
    case 2: return RegValueType::ExpandString;
    case 7: return RegValueType::MultiString;
    default: return RegValueType::Other;
    }
}

// "(N)" in hex, as Wine writes the type after "str" and "hex"; i is left after ")".
std::optional<unsigned> ReadTypeNumber(QByteArrayView line, qsizetype& i)
{
    if (i >= line.size() || line[i] != '(') return std::nullopt;
    unsigned type = 0;
    int digits = 0;
    // A ninth digit is refused, which keeps the number within 32 bits.
    for (++i; i < line.size() && HexDigit(line[i]) >= 0; ++i, ++digits) {
        if (digits == 8) return std::nullopt;
        type = type * 16 + static_cast<unsigned>(HexDigit(line[i]));
    }
    if (digits == 0 || i >= line.size() || line[i] != ')') return std::nullopt;
    ++i;
    return type;
}

// Comma-separated hex bytes; a trailing "\" continues the list on the next line.
std::optional<QByteArray> ReadHexBytes(QByteArrayView data, LineReader& lines)
{
    QByteArray bytes;
    for (;;) {
        data = data.trimmed();
        const bool continued = data.endsWith('\\');
        if (continued) data.chop(1);
        qsizetype start = 0;
        while (start < data.size()) {
            qsizetype comma = data.indexOf(',', start);
            if (comma < 0) comma = data.size();
            const QByteArrayView token = data.sliced(start, comma - start).trimmed();
            start = comma + 1;
            if (token.isEmpty()) continue;
            // Each token is one byte of at most two hex digits: "1a" gives 26, while "1ab" or a
            // non-hex character fails the whole value.
            if (token.size() > 2) return std::nullopt;
            int value = 0;
            for (const char c : token) {
                const int digit = HexDigit(c);
                if (digit < 0) return std::nullopt;
                value = value * 16 + digit;
            }
            bytes.append(static_cast<char>(value));
        }
        // A continued list reads the next line from the shared reader, so VisitKeyValues resumes
        // after the last continuation line; a trailing "\" at the end of the text just ends the
        // list.
        if (!continued || !lines.Next(data)) return bytes;
    }
}

QString FromUtf16Le(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Bytes are paired little-endian, so 41,00 gives 'A'; an odd final byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// The data after "=". nullopt when malformed.
std::optional<RegValue> ReadValueData(QByteArrayView line, qsizetype i, LineReader& lines)
{
    const QByteArrayView rest = line.sliced(i);
    // Quoted data is a plain string; str(N): carries a type number, so str(2):"..." is an
    // expandable string.
    if (rest.startsWith('"')) {
        ++i;
        auto text = ReadEscaped(line, i, '"');
        if (!text) return std::nullopt;
        return RegValue{RegValueType::String, std::move(*text)};
    }
    if (rest.startsWith("str")) {
        i += 3;
        const auto type = ReadTypeNumber(line, i);
        if (!type || !line.sliced(i).startsWith(":\"")) return std::nullopt;
        i += 2;
        auto text = ReadEscaped(line, i, '"');
        if (!text) return std::nullopt;
        return RegValue{TypeOf(*type), std::move(*text)};
    }
    if (rest.startsWith("hex")) {
        i += 3;
        unsigned typeNumber = 3;  // plain "hex:" is binary data
        if (i < line.size() && line[i] == '(') {
            const auto type = ReadTypeNumber(line, i);
            if (!type) return std::nullopt;
            typeNumber = *type;
        }
        if (i >= line.size() || line[i] != ':') return std::nullopt;
        const RegValueType type = TypeOf(typeNumber);
        const auto bytes = ReadHexBytes(line.sliced(i + 1), lines);
        if (!bytes) return std::nullopt;
        // hex data of a type that is not a string is still parsed, so its continuation lines are
        // used up, but it yields a default RegValue.
        if (type == RegValueType::Other) return RegValue{};
        return RegValue{type, FromUtf16Le(*bytes)};
    }
    return RegValue{};  // dword: and the like
}

QString NormalisedKey(QStringView keyPath)
{
    // Leading and trailing backslashes are ignored, so "\Software\X\" and "Software\X" name the
    // same key.
    qsizetype begin = 0;
    qsizetype end = keyPath.size();
    while (begin < end && keyPath[begin] == u'\\') ++begin;
    while (end > begin && keyPath[end - 1] == u'\\') --end;
    return keyPath.sliced(begin, end - begin).toString();
}

// Calls onValue(name, value) for each well-formed value under the key, in file order, until it
// returns false.
void VisitKeyValues(QByteArrayView hive, QStringView keyPath,
                    const std::function<bool(const QString&, const RegValue&)>& onValue)
{
    const QString wanted = NormalisedKey(keyPath);
    if (wanted.isEmpty()) return;
    LineReader lines(hive);
    QByteArrayView line;
    bool inKey = false;
    while (lines.Next(line)) {
        if (line.startsWith('[')) {
            qsizetype i = 1;
            const auto name = ReadEscaped(line, i, ']');
            // Section names match without regard to case; a malformed header leaves inKey false
            // until the next header.
            inKey = name && NormalisedKey(*name).compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inKey || line.isEmpty()) continue;
        qsizetype i = 1;
        std::optional<QString> name;
        // @ is the key's default value and is reported with an empty name; lines starting with
        // anything else are skipped.
        if (line[0] == '@') {
            name = QString();
        } else if (line[0] == '"') {
            name = ReadEscaped(line, i, '"');
        }
        if (!name) continue;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        const auto value = ReadValueData(line, i, lines);
        // Malformed value data is skipped silently; only the callback returning false ends the
        // walk early.
        if (value && !onValue(*name, *value)) return;
    }
}

QString CutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text.truncate(nul);
    return text;
}

}  // namespace

std::optional<RegValue> FindRegValue(QByteArrayView hive, QStringView keyPath, QStringView valueName)
{
    std::optional<RegValue> found;
    VisitKeyValues(hive, keyPath, [&](const QString& name, const RegValue& value) {
        // Names match without regard to case, and the first match in file order is kept.
        if (name.compare(valueName, Qt::CaseInsensitive) != 0) return true;
        found = value;
        return false;
    });
    return found;
}

QString ExpandRegString(QByteArrayView hive, const QString& text)
{
    if (!text.contains(u'%')) return text;
    QHash<QString, QString> environment;
    // Volatile Environment is read first and names already present are not replaced, so its values
    // win over Environment's; names are lowered for lookup that ignores case.
    for (const QString& key : {QStringLiteral("Volatile Environment"), QStringLiteral("Environment")}) {
        VisitKeyValues(hive, key, [&](const QString& name, const RegValue& value) {
            // Only plain strings: an expandable one would need expanding in turn.
            const QString lower = name.toLower();
            if (value.type == RegValueType::String && !environment.contains(lower))
                environment.insert(lower, CutAtNul(value.data));
            return true;
        });
    }

    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        // Text is scanned for %...% pairs: "%A%\x" with a set to C:\d gives "C:\d\x". An unknown
        // name or "%%" is copied with its percent signs, and a lone % copies the rest unchanged.
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            out += QStringView(text).sliced(i);
            break;
        }
        out += QStringView(text).sliced(i, open - i);
        const auto found = environment.constFind(text.sliced(open + 1, close - open - 1).toLower());
        if (close > open + 1 && found != environment.constEnd())
            out += *found;
        else
            out += QStringView(text).sliced(open, close - open + 1);
        i = close + 1;
        // Once the output passes kMaxExpandedChars, the unexpanded text is returned instead.
        if (out.size() > kMaxExpandedChars) return text;
    }
    return out;
}

QString RegStringFromHive(QByteArrayView hive, QStringView keyPath, QStringView valueName)
{
    const auto value = FindRegValue(hive, keyPath, valueName);
    if (!value || value->type == RegValueType::Other) return {};
    // Only the text before the first NUL counts and expansion runs after the cut, so a
    // multi-string gives its first item.
    const QString text = CutAtNul(value->data);
    return value->type == RegValueType::ExpandString ? ExpandRegString(hive, text) : text;
}

QString HiveFilePath(Hive hive)
{
    switch (hive) {
    // Only the current user's hive has a path, built from whatever WinePrefix returns at the time
    // of the call.
    case Hive::CurrentUser: return WinePrefix() + QStringLiteral("/user.reg");
    }
    return {};
}

std::optional<QByteArray> ReadHiveFile(const QString& path)
{
    QFile file(path);
    // The size is checked before and after reading because the file can grow in between; reading
    // one byte over the limit reveals that.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHiveBytes) return std::nullopt;
    QByteArray text = file.read(kMaxHiveBytes + 1);
    if (text.size() > kMaxHiveBytes) return std::nullopt;
    return text;
}


}  // namespace kao::platform
