// Portrait packs end to end, as a modder and a player meet them: a pack made from changed
// portraits in one installation, shown, applied to a fresh one and removed to the last byte; two
// packs on one portrait removed in both orders; a portrait changed by something else; a pack for
// another edition; a kaotool killed in the middle of an apply or run under a memory limit.

#include <QDir>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/file.h"
#include "library/journal.h"
#include "library/library_reader.h"
#include "library_fixture.h"
#include "pack/pack_records.h"
#include "sanitizer.h"
#include "tool/tool.h"
#include "tool_process.h"
#include "writers_fixture.h"

namespace kao::tool::testing {
namespace {

namespace fs = std::filesystem;
using library::testing::ReadBytes;
using Kind = WritersInstallation::Kind;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome Tool(std::vector<std::string> args)
{
    std::ostringstream out, err;
    Io io{out, err};
    const int status = Run(args, io);
    return {status, out.str(), err.str()};
}

std::vector<std::vector<uint8_t>> SetBytes(const library::SetPaths& set)
{
    return {ReadBytes(set[0]), ReadBytes(set[1]), ReadBytes(set[2])};
}

// Writes the pattern of seed into CG cg of an installation, as the editor's save would.
void Change(const WritersInstallation& inst, int cg, int seed)
{
    const auto files = inst.portraitFiles("seed" + std::to_string(seed), seed);
    const Outcome o = Tool({"write", "--home", inst.home(), "--set", "main", "--cg", std::to_string(cg), files[0], files[1], files[2]});
    ASSERT_EQ(o.status, kExitOk) << o.err;
}

// A pack of the given CGs of inst, each changed to its seed there first.
std::string MakePack(const WritersInstallation& inst, const std::string& name, const std::vector<std::pair<int, int>>& cgSeeds)
{
    std::string list;
    for (auto [cg, seed] : cgSeeds) {
        Change(inst, cg, seed);
        list += (list.empty() ? "" : ",") + std::to_string(cg);
    }
    const std::string out = inst.root() + "/" + name + ".kaopack";
    const Outcome o = Tool({"pack", "make", "--home", inst.home(), "--set", "main", "--cg", list, "--name", name, "--author", "tester", out});
    EXPECT_EQ(o.status, kExitOk) << o.err;
    return out;
}

std::string Lines(const std::string& out, const std::string& prefix)
{
    std::string found;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found += line + "\n";
    return found;
}

TEST(Packs, MadeFromChangedPortraitsAppliedToAFreshSetAndRemovedToTheLastByte)
{
    for (Kind kind : {Kind::Raw, Kind::Block}) {
        SCOPED_TRACE(kind == Kind::Raw ? "raw entries" : "block entries");
        WritersInstallation modder(8, kind);
        Change(modder, 2, 40);
        Change(modder, 5, 50);
        const std::string pack = modder.root() + "/spring.kaopack";
        // Without --cg: every changed portrait of the set.
        const Outcome made = Tool({"pack", "make", "--home", modder.home(), "--set", "main", "--name", "Spring", "--author", "A. Modder",
                                   "--description", "two faces\nfor spring", pack});
        ASSERT_EQ(made.status, kExitOk) << made.err;
        EXPECT_EQ(Lines(made.out, "CG "), "CG 2: L M S\nCG 5: L M S\n");
        EXPECT_EQ(Tool({"pack", "make", "--home", modder.home(), "--set", "main", pack}).status, kExitFailure) << "no silent replacing";

        const Outcome shown = Tool({"pack", "show", pack});
        ASSERT_EQ(shown.status, kExitOk) << shown.err;
        EXPECT_NE(shown.out.find("name=Spring\nauthor=A. Modder\ndescription=two faces\\nfor spring\nedition=pk\nset=main\nportraits=2\n"),
                  std::string::npos) << shown.out;

        WritersInstallation player(8, kind);
        const auto pristine = SetBytes(player.mainSet());
        const Outcome preview = Tool({"pack", "show", "--home", player.home(), pack});
        EXPECT_EQ(Lines(preview.out, "new "), "new CG 2: L=new M=new S=new\nnew CG 5: L=new M=new S=new\n") << preview.out;
        const Outcome dry = Tool({"pack", "apply", "--home", player.home(), "--dry-run", pack});
        ASSERT_EQ(dry.status, kExitOk) << dry.err;
        EXPECT_EQ(Lines(dry.out, "would write "), "would write new CG 2: L=new M=new S=new\nwould write new CG 5: L=new M=new S=new\n");
        EXPECT_EQ(SetBytes(player.mainSet()), pristine) << "a dry run writes nothing";

        const Outcome applied = Tool({"pack", "apply", "--home", player.home(), pack});
        ASSERT_EQ(applied.status, kExitOk) << applied.err;
        EXPECT_NE(applied.out.find("written=2\n"), std::string::npos) << applied.out;
        if (kind == Kind::Raw) {
            EXPECT_TRUE(player.shows(2, 40) && player.shows(5, 50)) << "the library reads the pack's pictures";
        } else {
            // Encoded into the player's own blocks: still compressed, no longer what it was.
            library::Library ours;
            library::PixelGrid grid;
            ASSERT_TRUE(ours.open(player.mainSet()[0]) && ours.read(5, grid));
            EXPECT_EQ(ours.entry(5)->payload, library::PayloadKind::Block);
            EXPECT_NE(SetBytes(player.mainSet())[0], pristine[0]);
        }
        EXPECT_TRUE(player.sizesWritten(2));
        EXPECT_EQ(Tool({"pack", "list", "--home", player.home(), "--set", "main"}).out.substr(0, 21), "Spring\tportraits=2\tau");
        EXPECT_EQ(Tool({"pack", "apply", "--home", player.home(), pack}).status, kExitFailure) << "the same pack twice";
        const Outcome same = Tool({"pack", "show", "--home", player.home(), pack});
        EXPECT_EQ(Lines(same.out, "same "), "same CG 2: L=same M=same S=same\nsame CG 5: L=same M=same S=same\n");

        const Outcome removed = Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Spring"});
        ASSERT_EQ(removed.status, kExitOk) << removed.err;
        EXPECT_EQ(removed.out, "removed=Spring\nrestored CG 2\nrestored CG 5\n");
        EXPECT_EQ(SetBytes(player.mainSet()), pristine) << "every byte as before";
        EXPECT_EQ(Tool({"pack", "list", "--home", player.home(), "--set", "main"}).out, "");
        EXPECT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Spring"}).status, kExitFailure);
        EXPECT_EQ(player.leftovers(), std::vector<std::string>{});
    }
}

TEST(Packs, TwoPacksOnOnePortraitComeOffExactlyInEitherOrder)
{
    WritersInstallation modder(8);
    const std::string first = MakePack(modder, "First", {{3, 60}, {4, 61}});
    const std::string second = MakePack(modder, "Second", {{3, 70}});
    for (bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "newest removed first" : "oldest removed first");
        WritersInstallation player(8);
        const auto pristine = SetBytes(player.mainSet());
        ASSERT_EQ(Tool({"pack", "apply", "--home", player.home(), first}).status, kExitOk);
        // The second pack was made over the first's CG 3: here it meets the first's picture, not
        // what it was made from.
        const Outcome conflict = Tool({"pack", "apply", "--home", player.home(), second});
        ASSERT_EQ(conflict.status, kExitFailure);
        EXPECT_NE(conflict.err.find("冲突 CG 3 L M S"), std::string::npos) << conflict.err;
        ASSERT_EQ(Tool({"pack", "apply", "--home", player.home(), "--force", second}).status, kExitOk);
        EXPECT_TRUE(player.shows(3, 70) && player.shows(4, 61));
        EXPECT_EQ(Tool({"pack", "list", "--home", player.home(), "--set", "main"}).out.substr(0, 6) + "|",
                  "First\t|");

        if (newestFirst) {
            ASSERT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Second"}).status, kExitOk);
            EXPECT_TRUE(player.shows(3, 60)) << "the first pack's picture comes back";
            ASSERT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "First"}).status, kExitOk);
        } else {
            const auto before = SetBytes(player.mainSet());
            const Outcome refused = Tool({"pack", "remove", "--home", player.home(), "--set", "main", "First"});
            ASSERT_EQ(refused.status, kExitFailure);
            EXPECT_NE(refused.err.find("CG 3 L：之后应用的头像包“Second”也改了它"), std::string::npos) << refused.err;
            EXPECT_EQ(SetBytes(player.mainSet()), before) << "a refusal writes nothing";
            ASSERT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Second"}).status, kExitOk);
            ASSERT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "First"}).status, kExitOk);
        }
        EXPECT_EQ(SetBytes(player.mainSet()), pristine);
    }
}

