#include "browser/browser_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <utility>

#include "browser/captions.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "game/edition_profile.h"
#include "platform/dialogs.h"
#include "platform/widgets/controls.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

// The preview follows the pointer once a frame: a faster timer only burns time.
constexpr int kPreviewFollowMs = 16;
constexpr int kDockMs = 500;

using platform::ControlName;
using platform::MakeControl;

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

QString BrowserCaption(Edition edition) { return U(game::ProfileOf(edition).browserCaption); }

BrowserWindow::BrowserWindow(BrowserModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(u"Form_CGBR"_s);
    setWindowTitle(BrowserCaption(model.edition()));
    setFixedSize(1000, 809);

    categoryList_ = MakeControl<QComboBox>(this, u"Com_CG"_s, {0, 0, 177, 24});
    for (const game::CategoryRow& row : model.categories()) categoryList_->addItem(U(row.label));
    categoryList_->setCurrentIndex(-1);
    connect(categoryList_, &QComboBox::currentIndexChanged, this, &BrowserWindow::showCategory);
    connect(categoryList_, &QComboBox::activated, this, &BrowserWindow::categoryActivated);

    static const char16_t* const kPageCaptions[game::kPageButtonCount] = {u"①", u"②", u"③", u"④", u"⑤", u"⑥"};
    for (int k = 0; k < game::kPageButtonCount; ++k) {
        pageButtons_[k] = MakeControl<QPushButton>(this, ControlName(u"Cmd_CGPG", k), {176 + 32 * k, 0, 25, 25},
                                                   QString::fromUtf16(kPageCaptions[k]));
        connect(pageButtons_[k], &QPushButton::clicked, this, [this, k] { showPage(k); });
    }

    searchText_ = MakeControl<QLineEdit>(this, u"tx_ser"_s, {368, 0, 113, 22});
    searchButton_ = MakeControl<QPushButton>(this, u"Command1"_s, {488, 0, 89, 21}, u"搜索史武将"_s);
    connect(searchButton_, &QPushButton::clicked, this, &BrowserWindow::search);

    scriptFrame_ = MakeControl<QGroupBox>(this, u"Frame1"_s, {792, 0, 209, 25});
    scriptFrame_->setFlat(true);
    scriptButtons_[0] = MakeControl<QRadioButton>(scriptFrame_, ControlName(u"MsgOP", 0), {8, 2, 80, 21}, u"简体"_s);
    scriptButtons_[1] = MakeControl<QRadioButton>(scriptFrame_, ControlName(u"MsgOP", 1), {100, 2, 80, 21}, u"BIG5"_s);
    scriptButtons_[0]->setChecked(true);
    for (QRadioButton* b : scriptButtons_) connect(b, &QRadioButton::clicked, this, &BrowserWindow::switchScript);

    grid_ = MakeControl<PortraitGrid>(this, u"Picture1"_s, {0, 24, 1000, 760});
    connect(grid_, &PortraitGrid::cellHovered, this, &BrowserWindow::hoverCell);
    connect(grid_, &PortraitGrid::backgroundHovered, this, &BrowserWindow::hidePreview);
    connect(grid_, &PortraitGrid::cellPressed, this, &BrowserWindow::pressCell);
    connect(grid_, &PortraitGrid::cellDoubleClicked, this, &BrowserWindow::doubleClickCell);
    connect(grid_, &PortraitGrid::pageStep, this, &BrowserWindow::stepPage);

    // The bottom row (client y 744) stands inside the grid container, which starts at y 24.
    settingsButton_ = MakeControl<QPushButton>(grid_, u"Command2"_s, {624, 720, 97, 25}, u"配置SET.INI"_s);
    connect(settingsButton_, &QPushButton::clicked, this, &BrowserWindow::settingsToolRequested);
    editButton_ = MakeControl<QPushButton>(grid_, u"Cmd_Change"_s, {744, 720, 97, 25}, u"编辑头像"_s);
    editButton_->setEnabled(false);
    connect(editButton_, &QPushButton::clicked, this, &BrowserWindow::edit);
    exitButton_ = MakeControl<QPushButton>(grid_, u"PushButton1"_s, {864, 720, 97, 25}, u"退出"_s);
    // The list of changed portraits: in the bottom row, left of the settings button at the row's spacing.
    changedButton_ = MakeControl<QPushButton>(grid_, u"Cmd_Changed"_s, {504, 720, 97, 25}, u"已修改头像"_s);
    connect(changedButton_, &QPushButton::clicked, this, [this] { emit changedListRequested(model_.currentSet()); });
    connect(exitButton_, &QPushButton::clicked, this, &BrowserWindow::exitRequested);

    pathLabel_ = MakeControl<QLabel>(this, u"LB_Path"_s, {0, 792, 1000, 17}, u"-"_s);

    preview_ = new PreviewWindow(this);
    previewTimer_ = new QTimer(this);
    previewTimer_->setObjectName(u"Timer1"_s);
    previewTimer_->setInterval(kPreviewFollowMs);
    connect(previewTimer_, &QTimer::timeout, this, &BrowserWindow::movePreview);
    dockTimer_ = new QTimer(this);
    dockTimer_->setObjectName(u"Timer2"_s);
    dockTimer_->setInterval(kDockMs);
    connect(dockTimer_, &QTimer::timeout, this, &BrowserWindow::dockChoiceWindow);
    dockTimer_->start();
}

