// The list of changed portraits without a window, on two small sets built in code: what it lists
// for each set, how a restore of one row or of the whole list changes the files and the list, and
// that a refused restore writes nothing and says why.

#include <QString>

#include <gtest/gtest.h>

#include <fstream>

#include "editor/changed_portraits.h"
#include "library/format.h"
#include "library/originals_store.h"
#include "library/set_access.h"
#include "library_fixture.h"
#include "platform/program_folder.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using library::testing::MakeSet;
using library::testing::PatternPortrait;
using library::testing::ReadBytes;
using library::testing::TempDir;

// Fixture that builds a program folder and two portrait sets in temporary folders, and copies
// their file paths into paths_. It constructs the ChangedPortraits list over paths_ and four
// names. Tests change portraits with WritePortraits and call show to read the kept originals of
// one set. They then compare Rows and the set files before and after restore or restoreAll.
class ChangedPortraitsTest : public ::testing::Test {
protected:
    // The program folder is set to home_ before any test step runs, and the three files of each
    // set are copied into paths_ as strings.
    ChangedPortraitsTest()
    {
        platform::SetProgramFolder(QString::fromStdString(home_.root().string()));
        for (int s = 0; s < 3; ++s) {
            paths_.mainLibrary[s] = QString::fromStdString(main_[s]);
            paths_.addedLibrary[s] = QString::fromStdString(added_[s]);
        }
    }

    // The rows as short strings, "3 关羽 changed", so that a failure shows the whole list.
    std::vector<std::string> Rows() const
    {
        // A row without a name, as in the added set, gets no space before its state, so it reads
        // "1 changed".
        std::vector<std::string> rows;
        for (const ChangedRow& r : list_.rows())
            rows.push_back(std::to_string(r.cg) + (r.name.isEmpty() ? "" : " " + r.name.toStdString()) +
                           (r.restored ? " restored" : " changed"));
        return rows;
    }

    // Reads the bytes of all three files of a set, so that whole sets can be compared before and
    // after restores.
    static std::array<std::vector<uint8_t>, 3> Files(const library::SetPaths& set)
    {
        return {ReadBytes(set[0]), ReadBytes(set[1]), ReadBytes(set[2])};
    }

    TempDir home_, mainDir_, addedDir_;
    // names_ is indexed by CG, so CG 1 is listed with the second name and CG 3 with the fourth.
    library::SetPaths main_ = MakeSet(mainDir_, {0, library::kBlockKind, 0, 0});
    library::SetPaths added_ = MakeSet(addedDir_, {0, 0});
    config::PathSet paths_;
    text::NameList names_{"刘备", "关羽", "张飞", "诸葛亮"};
    ChangedPortraits list_{Edition::Expansion, paths_, names_};
};

TEST_F(ChangedPortraitsTest, ListsTheKeptOriginalsOfTheSetShownWithTheirNames)
{
    ASSERT_TRUE(list_.show(LibrarySet::Main, text::Script::Simplified));
    // Right after the sets are built no originals are kept, so the list is empty.
    EXPECT_EQ(Rows(), std::vector<std::string>{}) << "nothing changed yet";
    EXPECT_EQ(list_.changedCount(), 0);

    // CG 3 is written before CG 1, yet the rows come back in CG order.
    ASSERT_TRUE(library::WritePortraits(main_, 3, PatternPortrait(50), {}));
    ASSERT_TRUE(library::WritePortraits(main_, 1, PatternPortrait(60), {}));
    ASSERT_TRUE(library::WritePortraits(added_, 1, PatternPortrait(70), {}));
    // The list shows the new changes only after show is called again.
    ASSERT_TRUE(list_.show(LibrarySet::Main, text::Script::Simplified));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 changed", "3 诸葛亮 changed"}));
    EXPECT_EQ(list_.changedCount(), 2);
    // Switching to the added set lists only its own change, CG 1, and not the main set's two.
    ASSERT_TRUE(list_.show(LibrarySet::Added, text::Script::Simplified));
    EXPECT_EQ(Rows(), std::vector<std::string>{"1 changed"}) << "the added set's portraits carry no names";
}

TEST_F(ChangedPortraitsTest, RestoresOneRowThenTheRestOfTheSetShownOnly)
{
    // These bytes are taken before any write, to check that a full restore gives the set back
    // exactly.
    const auto pristine = Files(main_);
    ASSERT_TRUE(library::WritePortraits(main_, 1, PatternPortrait(50), {}));
    ASSERT_TRUE(library::WritePortraits(main_, 2, PatternPortrait(60), {}));
    ASSERT_TRUE(library::WritePortraits(main_, 3, PatternPortrait(70), {}));
    ASSERT_TRUE(library::WritePortraits(added_, 0, PatternPortrait(80), {}));
    // These are the added set's files after its own change; a restore from the main list must
    // leave them as they are.
    const auto addedChanged = Files(added_);
    ASSERT_TRUE(list_.show(LibrarySet::Main, text::Script::Simplified));

    // restore takes a CG number; the restored row stays in the list, marked restored.
    const Status one = list_.restore(1);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 restored", "2 张飞 changed", "3 诸葛亮 changed"}));

    // CG 2 went back meanwhile (kaotool): putting it back again with CG 3 changes nothing in it.
    ASSERT_TRUE(library::RestoreOriginals(main_, {2}, {}));
    // restoreAll must accept CG 2 already matching its original and still mark it restored.
    const Status all = list_.restoreAll();
    ASSERT_TRUE(all) << all.error().message;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 restored", "2 张飞 restored", "3 诸葛亮 restored"}));
    EXPECT_EQ(list_.changedCount(), 0);
    EXPECT_EQ(Files(main_), pristine) << "every byte of the set as it was before the first save";
    EXPECT_EQ(Files(added_), addedChanged) << "the other set is not the list's";
    // With every row restored, a second restoreAll succeeds and writes nothing.
    EXPECT_TRUE(list_.restoreAll()) << "nothing left to put back is no error";
}

TEST_F(ChangedPortraitsTest, RefusedRestoreWritesNothingAndSaysWhy)
{
    ASSERT_TRUE(library::WritePortraits(main_, 1, PatternPortrait(50), {}));
    ASSERT_TRUE(library::WritePortraits(main_, 2, PatternPortrait(60), {}));
    // This is the store of the main set's originals; one byte at offset 40 of CG 2's record is
    // overwritten to damage it.
    const library::OriginalsStore store(library::SetOriginalsFolder(main_));
    {
        std::fstream f(store.recordPath(main_[2], 2), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.put('\x55');
    }
    const auto before = Files(main_);
    ASSERT_TRUE(list_.show(LibrarySet::Main, text::Script::Simplified));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 changed", "2 张飞 changed"}));

    // The damaged record of CG 2 fails the whole call with original-damaged, and the files below
    // stay unchanged.
    const Status all = list_.restoreAll();
    ASSERT_FALSE(all);
    EXPECT_EQ(all.error().tag, "original-damaged");
    EXPECT_NE(all.error().message.find("已损坏"), std::string::npos) << all.error().message;
    EXPECT_EQ(Files(main_), before) << "all or nothing: CG 1 stays changed too";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 changed", "2 张飞 changed"}));
    // Restoring only the row whose record is sound still succeeds.
    EXPECT_TRUE(list_.restore(1)) << "the sound row alone goes back";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 关羽 restored", "2 张飞 changed"}));
}

}  // namespace
}  // namespace kao::editor
