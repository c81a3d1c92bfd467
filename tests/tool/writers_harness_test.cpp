// Several kaotool writers on one library set, started a little apart, from one program folder or
// from several: every round ends with each writer's reported result matching the files, every
// changed portrait's kept original equal to the set before the round, and no journal left.

#include <QString>

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "library/set_lock.h"
#include "tool_process.h"
#include "writers_fixture.h"

namespace kao::tool::testing {
namespace {

struct Writer {
    std::string home;
    std::vector<int> cgs;
    int seed = 0;
    bool single = false;  // kaotool write of one portrait instead of import-set
    int delayMs = 0;      // after the writer before it
};

std::vector<std::string> Args(const WritersInstallation& inst, const Writer& w, int index)
{
    if (w.single) {
        const auto files = inst.portraitFiles("w" + std::to_string(index), w.seed);
        return {"write", "--home", w.home, "--set", "main", "--cg", std::to_string(w.cgs.front()), files[0], files[1], files[2]};
    }
    return {"import-set", "--home", w.home, "--set", "main", inst.pictures("w" + std::to_string(index), w.cgs, w.seed)};
}

// Runs the writers of one round and checks what each said against the files; a description of
// every mismatch, empty when the round is right.
std::string RunRound(WritersInstallation& inst, std::vector<Writer> writers)
{
    std::vector<std::vector<std::string>> args;
    for (std::size_t i = 0; i < writers.size(); ++i) args.push_back(Args(inst, writers[i], static_cast<int>(i)));
    std::vector<std::unique_ptr<ToolProcess>> running;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(writers[i].delayMs));
        running.push_back(std::make_unique<ToolProcess>(args[i], ProcessOptions{{"KAO_LOCK_WAIT_MS=30000"}}));
    }
    std::vector<ProcessResult> results;
    for (auto& p : running) results.push_back(p->wait());

    std::ostringstream problems;
    std::vector<std::vector<int>> seedsOf(static_cast<std::size_t>(inst.count()));
    for (std::size_t i = 0; i < writers.size(); ++i) {
        const Writer& w = writers[i];
        const ProcessResult& r = results[i];
        const std::string said = w.single ? "written cg=" + std::to_string(w.cgs.front()) + " set=main\n"
                                          : "written=" + std::to_string(w.cgs.size()) + "\n";
        if (r.status == 0 && r.out.find(said) != std::string::npos) {
            for (int cg : w.cgs) seedsOf[static_cast<std::size_t>(cg)].push_back(w.seed);
        } else if (r.status == 1 && r.err.find(library::kLibraryBusyText) != std::string::npos &&
                   r.out.find("write CG") == std::string::npos) {
            // Gave up waiting and said so: it must have changed nothing, checked below.
        } else {
            problems << "writer " << i << " exit " << r.status << (r.timedOut ? " (timed out)" : "") << "\n" << r.out << r.err;
        }
    }
    for (int cg = 0; cg < inst.count(); ++cg) {
        const auto& seeds = seedsOf[static_cast<std::size_t>(cg)];
        if (seeds.empty()) {
            if (!inst.shows(cg, WritersInstallation::PristineSeed(cg)) || inst.sizesWritten(cg))
                problems << "CG " << cg << " was changed, but no writer said it wrote it\n";
            continue;
        }
        if (std::none_of(seeds.begin(), seeds.end(), [&](int seed) { return inst.shows(cg, seed); }))
            problems << "CG " << cg << " shows none of the pictures its writers said they wrote\n";
        if (!inst.sizesWritten(cg)) problems << "CG " << cg << ": a size table lost its update\n";
        if (!inst.originalKeptIsPristine(cg)) problems << "CG " << cg << ": the kept original is not the set before the round\n";
    }
    for (const std::string& left : inst.leftovers()) problems << "left behind: " << left << "\n";
    return problems.str();
}

std::vector<int> SomeCgs(std::mt19937& rng, int count, int from, int to)
{
    std::vector<int> all;
    for (int cg = from; cg < to; ++cg) all.push_back(cg);
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(static_cast<std::size_t>(count));
    std::sort(all.begin(), all.end());
    return all;
}

TEST(WritersHarness, TwoAndThreeWritersOnOneSetEndAsTheySaid)
{
    struct Shape {
        const char* name;
        int writers;
        bool otherHomes;  // the second (and third) writer from a program folder of its own
        int rounds;
    };
    const Shape shapes[] = {
        {"two writers, one program folder", 2, false, 6},
        {"two writers, two program folders", 2, true, 6},
        {"three writers, two program folders", 3, true, 6},
    };
    std::mt19937 rng(13);
    int roundsRun = 0;
    for (const Shape& shape : shapes)
        for (int round = 0; round < shape.rounds; ++round) {
            WritersInstallation inst(16);
            const std::string home2 = inst.otherHome("home2");
            std::vector<Writer> writers;
            for (int w = 0; w < shape.writers; ++w) {
                Writer writer;
                writer.home = shape.otherHomes && w > 0 ? home2 : inst.home();
                writer.single = w == 2;
                // Overlapping choices from a few portraits, so that writers meet on some.
                writer.cgs = SomeCgs(rng, writer.single ? 1 : 3, 0, 8);
                writer.seed = 1 + round * 10 + w;
                writer.delayMs = w == 0 ? 0 : std::uniform_int_distribution<int>(0, 120)(rng);
                writers.push_back(writer);
            }
            const std::string problems = RunRound(inst, writers);
            EXPECT_TRUE(problems.empty()) << shape.name << ", round " << round << ":\n" << problems;
            ++roundsRun;
        }
    RecordProperty("rounds", roundsRun);
}

}  // namespace
}  // namespace kao::tool::testing