TEST(Packs, APortraitChangedBySomethingElseIsAConflictUntilForcedAndComesBackOnRemoval)
{
    WritersInstallation modder(8);
    const std::string pack = MakePack(modder, "Faces", {{1, 80}, {6, 81}});
    WritersInstallation player(8);
    Change(player, 6, 90);
    const auto changed = SetBytes(player.mainSet());
    const Outcome shown = Tool({"pack", "show", "--home", player.home(), pack});
    EXPECT_EQ(Lines(shown.out, "conflict "), "conflict CG 6: L=conflict M=conflict S=conflict\n");
    EXPECT_EQ(Lines(shown.out, "new"), "new CG 1: L=new M=new S=new\nnew=1\n");
    const Outcome refused = Tool({"pack", "apply", "--home", player.home(), pack});
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_EQ(SetBytes(player.mainSet()), changed) << "all or nothing: not even CG 1";

    ASSERT_EQ(Tool({"pack", "apply", "--home", player.home(), "--force", pack}).status, kExitOk);
    EXPECT_TRUE(player.shows(6, 81));
    Change(player, 1, 91);  // and again something else, after the pack
    const Outcome later = Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Faces"});
    ASSERT_EQ(later.status, kExitFailure);
    EXPECT_NE(later.err.find("CG 1 L：应用之后被别的修改改过"), std::string::npos) << later.err;
    ASSERT_EQ(Tool({"pack", "remove", "--home", player.home(), "--set", "main", "--force", "Faces"}).status, kExitOk);
    EXPECT_TRUE(player.shows(6, 90)) << "what the pack replaced comes back";
    EXPECT_TRUE(player.shows(1, WritersInstallation::PristineSeed(1)));
}

