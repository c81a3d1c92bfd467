/*
 * Parses and writes the line-based manifest of a portrait pack. The manifest is key=value lines,
 * the first being format; picture lines may repeat, and every other key may appear at most once.
 * ParseManifest checks each value as it reads it, then sorts the pictures by CG and size and
 * refuses duplicates and too many entries. ManifestText writes the fields back in a fixed order,
 * using the escaping that Unescape undoes. Unknown keys and each picture's trailing text are kept,
 * so they survive a parse and a rewrite.
 */
#include "pack/manifest.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <charconv>
#include <set>
#include <tuple>

namespace kao::pack {
namespace {

Error Invalid(std::size_t line, const std::string& why)
{
    return MakeError("manifest-invalid", "头像包的清单有误（第 " + std::to_string(line) + " 行）：" + why);
}

bool IsUtf8(const std::string& s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    // The bytes go through a QString round trip. Invalid sequences are replaced during decoding,
    // so they come back as different bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool HasControl(const std::string& s, bool lineBreaks)
{
    return std::any_of(s.begin(), s.end(), [lineBreaks](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL count as control characters; a newline is allowed only when
        // lineBreaks is set. Tab and carriage return are always refused. Bytes from 0x80 up are
        // left to the UTF-8 check.
        return (u < 0x20 && !(lineBreaks && c == '\n')) || u == 0x7F;
    });
}

Status CheckText(const std::string& s, const char* what, std::size_t limit, bool lineBreaks)
{
    if (s.size() > limit)
        return MakeError("pack-text", std::string(what) + "太长（最多 " + std::to_string(limit) + " 字节）");
    if (!IsUtf8(s)) return MakeError("pack-text", std::string(what) + "不是 UTF-8 文字");
    if (HasControl(s, lineBreaks)) return MakeError("pack-text", std::string(what) + "含有控制字符");
    return Ok();
}

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        // Only backslash and newline are escaped, so every value stays on one line. A newline
        // becomes the two characters \n, and a backslash is doubled.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// False for an escape other than \\ and \n, or a backslash at the end.
bool Unescape(std::string_view s, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // A lone backslash at the end has nothing to escape.
        if (++i == s.size()) return false;
        if (s[i] == '\\') out += '\\';
        else if (s[i] == 'n') out += '\n';
        else return false;
    }
    return true;
}

bool IsDigest(std::string_view s)
{
    // The string must be exactly 64 hex digits; uppercase digits are refused.
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsKey(std::string_view s)
{
    // A key is 1 to 64 lowercase letters, digits, '-' or '_'. Because '=' is excluded, the first
    // '=' on a line always ends the key.
    return !s.empty() && s.size() <= 64 &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; });
}

// A decimal number of at most 9 digits, no sign.
bool Number(std::string_view s, int& v)
{
    // The leading-digit test refuses a sign. Nine digits fit in an int, since 999999999 < 2^31.
    // Leading zeros pass, so "007" reads as 7.
    if (s.empty() || s.size() > 9 || s.front() < '0' || s.front() > '9') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size();
}

// Up to count fields are split off at single spaces; two spaces in a row give an empty field. For
// example, "a b c d e f" with count 4 gives a, b, c, d and rest "e f". "a b" gives two fields and
// an empty rest.
std::vector<std::string_view> Fields(std::string_view s, std::size_t count, std::string_view& rest)
{
    std::vector<std::string_view> out;
    while (out.size() < count) {
        const std::size_t space = s.find(' ');
        out.push_back(s.substr(0, space));
        if (space == std::string_view::npos) {
            s = {};
            break;
        }
        s.remove_prefix(space + 1);
    }
    rest = s;
    return out;
}

Result<ManifestPicture> ParsePicture(std::string_view value, std::size_t line)
{
    std::string_view rest;
    const auto f = Fields(value, 4, rest);
    ManifestPicture p;
    if (f.size() != 4) return Invalid(line, "picture 需要 CG、尺寸、图片的 SHA-256 和条目指纹");
    // A CG must lie in [0, kMaxCg).
    if (!Number(f[0], p.cg) || p.cg >= kMaxCg) return Invalid(line, "CG 编号无效：" + std::string(f[0]));
    if (f[1] == "L") p.size = PortraitSize::L;
    else if (f[1] == "M") p.size = PortraitSize::M;
    else if (f[1] == "S") p.size = PortraitSize::S;
    else return Invalid(line, "尺寸只能是 L、M 或 S：" + std::string(f[1]));
    if (!IsDigest(f[2]) || !IsDigest(f[3])) return Invalid(line, "SHA-256 和指纹应为 64 个小写十六进制数字");
    p.sha256 = f[2];
    p.fingerprint = f[3];
    // The rest is kept verbatim and not unescaped; it may hold up to 1024 bytes.
    if (rest.size() > 1024 || HasControl(std::string(rest), false)) return Invalid(line, "picture 行太长或含有控制字符");
    p.rest = rest;
    return p;
}

}  // namespace

// Only adjacent repeats are dropped, so the CGs come out distinct only once the pictures are
// sorted by CG, as ParseManifest leaves them.
std::vector<int> Manifest::cgs() const
{
    std::vector<int> out;
    for (const ManifestPicture& p : pictures)
        if (out.empty() || out.back() != p.cg) out.push_back(p.cg);
    return out;
}

std::string PictureName(int cg, PortraitSize size) { return std::to_string(cg) + "_" + SizeLetter(size) + ".png"; }

const char* EditionText(Edition edition) { return edition == Edition::Base ? "base" : "pk"; }
const char* SetText(LibrarySet set) { return set == LibrarySet::Main ? "main" : "added"; }

