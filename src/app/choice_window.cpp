#include "app/choice_window.h"

#include <QCloseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kao::app {
namespace {

constexpr char16_t kGameCaption[] = u"使用 追-主头像库(游戏)";
constexpr char16_t kDocumentsCaption[] = u"使用 追-备头像库(文档)";
constexpr char16_t kNoGameLine[] = u"\n（注册表中没有游戏）";

}  // namespace

ChoiceWindow::ChoiceWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(u"-"_s);
    setFixedSize(161, 175);  // 2415 x 2625 twips
    game_ = new QPushButton(QString::fromUtf16(kGameCaption), this);
    game_->setGeometry(8, 24, 145, 49);
    documents_ = new QPushButton(QString::fromUtf16(kDocumentsCaption), this);
    documents_->setGeometry(8, 96, 145, 49);
    connect(game_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Game); });
    connect(documents_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Documents); });
}

QPushButton* ChoiceWindow::button(config::AddedLibraryChoice choice) const
{
    return choice == config::AddedLibraryChoice::Game ? game_ : documents_;
}

void ChoiceWindow::setGameFound(bool found)
{
    const QString tail = found ? QString() : QString::fromUtf16(kNoGameLine);
    game_->setText(QString::fromUtf16(kGameCaption) + tail);
    documents_->setText(QString::fromUtf16(kDocumentsCaption) + tail);
    game_->setEnabled(found);
    documents_->setEnabled(found);
}

void ChoiceWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

}  // namespace kao::app