TEST(Packs, APackForAnotherEditionOrASetTheInstallationLacksIsRefused)
{
    WritersInstallation modder(8);
    const std::string pack = MakePack(modder, "Pk", {{2, 33}});
    WritersInstallation player(8);
    const auto pristine = SetBytes(player.mainSet());
    const Outcome base = Tool({"pack", "apply", "--home", player.home(), "--edition", "base", pack});
    EXPECT_EQ(base.status, kExitFailure);
    EXPECT_NE(base.err.find("pack-edition"), std::string::npos) << base.err;
    const std::string added = modder.root() + "/added.kaopack";
    // The writers' installation has no added library.
    const Outcome made = Tool({"pack", "make", "--home", modder.home(), "--set", "added", "--cg", "2", added});
    EXPECT_EQ(made.status, kExitFailure) << made.out;
    EXPECT_EQ(Tool({"pack", "make", "--home", modder.home(), "--set", "main", "--cg", "2-1", added}).status, kExitUsage);
    EXPECT_EQ(Tool({"pack", "make", "--home", modder.home(), "--set", "main", "--cg", "99", added}).status, kExitFailure);
    EXPECT_EQ(SetBytes(player.mainSet()), pristine);
}

// The set after a kill is as before or as after, never between, and the pack's record says the
// same: an apply that stands can be removed to the last byte.
TEST(Packs, AnApplyKilledAtAnyMomentLeavesTheSetAsBeforeOrAsAfter)
{
    WritersInstallation modder(24);
    std::vector<std::pair<int, int>> cgs;
    for (int cg = 0; cg < 24; ++cg) cgs.emplace_back(cg, 300 + cg);
    const std::string pack = MakePack(modder, "Many", cgs);
    const auto records = [](const WritersInstallation& inst) { return pack::PackRecords(inst.mainSet()).folder(); };
    // Kill points: when the pack's record is first on disk, when the journal is, and after a time.
    const std::vector<std::string> points = {"record", "journal", "0", "30", "80", "160", "320"};
    for (const std::string& point : points) {
        SCOPED_TRACE("killed at " + point);
        WritersInstallation player(24);
        const auto pristine = SetBytes(player.mainSet());
        ToolProcess p({"pack", "apply", "--home", player.home(), pack});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::string journal = library::SetJournalPath(player.mainSet());
        auto reached = [&] {
            if (point == "journal") return ::access(journal.c_str(), F_OK) == 0;
            if (point == "record") return ::access((records(player) + "/000001.pack.pending").c_str(), F_OK) == 0;
            return true;
        };
        while (!reached() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (point.front() >= '0' && point.front() <= '9') std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(point)));
        ::kill(p.pid(), SIGKILL);
        p.wait();

        const Outcome list = Tool({"pack", "list", "--home", player.home(), "--set", "main"});
        ASSERT_EQ(list.status, kExitOk) << list.err;
        if (list.out.empty()) {
            EXPECT_EQ(SetBytes(player.mainSet()), pristine) << "not applied: as before";
            ASSERT_EQ(Tool({"pack", "apply", "--home", player.home(), pack}).status, kExitOk) << "and it applies now";
        } else {
            for (auto [cg, seed] : cgs) EXPECT_TRUE(player.shows(cg, seed)) << "applied: as after, CG " << cg;
        }
        const Outcome removed = Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Many"});
        ASSERT_EQ(removed.status, kExitOk) << removed.err;
        EXPECT_EQ(SetBytes(player.mainSet()), pristine);
        EXPECT_EQ(player.leftovers(), std::vector<std::string>{});
    }
}


