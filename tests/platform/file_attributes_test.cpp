/*
 * Checks how DOS-style attributes are read and changed on a POSIX file system. Read-only is the
 * owner write bit of the mode. Hidden and system come from the user.DOSATTRIB extended attribute,
 * and a leading dot in the name also makes a file hidden. ParseDosAttrib turns that attribute's
 * text into the kDos bit flags. Each fixture test first writes a one-byte file into its own
 * temporary folder.
 */
#include "platform/file_attributes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <sys/stat.h>
#include <sys/xattr.h>

using namespace Qt::StringLiterals;
using namespace kao::platform;

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The 07777 mask keeps only permission, set-id and sticky bits, dropping the file type bits,
    // so the result compares directly with chmod values such as 0654.
    return st.st_mode & 07777;
}

class FileAttributesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.path() + u"/KAO_M.V13"_s;
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // False where the temporary folder's file system keeps no user attributes.
    bool SetDosAttrib(const char* value)
    {
        // The length is strlen(value), so the stored attribute carries no terminating nul.
        return ::setxattr(QFile::encodeName(path_).constData(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(FileAttributesTest, ReadOnlyIsTheOwnerWriteBitAndNormalAddsOnlyThatBit)
{
    // In 0454 the owner has read only, so the file reads as read-only. Setting normal adds just
    // the owner write bit: 0454 | 0200 = 0654, and the group (5) and other (4) digits must come
    // back unchanged.
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0454), 0);
    const auto before = ReadFileAttributes(path_);
    ASSERT_TRUE(before.ok());
    EXPECT_TRUE(before->readOnly);

    ASSERT_TRUE(SetAttributesNormal(path_).ok());
    EXPECT_EQ(ModeOf(path_), mode_t(0654)) << "group and other bits untouched";
    EXPECT_FALSE(ReadFileAttributes(path_)->readOnly);
}

TEST_F(FileAttributesTest, HiddenAndSystemComeFromDosAttribAndNormalClearsThem)
{
    // By the parse cases below, 0x26 holds hidden (0x2), system (0x4) and the bit 0x22 adds beside
    // hidden, archive (0x20).
    if (!SetDosAttrib("0x26")) GTEST_SKIP() << "no user extended attributes on this file system";
    const auto attributes = ReadFileAttributes(path_);
    ASSERT_TRUE(attributes.ok());
    EXPECT_TRUE(attributes->hidden);
    EXPECT_TRUE(attributes->system);
    EXPECT_FALSE(attributes->readOnly) << "read-only is the mode bit, not the attribute";

    // ClearReadOnly is expected to remove the whole attribute, not just rewrite it: hidden and
    // system read false afterwards, and getxattr fails.
    ASSERT_TRUE(ClearReadOnly(path_).ok());
    const auto cleared = ReadFileAttributes(path_);
    EXPECT_FALSE(cleared->hidden);
    EXPECT_FALSE(cleared->system);
    char buffer[16];
    EXPECT_LT(::getxattr(QFile::encodeName(path_).constData(), "user.DOSATTRIB", buffer, sizeof buffer), 0);
}

TEST_F(FileAttributesTest, DotNameIsHidden)
{
    const QString dotted = dir_.path() + u"/.hidden"_s;
    ASSERT_TRUE(QFile::copy(path_, dotted));
    // Only the name differs between the two files, so hidden here comes from the leading dot.
    EXPECT_TRUE(ReadFileAttributes(dotted)->hidden);
    EXPECT_FALSE(ReadFileAttributes(path_)->hidden);
}

TEST_F(FileAttributesTest, MissingFile)
{
    const QString missing = dir_.path() + u"/nothing"_s;
    EXPECT_EQ(ReadFileAttributes(missing).error().tag, "file-missing");
    EXPECT_EQ(SetAttributesNormal(missing).error().tag, "file-missing");
    // Unlike reading or setting normal, which report file-missing, ClearReadOnly succeeds on a
    // missing file and must not create it.
    EXPECT_TRUE(ClearReadOnly(missing).ok()) << "a missing file is left alone";
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(DosAttribTest, ParsesWineAndSambaValues)
{
    struct Case {
        const char* name;
        QByteArray value;
        unsigned bits;
    };
    // The text is read as hex with or without 0x in either case, and only up to the first nul.
    // Anything not hex, empty, or over eight hex digits gives 0 rather than partial bits.
    const Case cases[] = {
        {"wine hidden archive", "0x22", kDosHidden | kDosArchive},
        {"upper-case digits", "0X6", kDosHidden | kDosSystem},
        {"without 0x", "4", kDosSystem},
        {"binary after the nul", QByteArray("0x2\0\1\2\3", 7), kDosHidden},
        {"not hex", "0xzz", 0},
        {"empty", "", 0},
        {"too long for 32 bits", "0x123456789", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDosAttrib(c.value), c.bits) << c.name;
}

}  // namespace
