// kaotool's commands over the configured installation: paths and write.

#include <QFile>

#include "app/path_set.h"
#include "app/save_journal.h"
#include "library/library_writer.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "picture/picture_io.h"
#include "tool/tool.h"

namespace kao::tool {

using namespace kao::picture;
namespace {

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// --home and --edition, then the path set as the editor resolves it at start-up.
Result<app::PathSet> ResolveInstallation(const Arguments& a)
{
    auto edition = EditionOption(a);
    if (!edition) return edition.error();
    platform::CommonOptions options;
    if (auto home = a.value("home")) options.home = QString::fromStdString(*home);
    platform::InitProgramFolder(options);
    return app::ResolvePathSet(*edition);
}

library::SetPaths NativeSetPaths(const app::PathSet& paths, LibrarySet set)
{
    library::SetPaths out;
    for (int s = 0; s < 3; ++s) out[s] = Native(paths.library(set, static_cast<PortraitSize>(s)));
    return out;
}

}  // namespace

int CmdPaths(const Arguments& a, Io& io)
{
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    const app::PathSet& p = *paths;
    io.out << "game=" << p.gameFolder.toStdString() << "\nadded=" << p.addedFolder.toStdString()
           << "\nedit_data=" << p.editDataPath.toStdString() << "\nmain_l=" << p.mainLibrary[0].toStdString()
           << "\nmain_m=" << p.mainLibrary[1].toStdString() << "\nmain_s=" << p.mainLibrary[2].toStdString()
           << "\nadded_l=" << p.addedLibrary[0].toStdString() << "\nadded_m=" << p.addedLibrary[1].toStdString()
           << "\nadded_s=" << p.addedLibrary[2].toStdString() << '\n';
    return kExitOk;
}

Status RollBackPendingSave(Io& io)
{
    auto rolled = app::RollBackInterruptedSave();
    if (!rolled) return rolled.error();
    if (*rolled) io.err << "kaotool: an interrupted save was rolled back first\n";
    return Ok();
}

int CmdWrite(const Arguments& a, Io& io)
{
    auto set = SetOption(a);
    if (!set) return Report(io, set.error());
    const auto cgText = a.value("cg");
    if (!cgText) return Report(io, MakeError("usage", "缺少 --cg N"));
    auto cg = IntegerArgument(*cgText, "--cg");
    if (!cg) return Report(io, cg.error());

    std::array<library::Picture, 3> pictures;
    for (int s = 0; s < 3; ++s) {
        auto image = LoadPicture(QString::fromStdString(a.positional[static_cast<std::size_t>(s)]));
        if (!image) return Report(io, image.error());
        pictures[s] = PictureFromImage(*image);
        if (auto ok = library::CheckPictureSize(static_cast<PortraitSize>(s), pictures[s]); !ok)
            return Report(io, MakeError(ok.error().tag, a.positional[static_cast<std::size_t>(s)] + "：" + ok.error().message));
    }
    auto paths = ResolveInstallation(a);
    if (!paths) return Report(io, paths.error());
    if (auto s = RollBackPendingSave(io); !s) return Report(io, s.error());
    library::WriteOptions options;
    options.journalPath = Native(app::SaveJournalPath());
    if (auto s = library::WritePortraits(NativeSetPaths(*paths, *set), *cg, pictures, options); !s)
        return Report(io, s.error());
    io.out << "written cg=" << *cg << " set=" << *a.value("set") << '\n';
    return kExitOk;
}

}  // namespace kao::tool
