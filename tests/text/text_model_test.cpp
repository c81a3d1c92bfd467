/*
 * Tests the text model for portrait cells and window captions. CellName picks a name from a
 * NameList by row and CG number, and gives an empty string outside the rule or the list. CellLabel
 * adds conversion to traditional script through CodeTables loaded from the data folder.
 * CaptionTable and CaptionText give each control's caption in either script, and switching back to
 * simplified restores the table's own text rather than converting it back. The TextModel fixture
 * loads the tables and fills a full list before each test, and NamedCells combines
 * game::CategoryAt and CellCg with the name rule to count named cells per page.
 */
#include <gtest/gtest.h>

#include "game/category_table.h"
#include "text/caption_table.h"
#include "text/name_rule.h"
#include "text_test_support.h"

namespace kao::text {
namespace {

using game::CategoryAt;
using game::CellCg;
using testing::DataDir;

class TextModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case runs against
        // tables that failed to load.
        ASSERT_TRUE(tables.load().ok());
        // A full list, as a names file would give: 1191 is 曹操 for the traditional cases.
        for (int i = 0; i < kNameCount; ++i) names[static_cast<std::size_t>(i)] = "名" + std::to_string(i);
        // Index 1191 is the CG that LabelFollowsTheScript asks for on row 4. Every other entry
        // holds 名 followed by its index, so each entry is non-empty and a count of named cells
        // depends only on the rule and the bounds.
        names[1191] = "曹操";
    }

    // How many cells of page `page` of `row` get a name.
    int NamedCells(Edition edition, int row, int page)
    {
        // This walks cells 0 to kCellCount - 1 of the page and counts a cell when CellCg gives it
        // a CG and CellName gives a non-empty name. The bool adds 0 or 1 to the count.
        const auto category = game::CategoryAt(edition, row);
        int named = 0;
        for (int j = 0; j < game::kCellCount; ++j) {
            if (const auto cg = game::CellCg(*category, page, j)) named += !CellName(names, row, *cg).empty();
        }
        return named;
    }

    // The tables are built from a list of folders holding only the data folder. They are filled by
    // load() in SetUp.
    CodeTables tables{{DataDir()}};
    NameList names = NameList(kNameCount);
};

