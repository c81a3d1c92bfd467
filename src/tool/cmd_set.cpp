// kaotool's commands over the configured installation: paths and write.

#include "tool/installation.h"
#include "library/library_writer.h"
#include "platform/program_folder.h"
#include "picture/picture_io.h"
#include "tool/tool.h"

namespace kao::tool {

using namespace kao::picture;

int CmdPaths(const Arguments& a, Io& io)
{
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    // Library arrays are printed by index 0, 1, 2 under the _l, _m and _s keys.
    const config::PathSet& p = *paths;
    io.out << "game=" << p.gameFolder.toStdString() << "\nadded=" << p.addedFolder.toStdString()
           << "\nedit_data=" << p.editDataPath.toStdString() << "\nmain_l=" << p.mainLibrary[0].toStdString()
           << "\nmain_m=" << p.mainLibrary[1].toStdString() << "\nmain_s=" << p.mainLibrary[2].toStdString()
           << "\nadded_l=" << p.addedLibrary[0].toStdString() << "\nadded_m=" << p.addedLibrary[1].toStdString()
           << "\nadded_s=" << p.addedLibrary[2].toStdString()
           << "\ntables=" << platform::FindDataFile(QStringLiteral("GB.DAT")).toStdString()
           << "\nprefix=" << p.winePrefix.toStdString() << '\n';
    return kExitOk;
}

int CmdWrite(const Arguments& a, Io& io)
{
    auto set = SetOption(a);
    if (!set) return Report(io, set.error());
    const auto cgText = a.value("cg");
    // The option parser accepts --cg without a value check, so write requires it here.
    if (!cgText) return Report(io, MakeError("usage", "缺少 --cg N"));
    auto cg = IntegerArgument(*cgText, "--cg");
    if (!cg) return Report(io, cg.error());

    // The three pictures are filled in by size index below.
    library::PortraitWrite write{*cg, {}, {}};
    // positional[0..2] are the L, M and S pictures. All three are loaded and size-checked before
    // the installation is resolved or locked, so a bad picture leaves the set untouched.
    for (int s = 0; s < 3; ++s) {
        auto image = LoadPicture(QString::fromStdString(a.positional[static_cast<std::size_t>(s)]));
        if (!image) return Report(io, image.error());
        library::Picture picture = PictureFromImage(*image);
        if (auto ok = library::CheckPictureSize(static_cast<PortraitSize>(s), picture); !ok)
            return Report(io, MakeError(ok.error().tag, a.positional[static_cast<std::size_t>(s)] + "：" + ok.error().message));
        write.pictures[static_cast<std::size_t>(s)] = std::move(picture);
    }
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    // From here until the journal is gone, the set is ours alone.
    auto writer = library::SetWriter::Open(config::LibrarySetPaths(*paths, *set), config::ProgramWriteOptions());
    if (!writer) return Report(io, writer.error());
    // Any rollback done while opening is reported before the write, so the user knows the set was
    // repaired first.
    NoteRollBack(io, writer->rolledBack());
    // shared is asked for before the write, so it describes the other entries this write will also
    // change.
    const auto shared = writer->shared({write});
    if (auto s = writer->write({write}); !s) return Report(io, s.error());
    // Prints the --set text as the user gave it, not a normalized name.
    io.out << "written cg=" << *cg << " set=" << *a.value("set") << '\n';
    for (const auto& e : shared) io.out << "also changed " << library::DescribeShared(e) << " (same entry)\n";
    return kExitOk;
}

}  // namespace kao::tool
