/*
 * Checks the dialog layer in three ways. RecordingDialogs logs every request into shown and
 * answers from the queues it is given. ScopedDialogs installs a service program-wide and puts back
 * the one before it when it ends, including when scopes are nested. With nothing installed,
 * Dialogs() returns a service that answers at once without asking anyone.
 */
#include "platform/dialogs.h"
#include "testing_dialogs.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace kao::platform;
using kao::platform::testing::RecordedDialog;
using kao::platform::testing::RecordingDialogs;

namespace {

TEST(RecordingDialogsTest, RecordsEveryDialogAndAnswersFromItsQueues)
{
    RecordingDialogs dialogs;
    // One queued answer and one queued file: the first ShowMessage and the OpenFile take them, so
    // the second message and the folder request find the queues empty.
    dialogs.answers = {MessageAnswer::Yes};
    dialogs.files = {u"/tmp/EDATA000.13S"_s};

    EXPECT_EQ(dialogs.ShowMessage(nullptr, {MessageIcon::Question, u"提示"_s, u"确定?"_s, MessageButtons::YesNo}),
              MessageAnswer::Yes);
    // Queues empty: the answer that changes nothing.
    EXPECT_EQ(dialogs.ShowMessage(nullptr, {MessageIcon::Question, std::nullopt, u"再问"_s, MessageButtons::YesNo}),
              MessageAnswer::No);
    EXPECT_EQ(dialogs.OpenFile(nullptr, u"打开"_s, u"EDATA000.13S (EDATA000.13S)"_s), u"/tmp/EDATA000.13S"_s);
    // An empty string is how a cancelled picker reports, so the default for an empty queue reads
    // as the user backing out.
    EXPECT_EQ(dialogs.ChooseFolder(nullptr, u"请选择一个目录."_s), QString()) << "cancelled";

    // Four entries in call order, two messages then the two pickers. Each entry keeps its kind and
    // the texts it was given, and a missing title stays nullopt rather than becoming an empty
    // string.
    ASSERT_EQ(dialogs.shown.size(), 4u);
    EXPECT_EQ(dialogs.shown[0].message.title, std::optional(u"提示"_s));
    EXPECT_EQ(dialogs.shown[1].message.title, std::nullopt);
    EXPECT_EQ(dialogs.shown[2].kind, RecordedDialog::Kind::OpenFile);
    EXPECT_EQ(dialogs.shown[2].filter, u"EDATA000.13S (EDATA000.13S)"_s);
    EXPECT_EQ(dialogs.shown[3].kind, RecordedDialog::Kind::ChooseFolder);
    EXPECT_EQ(dialogs.shown[3].title, u"请选择一个目录."_s);
    // Only the message bodies are listed, so the two picker requests add nothing here.
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{u"确定?"_s, u"再问"_s}));
}

TEST(DialogServiceTest, ScopedServiceIsProgramWideAndRestoresThePrevious)
{
    // Taken before any scope exists, so the last check can prove the outer scope gave it back.
    DialogService& fallback = Dialogs();
    RecordingDialogs outer;
    {
        ScopedDialogs scope(outer);
        EXPECT_EQ(&Dialogs(), &outer);
        RecordingDialogs inner;
        {
            ScopedDialogs nested(inner);
            // Dialogs() resolves to the innermost scope, so only inner records this and outer
            // stays empty.
            Dialogs().ShowMessage(nullptr, {MessageIcon::Warning, std::nullopt, u"x"_s, MessageButtons::Ok});
        }
        EXPECT_EQ(&Dialogs(), &outer);
        EXPECT_EQ(inner.shown.size(), 1u);
        EXPECT_TRUE(outer.shown.empty());
    }
    EXPECT_EQ(&Dialogs(), &fallback);
}

TEST(DialogServiceTest, StderrServiceNeverBlocksAndChangesNothing)
{
    // An empty title (u""_s) and a missing one are both accepted. Where a Cancel button exists
    // Cancel is expected, Ok where Ok is the only button, and empty paths from both pickers.
    DialogService& tool = Dialogs();  // nothing installed: the command-line service
    EXPECT_EQ(tool.ShowMessage(nullptr, {MessageIcon::Error, u""_s, u"写入失败"_s, MessageButtons::OkCancel}),
              MessageAnswer::Cancel);
    EXPECT_EQ(tool.ShowMessage(nullptr, {MessageIcon::None, std::nullopt, u"保存完成!"_s, MessageButtons::Ok}),
              MessageAnswer::Ok);
    EXPECT_EQ(tool.OpenFile(nullptr, u"t"_s, u"*.bmp"_s), QString());
    EXPECT_EQ(tool.ChooseFolder(nullptr, u"t"_s), QString());
}

}  // namespace