// A record an earlier version left pending once its write stood (killed before renaming it),
// without the fingerprints of what the write left: the set counts the pack as applied, and the
// next writer finishes the record from what the files hold, so that it comes off exactly.
TEST(Packs, ARecordAnEarlierVersionLeftPendingIsFinishedByTheNextWriter)
{
    WritersInstallation modder(8);
    const std::string pack = MakePack(modder, "Old", {{2, 40}, {5, 50}});
    WritersInstallation player(8);
    const auto pristine = SetBytes(player.mainSet());
    ASSERT_EQ(Tool({"pack", "apply", "--home", player.home(), pack}).status, kExitOk);
    const std::string folder = pack::PackRecords(player.mainSet()).folder();
    auto record = pack::ParsePackRecord(ReadBytes(folder + "/000001.pack"), "record");
    ASSERT_TRUE(record) << record.error().message;
    for (pack::RecordItem& item : record->items) item.written = {};
    const std::vector<uint8_t> left = pack::PackRecordBytes(*record);
    ASSERT_TRUE(library::WriteFileAtomically(folder + "/000001.pack.pending", left));
    fs::remove(folder + "/000001.pack");

    EXPECT_EQ(Tool({"pack", "list", "--home", player.home(), "--set", "main"}).out.substr(0, 4), "Old\t");
    const Outcome removed = Tool({"pack", "remove", "--home", player.home(), "--set", "main", "Old"});
    ASSERT_EQ(removed.status, kExitOk) << removed.err;
    EXPECT_EQ(SetBytes(player.mainSet()), pristine);
    EXPECT_EQ(player.leftovers(), std::vector<std::string>{});
}

// Under an address-space limit (ulimit -v) too small for the heap kaotool reserves ahead, it goes
// on with the allocator's defaults: the apply is written, nothing fails for want of memory.
TEST(Packs, AnApplyUnderAMemoryLimitGoesOnWithoutTheReservedHeap)
{
    if (kao::testing::kAddressSanitizer) GTEST_SKIP() << kao::testing::kNoAddressLimitReason;
    WritersInstallation modder(8);
    const std::string pack = MakePack(modder, "Small", {{2, 40}});
    WritersInstallation player(8);
    ProcessOptions limited;
    limited.addressSpaceLimit = 512LL << 20;
    const ProcessResult applied = RunToolProcess({"pack", "apply", "--home", player.home(), pack}, limited);
    ASSERT_EQ(applied.status, kExitOk) << applied.err;
    EXPECT_TRUE(player.shows(2, 40));
}
}  // namespace
}  // namespace kao::tool::testing
