#pragma once
// Answers the real modal dialogs of a window test as a user would: each step waits, on a
// zero-time timer, for a modal dialog it has not met yet to be in front
// (QApplication::activeModalWidget), notes what it showed and closes it by the key or the click
// the step names. A dialog that no step expects is noted and closed with Escape, so that a test
// never hangs on it.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QTimer;

namespace kao::testing {

// What a window test waits for at most: only a hang takes this long.
inline constexpr int kHangMs = 120000;

// Runs a test's body inside the application's event loop, as a program runs: only there does Qt
// end a program whose last window has closed.
void InEventLoop(const std::function<void()>& body);

class ModalDriver : public QObject {
public:
    struct Met {
        QString kind;              // "message", "file" or "unexpected"
        QString text;              // the message, or the file dialog's title
        QPointer<QWidget> owner;   // the dialog's parent: the window it belongs to
    };

    ModalDriver();
    ~ModalDriver() override;

    // The next message box is closed by a key (Return, Escape, Y, N ...).
    void pressKey(Qt::Key key);
    // The next message box is closed by a click on one of its buttons.
    void click(QMessageBox::StandardButton button);
    // The next file dialog gets the path typed into its name box and Return.
    void chooseFile(const QString& path);
    // While the next message box is shown, something else happens (another program runs); then
    // the box is closed by a key.
    void meanwhile(std::function<void()> happen, Qt::Key key);

    const std::vector<Met>& met() const { return met_; }
    QStringList texts() const;
    // Every step has been taken.
    bool done() const { return steps_.empty(); }
    // Waits until every step has been taken and `idle` holds (no window still writing off its
    // thread, whose boxes are yet to come); false when that takes a hang's time.
    bool waitDone(const std::function<bool()>& idle = {});

private:
    struct Step {
        bool wantsFileDialog = false;
        std::function<void(QWidget*)> act;
    };
    void poll();

    QTimer* timer_;
    std::deque<Step> steps_;
    std::vector<Met> met_;
    QPointer<QWidget> last_;
};

}  // namespace kao::testing
