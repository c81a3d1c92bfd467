// What a batch costs in flushes, counted where the program asks the system for them (a library
// loaded ahead of the C library): every command that writes a set flushes a few times per batch,
// by phase, and as often for a hundred portraits as for ten.

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tool_process.h"
#include "writers_fixture.h"

namespace kao::tool::testing {
namespace {

// A batch's phases: its originals and records, the journal's name, the files, the journal's
// removal, the commit. Room to spare, none for a flush per portrait.
constexpr int kMostFlushes = 20;

struct Counted {
    int flushes = 0;
    std::string kinds;  // "fsync syncfs ..." in the order asked, to show what a failure was
    ProcessResult result;
};

// Runs kaotool with every flush it asks for counted.
Counted RunCounted(const WritersInstallation& inst, const std::string& name, std::vector<std::string> args)
{
    const std::string log = inst.root() + "/flushes-" + name;
    std::string asan = "verify_asan_link_order=0";  // the counter comes first, sanitized or not
    if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given) asan = std::string(given) + ":" + asan;
    Counted c;
    c.result = RunToolProcess(std::move(args), {{"LD_PRELOAD=" KAO_FLUSH_SHIM, "KAO_FLUSH_LOG=" + log, "ASAN_OPTIONS=" + asan}});
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        ++c.flushes;
        c.kinds += (c.kinds.empty() ? "" : " ") + line;
    }
    return c;
}

TEST(FlushCount, EveryCommandThatWritesASetFlushesByPhaseNotByPortrait)
{
    // In order: a modder imports a folder, makes a pack of it and puts the originals back; a
    // player saves one portrait, applies the pack and removes it. Each writes first originals
    // but the restore, which puts them back.
    const char* const commands[] = {"import-set", "restore --all", "write", "pack apply", "pack remove"};
    std::map<std::string, std::map<int, int>> counts;  // command, portraits: flushes
    for (const int portraits : {10, 100}) {
        WritersInstallation modder(portraits + 1), player(portraits + 1);
        std::vector<int> cgs;
        for (int cg = 0; cg < portraits; ++cg) cgs.push_back(cg);
        const std::string folder = modder.pictures("new", cgs, 7);
        const std::string pack = modder.root() + "/all.kaopack";
        const auto files = player.portraitFiles("one", 9);
        const std::string last = std::to_string(portraits);  // outside the pack
        for (const std::string command : commands) {
            const bool modders = command == "import-set" || command == "restore --all";
            const WritersInstallation& inst = modders ? modder : player;
            const std::string home = inst.home();
            std::vector<std::string> args;
            if (command == "import-set") args = {"import-set", "--home", home, "--set", "main", folder};
            if (command == "restore --all") {
                const ProcessResult made = RunToolProcess({"pack", "make", "--home", home, "--set", "main", "--cg",
                                                           "0-" + std::to_string(portraits - 1), "--name", "all", pack});
                ASSERT_EQ(made.status, 0) << made.err;
                args = {"restore", "--home", home, "--set", "main", "--all"};
            }
            if (command == "write") args = {"write", "--home", home, "--set", "main", "--cg", last, files[0], files[1], files[2]};
            if (command == "pack apply") args = {"pack", "apply", "--home", home, pack};
            if (command == "pack remove") args = {"pack", "remove", "--home", home, "--set", "main", "all"};
            const Counted c = RunCounted(inst, command + std::to_string(portraits), args);
            ASSERT_EQ(c.result.status, 0) << command << ", " << portraits << " portraits\n" << c.result.out << c.result.err;
            EXPECT_LE(c.flushes, kMostFlushes) << command << ", " << portraits << " portraits: " << c.kinds;
            counts[command][portraits] = c.flushes;
        }
        for (const WritersInstallation* inst : {&modder, &player}) {
            EXPECT_TRUE(inst->shows(0, WritersInstallation::PristineSeed(0))) << "the originals are back, the pack came off";
            EXPECT_TRUE(inst->leftovers().empty()) << inst->leftovers().front();
        }
        EXPECT_TRUE(player.shows(portraits, 9));
    }
    for (const std::string command : commands)
        EXPECT_EQ(counts[command][10], counts[command][100]) << command << ": flushes grow with the portraits of a batch";
}

}  // namespace
}  // namespace kao::tool::testing
