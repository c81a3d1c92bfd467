// Whole-file locks between two processes on Windows: a second process is kept out while the
// first holds the lock, and the lock goes with the first when it is killed mid-hold.
//
// The holder is this same test program, started again with a filter for the holder's case and
// the file to lock in its environment.

#include "os/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace kao::os {
namespace {

namespace fs = std::filesystem;

std::string Utf8Path(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Runs only in the started holder: locks the file, says so, and waits to be killed.
TEST(LockHolder, HoldsTheLockUntilKilled)
{
    const char* path = std::getenv("KAO_TEST_LOCK_FILE");
    if (!path) GTEST_SKIP() << "run by LocksBetweenProcesses only";
    FileHandle file = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, file), 0);
    ASSERT_EQ(TryLock(file, LockKind::Exclusive), 0);
    std::ofstream(std::string(path) + ".held") << "held";
    std::this_thread::sleep_for(std::chrono::minutes(2));
    FAIL() << "the holder was not killed";
}

TEST(LocksBetweenProcesses, KeptOutWhileHeldAndFreedByTheHoldersKill)
{
    const fs::path folder = fs::temp_directory_path() / ("kao-lock-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path set = folder / "KAO_M.V13";
    std::ofstream(set, std::ios::binary) << "portraits";
    const fs::path held = fs::path(set).concat(".held");

    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=LockHolder.*";
    ASSERT_TRUE(SetEnvironmentVariableW(L"KAO_TEST_LOCK_FILE", set.wstring().c_str()));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION holder{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &holder));
    SetEnvironmentVariableW(L"KAO_TEST_LOCK_FILE", nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(held) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(held)) << "the holder never took its lock";

    FileHandle file = kNoFile;
    ASSERT_EQ(OpenFile(Utf8Path(set), Access::ReadWrite, file), 0);
    EXPECT_EQ(TryLock(file, LockKind::Shared), EWOULDBLOCK);
    EXPECT_EQ(TryLock(file, LockKind::Exclusive), EWOULDBLOCK);
    // The lock keeps lockers out, never the file's own reads and writes.
    std::size_t done = 0;
    char byte = 0;
    EXPECT_EQ(ReadAt(file, 0, &byte, 1, done), 0);
    EXPECT_EQ(byte, 'p');

    // Killed, as by the task manager: the system drops its lock.
    ASSERT_TRUE(TerminateProcess(holder.hProcess, 9));
    WaitForSingleObject(holder.hProcess, INFINITE);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    int taken = EWOULDBLOCK;
    for (int i = 0; i < 100 && taken == EWOULDBLOCK; ++i) {
        taken = TryLock(file, LockKind::Exclusive);
        if (taken == EWOULDBLOCK) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(taken, 0);
    Close(file);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kao::os
