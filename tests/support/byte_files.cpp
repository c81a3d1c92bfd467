#include "byte_files.h"

#include <QFile>

namespace kao::testing {

bool WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool WriteBytes(const QString& file, const QByteArray& bytes)
{
    return WriteBytes(std::filesystem::path(QFile::encodeName(file).toStdString()),
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace kao::testing
