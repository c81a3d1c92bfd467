#include "app/choice_window.h"

#include <QCloseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kao::app {

ChoiceWindow::ChoiceWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(u"-"_s);
    setFixedSize(161, 175);  // 2415 x 2625 twips
    game_ = new QPushButton(u"使用 追-主头像库(游戏)"_s, this);
    game_->setGeometry(8, 24, 145, 49);
    documents_ = new QPushButton(u"使用 追-备头像库(文档)"_s, this);
    documents_->setGeometry(8, 96, 145, 49);
    connect(game_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Game); });
    connect(documents_, &QPushButton::clicked, this, [this] { emit chosen(config::AddedLibraryChoice::Documents); });
}

QPushButton* ChoiceWindow::button(config::AddedLibraryChoice choice) const
{
    return choice == config::AddedLibraryChoice::Game ? game_ : documents_;
}

void ChoiceWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

}  // namespace kao::app
