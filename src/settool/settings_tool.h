#pragma once
// The settings tool without its window: the three paths and the manual flag that Set.ini holds,
// the seven file rows with their status and attribute indicators, and what each button does.
// Every message and file or folder dialog goes through the dialog service it is given, owned by
// the window the tool's window gives it.

#include "platform/dialogs.h"
#include "platform/file_attributes.h"

#include <QString>

#include <array>
#include <optional>

namespace kao::settool {

// Which folder a row's file lies under.
enum class RowFolder { None, Game, Added };

struct RowInfo {
    const char16_t* caption;  // Label1(i)
    RowFolder folder;
    const char16_t* name;  // appended to the folder; found letter case aside
};

// Row 0 is the edit-data file itself; rows 1 to 3 the main library, 4 to 6 the added one.
inline constexpr std::array<RowInfo, 7> kRows{{
    {u"新武将库：", RowFolder::None, u""},
    {u"KAO_L(游戏目录)", RowFolder::Game, u"grp/kao_l.v13"},
    {u"KAO_M(游戏目录)", RowFolder::Game, u"grp/kao_m.v13"},
    {u"KAO_S(游戏目录)", RowFolder::Game, u"grp/kao_s.v13"},
    {u"EDIT_KAO_L(游戏目录)", RowFolder::Added, u"grp/edit_kao_l.v13"},
    {u"EDIT_KAO_M(游戏目录)", RowFolder::Added, u"grp/edit_kao_m.v13"},
    {u"EDIT_KAO_S(游戏目录)", RowFolder::Added, u"grp/edit_kao_s.v13"},
}};
inline constexpr int kRowCount = static_cast<int>(kRows.size());

// Text2(i): nothing yet (before the first refresh), or whether the row's file exists.
enum class FileStatus { Unchecked, Found, Missing };

struct FileRow {
    QString path;  // Text1(i)
    FileStatus status = FileStatus::Unchecked;
    // Check1(i), Check2(i), Check3(i): display only, kept as they were while the file is missing.
    platform::FileAttributes indicators;
};

// The browse buttons Command3(i).
enum BrowseButton { kBrowseGameFolder = 0, kBrowseAddedFolder = 1, kBrowseEditData = 2 };

inline constexpr char16_t kFolderBrowserTitle[] = u"请选择一个目录.";
// The one filter of the edit-data file dialog, in Qt's form.
inline constexpr char16_t kEditDataFilter[] = u"EDATA000.13S (EDATA000.13S)";
inline constexpr char16_t kStatusFound[] = u"文件已找到";
inline constexpr char16_t kStatusMissing[] = u"文件未找到";
inline constexpr char16_t kNoSettingsFile[] = u"没有找到SET.INI 文件，请将此文件放在编辑器同一目录!";
// The line under it where the program folder is not the programs' own (installed programs keep
// Set.ini in the per-user folder, --home names another): which folder that is.
inline constexpr char16_t kSettingsFolderLine[] = u"Set.ini 应放在这个文件夹：";
inline constexpr char16_t kSettingsUnreadable[] = u"无法加载配置文件！";
inline constexpr char16_t kSaved[] = u"保存完成!";
// Asked before a save that would write the paths as the window opened (empty) over a Set.ini.
inline constexpr char16_t kUnreadSaveQuestion[] = u"尚未读取配置文件，保存会用空白路径覆盖现有的 SET.INI。继续吗？";
// Beside the registry mode's check box: which Wine prefix the registry was read from.
inline constexpr char16_t kPrefixCaption[] = u"Wine 前缀：";
inline constexpr char16_t kNoPrefixFound[] = u"未找到含游戏注册表项的 Wine 前缀";

class SettingsTool {
public:
    // programFolder: where Set.ini is read and written. Neither argument is owned.
    SettingsTool(const QString& programFolder, platform::DialogService& dialogs);

    // The window whose dialogs these are (not owned; nullptr until a window gives one).
    void SetDialogOwner(QWidget* window) { owner_ = window; }

    // The window opens: the error message when the folder has no Set.ini. Nothing is read yet.
    void Start();
    // "读取配置文件": reads Set.ini when the reread flag is set, then checks the seven files.
    void Refresh();
    // "浏览" of the game folder, the added-library folder or the edit-data file.
    void Browse(int index);
    // "调用我的文档目录": the added library under the personal folder.
    void UseDocumentsFolder();
    // "调用游戏目录": the added library in the registry's game folder.
    void UseGameFolder();
    // "取消只读属性": normal attributes for the seven files that exist, then a refresh.
    void ClearAttributes();
    // "保存到SET.INI". While the paths are still those the window opened with (nothing read or
    // chosen yet) and a Set.ini exists, asks first. False when nothing was written: the answer
    // was No, or the file could not be written (the user has been told).
    bool Save();
    // The user ticks or clears ck_NOAUTO.
    void SetManual(bool ticked);

    // The manual-path controls: 0 enables, 1 disables, anything else changes nothing.
    void ED(int nA);
    // The value of a key in a settings file; an unreadable file warns and gives an empty value.
    QString LoadIni(const QString& LoadFileName, const QString& CharMain);
    static bool CheckFileIS(const QString& nFile);
    void SetFIleATTRIB(const QString& nFile);

    const QString& WJDAT() const { return wjdat_; }
    const QString& GAMEPATH() const { return gamePath_; }
    const QString& EDITKAOPATH() const { return editKaoPath_; }
    bool manual() const { return manual_; }
    bool manualControlsEnabled() const { return manualControlsEnabled_; }
    bool rereadFlag() const { return reread_; }
    // The Wine prefix the last registry-mode read took the game folder from: nullopt before the
    // first such read, empty when no prefix holds the key.
    const std::optional<QString>& winePrefix() const { return winePrefix_; }
    const FileRow& row(int i) const { return rows_[static_cast<size_t>(i)]; }
    // The Set.ini this tool reads and writes.
    QString SettingsFile() const;

private:
    void ReadSettings();
    void FillRows();
    void CheckRow(int i);

    QString programFolder_;
    platform::DialogService& dialogs_;
    QWidget* owner_ = nullptr;

    QString wjdat_;
    QString gamePath_;
    QString editKaoPath_;
    bool manual_ = false;
    bool manualControlsEnabled_ = false;
    bool reread_ = true;
    bool pathsAsOpened_ = true;  // nothing read from Set.ini and no path chosen since the start
    std::optional<QString> winePrefix_;
    std::array<FileRow, kRows.size()> rows_{};
};

}  // namespace kao::settool
