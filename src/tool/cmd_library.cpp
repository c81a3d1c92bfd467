// kaotool's commands over one library file: info, list, grid, export (export-all: cmd_batch.cpp).

#include <QString>

#include "library/file.h"
#include "library/library_reader.h"
#include "library/set_access.h"
#include "picture/picture_io.h"
#include "tool/installation.h"
#include "tool/tool.h"

namespace kao::tool {

using namespace kao::picture;
namespace {

// Short helper for turning command-line strings into QString paths.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A library file open for reading under its shared lock, after a leftover journal of its set
// was rolled back: never half-written.
struct LockedLibrary {
    // access is declared before lib, so lib is destroyed first and the file is closed before the
    // shared lock is released.
    library::SetAccess access;
    library::Library lib;
};

Result<LockedLibrary> OpenFile(const std::string& path, Io& io)
{
    LockedLibrary locked;
    // Locks only this one path, with default access options.
    auto access = library::LockForReading({path});
    if (!access) return access.error();
    NoteRollBack(io, access->rolledBack);
    locked.access = std::move(*access);
    // The library is opened only once the lock is held and any rollback has finished.
    if (auto s = locked.lib.open(path); !s) return s.error();
    return locked;
}

// FILE and CG of the command line: the entry read into its grid.
Result<library::PixelGrid> ReadEntryArgument(const Arguments& a, Io& io)
{
    // The CG is parsed before the file is opened, so a bad number fails without taking a lock.
    auto cg = IntegerArgument(a.positional[1], "CG");
    if (!cg) return cg.error();
    auto locked = OpenFile(a.positional[0], io);
    if (!locked) return locked.error();
    library::PixelGrid grid;
    // locked lives until this function returns, so the read happens under the lock.
    if (auto s = locked->lib.read(*cg, grid); !s) return s.error();
    return grid;
}

}  // namespace

int CmdInfo(const Arguments& a, Io& io)
{
    auto lib = OpenFile(a.positional[0], io);
    if (!lib) return Report(io, lib.error());
    const library::LibraryHeader& h = lib->lib.tables().header;
    std::string tag;
    // Bytes outside printable ASCII 0x20–0x7E are shown as '.', e.g. 0x00 becomes ".".
    for (uint8_t c : h.tag) tag += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    io.out << "tag=" << tag << "\nEntryCount=" << h.entryCount << "\nOffsetTablePos=" << h.offsetTablePos
           << "\nSizeCount=" << h.sizeCount << "\nSizeTablePos=" << h.sizeTablePos << '\n';
    return kExitOk;
}

int CmdList(const Arguments& a, Io& io)
{
    auto lib = OpenFile(a.positional[0], io);
    if (!lib) return Report(io, lib.error());
    const int count = lib->lib.tables().header.entryCount;
    for (int cg = 0; cg < count; ++cg) {
        auto e = lib->lib.entry(cg);
        if (!e) {
            // An unreadable entry is still listed, with its position from the offset table and its
            // error tag, and the listing continues.
            io.out << cg << ' ' << lib->lib.tables().entryPos[static_cast<std::size_t>(cg)] << " unreadable:" << e.error().tag << '\n';
            continue;
        }
        // Columns are: CG, position, payload kind, width, height, side.
        io.out << cg << ' ' << e->pos << ' ' << (e->payload == library::PayloadKind::Block ? "block" : "raw") << ' '
               << e->width << ' ' << e->height << ' ' << e->side << '\n';
    }
    return kExitOk;
}

int CmdGrid(const Arguments& a, Io& io)
{
    auto grid = ReadEntryArgument(a, io);
    if (!grid) return Report(io, grid.error());
    const std::string& out = a.positional[2];
    // The grid's raw pixel bytes are written, with no picture encoding.
    if (!a.has("overwrite") && library::FileExists(out))
        return Report(io, MakeError("file-exists", "文件已存在（要替换请加 --overwrite）：" + out));
    // The write is atomic, so an existing file is replaced whole or not at all.
    if (auto s = library::WriteFileAtomically(out, grid->pixels); !s) return Report(io, s.error());
    return kExitOk;
}

int CmdExport(const Arguments& a, Io& io)
{
    auto grid = ReadEntryArgument(a, io);
    if (!grid) return Report(io, grid.error());
    // A grid with zero width or height is refused before any file is touched.
    if (grid->width == 0 || grid->height == 0)
        return Report(io, MakeError("picture-empty", "CG " + a.positional[1] + " 的可见尺寸为 0，没有图片可导出"));
    if (auto s = SavePicture(ImageFromGrid(*grid), Q(a.positional[2]), a.has("overwrite")); !s) return Report(io, s.error());
    return kExitOk;
}

}  // namespace kao::tool
