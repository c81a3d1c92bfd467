/*
 * Tests for FileBatch, which stages named files in one folder and puts them under their final
 * names only when commit() succeeds. The first test fills a batch from four threads and replaces
 * one existing file, once for each Flush mode. It checks that no final name exists before the
 * commit, that every name exists after it, and that no temporary file is left. The second test
 * checks that a batch destroyed without a commit leaves nothing behind. It also checks that a file
 * created under a staged name before the commit makes commit fail with "file-exists" and keeps
 * that file's bytes.
 */
#include "library/file_batch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "library_fixture.h"

namespace kao::library {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;

// Every byte of the result equals the seed, so a file's length and content identify which add
// wrote it: file i holds 1000 + i bytes of value i.
std::vector<uint8_t> Bytes(int seed, std::size_t n) { return std::vector<uint8_t>(n, static_cast<uint8_t>(seed)); }

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorted, so a comparison of names does not depend on the order the directory iterator returns
    // them in.
    std::sort(names.begin(), names.end());
    return names;
}

Status Add(FileBatch& batch, const std::string& name, const std::vector<uint8_t>& bytes)
{
    return batch.add(name, bytes.data(), bytes.size());
}

TEST(FileBatch, NothingReachesAFinalNameBeforeTheCommitAndEverythingAfterIt)
{
    for (FileBatch::Flush flush : {FileBatch::Flush::EachFile, FileBatch::Flush::FileSystem}) {
        TempDir dir;
        std::ofstream(dir.path("old")) << "old";
        {
            // The third argument is true here, and the test expects the existing "old" to be
            // replaced at commit; the second test passes false and expects an existing name to
            // fail the commit.
            FileBatch batch(dir.root().string(), flush, true);
            std::vector<std::thread> writers;
            // Thread t adds the names t, t + 4, t + 8 and so on below 40, so the four threads add
            // ten names each with no overlap, 40 in all.
            for (int t = 0; t < 4; ++t)
                writers.emplace_back([&, t] {
                    for (int i = t; i < 40; i += 4) EXPECT_TRUE(Add(batch, std::to_string(i), Bytes(i, 1000 + i)));
                });
            for (auto& w : writers) w.join();
            EXPECT_TRUE(Add(batch, "old", Bytes(99, 10)));
            // 40 names from the threads plus the staged "old" make 41 files in the batch.
            EXPECT_EQ(batch.size(), 41u);
            EXPECT_FALSE(fs::exists(dir.path("0")));
            EXPECT_EQ(ReadBytes(dir.path("old")), std::vector<uint8_t>({'o', 'l', 'd'}));
            ASSERT_TRUE(batch.commit());
        }
        // The 40 new files plus the replaced "old" make 41 entries; any temporary file still in
        // the folder would raise this count.
        EXPECT_EQ(Names(dir.root()).size(), 41u) << "no temporary left";
        for (int i = 0; i < 40; ++i) EXPECT_EQ(ReadBytes(dir.path(std::to_string(i))), Bytes(i, 1000 + i)) << i;
        EXPECT_EQ(ReadBytes(dir.path("old")), Bytes(99, 10)) << "replaced";
    }
}

TEST(FileBatch, WhatIsNotCommittedLeavesNothingAndAFileThatAppearedMeanwhileIsKept)
{
    TempDir dir;
    {
        FileBatch batch(dir.root().string(), FileBatch::Flush::FileSystem, false);
        ASSERT_TRUE(Add(batch, "a", Bytes(1, 100)));
    }
    // The batch went out of scope without commit(), so even its staged data must be gone from the
    // folder.
    EXPECT_TRUE(Names(dir.root()).empty()) << "dropped without a commit";

    FileBatch batch(dir.root().string(), FileBatch::Flush::FileSystem, false);
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(Add(batch, name, Bytes(2, 100)));
    // "b" appears on disk after it was staged and before the commit, with different content.
    std::ofstream(dir.path("b")) << "theirs";
    const Status committed = batch.commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().tag, "file-exists");
    // The message ends with the file's path (its separators as the batch joined them).
    const std::string& message = committed.error().message;
    // The path follows the last full-width colon in the message; the colon's whole byte length is
    // skipped because rfind returns the position of its first byte.
    const std::string named = message.substr(message.rfind("：") + std::string("：").size());
    // Both sides are normalised, so a doubled or differing separator in the batch's joined path
    // does not fail the comparison.
    EXPECT_EQ(fs::path(named).lexically_normal(), fs::path(dir.path("b")).lexically_normal()) << message;
    EXPECT_EQ(ReadBytes(dir.path("b")), std::vector<uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
    // Only a name published before the failing "b" may exist, and "b" itself keeps the other
    // writer's content; "c" and every temporary must be absent.
    for (const std::string& name : Names(dir.root()))
        EXPECT_TRUE(name == "a" || name == "b") << name << ": nothing after the failure, no temporary";
    // The test does not fix whether "a" was published before the failure, but if it was, it must
    // hold its full staged bytes.
    if (fs::exists(dir.path("a"))) {
        EXPECT_EQ(ReadBytes(dir.path("a")), Bytes(2, 100));
    }
}

}  // namespace
}  // namespace kao::library
