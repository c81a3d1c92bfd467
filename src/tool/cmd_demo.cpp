// kaotool demo DIR: a ready demo installation. DIR is the program folder (Set.ini in manual mode,
// code tables, names); DIR/game holds the game folder with all six libraries.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/format.h"
#include "library/library_builder.h"
#include "platform/program_folder.h"
#include "tool/demo_portraits.h"
#include "tool/demo_setup.h"
#include "picture/picture_io.h"
#include "tool/tool.h"

using namespace Qt::StringLiterals;

namespace kao::tool {

using namespace kao::picture;
namespace {

// Both editions' main categories end at CG 1597; the added set holds its first category.
constexpr int kMainCount = 1598;
constexpr int kAddedCount = 240;
// From here on the main set is raw: the registered generals of both editions, where users save.
constexpr int kFirstRawMainCg = 1277;
// A demo begun and not finished (killed midway) leaves this file: the next demo into the folder
// finishes it instead of refusing a folder that is not empty.
constexpr char16_t kUnfinishedMark[] = u".kaotool-demo-unfinished";

const char* const kMainNames[3] = {"KAO_l.V13", "KAO_M.V13", "KAO_s.V13"};
const char* const kAddedNames[3] = {"EDIT_KAO_l.V13", "EDIT_KAO_M.v13", "EDIT_KAO_s.V13"};

Status WriteSet(const QString& grp, LibrarySet set)
{
    const int count = set == LibrarySet::Main ? kMainCount : kAddedCount;
    for (int s = 0; s < 3; ++s) {
        const auto size = static_cast<PortraitSize>(s);
        const library::PortraitDims& d = library::kPortraitDims[s];
        library::LibraryBuilder builder;
        for (int cg = 0; cg < count; ++cg) {
            const library::Picture picture = PictureFromImage(DrawDemoPortrait(set, cg, size));
            const bool raw = set == LibrarySet::Added || cg >= kFirstRawMainCg;
            builder.add(raw ? library::RawEntry(d.width, d.height, picture.pixels)
                            : library::BlockEntry(d.width, d.height, picture.pixels));
        }
        const char* name = set == LibrarySet::Main ? kMainNames[s] : kAddedNames[s];
        if (auto st = builder.writeTo(QDir(grp).filePath(QString::fromLatin1(name)).toStdString()); !st) return st;
    }
    return Ok();
}

// Everything of a demo installation in root, the small files first: a disk that is full says so
// at once, before thousands of portraits are drawn for nothing.
Status MakeDemo(const QString& root)
{
    const QString game = root + u"/game/"_s;
    const QString grp = game + u"grp"_s;
    const QString editData = root + u"/documents/Zemtra/Velmora13/EDIT/SETDATA/EDATA000.13S"_s;
    if (!QDir().mkpath(grp) || !QDir().mkpath(QFileInfo(editData).path()))
        return MakeError("folder-unwritable", "无法创建文件夹：" + grp.toStdString());
    QByteArray names;
    for (int cg = 0; cg < 1277; ++cg) names += DemoLabel(cg).toUtf8() + '\n';
    if (auto s = WriteWholeFile(root + u"/names.txt"_s, names); !s) return s;
    if (auto s = WriteDemoSettings(root, game, game, editData); !s) return s;
    // The game's edit-data file: nothing reads it, the settings tool shows whether it exists.
    if (auto s = WriteWholeFile(editData, {}); !s) return s;
    for (const QString& table : {u"GB.DAT"_s, u"BIG5.DAT"_s}) {
        const QString from = platform::FindDataFile(table);
        const QString to = root + u'/' + table;
        if (from.isEmpty() || QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath()) continue;
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly)) return MakeError("file-unreadable", "无法读取 " + from.toStdString());
        if (auto s = WriteWholeFile(to, source.readAll()); !s) return s;
    }
    for (LibrarySet set : {LibrarySet::Main, LibrarySet::Added})
        if (auto s = WriteSet(grp, set); !s) return s;
    return Ok();
}

}  // namespace

int CmdDemo(const Arguments& a, Io& io)
{
    const QString root = QFileInfo(QString::fromStdString(a.positional[0])).absoluteFilePath();
    const QString mark = root + u'/' + QString::fromUtf16(kUnfinishedMark);
    const bool existed = QDir(root).exists();
    const bool empty = !existed || QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const bool unfinished = QFileInfo::exists(mark);
    // A demo written over a real installation would replace its libraries; one left unfinished
    // is finished.
    if (!a.has("overwrite") && !empty && !unfinished)
        return Report(io, MakeError("folder-not-empty", "文件夹不是空的（要替换其中的演示文件请加 --overwrite）：" + root.toStdString()));
    // Everything in the folder is this demo's (or an unfinished one's): a failure takes it all
    // away again, leaving the folder as the user had it.
    const bool ours = empty || unfinished;
    Status made = QDir().mkpath(root) && QFile(mark).open(QIODevice::WriteOnly)
                      ? MakeDemo(root)
                      : MakeError("folder-unwritable", "无法创建文件夹：" + root.toStdString());
    if (!made) {
        if (ours) {
            QDir(root).removeRecursively();
            if (existed) QDir().mkpath(root);
        }
        return Report(io, made.error());
    }
    QFile::remove(mark);
    io.out << "demo=" << root.toStdString() << "\ngame=" << (root + u"/game/"_s).toStdString() << '\n';
    return kExitOk;
}

}  // namespace kao::tool
