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

#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "game/edition_profile.h"
#include "platform/dialogs.h"
#include "text/caption_table.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

// The preview follows the pointer once a frame: a faster timer only burns time.
constexpr int kPreviewFollowMs = 16;
constexpr int kDockMs = 500;

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

QString BrowserCaption(Edition edition) { return U(game::ProfileOf(edition).browserCaption); }

BrowserWindow::BrowserWindow(BrowserModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setWindowTitle(BrowserCaption(model.edition()));
    setFixedSize(1000, 809);

    comCg_ = new QComboBox(this);
    comCg_->setGeometry(0, 0, 177, 24);
    for (const game::CategoryRow& row : model.categories()) comCg_->addItem(U(row.label));
    comCg_->setCurrentIndex(-1);
    connect(comCg_, &QComboBox::currentIndexChanged, this, &BrowserWindow::showCategory);
    connect(comCg_, &QComboBox::activated, this, &BrowserWindow::categoryActivated);

    static const char16_t* const kPageCaptions[game::kPageButtonCount] = {u"①", u"②", u"③", u"④", u"⑤", u"⑥"};
    for (int k = 0; k < game::kPageButtonCount; ++k) {
        pageButtons_[k] = new QPushButton(QString::fromUtf16(kPageCaptions[k]), this);
        pageButtons_[k]->setGeometry(176 + 32 * k, 0, 25, 25);
        connect(pageButtons_[k], &QPushButton::clicked, this, [this, k] { showPage(k); });
    }

    txSer_ = new QLineEdit(this);
    txSer_->setGeometry(368, 0, 113, 22);
    command1_ = new QPushButton(u"搜索史武将"_s, this);
    command1_->setGeometry(488, 0, 89, 21);
    connect(command1_, &QPushButton::clicked, this, &BrowserWindow::search);

    auto* frame = new QGroupBox(this);
    frame->setGeometry(792, 0, 209, 25);
    frame->setFlat(true);
    msgOp_[0] = new QRadioButton(u"简体"_s, frame);
    msgOp_[1] = new QRadioButton(u"BIG5"_s, frame);
    msgOp_[0]->setGeometry(8, 2, 80, 21);
    msgOp_[1]->setGeometry(100, 2, 80, 21);
    msgOp_[0]->setChecked(true);
    for (QRadioButton* b : msgOp_) connect(b, &QRadioButton::clicked, this, &BrowserWindow::switchScript);

    grid_ = new PortraitGrid(this);
    grid_->move(0, 24);
    connect(grid_, &PortraitGrid::cellHovered, this, &BrowserWindow::hoverCell);
    connect(grid_, &PortraitGrid::backgroundHovered, this, &BrowserWindow::hidePreview);
    connect(grid_, &PortraitGrid::cellPressed, this, &BrowserWindow::pressCell);
    connect(grid_, &PortraitGrid::cellDoubleClicked, this, &BrowserWindow::doubleClickCell);
    connect(grid_, &PortraitGrid::pageStep, this, &BrowserWindow::stepPage);

    // The bottom row (client y 744) stands inside the grid container, which starts at y 24.
    settings_ = new QPushButton(u"配置SET.INI"_s, grid_);
    settings_->setGeometry(624, 720, 97, 25);
    connect(settings_, &QPushButton::clicked, this, &BrowserWindow::settingsToolRequested);
    change_ = new QPushButton(u"编辑头像"_s, grid_);
    change_->setGeometry(744, 720, 97, 25);
    change_->setEnabled(false);
    connect(change_, &QPushButton::clicked, this, &BrowserWindow::edit);
    exit_ = new QPushButton(u"退出"_s, grid_);
    exit_->setGeometry(864, 720, 97, 25);
    connect(exit_, &QPushButton::clicked, this, &BrowserWindow::exitRequested);

    path_ = new QLabel(u"-"_s, this);
    path_->setGeometry(0, 792, 1000, 17);

    preview_ = new PreviewWindow(this);
    previewTimer_ = new QTimer(this);
    previewTimer_->setInterval(kPreviewFollowMs);
    connect(previewTimer_, &QTimer::timeout, this, &BrowserWindow::movePreview);
    dockTimer_ = new QTimer(this);
    dockTimer_->setInterval(kDockMs);
    connect(dockTimer_, &QTimer::timeout, this, &BrowserWindow::dockChoiceWindow);
    dockTimer_->start();
}

void BrowserWindow::selectCategory(int index)
{
    if (comCg_->currentIndex() == index) comCg_->setCurrentIndex(-1);
    comCg_->setCurrentIndex(index);
    indexJustChanged_ = false;  // no activation follows a change made here
}

void BrowserWindow::setPathLabel(const QString& text) { path_->setText(text); }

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
    change_->setEnabled(true);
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
    const auto hit = model_.search(txSer_->text());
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
    return msgOp_[1]->isChecked() ? text::Script::Traditional : text::Script::Simplified;
}

bool BrowserWindow::setCaption(std::string_view control, int index, const QString& text)
{
    if (control == "Command1") command1_->setText(text);
    else if (control == "Cmd_CGPG" && index >= 0 && index < game::kPageButtonCount) pageButtons_[index]->setText(text);
    else if (control == "Cmd_Change") change_->setText(text);
    else if (control == "Com_CG" && index >= 0 && index < comCg_->count()) comCg_->setItemText(index, text);
    else return false;
    return true;
}

void BrowserWindow::switchScript()
{
    const text::Script script = selectedScript();
    // Clicking the button already selected must not convert the labels a second time.
    if (script == shownScript_) return;
    shownScript_ = script;
    for (const text::Caption& c : text::CaptionTable(model_.edition()))
        if (c.window == text::CaptionWindow::Browser)
            setCaption(c.control, c.index, U(text::CaptionText(c, script, text::ProgramCodeTables())));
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
