#include "platform/ansi_text.h"

#include "os/code_page.h"

#include <string>

namespace kao::platform {
namespace {

// Converts whole, putting `replacement` for each sequence the converter stops at.
std::string ConvertAll(os::CodePageConverter::Direction direction, std::string_view in, std::string_view replacement)
{
    os::CodePageConverter converter(os::CodePage::Gbk, direction);
    std::string out;
    std::size_t pos = 0;
    while (pos < in.size()) {
        const auto step = converter.convert(in.substr(pos), out);
        pos += step.consumed;
        if (step.stop != os::CodePageConverter::Stop::Bad) break;
        out += replacement;
        // One UTF-8 sequence, or one byte of the code page (a lead byte's trail is read afresh).
        std::size_t skip = 1;
        if (direction == os::CodePageConverter::Direction::FromUtf8)
            while (pos + skip < in.size() && (static_cast<unsigned char>(in[pos + skip]) & 0xC0) == 0x80) ++skip;
        pos += skip;
    }
    return out;
}

}  // namespace

QByteArray EncodeAnsiText(const QString& text)
{
    const std::string bytes = ConvertAll(os::CodePageConverter::Direction::FromUtf8, text.toStdString(), "?");
    return QByteArray::fromStdString(bytes);
}

QString DecodeAnsiText(QByteArrayView bytes)
{
    const std::string text = ConvertAll(os::CodePageConverter::Direction::ToUtf8,
                                        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                                        "\xEF\xBF\xBD");
    return QString::fromStdString(text);
}

}  // namespace kao::platform
