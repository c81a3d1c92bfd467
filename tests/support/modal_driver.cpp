/*
 * Answers real modal dialogs from a queue of steps. The constructor starts a zero-interval timer,
 * so poll looks at the active modal widget on each pass of the event loop. A newly shown dialog is
 * recorded in met_ and handed to the front step; when no step of its kind waits, it is reported as
 * a failure and closed with Escape. Steps are queued before the code that opens the dialogs runs,
 * and the destructor fails the test for any step left over.
 */
#include "modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kao::testing {

void InEventLoop(const std::function<void()>& body)
{
    // body is captured by reference because exec() below returns only after this lambda has run it
    // and called exit.
    QTimer::singleShot(0, [&body] {
        body();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

ModalDriver::ModalDriver() : timer_(new QTimer(this))
{
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &ModalDriver::poll);
    timer_->start();
}

ModalDriver::~ModalDriver()
{
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected dialog(s) never shown";
}

void ModalDriver::pressKey(Qt::Key key)
{
    steps_.push_back({false, [key](QWidget* box) { QTest::keyClick(box, key); }});
}

void ModalDriver::click(QMessageBox::StandardButton button)
{
    steps_.push_back({false, [button](QWidget* w) {
                          auto* box = qobject_cast<QMessageBox*>(w);
                          // A dialog that is not a QMessageBox, or that lacks the button, gives
                          // null, and the step fails instead of clicking.
                          QAbstractButton* b = box ? box->button(button) : nullptr;
                          ASSERT_NE(b, nullptr) << "the message box has no such button";
                          QTest::mouseClick(b, Qt::LeftButton);
                      }});
}

void ModalDriver::chooseFile(const QString& path)
{
    steps_.push_back({true, [path](QWidget* w) {
                          auto* dialog = qobject_cast<QFileDialog*>(w);
                          auto* name = w->findChild<QLineEdit*>(u"fileNameEdit"_s);
                          ASSERT_TRUE(dialog && name) << "the file dialog has no name box";
                          // As a user does: to the folder, then the file's name typed and Return.
                          const QFileInfo file(path);
                          dialog->setDirectory(file.absolutePath());
                          name->clear();
                          QTest::keyClicks(name, file.fileName());
                          QTest::keyClick(name, Qt::Key_Return);
                      }});
}

void ModalDriver::meanwhile(std::function<void()> happen, Qt::Key key)
{
    steps_.push_back({false, [happen = std::move(happen), key](QWidget* box) {
                          happen();
                          QTest::keyClick(box, key);
                      }});
}

bool ModalDriver::waitDone(const std::function<bool()>& idle)
{
    // qWaitFor keeps processing events while it waits, so poll still runs; it returns false once
    // kHangMs has passed.
    return QTest::qWaitFor([&] { return done() && (!idle || idle()); }, kHangMs);
}

QStringList ModalDriver::texts() const
{
    QStringList texts;
    for (const Met& m : met_) texts << m.text;
    return texts;
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // last_ keeps a dialog that stays in front from being handled again on later ticks; being a
    // QPointer, it becomes null once that dialog is deleted.
    if (!modal || !modal->isVisible() || modal == last_) return;
    last_ = modal;
    const bool isFileDialog = qobject_cast<QFileDialog*>(modal) != nullptr;
    auto* box = qobject_cast<QMessageBox*>(modal);
    Met met{isFileDialog ? u"file"_s : u"message"_s, box ? box->text() : modal->windowTitle(),
            modal->parentWidget()};
    // The kind must match: a file step never answers a message box, and a message step never
    // answers a file dialog.
    if (steps_.empty() || steps_.front().wantsFileDialog != isFileDialog) {
        met.kind = u"unexpected"_s;
        met_.push_back(met);
        ADD_FAILURE() << "unexpected dialog: " << met.text.toStdString();
        QTest::keyClick(modal, Qt::Key_Escape);
        return;
    }
    met_.push_back(met);
    // The step is taken off the queue before it acts, so done() already holds while act runs.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    step.act(modal);
}

}  // namespace kao::testing
