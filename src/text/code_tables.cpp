#include "text/code_tables.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace kao::text {
namespace {

constexpr uint8_t kGbFirstLead = 0xA1, kGbLastLead = 0xF7;
constexpr uint8_t kGbFirstTrail = 0xA1, kGbLastTrail = 0xFE;
constexpr std::size_t kGbTrailsPerLead = 94;
constexpr uint8_t kBig5FirstLead = 0xA1;
constexpr std::size_t kBig5TrailsPerLead = 157;   // 0x40-0x7E, then 0xA1-0xFE
constexpr std::size_t kBig5LowTrails = 63;        // 0x40-0x7E

// A double-byte character of the source code that the table does not cover is copied whole, so
// that its trail byte is never taken for the lead of the next character.
bool IsGbkPair(uint8_t lead, uint8_t trail)
{
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

bool IsBig5Pair(uint8_t lead, uint8_t trail)
{
    return lead >= 0x81 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

// A character GBK has beyond GB2312 (彧, 惇, 郃 ...): a pair that the GB table has no cell for.
bool IsGbkOnlyPair(uint8_t lead, uint8_t trail)
{
    return IsGbkPair(lead, trail) && !GbEntryIndex(lead, trail);
}

// A code high byte first, one byte when below 256. A code that would put a NUL into the text
// (an entry a short or damaged file left at 0) becomes "?".
void AppendCode(std::string& out, uint16_t code)
{
    const auto high = static_cast<uint8_t>(code >> 8);
    const auto low = static_cast<uint8_t>(code & 0xFF);
    if (low == 0) {
        out += '?';
    } else if (high == 0) {
        out += static_cast<char>(low);
    } else {
        out += static_cast<char>(high);
        out += static_cast<char>(low);
    }
}

template <typename IndexOf>
std::string Walk(std::string_view in, const std::vector<uint16_t>& table, IndexOf indexOf,
                 bool (*isPair)(uint8_t, uint8_t))
{
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto a = static_cast<uint8_t>(in[i]);
        if (i + 1 < in.size()) {
            const auto b = static_cast<uint8_t>(in[i + 1]);
            if (const auto k = indexOf(a, b)) {
                AppendCode(out, table[*k]);
                i += 2;
                continue;
            }
            if (isPair(a, b)) {
                out += static_cast<char>(a);
                out += static_cast<char>(b);
                i += 2;
                continue;
            }
        }
        out += static_cast<char>(a);   // a single byte; the next one is looked at afresh
        i += 1;
    }
    return out;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

std::string FolderList(const std::vector<std::filesystem::path>& folders)
{
    std::string list;
    for (const auto& f : folders) {
        if (!list.empty()) list += "、";
        list += f.string();
    }
    return list.empty() ? std::string("（未给出目录）") : list;
}

// Reads the first values of `name` found in `folders` into `table`; the rest stays 0.
Status ReadTable(const std::vector<std::filesystem::path>& folders, std::string_view name,
                 std::vector<uint16_t>& table)
{
    std::optional<std::filesystem::path> file;
    for (const auto& folder : folders) {
        if ((file = FindInFolder(folder, name))) break;
    }
    if (!file) {
        return MakeError("code-table-missing",
                         "找不到码表文件 " + std::string(name) + "（查找目录：" + FolderList(folders) + "）。");
    }
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(*file, ec)) in.open(*file, std::ios::binary);
    if (!in.is_open() || !in) return MakeError("code-table-unreadable", "无法读取码表文件 " + file->string() + "。");

    std::string bytes(table.size() * 2, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return MakeError("code-table-unreadable", "无法读取码表文件 " + file->string() + "。");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::fill(table.begin(), table.end(), uint16_t{0});
    for (std::size_t k = 0; 2 * k + 1 < bytes.size(); ++k) {
        table[k] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * k]) |
                                         static_cast<uint8_t>(bytes[2 * k + 1]) << 8);
    }
    return Ok();
}

void FillFromBytes(std::string_view bytes, std::vector<uint16_t>& table)
{
    std::fill(table.begin(), table.end(), uint16_t{0});
    for (std::size_t k = 0; k < table.size() && 2 * k + 1 < bytes.size(); ++k) {
        table[k] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * k]) |
                                         static_cast<uint8_t>(bytes[2 * k + 1]) << 8);
    }
}

}  // namespace

std::optional<std::size_t> GbEntryIndex(uint8_t lead, uint8_t trail)
{
    if (lead < kGbFirstLead || lead > kGbLastLead || trail < kGbFirstTrail || trail > kGbLastTrail) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(lead - kGbFirstLead) * kGbTrailsPerLead + static_cast<std::size_t>(trail - kGbFirstTrail);
}

std::optional<std::size_t> Big5EntryIndex(uint8_t lead, uint8_t trail)
{
    if (lead < kBig5FirstLead) return std::nullopt;
    const std::size_t row = static_cast<std::size_t>(lead - kBig5FirstLead) * kBig5TrailsPerLead;
    std::size_t k = 0;
    if (trail >= 0x40 && trail <= 0x7E) {
        k = row + static_cast<std::size_t>(trail - 0x40);
    } else if (trail >= 0xA1 && trail <= 0xFE) {
        k = row + kBig5LowTrails + static_cast<std::size_t>(trail - 0xA1);
    } else {
        return std::nullopt;
    }
    // Lead 0xFF always lands past the last entry.
    if (k > kBig5EntryCount - 1) return std::nullopt;
    return k;
}

