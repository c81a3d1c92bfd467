// kaotool frame: the face and the L, M and S frames of a picture, and with --out the three
// portraits cut from them.

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "framing/prepare.h"
#include "picture/picture_io.h"
#include "tool/tool.h"

using namespace Qt::StringLiterals;

namespace kao::tool {
namespace {

// The index k is shared by these names, PortraitSize(k), frames[k] and portraits[k], so the order
// must stay L, M, S.
const char* const kPortraitNames[framing::kFrameCount] = {"L.png", "M.png", "S.png"};

void PrintFrames(Io& io, const framing::Frames& f)
{
    // face is optional; "none" is printed when no face was found.
    io.out << "face=" << (f.face ? framing::RectText(*f.face).toStdString() : std::string("none")) << '\n';
    for (int k = 0; k < framing::kFrameCount; ++k) io.out << SizeLetter(PortraitSize(k)) << '=' << framing::RectText(f.frames[k]).toStdString() << '\n';
}

}  // namespace

int CmdFrame(const Arguments& a, Io& io)
{
    const QString path = QString::fromStdString(a.positional[0]);
    const auto out = a.value("out");
    // Without --out only the frames are computed and printed; nothing is written.
    if (!out) {
        auto framed = framing::FramePictureFile(path);
        if (!framed) return Report(io, framed.error());
        PrintFrames(io, framed->frames);
        return kExitOk;
    }
    const QDir dir(QString::fromStdString(*out));
    // The output folder must already exist; it is never created here.
    if (!QFileInfo(dir.path()).isDir()) return Report(io, MakeError("folder-missing", "文件夹不存在：" + *out));
    // Refused before any work when a portrait would replace a file.
    const bool overwrite = a.has("overwrite");
    // All three targets are checked before PreparePicture runs, so a refusal happens before any
    // work and leaves no partial set.
    for (const char* name : kPortraitNames)
        if (!overwrite && QFileInfo::exists(dir.filePath(QString::fromLatin1(name))))
            return Report(io, MakeError("file-exists", (u"文件已存在（要替换请加 --overwrite）："_s + dir.filePath(QString::fromLatin1(name))).toStdString()));
    auto prepared = framing::PreparePicture(path);
    if (!prepared) return Report(io, prepared.error());
    PrintFrames(io, prepared->frames);
    // A failed save returns at once, and portraits already saved stay on disk.
    for (int k = 0; k < framing::kFrameCount; ++k)
        if (auto s = picture::SavePicture(prepared->portraits[k], dir.filePath(QString::fromLatin1(kPortraitNames[k])), overwrite); !s)
            return Report(io, s.error());
    // Notes go to stderr after every save has succeeded, keeping stdout to the frame lines.
    for (const QString& note : prepared->notes) io.err << "kaotool: " << note.toStdString() << '\n';
    return kExitOk;
}

}  // namespace kao::tool
