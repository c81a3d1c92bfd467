// Applying a pack with a cancel: wherever the cancel comes before the write's journal (the plan,
// the record of what the write replaces, the writer's preparation of its bytes), the apply stops
// there and leaves the set, its records and its kept originals as they were.

#include <gtest/gtest.h>

#include "config/save_journal.h"
#include "installation.h"
#include "library/library_writer.h"
#include "library/set_access.h"
#include "library_fixture.h"
#include "pack/pack_apply.h"
#include "pack/pack_make.h"
#include "platform/program_folder.h"

namespace kao::pack {
namespace {

using kao::testing::TestInstallation;

library::SetPaths MainSet(const TestInstallation& inst)
{
    library::SetPaths set;
    for (int s = 0; s < 3; ++s) set[s] = inst.library(LibrarySet::Main, static_cast<PortraitSize>(s)).toStdString();
    return set;
}

TEST(PackApply, ACancelAnywhereBeforeTheJournalLeavesTheSetAsItWas)
{
    // Three portraits, one of them block-compressed, so that the writer encodes.
    constexpr int kCgs[] = {2, 5, 6};
    TestInstallation modder(8, 8, {2});
    for (int cg : kCgs) ASSERT_TRUE(library::WritePortraits(MainSet(modder), cg, library::testing::PatternPortrait(40 + cg), {}));
    MakeRequest request;
    request.name = "Autumn";
    auto made = MakePack(MainSet(modder), request, {});
    ASSERT_TRUE(made) << made.error().message;
    auto pack = ReadPack(made->bytes);
    ASSERT_TRUE(pack) << pack.error().message;

    TestInstallation inst(8, 8, {2});
    platform::SetProgramFolder(inst.home());
    const config::PathSet paths = config::ResolvePathSet(Edition::Expansion);
    const library::SetPaths set = MainSet(inst);
    const std::vector<std::vector<uint8_t>> before = {library::testing::ReadBytes(set[0]), library::testing::ReadBytes(set[1]),
                                                      library::testing::ReadBytes(set[2])};
    const int n = static_cast<int>(std::size(kCgs));
    // Each step the apply reports before its write: the plan's, then the record's.
    for (int at = 1; at <= 2 * n; ++at) {
        SCOPED_TRACE(at);
        std::atomic<bool> stop{false};
        std::vector<int> steps;
        ApplyOptions options;
        options.stop = &stop;
        options.progress = [&](int done, int total) {
            steps.push_back(done);
            EXPECT_EQ(total, 2 * n + 1);
            if (done == at) stop = true;
        };
        const Result<ApplyReport> report = ApplyPack(paths, *pack, options);
        ASSERT_FALSE(report) << "the apply went on to its end after steps " << ::testing::PrintToString(steps);
        EXPECT_EQ(report.error().tag, "cancelled") << report.error().message;
        for (int s = 0; s < 3; ++s) EXPECT_EQ(library::testing::ReadBytes(set[s]), before[s]) << "size " << s;
        auto applied = ListApplied(set, {});
        ASSERT_TRUE(applied);
        EXPECT_TRUE(applied->empty());
        EXPECT_TRUE(library::KeptOriginals(set).empty()) << "no original kept for a write that never was";
    }
    // Uncancelled, it writes.
    const Result<ApplyReport> report = ApplyPack(paths, *pack, {});
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->written, n);
    platform::SetProgramFolder(QString());
}

}  // namespace
}  // namespace kao::pack