void BrowserWindow::selectCategory(int index)
{
    if (categoryList_->currentIndex() == index) categoryList_->setCurrentIndex(-1);
    categoryList_->setCurrentIndex(index);
    indexJustChanged_ = false;  // no activation follows a change made here
}

void BrowserWindow::setPathLabel(const QString& text) { pathLabel_->setText(text); }

void BrowserWindow::showCategory(int index)
{
    // A user's choice of another entry changes the index and then activates it, in one call.
    indexJustChanged_ = true;
    QTimer::singleShot(0, this, [this] { indexJustChanged_ = false; });
    dismissPreview();
    if (!model_.showCategory(index)) return;
    for (int k = 0; k < game::kPageButtonCount; ++k) pageButtons_[k]->setVisible(k < model_.pageCount());
    showFilledPage();
}

void BrowserWindow::categoryActivated(int index)
{
    if (std::exchange(indexJustChanged_, false)) return;
    showCategory(index);
}

void BrowserWindow::showPage(int page)
{
    model_.showPage(page);
    showFilledPage();
}

void BrowserWindow::stepPage(int step)
{
    const int page = model_.currentPage() + step;
    if (page < 0 || page >= model_.pageCount()) return;
    hidePreview();
    showPage(page);
}

void BrowserWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageDown) stepPage(1);
    else if (event->key() == Qt::Key_PageUp) stepPage(-1);
    else QWidget::keyPressEvent(event);
}

void BrowserWindow::refreshGrid() { grid_->setCells(model_.cells()); }

void BrowserWindow::showFilledPage()
{
    refreshGrid();
    // The search frame marks the hit on the page it was placed on, never a cell of another fill.
    grid_->setHighlight(PortraitGrid::kNoHighlight);
}

void BrowserWindow::redrawCurrentCell()
{
    model_.redrawCell(model_.currentCell());
    refreshGrid();
}

void BrowserWindow::redrawPage() { showPage(model_.currentPage()); }

void BrowserWindow::hoverCell(int cell)
{
    const auto cg = model_.cellCg(cell);
    if (!cg || previewShown_) return;
    previewShown_ = true;
    movePreview();
    preview_->show();
    preview_->setPortrait(model_.readPortrait(*cg), PreviewWindow::CgLabel(*cg, model_.cells()[cell].label));
    previewTimer_->start();
}

void BrowserWindow::hidePreview()
{
    dismissPreview();
    previewShown_ = false;
}

void BrowserWindow::dismissPreview()
{
    preview_->hide();
    previewTimer_->stop();
}

void BrowserWindow::movePreview()
{
    if (previewShown_) preview_->move(QCursor::pos() + QPoint(2, 2));
}

PortraitEditor* BrowserWindow::editor()
{
    if (!editor_ && editorFactory_) editor_ = editorFactory_();
    return editor_;
}

void BrowserWindow::pressCell(int cell)
{
    auto portrait = model_.press(cell);
    if (!portrait) return;
    if (PortraitEditor* e = editor()) e->OpenPortrait(*portrait);
    editButton_->setEnabled(true);
}

void BrowserWindow::doubleClickCell(int cell)
{
    if (!model_.cellCg(cell)) return;
    pressCell(cell);
    if (PortraitEditor* e = editor()) e->ShowEditor();
    dismissPreview();
    hide();
    if (choiceWindow_) choiceWindow_->hide();
}

void BrowserWindow::edit()
{
    if (model_.selectedPortrait() == -1) {
        platform::Dialogs().ShowMessage(this, {platform::MessageIcon::Error, u"提示"_s, u"请选择要编辑的头像!"_s});
        return;
    }
    if (PortraitEditor* e = editor()) {
        e->SetCategoryIndex(model_.currentCategory());
        e->ShowEditor();
    }
}

void BrowserWindow::search()
{
    const auto hit = model_.search(searchText_->text());
    if (!hit) return;
    selectCategory(hit->row);
    // Turn to the page that holds the hit and frame its cell, as a user searching expects.
    if (const auto place = model_.placeOf(hit->index)) {
        if (place->first != model_.currentPage()) showPage(place->first);
        grid_->setHighlight(place->second);
    }
}

text::Script BrowserWindow::selectedScript() const
{
    return scriptButtons_[1]->isChecked() ? text::Script::Traditional : text::Script::Simplified;
}

void BrowserWindow::switchScript()
{
    const text::Script script = selectedScript();
    // Clicking the button already selected must not convert the labels a second time.
    if (script == shownScript_) return;
    shownScript_ = script;
    ApplyCaptions(*this, text::CaptionWindow::Browser, model_.edition(), script);
    emit scriptSwitched(script);
    model_.setScript(script);
    refreshGrid();
}

void BrowserWindow::dockChoiceWindow()
{
    if (!choiceWindow_) return;
    const QRect browser = frameGeometry();
    choiceWindow_->move(browser.left() - choiceWindow_->frameGeometry().width(), browser.top());
}

void BrowserWindow::closeEvent(QCloseEvent* event)
{
    // Leaving the browser by its frame ends the program, as the exit button does.
    event->ignore();
    emit exitRequested();
}

}  // namespace kao::browser
