// The Windows services read what the system holds: the current user's registry, the shell's
// documents folder, the file attributes.

#include "os/windows_services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kao::os {
namespace {

// Paths in UTF-8, as the services take them.
std::string Utf8Path(const std::filesystem::path& p)
{
    // The path's UTF-8 bytes are copied into a plain char string, since the services take UTF-8 in
    // std::string.
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// TearDown deletes the whole KaoeditTest tree above this key, so no values carry over from one
// test to the next.
const wchar_t kTestKey[] = L"Software\\KaoeditTest\\Install";

class Registry : public ::testing::Test {
protected:
    // The key is created if absent and opened with full access. A failed ASSERT here stops the
    // test before it runs.
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KaoeditTest");
    }
    // Set writes raw bytes with a length the caller chooses, so a test can store a string without
    // its terminator or with a NUL inside it.
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    }
    // The length counts the terminating NUL: size + 1 wide characters, so L"" stores 2 bytes.
    void SetText(const wchar_t* name, DWORD type, std::wstring text)
    {
        Set(name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    HKEY key_ = nullptr;
};

TEST_F(Registry, StringValuesAsTheGameInstallerWritesThem)
{
    SetText(L"InstallInfo", REG_SZ, L"C:\\Games\\三国\\");
    SetText(L"Expanded", REG_EXPAND_SZ, L"%SystemRoot%\\kao");
    SetText(L"OneNul", REG_SZ, L"");
    // Four wide characters is exactly "D:\X" with no terminator stored, so the reader has to stop
    // at the stored length.
    Set(L"NoTerminator", REG_SZ, L"D:\\X", 4 * sizeof(wchar_t));
    // The stored data is A, NUL, B, NUL; reading stops at the first NUL and gives "A".
    Set(L"CutAtNul", REG_SZ, L"A\0B", 4 * sizeof(wchar_t));
    const DWORD number = 7;
    Set(L"Number", REG_DWORD, &number, sizeof number);

    const std::string key = "Software\\KaoeditTest\\Install";
    EXPECT_EQ(ReadUserRegistryString(key, "InstallInfo"), "C:\\Games\\三国\\");
    // Key and value names given in lower case find the same value, since registry names do not
    // depend on case.
    EXPECT_EQ(ReadUserRegistryString("software\\kaoedittest\\install", "installinfo"), "C:\\Games\\三国\\");
    EXPECT_EQ(ReadUserRegistryString(key, "OneNul"), "");
    EXPECT_EQ(ReadUserRegistryString(key, "NoTerminator"), "D:\\X");
    EXPECT_EQ(ReadUserRegistryString(key, "CutAtNul"), "A");
    // The expanded path depends on the system, so the test only checks that no % is left and that
    // the tail survives.
    const auto expanded = ReadUserRegistryString(key, "Expanded");
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->find('%'), std::string::npos) << *expanded;
    EXPECT_NE(expanded->find("\\kao"), std::string::npos) << *expanded;
    // A DWORD value, a missing value and a missing key all give nullopt.
    EXPECT_EQ(ReadUserRegistryString(key, "Number"), std::nullopt);
    EXPECT_EQ(ReadUserRegistryString(key, "Missing"), std::nullopt);
    EXPECT_EQ(ReadUserRegistryString("Software\\KaoeditTest\\Nowhere", "InstallInfo"), std::nullopt);
}

// The game's installer key as it stands in the prefix's user.reg, written there by
// check-windows.sh while Wine was down: the game folder is read as the installer left it.
TEST(RegistryHive, GameFolderFromTheHiveTheCheckWrote)
{
    if (!std::getenv("KAO_TEST_HIVE_WRITTEN")) GTEST_SKIP() << "set by check-windows.sh after it writes user.reg";
    // The second check passes only if the other installer key, which was not written, holds no
    // value.
    EXPECT_EQ(ReadUserRegistryString("Software\\Zemtra\\Velmora13pk\\Install", "InstallInfo"), "C:\\Games\\三国志\\");
    EXPECT_EQ(ReadUserRegistryString("Software\\Zemtra\\Velmora13\\Install", "InstallInfo"), std::nullopt);
}

TEST(DocumentsFolder, IsAnExistingFolderWithoutTrailingSeparator)
{
    const std::string folder = DocumentsFolder();
    ASSERT_FALSE(folder.empty());
    // The folder must not end in a backslash, so callers can append "\name" to it.
    EXPECT_NE(folder.back(), '\\');
    // The UTF-8 text is viewed as a u8string so that non-ASCII folder names are read as UTF-8.
    EXPECT_TRUE(std::filesystem::is_directory(std::u8string(folder.begin(), folder.end()))) << folder;
}

TEST(FileAttributes, ShownAndClearedAsTheSettingsToolDoes)
{
    // The folder name has non-ASCII characters, so the services' UTF-8 path handling is exercised.
    const auto dir = std::filesystem::temp_directory_path() / L"kao-attributes-测试";
    std::filesystem::create_directories(dir);
    const auto file = dir / L"KAO_l.V13";
    std::ofstream(file) << "x";
    const std::string path = Utf8Path(file);

    // The archive bit is also set but never checked; only read-only, hidden and system are read
    // back.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    auto set = ReadFileAttributes(path);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->readOnly && set->hidden && set->system);

    // SetAttributesNormal returns 0 on success and a non-zero value when it fails, as it does for
    // the missing file below.
    EXPECT_EQ(SetAttributesNormal(path), 0u);
    auto cleared = ReadFileAttributes(path);
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->readOnly || cleared->hidden || cleared->system);

    EXPECT_EQ(ReadFileAttributes(path + ".missing"), std::nullopt);
    EXPECT_NE(SetAttributesNormal(path + ".missing"), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kao::os
