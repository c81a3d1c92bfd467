/*
 * Wraps library::Library for the program's single function-static reader: paths are turned into
 * local, file-system-encoded names before open and LockForReading, and read decodes a CG into a
 * reused pixel grid, then converts it to an image.
 */
#include "browser/portrait_reader.h"

#include <QFile>

#include "picture/picture_io.h"
#include "platform/paths.h"

namespace kao::browser {

bool PortraitReader::open(const QString& path)
{
    return static_cast<bool>(library_.open(QFile::encodeName(platform::LocalPath(path)).toStdString()));
}

void PortraitReader::close() { library_.close(); }

bool PortraitReader::has(int cg) const
{
    return cg >= 0 && cg < entryCount();
}

int PortraitReader::entryCount() const
{
    return library_.isOpen() ? static_cast<int>(library_.tables().entryPos.size()) : 0;
}

QImage PortraitReader::read(int cg, library::PayloadKind* kind)
{
    library::EntryInfo located;
    // located is read for kind even when the read fails, so kind still reports the payload of an
    // entry that was found.
    const auto read = library_.read(cg, grid_, &located);
    if (kind) *kind = located.payload;
    // An entry read with an empty grid gives a null image, as a failed read does.
    if (!read || grid_.width == 0 || grid_.height == 0) return {};
    return picture::ImageFromGrid(grid_);
}

Result<library::SetAccess> LockForReading(std::initializer_list<QString> paths)
{
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(QFile::encodeName(platform::LocalPath(path)).toStdString());
    return library::LockForReading(files);
}

PortraitReader& OpenLibrary()
{
    static PortraitReader reader;
    return reader;
}

}  // namespace kao::browser