Status CheckTexts(const std::string& name, const std::string& author, const std::string& description)
{
    if (name.empty()) return MakeError("pack-text", "头像包没有名称");
    if (auto s = CheckText(name, "头像包的名称", kMaxNameBytes, false); !s) return s;
    if (auto s = CheckText(author, "作者", kMaxAuthorBytes, false); !s) return s;
    return CheckText(description, "说明", kMaxDescriptionBytes, true);
}

Result<Manifest> ParseManifest(std::string_view text)
{
    if (text.size() > kMaxManifestBytes) return Invalid(0, "清单太大");
    Manifest m;
    std::set<std::string> seen;
    bool edition = false, set = false;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line need not end with a newline.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // CRLF line ends are accepted.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped but still counted, so later line numbers in errors stay true.
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !IsKey(line.substr(0, eq))) return Invalid(lineNumber, "不是 key=value 的形式");
        const std::string key(line.substr(0, eq));
        const std::string_view raw = line.substr(eq + 1);
        if (lineNumber == 1 || seen.empty()) {
            if (key != "format" || !Number(raw, m.format) || m.format < 1) return Invalid(lineNumber, "第一行应为 format=版本号");
            // A newer format gets its own tag, "pack-too-new", so it can be told apart from a
            // malformed manifest.
            if (m.format > kFormatVersion)
                return MakeError("pack-too-new", "这个头像包的格式版本是 " + std::to_string(m.format) + "，本程序只能读取版本 " +
                                                     std::to_string(kFormatVersion) + " 及以前的头像包，请更新程序");
            // Adding format to seen makes a second format line fail later as a duplicate.
            seen.insert(key);
            continue;
        }
        // Picture lines bypass both the duplicate check and Unescape.
        if (key == "picture") {
            auto p = ParsePicture(raw, lineNumber);
            if (!p) return p.error();
            // The cap is checked before adding, so at most kMaxPackPortraits x 3 picture lines are
            // kept.
            if (m.pictures.size() >= static_cast<std::size_t>(kMaxPackPortraits) * 3) return Invalid(lineNumber, "图片太多");
            m.pictures.push_back(std::move(*p));
            continue;
        }
        // A duplicate key is refused before its value is even unescaped.
        if (!seen.insert(key).second) return Invalid(lineNumber, key + " 出现了不止一次");
        std::string value;
        if (!Unescape(raw, value)) return Invalid(lineNumber, "无效的转义（只有 \\\\ 和 \\n）");
        if (key == "name") m.name = value;
        else if (key == "author") m.author = value;
        else if (key == "description") m.description = value;
        else if (key == "edition") {
            const auto e = ParseEdition(value);
            if (!e) return Invalid(lineNumber, "edition 只能是 base 或 pk");
            m.edition = *e;
            edition = true;
        } else if (key == "set") {
            if (value != "main" && value != "added") return Invalid(lineNumber, "set 只能是 main 或 added");
            m.set = value == "main" ? LibrarySet::Main : LibrarySet::Added;
            set = true;
        } else {
            // Unknown values may hold newlines, because Escape writes them back on one line; every
            // other control character is refused.
            if (m.unknown.size() >= kMaxUnknownKeys || !IsUtf8(value) || HasControl(value, true))
                return Invalid(lineNumber, "无法保留的未知项 " + key);
            m.unknown.emplace_back(key, std::move(value));
        }
    }
    // This catches a manifest with no non-blank line at all.
    if (seen.empty()) return Invalid(lineNumber, "清单是空的");
    if (!edition || !set) return Invalid(lineNumber, "缺少 edition 或 set");
    if (m.pictures.empty()) return Invalid(lineNumber, "没有图片");
    // Name, author and description are checked once, after every line has been read, and the error
    // is reported at the last line's number.
    if (auto s = CheckTexts(m.name, m.author, m.description); !s) return Invalid(lineNumber, s.error().message);
    const auto order = [](const ManifestPicture& a, const ManifestPicture& b) {
        return std::tie(a.cg, a.size) < std::tie(b.cg, b.size);
    };
    // After the stable sort, equal neighbours can only mean the same CG and size given twice.
    std::stable_sort(m.pictures.begin(), m.pictures.end(), order);
    for (std::size_t i = 1; i < m.pictures.size(); ++i)
        if (!order(m.pictures[i - 1], m.pictures[i]))
            return Invalid(lineNumber, "CG " + std::to_string(m.pictures[i].cg) + " " + SizeLetter(m.pictures[i].size) + " 出现了不止一次");
    // The limit counts distinct CGs, while the cap at 907 counts picture lines.
    if (m.cgs().size() > static_cast<std::size_t>(kMaxPackPortraits)) return Invalid(lineNumber, "头像太多");
    return m;
}

std::string ManifestText(const Manifest& m)
{
    // Format is written first, so ParseManifest accepts the text again. Name, author and
    // description are written even when empty.
    std::string out = "format=" + std::to_string(m.format) + "\nname=" + Escape(m.name) + "\nauthor=" + Escape(m.author) +
                      "\ndescription=" + Escape(m.description) + "\nedition=" + EditionText(m.edition) + "\nset=" + SetText(m.set) + "\n";
    for (const auto& [key, value] : m.unknown) out += key + "=" + Escape(value) + "\n";
    for (const ManifestPicture& p : m.pictures) {
        out += "picture=" + std::to_string(p.cg) + " " + SizeLetter(p.size) + " " + p.sha256 + " " + p.fingerprint;
        // An empty rest writes only the four fields, with no trailing space.
        if (!p.rest.empty()) out += " " + p.rest;
        out += "\n";
    }
    return out;
}

}  // namespace kao::pack
