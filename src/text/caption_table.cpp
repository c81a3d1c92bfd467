/*
 * Builds the ordered list of every caption that the script switch sets. The browser's fixed
 * captions come first, then one Com_CG entry per category row of the edition, then the editor's
 * captions, then those of the colour, cutting and changed-portraits windows, and finally the pack
 * and batch windows. CaptionText gives the stored simplified text for the simplified script. For
 * any other script it passes that text through the given tables' GbToBig5, which returns the text
 * unchanged when the tables cannot be loaded.
 */
#include "text/caption_table.h"

#include <array>

#include "game/category_table.h"

namespace kao::text {
namespace {

// These short aliases keep each table row on one line. Each names the window whose control the row
// sets.
constexpr CaptionWindow B = CaptionWindow::Browser;
constexpr CaptionWindow E = CaptionWindow::Editor;
constexpr CaptionWindow P = CaptionWindow::Packs;

// The changed-portraits button is ours; it follows the script like the browser's other buttons.
constexpr std::array<Caption, 11> kBrowserCaptions{{
    {B, "Command1", kNotAnArray, "搜索史武将"},
    {B, "Cmd_CGPG", 0, "①"},
    {B, "Cmd_CGPG", 1, "②"},
    {B, "Cmd_CGPG", 2, "③"},
    {B, "Cmd_CGPG", 3, "④"},
    {B, "Cmd_CGPG", 4, "⑤"},
    {B, "Cmd_CGPG", 5, "⑥"},
    {B, "Cmd_Change", kNotAnArray, "编辑头像"},
    {B, "Cmd_Changed", kNotAnArray, "已修改头像"},
    {B, "Cmd_Packs", kNotAnArray, "头像包…"},
    {B, "Cmd_Batch", kNotAnArray, "批量制作头像…"},
}};

// The restore, preview, zoom, undo and redo buttons and the zoom window are ours; they follow the
// script like every other editor control, and so does the colour button: one script in every window.
constexpr std::array<Caption, 14> kEditorCaptions{{
    {E, "Command5", kNotAnArray, "浏览现有图片"},
    {E, "Label6", kNotAnArray, "双击图框选择固定格式图片大：240X240 中：96X120 小：60X60"},
    {E, "Label5", kNotAnArray, "目标编辑："},
    {E, "Command10", kNotAnArray, "导出当前选择头像"},
    {E, "Command1", kNotAnArray, "保存到选择CG库"},
    {E, "Command6", kNotAnArray, "退          出"},
    {E, "Restore", kNotAnArray, "恢复原始头像"},
    {E, "Command11", kNotAnArray, "颜色调试"},
    {E, "Cmd_Preview", kNotAnArray, "预览效果"},
    {E, "Cmd_Zoom", kNotAnArray, "放大查看"},
    {E, "Opt_Imported", kNotAnArray, "导入的图片"},
    {E, "Opt_Shown", kNotAnArray, "游戏中的效果"},
    {E, "Cmd_Undo", kNotAnArray, "撤销"},
    {E, "Cmd_Redo", kNotAnArray, "重做"},
}};

// The windows beside the browser and the editor follow the script too.
constexpr CaptionWindow C = CaptionWindow::Colour;
constexpr CaptionWindow X = CaptionWindow::Cutting;
constexpr CaptionWindow L = CaptionWindow::Changed;
// CkOpr and CKHD each have one row per index 0 to 2 of their control array, all three with the
// same text.
constexpr std::array<Caption, 20> kOtherCaptions{{
    {C, "CkOpr", 0, "操作既所见"},
    {C, "CkOpr", 1, "操作既所见"},
    {C, "CkOpr", 2, "操作既所见"},
    {C, "CKHD", 0, "灰度"},
    {C, "CKHD", 1, "灰度"},
    {C, "CKHD", 2, "灰度"},
    {C, "Command2", kNotAnArray, "处理"},
    {C, "Command3", kNotAnArray, "处理"},
    {C, "Command4", kNotAnArray, "处理"},
    {C, "Command5", kNotAnArray, "确定"},
    {C, "Command1", kNotAnArray, "退出"},
    {X, "Label1", kNotAnArray, "显示倍数"},
    {X, "CmdPicBS", kNotAnArray, "显示"},
    {X, "MTAT", 0, "手动选择"},
    {X, "MTAT", 1, "固定选择"},
    {X, "cmdCutPic", kNotAnArray, "截取图片"},
    {X, "cmdOK", kNotAnArray, "确定"},
    {X, "Command1", kNotAnArray, "取消"},
    {L, "Cmd_RestoreAll", kNotAnArray, "全部恢复"},
    {L, "Cmd_Close", kNotAnArray, "关闭"},
}};

// The portrait-pack window is ours; its texts follow the script like the browser's.
constexpr std::array<Caption, 11> kPackCaptions{{
    {P, "Cmd_OpenPack", kNotAnArray, "打开头像包…"},
    {P, "Cmd_Apply", kNotAnArray, "应用"},
    {P, "Cmd_CancelApply", kNotAnArray, "取消"},
    {P, "LB_Applied", kNotAnArray, "已应用的头像包："},
    {P, "Cmd_Remove", kNotAnArray, "移除"},
    {P, "LB_MakeName", kNotAnArray, "名称："},
    {P, "LB_MakeAuthor", kNotAnArray, "作者："},
    {P, "LB_MakeDescription", kNotAnArray, "说明："},
    {P, "Cmd_MakePack", kNotAnArray, "制作头像包…"},
    {P, "LB_MakeFrom", kNotAnArray, "用这个头像库中修改过的头像制作头像包："},
    {P, "Cmd_ClosePacks", kNotAnArray, "关闭"},
}};

// The batch window is ours too.
constexpr CaptionWindow A = CaptionWindow::Batch;
// The batch window's captions come last in the table.
constexpr std::array<Caption, 8> kBatchCaptions{{
    {A, "Cmd_BatchFolder", kNotAnArray, "打开文件夹…"},
    {A, "Cmd_BatchApply", kNotAnArray, "应用"},
    {A, "Cmd_BatchCancel", kNotAnArray, "取消"},
    {A, "LB_BatchName", kNotAnArray, "名称："},
    {A, "LB_BatchAuthor", kNotAnArray, "作者："},
    {A, "LB_BatchDescription", kNotAnArray, "说明："},
    {A, "Cmd_BatchPack", kNotAnArray, "存为头像包…"},
    {A, "Cmd_BatchClose", kNotAnArray, "关闭"},
}};

}  // namespace

std::vector<Caption> CaptionTable(Edition edition)
{
    // The order matters: the switch sets the captions in exactly this sequence.
    std::vector<Caption> table(kBrowserCaptions.begin(), kBrowserCaptions.end());
    // Com_CG indexes count up from 0 in category order, so an edition with three category rows
    // gives entries 0, 1 and 2.
    int row = 0;
    for (const game::CategoryRow& category : game::CategoryTable(edition)) {
        table.push_back({B, "Com_CG", row++, category.label});
    }
    // The editor's captions follow the category entries, so their positions shift with the
    // edition's row count.
    table.insert(table.end(), kEditorCaptions.begin(), kEditorCaptions.end());
    table.insert(table.end(), kOtherCaptions.begin(), kOtherCaptions.end());
    table.insert(table.end(), kPackCaptions.begin(), kPackCaptions.end());
    table.insert(table.end(), kBatchCaptions.begin(), kBatchCaptions.end());
    return table;
}

std::string CaptionText(const Caption& caption, Script script, CodeTables& tables)
{
    // Simplified text is returned as stored. Every other script converts the stored simplified
    // text afresh and never converts back from an earlier result.
    if (script == Script::Simplified) return std::string(caption.text);
    return tables.GbToBig5(caption.text);
}

}  // namespace kao::text
