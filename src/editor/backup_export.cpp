/*
 * Writes a portrait's three display pictures as BMP files into a backup folder. BackupFileNames
 * builds the names from the CG number and library set. ExportBackup checks the category and the
 * folder, takes the set from the edition and the category row, then writes slot by slot and stops
 * at the first failed write.
 */
#include "editor/backup_export.h"

#include <QDir>
#include <QFileInfo>

#include "game/category_table.h"
#include "editor/slot_files.h"

using namespace Qt::StringLiterals;

namespace kao::editor {

QStringList BackupFileNames(int cg, LibrarySet set)
{
    // For cg 123 in the main set this gives 123_L.BMP, 123_M.BMP and 123_S.BMP, in that order.
    const QString stem = QString::number(cg);
    if (set == LibrarySet::Added) return {stem + u"_EL.BMP"_s, stem + u"_EM.BMP"_s, stem + u"_ES.BMP"_s};
    return {stem + u"_L.BMP"_s, stem + u"_M.BMP"_s, stem + u"_S.BMP"_s};
}

Result<ExportOutcome> ExportBackup(const SlotPictures& pictures, int cg, int category, Edition edition,
                                   const QString& folder)
{
    if (category < 0) return ExportOutcome::NothingToDo;
    if (!QFileInfo(folder).isDir())
        return MakeError("backup-folder-missing", (u"备份文件夹不存在："_s + folder).toStdString());
    const QStringList names = BackupFileNames(cg, game::LibrarySetOfRow(edition, category));
    // names[i] is paired with slot i, so the L, M, S order of the names must match the slot order.
    for (int i = 0; i < kSlotCount; ++i)
        if (auto s = WriteBmpFile(QDir(folder).filePath(names[i]), pictures.display(i)); !s)
            return MakeError(s.error().tag, "导出备份失败：" + s.error().message);
    return ExportOutcome::Written;
}

}  // namespace kao::editor
