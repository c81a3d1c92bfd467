/*
 * Reads the names file and falls back to the built-in list. ParseNamesFile refuses oversized,
 * UTF-16 and NUL-bearing input, strips a UTF-8 BOM, then takes the bytes as UTF-8 or, when they
 * are not valid UTF-8, decodes them as GBK. SplitLines then cuts the UTF-8 text into exactly
 * kNameCount names. ReadNamesFile reads at most one byte past the size limit and puts the path in
 * front of any error, and LoadNameList prefers names.txt, adding a fallback note to any failure
 * before using the built-in list.
 */
#include "text/names.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "text/code_tables.h"
#include "text/text_codec.h"

namespace kao::text {

namespace detail {
extern const unsigned char kBuiltinNamesData[];
extern const std::size_t kBuiltinNamesSize;
}  // namespace detail

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::size_t LineOf(std::string_view bytes, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

Error Invalid(std::string message)
{
    return MakeError("names-file-invalid", std::move(message));
}

ParsedNames SplitLines(std::string_view text)
{
    ParsedNames parsed;
    parsed.names.reserve(kNameCount);
    std::size_t cutLines = 0;
    bool cutText = false;
    std::size_t start = 0;
    // A final newline ends the loop without adding an empty line: for "a\nb\n" the loop takes "a"
    // and "b", and then start equals the size.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a CR directly before the LF is dropped, so CR LF files give the same names as LF
        // files.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (parsed.names.size() < static_cast<std::size_t>(kNameCount)) {
            parsed.names.emplace_back(line);
        } else {
            // Extra lines are counted, but cutText turns true only when one of them holds text, so
            // blank lines after a full list give no warning.
            ++cutLines;
            cutText = cutText || !line.empty();
        }
        start = next;
    }
    // Pads a short file with empty names, so the list always has kNameCount entries.
    parsed.names.resize(kNameCount);
    // Blank lines at the end of an otherwise full file are harmless; cut names are not.
    if (cutText) {
        parsed.warning = MakeError("names-file-too-long",
                                   "名字文件超过 " + std::to_string(kNameCount) + " 行，多出的 " +
                                       std::to_string(cutLines) + " 行未使用。");
    }
    return parsed;
}

}  // namespace

Result<ParsedNames> ParseNamesFile(std::string_view bytes)
{
    if (bytes.size() > kMaxNamesFileBytes) {
        return MakeError("names-file-too-large", "名字文件大于 " + std::to_string(kMaxNamesFileBytes / 1024) +
                                                     " KB，不是名字列表。");
    }
    // Text with a UTF-16 byte-order mark in either byte order is refused with its own message,
    // before the NUL check runs.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
        return Invalid("名字文件是 UTF-16 编码，请另存为 UTF-8 或 GBK。");
    }
    // The BOM is dropped before the NUL search, so every offset passed to LineOf counts from the
    // stripped bytes.
    if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
        return Invalid("名字文件第 " + std::to_string(LineOf(bytes, nul)) + " 行含有空字符（NUL），不是文本文件。");
    }
    // Valid UTF-8, pure ASCII included, is used as it is; the GBK decoder runs only on bytes that
    // fail the UTF-8 check.
    if (!FirstInvalidUtf8(bytes)) return SplitLines(bytes);

    Codec gbk = Codec::Decoder(DoubleByteCode::Gbk);
    // In Stop mode, firstBad is the offset of the first sequence GBK cannot decode, which LineOf
    // turns into the line number of the message.
    auto decoded = gbk.Convert(bytes, OnBadInput::Stop);
    if (!decoded) return MakeError("gbk-unavailable", "系统缺少 GBK 编码转换，无法读取 GBK 名字文件。");
    if (decoded->firstBad) {
        return Invalid("名字文件既不是 UTF-8 也不是 GBK 文本（第 " + std::to_string(LineOf(bytes, *decoded->firstBad)) +
                       " 行）。");
    }
    return SplitLines(decoded->text);
}

Result<ParsedNames> ReadNamesFile(const std::filesystem::path& file)
{
    const auto unreadable = [&] {
        return MakeError("names-file-unreadable", "无法读取名字文件 " + file.string() + "。");
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return unreadable();
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return unreadable();
    std::ifstream in(file, std::ios::binary);
    if (!in) return unreadable();
    // One byte past the limit tells a file that is too large without reading all of it.
    std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kMaxNamesFileBytes) + 1), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return unreadable();
    // gcount keeps only the bytes actually read. A file that shrank after file_size leaves no
    // trailing NULs, and a file over the limit keeps kMaxNamesFileBytes + 1 bytes, which
    // ParseNamesFile then rejects as too large.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    auto parsed = ParseNamesFile(bytes);
    if (!parsed) {
        Error e = parsed.error();
        // The path is put in front of the message, so the user sees which file failed.
        e.message = file.string() + "：" + e.message;
        return e;
    }
    return parsed;
}

const NameList& BuiltinNames()
{
    // Parsed once, at the first call; if the built-in data does not parse, kNameCount empty names
    // keep the list at its size.
    static const NameList names = [] {
        auto parsed = ParseNamesFile(std::string_view(reinterpret_cast<const char*>(detail::kBuiltinNamesData), detail::kBuiltinNamesSize));
        return parsed ? std::move(parsed->names) : NameList(kNameCount);
    }();
    return names;
}

LoadedNames LoadNameList(const std::filesystem::path& programFolder)
{
    LoadedNames loaded;
    // No names.txt leaves problem empty. A names.txt that is present but unusable records the
    // reason and falls through to the built-in list.
    if (const auto file = FindInFolder(programFolder, kNamesFileName)) {
        auto parsed = ReadNamesFile(*file);
        if (parsed) {
            loaded.names = std::move(parsed->names);
            loaded.fromFile = true;
            // A cut file's warning travels with its names, which are still used.
            loaded.problem = std::move(parsed->warning);
            return loaded;
        }
        loaded.problem = parsed.error();
        loaded.problem->message += "已改用内置名字列表。";
    }
    loaded.names = BuiltinNames();
    return loaded;
}

}  // namespace kao::text
