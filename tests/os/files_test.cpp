// The system's file calls behave alike on every system: locks keep lockers apart without
// stopping anyone's reads and writes, a temporary is renamed over a file another holder has open,
// and errors are told in the same terms.

#include "os/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

namespace kao::os {
namespace {

class Folder {
public:
    Folder()
    {
        std::random_device random;
        for (;;) {
            root_ = std::filesystem::temp_directory_path() / ("kao-os-" + std::to_string(random()));
            if (std::filesystem::create_directory(root_)) break;
        }
    }
    ~Folder() { std::filesystem::remove_all(root_); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

std::string WriteNew(const std::string& path, const std::string& bytes)
{
    FileHandle file = kNoFile;
    std::string name;
    EXPECT_EQ(CreateTemporary(path, ".part", file, name), 0);
    std::size_t done = 0;
    EXPECT_EQ(WriteAt(file, 0, bytes.data(), bytes.size(), done), 0);
    EXPECT_EQ(done, bytes.size());
    EXPECT_EQ(Flush(file), 0);
    EXPECT_EQ(Close(file), 0);
    return name;
}

std::string ReadAll(FileHandle file, std::size_t n)
{
    std::string bytes(n, '\0');
    std::size_t done = 0;
    EXPECT_EQ(ReadAt(file, 0, bytes.data(), n, done), 0);
    bytes.resize(done);
    return bytes;
}

TEST(Files, LocksKeepLockersApartButNeverReadersAndWriters)
{
    Folder folder;
    const std::string path = folder.path("KAO_M.V13");
    ASSERT_EQ(Rename(WriteNew(path, "0123456789"), path, false), 0);

    FileHandle writerLock = kNoFile, readerLock = kNoFile, data = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, writerLock), 0);
    ASSERT_EQ(OpenFile(path, Access::Read, readerLock), 0);
    ASSERT_EQ(OpenFile(path, Access::ReadWrite, data), 0);

    ASSERT_EQ(TryLock(writerLock, LockKind::Exclusive), 0);
    EXPECT_EQ(TryLock(readerLock, LockKind::Shared), EWOULDBLOCK);
    EXPECT_EQ(TryLock(readerLock, LockKind::Exclusive), EWOULDBLOCK);
    // The holder of the lock writes and reads through its own other handle.
    std::size_t done = 0;
    EXPECT_EQ(WriteAt(data, 2, "ab", 2, done), 0);
    EXPECT_EQ(ReadAll(data, 64), "01ab456789");

    EXPECT_EQ(Close(writerLock), 0);  // the lock goes with its handle
    EXPECT_EQ(TryLock(readerLock, LockKind::Shared), 0);
    FileHandle second = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, second), 0);
    EXPECT_EQ(TryLock(second, LockKind::Shared), 0);
    EXPECT_EQ(TryLock(data, LockKind::Exclusive), EWOULDBLOCK);
    for (FileHandle f : {readerLock, second, data}) EXPECT_EQ(Close(f), 0);
}

TEST(Files, TemporaryRenamedIntoPlaceWhileTheOldFileIsOpen)
{
    Folder folder;
    const std::string path = folder.path("kaoedit-journal");
    ASSERT_EQ(Rename(WriteNew(path, "old"), path, false), 0);

    FileHandle reader = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, reader), 0);
    const std::string temp = WriteNew(path, "new bytes");
    EXPECT_EQ(temp.rfind(path + ".", 0), 0u);
    EXPECT_EQ(temp.substr(temp.size() - 5), ".part");
    EXPECT_EQ(Rename(temp, path, false), EEXIST);
    // A reader that lets go a moment later: the rename replaces the file, at once where the
    // system allows it, else once the reader is done.
    std::string readerSaw;
    std::thread lettingGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        readerSaw = ReadAll(reader, 64);
        EXPECT_EQ(Close(reader), 0);
    });
    EXPECT_EQ(Rename(temp, path, true), 0);
    lettingGo.join();
    EXPECT_EQ(readerSaw, "old");  // the reader keeps what it opened

    FileHandle now = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, now), 0);
    EXPECT_EQ(ReadAll(now, 64), "new bytes");
    FileFacts facts;
    ASSERT_EQ(FactsOf(now, facts), 0);
    EXPECT_EQ(facts.size, 9);
    EXPECT_TRUE(facts.regular);
    EXPECT_EQ(Close(now), 0);
    EXPECT_EQ(FolderNames(folder.root()), std::vector<std::string>{"kaoedit-journal"});
}

TEST(Files, SameFileSameIdentityAndErrorsInOneLanguage)
{
    Folder folder;
    const std::string path = folder.path("a");
    ASSERT_EQ(Rename(WriteNew(path, "x"), path, false), 0);
    FileHandle file = kNoFile;
    ASSERT_EQ(OpenFile(path, Access::Read, file), 0);
    FileFacts byHandle, byPath, other;
    ASSERT_EQ(FactsOf(file, byHandle), 0);
    ASSERT_EQ(FactsOfPath(path, byPath), 0);
    EXPECT_EQ(byHandle.device, byPath.device);
    EXPECT_EQ(byHandle.inode, byPath.inode);
    EXPECT_EQ(byHandle.modifiedNs, byPath.modifiedNs);
    EXPECT_GT(byHandle.modifiedNs, int64_t{1500000000} * 1000000000);
    ASSERT_EQ(FactsOfPath(folder.root(), other), 0);
    EXPECT_NE(other.inode, byPath.inode);
    EXPECT_FALSE(other.regular);
    // Removed while open, the name goes at once or when the last holder closes.
    EXPECT_EQ(Remove(path), 0);
    EXPECT_EQ(Close(file), 0);

    FileHandle missing = kNoFile;
    EXPECT_EQ(OpenFile(folder.path("missing"), Access::Read, missing), ENOENT);
    EXPECT_EQ(FactsOfPath(folder.path("missing"), other), ENOENT);
    EXPECT_EQ(Remove(folder.path("missing")), ENOENT);
    EXPECT_EQ(Rename(folder.path("missing"), path, true), ENOENT);
    EXPECT_TRUE(FolderNames(folder.root()).empty());
    EXPECT_TRUE(FolderNames(folder.path("missing")).empty());
}

}  // namespace
}  // namespace kao::os
