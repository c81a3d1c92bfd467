#pragma once
// The GB-to-Big5 and Big5-to-GB code tables and the two conversions over them.
//
// GB.DAT holds one Big5 code per cell of the GB2312 grid (87 leads 0xA1-0xF7 x 94 trails
// 0xA1-0xFE); BIG5.DAT one GBK code per cell of the Big5 grid (94 leads 0xA1-0xFE x 157 trails
// 0x40-0x7E, 0xA1-0xFE). Both are little-endian uint16 arrays without a header.
//
// Texts are UTF-8. GbToBig5 turns a text into GBK bytes, replaces every GB2312 character by the
// Big5 code the table gives, and reads the result as Big5; Big5ToGb does the reverse. A character
// the intermediate code cannot hold becomes "?". The characters GBK has beyond GB2312, which the
// table has no cell for, keep their own character both ways (as Big5 shows it where it has it).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "text/text_codec.h"

namespace kao::text {

inline constexpr std::size_t kGbEntryCount = 87 * 94;      // 8178 values, 16356 bytes
inline constexpr std::size_t kBig5EntryCount = 94 * 157;   // 14758 values, 29516 bytes
inline constexpr std::string_view kGbTableFile = "GB.DAT";
inline constexpr std::string_view kBig5TableFile = "BIG5.DAT";

// Entry of GB.DAT for the GB character with lead a and trail b, if it has one.
std::optional<std::size_t> GbEntryIndex(uint8_t lead, uint8_t trail);
// Entry of BIG5.DAT for the Big5 character with lead a and trail b, if it has one.
std::optional<std::size_t> Big5EntryIndex(uint8_t lead, uint8_t trail);

class CodeTables {
public:
    // `folders` are searched in order for each table file: the program folder first, then the
    // installed data folder.
    explicit CodeTables(std::vector<std::filesystem::path> folders = {});

    void setFolders(std::vector<std::filesystem::path> folders);
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // LoadCodeTables: reads both files. A file shorter than its table leaves the rest at 0.
    // On failure the tables are not available and the error names the file.
    Status load();
    // Tables from bytes in the file layout (for tests and fuzzing); short input leaves zeros.
    void loadFromBytes(std::string_view gbTable, std::string_view big5Table);

    bool available() const { return available_; }
    // The tables read again at their next use (their folders may hold other files now).
    void forget() { available_ = false; }
    uint16_t gbEntry(std::size_t k) const { return gb_.at(k); }
    uint16_t big5Entry(std::size_t k) const { return big5_.at(k); }

    // The conversions of texts, UTF-8 in and out. When the tables are not available they are
    // loaded again first; when still missing, the text comes back unchanged.
    std::string GbToBig5(std::string_view text);
    std::string Big5ToGb(std::string_view text);

    // The byte walks alone: GBK bytes to Big5 bytes and back. Need available tables (with none,
    // the bytes come back unchanged).
    std::string GbToBig5Bytes(std::string_view gbk) const;
    std::string Big5ToGbBytes(std::string_view big5) const;

private:
    bool ensureLoaded();
    // A character GBK has beyond GB2312, which GbToBig5 shows through Unicode.
    bool keptByGbToBig5(std::string_view character);

    std::vector<std::filesystem::path> folders_;
    std::vector<uint16_t> gb_ = std::vector<uint16_t>(kGbEntryCount);
    std::vector<uint16_t> big5_ = std::vector<uint16_t>(kBig5EntryCount);
    bool available_ = false;
    // Opened at the first conversion: opening them loads the system's converters, which a
    // program that never converts (the simplified script) does without.
    struct Codecs {
        Codec gbkEncoder = Codec::Encoder(DoubleByteCode::Gbk);
        Codec gbkDecoder = Codec::Decoder(DoubleByteCode::Gbk);
        Codec big5Encoder = Codec::Encoder(DoubleByteCode::Big5);
        Codec big5Decoder = Codec::Decoder(DoubleByteCode::Big5);
    };
    Codecs& codecs();
    std::unique_ptr<Codecs> codecs_;
};

// The program's one set of tables, which the windows convert through. Empty folder list until
// LoadCodeTables gives one.
CodeTables& ProgramCodeTables();

// Sets the program's folders and loads its tables.
Status LoadCodeTables(std::vector<std::filesystem::path> folders);
// Sets the program's folders (done at every browser load); the tables are read from them at
// their first use, which a start in the simplified script does not reach before its first page.
void UseCodeTablesFrom(std::vector<std::filesystem::path> folders);

// The conversions through the program's tables.
std::string GbToBig5(std::string_view text);
std::string Big5ToGb(std::string_view text);

// `name` in `folder`: the exact name, else a case-insensitive match (as Wine finds files).
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder, std::string_view name);

}  // namespace kao::text