TEST_F(TextModel, NamedCellsPerCategory)
{
    struct Case {
        const char* name;
        Edition edition;
        int row;
        int page;
        int named;
    };
    // Each count is either a full page or zero. For example, base minor forces (row 8) name all 16
    // cells, while in the expansion the princess and minor-force rows get none because, as the
    // case names say, their CGs lie past the list.
    const Case cases[] = {
        {"base minor forces: every cell", Edition::Base, 8, 0, 16},
        {"base princesses: every cell", Edition::Base, 5, 0, 23},
        {"base registered generals: none", Edition::Base, 9, 4, 0},
        {"base added 1: none", Edition::Base, 10, 0, 0},
        {"pk historical 5 page 6: every cell", Edition::Expansion, 4, 5, 32},
        {"pk princesses past the list: none", Edition::Expansion, 5, 0, 0},
        {"pk minor forces past the list: none", Edition::Expansion, 8, 0, 0},
        {"pk extra one inside the list: none", Edition::Expansion, 10, 0, 0},
        {"pk added 1: none", Edition::Expansion, 12, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NamedCells(c.edition, c.row, c.page), c.named) << c.name;
}

TEST_F(TextModel, NameRuleBounds)
{
    // Index 1276 is the last one a kNameCount list holds, and 1277 is one past it. Row 10 gets no
    // name at all, and negative rows or CGs give an empty string instead of an index.
    EXPECT_EQ(CellName(names, 9, 1276), "名1276");
    EXPECT_EQ(CellName(names, 9, 1277), "");
    EXPECT_EQ(CellName(names, 10, 0), "");
    EXPECT_EQ(CellName(names, -1, 0), "");
    EXPECT_EQ(CellName(names, 0, -1), "");
    // A three-entry list gives an empty name for CG 3, so the bound comes from the list's own
    // size, not from kNameCount.
    EXPECT_EQ(CellName(NameList(3, "x"), 0, 3), "");   // shorter list than usual
}

TEST_F(TextModel, LabelFollowsTheScript)
{
    // 曹操 reads the same in both scripts. After the entry is set to 刘备, the traditional label
    // becomes 劉備, so the conversion is applied to the current list entry.
    EXPECT_EQ(CellLabel(names, 4, 1191, Script::Simplified, tables), "曹操");
    EXPECT_EQ(CellLabel(names, 4, 1191, Script::Traditional, tables), "曹操");
    names[1191] = "刘备";
    EXPECT_EQ(CellLabel(names, 4, 1191, Script::Traditional, tables), "劉備");
    // Row 10 has no name, so the label is empty even when traditional script is asked for.
    EXPECT_EQ(CellLabel(names, 10, 1191, Script::Traditional, tables), "");
}

TEST(TextModelWithoutTables, LabelStaysSimplified)
{
    testing::TempDir empty;
    // These tables are never loaded and their folder is empty. In that case a traditional label
    // falls back to the simplified name unchanged.
    CodeTables tables({empty.root()});
    NameList names(kNameCount);
    names[0] = "刘备";
    EXPECT_EQ(CellLabel(names, 0, 0, Script::Traditional, tables), "刘备");
}

// "window/control(index)" of a caption, for messages.
std::string Where(const Caption& c)
{
    // The prefix is chosen by the numeric value of c.window, so these seven entries must follow
    // the order of the CaptionWindow values.
    static const char* const kWindows[] = {"browser/", "editor/", "colour/", "cutting/", "changed/", "packs/", "batch/"};
    std::string s = kWindows[static_cast<int>(c.window)];
    s += c.control;
    // A control that is not part of an array gets no suffix. Cmd_CGPG with index 0 becomes
    // "browser/Cmd_CGPG(0)".
    if (c.index != kNotAnArray) s += "(" + std::to_string(c.index) + ")";
    return s;
}

struct ExpectedCaption {
    std::string where;
    std::string simplified;
    std::string traditional;
};

// The rows are compared by position with CaptionTable, so their order must match it exactly:
// browser captions, then editor, colour, cutting, changed, packs and batch.
std::vector<ExpectedCaption> ExpectedCaptions(Edition edition)
{
    std::vector<ExpectedCaption> rows = {
        {"browser/Command1", "搜索史武将", "搜索史武將"},
        {"browser/Cmd_CGPG(0)", "①", "①"},
        {"browser/Cmd_CGPG(1)", "②", "②"},
        {"browser/Cmd_CGPG(2)", "③", "③"},
        {"browser/Cmd_CGPG(3)", "④", "④"},
        {"browser/Cmd_CGPG(4)", "⑤", "⑤"},
        {"browser/Cmd_CGPG(5)", "⑥", "⑥"},
        {"browser/Cmd_Change", "编辑头像", "編輯頭像"},
        {"browser/Cmd_Changed", "已修改头像", "已修改頭像"},
        {"browser/Cmd_Packs", "头像包…", "頭像包…"},
        {"browser/Cmd_Batch", "批量制作头像…", "批量制作頭像…"},
        {"browser/Com_CG(0)", "史实武将①", "史實武將①"},
        {"browser/Com_CG(1)", "史实武将②", "史實武將②"},
        {"browser/Com_CG(2)", "史实武将③", "史實武將③"},
        {"browser/Com_CG(3)", "史实武将④", "史實武將④"},
        {"browser/Com_CG(4)", "史实武将⑤", "史實武將⑤"},
        {"browser/Com_CG(5)", "姬", "姬"},
        {"browser/Com_CG(6)", "文化人", "文化人"},
        {"browser/Com_CG(7)", "ィべント", "ィべント"},
        {"browser/Com_CG(8)", "诸势力", "諸勢力"},
        {"browser/Com_CG(9)", "登录武将", "登錄武將"},
    };
    // The base edition has ten category captions, Com_CG(0) to (9), so 追加① is Com_CG(10). The
    // expansion inserts PK追加一 and PK追加二 at 10 and 11, so its five added captions start at
    // Com_CG(12).
    const int addedFrom = edition == Edition::Expansion ? 12 : 10;
    if (edition == Edition::Expansion) {
        rows.push_back({"browser/Com_CG(10)", "PK追加一", "PK追加一"});
        rows.push_back({"browser/Com_CG(11)", "PK追加二", "PK追加二"});
    }
    const char* digits[] = {"①", "②", "③", "④", "⑤"};
    // The added-category labels are identical in both scripts, so one string fills both columns.
    for (int i = 0; i < 5; ++i) {
        const std::string label = std::string("追加") + digits[i];
        rows.push_back({"browser/Com_CG(" + std::to_string(addedFrom + i) + ")", label, label});
    }
    const std::vector<ExpectedCaption> editor = {
        {"editor/Command5", "浏览现有图片", "瀏覽現有圖片"},
        {"editor/Label6", "双击图框选择固定格式图片大：240X240 中：96X120 小：60X60",
         "雙擊圖框選擇固定格式圖片大：240X240 中：96X120 小：60X60"},
        {"editor/Label5", "目标编辑：", "目標編輯："},
        {"editor/Command10", "导出当前选择头像", "導出當前選擇頭像"},
        {"editor/Command1", "保存到选择CG库", "保存到選擇CG庫"},
        {"editor/Command6", "退          出", "退          出"},
        {"editor/Restore", "恢复原始头像", "恢復原始頭像"},
        {"editor/Command11", "颜色调试", "顏色調試"},
        {"editor/Cmd_Preview", "预览效果", "預覽效果"},
        {"editor/Cmd_Zoom", "放大查看", "放大查看"},
        {"editor/Opt_Imported", "导入的图片", "導入的圖片"},
        {"editor/Opt_Shown", "游戏中的效果", "遊戲中的效果"},
        {"editor/Cmd_Undo", "撤销", "撤銷"},
        {"editor/Cmd_Redo", "重做", "重做"},
        {"colour/CkOpr(0)", "操作既所见", "操作既所見"},
        {"colour/CkOpr(1)", "操作既所见", "操作既所見"},
        {"colour/CkOpr(2)", "操作既所见", "操作既所見"},
        {"colour/CKHD(0)", "灰度", "灰度"},
        {"colour/CKHD(1)", "灰度", "灰度"},
        {"colour/CKHD(2)", "灰度", "灰度"},
        {"colour/Command2", "处理", "處理"},
        {"colour/Command3", "处理", "處理"},
        {"colour/Command4", "处理", "處理"},
        {"colour/Command5", "确定", "確定"},
        {"colour/Command1", "退出", "退出"},
        {"cutting/Label1", "显示倍数", "顯示倍數"},
        {"cutting/CmdPicBS", "显示", "顯示"},
        {"cutting/MTAT(0)", "手动选择", "手動選擇"},
        {"cutting/MTAT(1)", "固定选择", "固定選擇"},
        {"cutting/cmdCutPic", "截取图片", "截取圖片"},
        {"cutting/cmdOK", "确定", "確定"},
        {"cutting/Command1", "取消", "取消"},
        {"changed/Cmd_RestoreAll", "全部恢复", "全部恢復"},
        {"changed/Cmd_Close", "关闭", "關閉"},
    };
    rows.insert(rows.end(), editor.begin(), editor.end());
    const std::vector<ExpectedCaption> packs = {
        {"packs/Cmd_OpenPack", "打开头像包…", "打開頭像包…"},
        {"packs/Cmd_Apply", "应用", "應用"},
        {"packs/Cmd_CancelApply", "取消", "取消"},
        {"packs/LB_Applied", "已应用的头像包：", "已應用的頭像包："},
        {"packs/Cmd_Remove", "移除", "移除"},
        {"packs/LB_MakeName", "名称：", "名稱："},
        {"packs/LB_MakeAuthor", "作者：", "作者："},
        {"packs/LB_MakeDescription", "说明：", "說明："},
        {"packs/Cmd_MakePack", "制作头像包…", "制作頭像包…"},
        {"packs/LB_MakeFrom", "用这个头像库中修改过的头像制作头像包：", "用這個頭像庫中修改過的頭像制作頭像包："},
        {"packs/Cmd_ClosePacks", "关闭", "關閉"},
    };
    rows.insert(rows.end(), packs.begin(), packs.end());
    const std::vector<ExpectedCaption> batch = {
        {"batch/Cmd_BatchFolder", "打开文件夹…", "打開文件夾…"},
        {"batch/Cmd_BatchApply", "应用", "應用"},
        {"batch/Cmd_BatchCancel", "取消", "取消"},
        {"batch/LB_BatchName", "名称：", "名稱："},
        {"batch/LB_BatchAuthor", "作者：", "作者："},
        {"batch/LB_BatchDescription", "说明：", "說明："},
        {"batch/Cmd_BatchPack", "存为头像包…", "存為頭像包…"},
        {"batch/Cmd_BatchClose", "关闭", "關閉"},
    };
    rows.insert(rows.end(), batch.begin(), batch.end());
    return rows;
}

TEST_F(TextModel, CaptionTableConvertsEveryRowAndRestoresTheSimplifiedTexts)
{
    for (const Edition edition : {Edition::Base, Edition::Expansion}) {
        const std::vector<Caption> table = CaptionTable(edition);
        const std::vector<ExpectedCaption> expected = ExpectedCaptions(edition);
        // The sizes are asserted before the loop, so indexing expected[i] with table indices stays
        // within both vectors.
        ASSERT_EQ(table.size(), expected.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(expected[i].where);
            EXPECT_EQ(Where(table[i]), expected[i].where);
            // Traditional is asked for first and simplified second, so the simplified check shows
            // the table's own text coming back after a conversion.
            const std::string traditional = CaptionText(table[i], Script::Traditional, tables);
            EXPECT_EQ(traditional, expected[i].traditional);
            // Back to simplified from the table, never converted back.
            EXPECT_EQ(CaptionText(table[i], Script::Simplified, tables), expected[i].simplified);
        }
    }
}

TEST_F(TextModel, RestoringDoesNotDependOnTheReverseTable)
{
    // BIG5.DAT takes 後 to 后 whatever the starting text was; the table's own text comes back.
    const Caption caption{CaptionWindow::Browser, "Command1", kNotAnArray, "後"};
    // The caption is built by hand with text that is in no table row. Its traditional form is
    // taken first, so the two checks that follow compare the reverse conversion with the
    // simplified restore.
    const std::string traditional = CaptionText(caption, Script::Traditional, tables);
    EXPECT_EQ(tables.Big5ToGb(traditional), "后");
    EXPECT_EQ(CaptionText(caption, Script::Simplified, tables), "後");
}

}  // namespace
}  // namespace kao::text