std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, std::string_view name)
{
    std::error_code ec;
    const std::filesystem::path exact = folder / std::filesystem::path(std::string(name));
    if (std::filesystem::exists(exact, ec)) return exact;
    const std::string wanted = Lower(name);
    std::optional<std::filesystem::path> best;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path candidate = it->path();
        if (Lower(candidate.filename().string()) != wanted) continue;
        if (!best || candidate.filename() < best->filename()) best = candidate;
    }
    return best;
}

CodeTables::CodeTables(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

void CodeTables::setFolders(std::vector<std::filesystem::path> folders)
{
    folders_ = std::move(folders);
}

CodeTables::Codecs& CodeTables::codecs()
{
    if (!codecs_) codecs_ = std::make_unique<Codecs>();
    return *codecs_;
}

Status CodeTables::load()
{
    available_ = false;
    std::vector<uint16_t> gb(kGbEntryCount);
    std::vector<uint16_t> big5(kBig5EntryCount);
    if (Status s = ReadTable(folders_, kGbTableFile, gb); !s) return s;
    if (Status s = ReadTable(folders_, kBig5TableFile, big5); !s) return s;
    gb_ = std::move(gb);
    big5_ = std::move(big5);
    available_ = true;
    return Ok();
}

void CodeTables::loadFromBytes(std::string_view gbTable, std::string_view big5Table)
{
    FillFromBytes(gbTable, gb_);
    FillFromBytes(big5Table, big5_);
    available_ = true;
}

bool CodeTables::ensureLoaded()
{
    if (!available_) (void)load();
    return available_;
}

std::string CodeTables::GbToBig5Bytes(std::string_view gbk) const
{
    if (!available_) return std::string(gbk);
    return Walk(gbk, gb_, GbEntryIndex, IsGbkPair);
}

std::string CodeTables::Big5ToGbBytes(std::string_view big5) const
{
    if (!available_) return std::string(big5);
    return Walk(big5, big5_, Big5EntryIndex, IsBig5Pair);
}

// The characters GBK has beyond GB2312 have no cell in GB.DAT; the byte walk would copy their
// GBK bytes and Big5 would read another character or none from them. They go through Unicode
// instead: shown as Big5 shows them where it has them, and as they are where it has not, so that
// Big5ToGb brings every one of them back.
std::string CodeTables::GbToBig5(std::string_view text)
{
    if (!ensureLoaded()) return std::string(text);
    const auto gbk = codecs().gbkEncoder.Convert(text, OnBadInput::Replace);
    if (!gbk) return std::string(text);
    const std::string& bytes = gbk->text;
    std::string out;
    std::size_t run = 0;  // first byte of the characters the table converts
    const auto flush = [&](std::size_t end) {
        if (end == run) return true;
        const auto converted = codecs().big5Decoder.Convert(GbToBig5Bytes(bytes.substr(run, end - run)), OnBadInput::Replace);
        if (converted) out += converted->text;
        return converted.has_value();
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto a = static_cast<uint8_t>(bytes[i]);
        const auto b = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : uint8_t{0};
        if (!IsGbkPair(a, b)) {
            i += 1;
            continue;
        }
        if (IsGbkOnlyPair(a, b)) {
            const auto character = codecs().gbkDecoder.Convert(bytes.substr(i, 2), OnBadInput::Replace);
            if (!flush(i) || !character) return std::string(text);
            out += character->text;
            run = i + 2;
        }
        i += 2;
    }
    return flush(bytes.size()) ? out : std::string(text);
}

// The reverse: a character that Big5 lacks and GbToBig5 left as it was comes back as it is; any
// other character Big5 lacks becomes "?".
std::string CodeTables::Big5ToGb(std::string_view text)
{
    if (!ensureLoaded()) return std::string(text);
    std::string out;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto big5 = codecs().big5Encoder.Convert(rest, OnBadInput::Stop);
        if (!big5) return std::string(text);
        const auto converted = codecs().gbkDecoder.Convert(Big5ToGbBytes(big5->text), OnBadInput::Replace);
        if (!converted) return std::string(text);
        out += converted->text;
        if (!big5->firstBad) break;
        const std::size_t at = *big5->firstBad;
        const std::string_view character = rest.substr(at, Utf8SequenceLength(rest, at));
        out += keptByGbToBig5(character) ? std::string(character) : std::string("?");
        rest.remove_prefix(at + character.size());
    }
    return out;
}

bool CodeTables::keptByGbToBig5(std::string_view character)
{
    const auto gbk = codecs().gbkEncoder.Convert(character, OnBadInput::Stop);
    return gbk && !gbk->firstBad && gbk->text.size() == 2 &&
           IsGbkOnlyPair(static_cast<uint8_t>(gbk->text[0]), static_cast<uint8_t>(gbk->text[1]));
}

CodeTables& ProgramCodeTables()
{
    static CodeTables tables;
    return tables;
}

Status LoadCodeTables(std::vector<std::filesystem::path> folders)
{
    ProgramCodeTables().setFolders(std::move(folders));
    return ProgramCodeTables().load();
}

void UseCodeTablesFrom(std::vector<std::filesystem::path> folders)
{
    CodeTables& tables = ProgramCodeTables();
    tables.setFolders(std::move(folders));
    tables.forget();
}

std::string GbToBig5(std::string_view text)
{
    return ProgramCodeTables().GbToBig5(text);
}

std::string Big5ToGb(std::string_view text)
{
    return ProgramCodeTables().Big5ToGb(text);
}

}  // namespace kao::text
