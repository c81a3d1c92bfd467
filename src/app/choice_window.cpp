/*
 * A small tool window whose two buttons emit chosen with Game or Documents. setGameFound and
 * setScript each store their value and then call showTexts, which rebuilds both captions from the
 * constant texts. Closing the window from its frame only hides it, so the same object can be shown
 * again.
 */
#include "app/choice_window.h"

#include <QCloseEvent>
#include <QPushButton>

#include "platform/widgets/controls.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::app {
namespace {

constexpr char16_t kGameCaption[] = u"使用 追-主头像库(游戏)";
constexpr char16_t kDocumentsCaption[] = u"使用 追-备头像库(文档)";
constexpr char16_t kNoGameLine[] = u"\n（注册表中没有游戏）";

}  // namespace

ChoiceWindow::ChoiceWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(u"Form4"_s);
    setWindowTitle(u"-"_s);
    setFixedSize(161, 175);  // 2415 x 2625 twips
    gameButton_ = platform::MakeControl<QPushButton>(this, u"PushButton1"_s, {8, 24, 145, 49}, QString::fromUtf16(kGameCaption));
    documentsButton_ = platform::MakeControl<QPushButton>(this, u"PushButton2"_s, {8, 96, 145, 49},
                                                    QString::fromUtf16(kDocumentsCaption));
    // The lambdas capture this; the connection context this disconnects them when the window is
    // destroyed.
    connect(gameButton_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Game); });
    connect(documentsButton_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Documents); });
}

QPushButton* ChoiceWindow::button(config::AddedLibraryChoice choice) const
{
    // Any value other than Game yields the documents button.
    return choice == config::AddedLibraryChoice::Game ? gameButton_ : documentsButton_;
}

void ChoiceWindow::setGameFound(bool found)
{
    gameFound_ = found;
    gameButton_->setEnabled(found);
    documentsButton_->setEnabled(found);
    // Rebuilding the texts here makes the extra line appear or disappear together with the enabled
    // state.
    showTexts();
}

void ChoiceWindow::setScript(text::Script script)
{
    script_ = script;
    showTexts();
}

void ChoiceWindow::showTexts()
{
    // When found is false, both captions get the extra line after a newline; when true, they are
    // the plain captions.
    const QString tail = gameFound_ ? QString() : QString::fromUtf16(kNoGameLine);
    // Each caption is built from its constant every time, so repeated calls never stack the tail
    // or convert text twice.
    gameButton_->setText(text::InScript(QString::fromUtf16(kGameCaption) + tail, script_));
    documentsButton_->setText(text::InScript(QString::fromUtf16(kDocumentsCaption) + tail, script_));
}

void ChoiceWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the widget alive; hide() alone makes it disappear.
    event->ignore();
    hide();
}

}  // namespace kao::app
