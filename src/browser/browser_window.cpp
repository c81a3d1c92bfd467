#include "browser/browser_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

#include "platform/widgets/captions.h"
#include "browser/library_watch.h"
#include "browser/portrait_grid.h"
#include "browser/preview_window.h"
#include "game/edition_profile.h"
#include "platform/dialogs.h"
#include "platform/widgets/controls.h"
#include "picture/display_scale.h"
#include "platform/widgets/screen_fit.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

// The preview follows the pointer once a frame: a faster timer only burns time.
constexpr int kPreviewFollowMs = 16;
constexpr int kDockMs = 500;

// The described client area: the grid between the top row (24 high) and the path label's band.
constexpr QSize kDescribedSize{1000, 809};
constexpr int kGridTop = 24;
constexpr int kBelowGrid = 25;
constexpr int kPathHeight = 17;
// The bottom row's top, 40 pixels above the grid's bottom edge, and the buttons' lefts.
constexpr int kBottomRowAboveGridEnd = 40;
constexpr int kBottomRowHeight = 25;
constexpr int kRowMargin = 8;
// The foot of the grid's last row of names: a grid drawn smaller keeps the bottom row under it.
constexpr int kLastNamesEnd = 720;
// The script choice's buttons end this far right of its frame's left edge; a narrower window
// moves the frame left, up to the search button.
constexpr int kScriptFrameLeft = 792;
constexpr int kScriptButtonsEnd = 188;
constexpr int kSearchButtonEnd = 577 + 7;
// Below these the top row would not fit, and the grid shows too little to choose from.
constexpr int kMinimumWidth = kSearchButtonEnd + kScriptButtonsEnd;
constexpr int kMinimumHeight = 400;

using platform::ControlName;
using platform::MakeControl;

QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// A search text of decimal digits only (any script's digits, as an input method may give them)
// is a CG number; nothing for any other text or one too long to be a CG number.
std::optional<int> CgNumberOf(const QString& text)
{
    constexpr int kMaxDigits = 6;
    if (text.isEmpty() || text.size() > kMaxDigits) return std::nullopt;
    int cg = 0;
    for (const QChar c : text) {
        if (!c.isDigit()) return std::nullopt;
        cg = cg * 10 + c.digitValue();
    }
    return cg;
}

}  // namespace

QString BrowserCaption(Edition edition) { return U(game::ProfileOf(edition).browserCaption); }

BrowserWindow::BrowserWindow(BrowserModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(u"Form_CGBR"_s);
    setWindowTitle(BrowserCaption(model.edition()));
    // Narrower than the described width, the script choice moves left and the grid is drawn smaller.
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    categoryList_ = MakeControl<QComboBox>(this, u"Com_CG"_s, {0, 0, 177, 24});
    for (const game::CategoryRow& row : model.categories()) categoryList_->addItem(U(row.label));
    categoryList_->setCurrentIndex(-1);
    connect(categoryList_, &QComboBox::currentIndexChanged, this, &BrowserWindow::showCategory);
    connect(categoryList_, &QComboBox::activated, this, &BrowserWindow::categoryActivated);

    static const char16_t* const kPageCaptions[game::kPageButtonCount] = {u"①", u"②", u"③", u"④", u"⑤", u"⑥"};
    // The button of the page shown stays down: one of the group is always checked.
    auto* pageGroup = new QButtonGroup(this);
    for (int k = 0; k < game::kPageButtonCount; ++k) {
        pageButtons_[k] = MakeControl<QPushButton>(this, ControlName(u"Cmd_CGPG", k), {176 + 32 * k, 0, 25, 25},
                                                   QString::fromUtf16(kPageCaptions[k]));
        pageButtons_[k]->setCheckable(true);
        pageGroup->addButton(pageButtons_[k], k);
        connect(pageButtons_[k], &QPushButton::clicked, this, [this, k] { showPage(k); });
    }

    searchText_ = MakeControl<QLineEdit>(this, u"tx_ser"_s, {368, 0, 113, 22});
    searchButton_ = MakeControl<QPushButton>(this, u"Command1"_s, {488, 0, 89, 21}, u"搜索史武将"_s);
    connect(searchButton_, &QPushButton::clicked, this, &BrowserWindow::search);
    connect(searchText_, &QLineEdit::returnPressed, this, &BrowserWindow::search);

    scriptFrame_ = MakeControl<QGroupBox>(this, u"Frame1"_s, {792, 0, 209, 25});
    scriptFrame_->setFlat(true);
    scriptButtons_[0] = MakeControl<QRadioButton>(scriptFrame_, ControlName(u"MsgOP", 0), {8, 2, 80, 21}, u"简体"_s);
    scriptButtons_[1] = MakeControl<QRadioButton>(scriptFrame_, ControlName(u"MsgOP", 1), {100, 2, 80, 21}, u"BIG5"_s);
    scriptButtons_[0]->setChecked(true);
    for (QRadioButton* b : scriptButtons_) connect(b, &QRadioButton::clicked, this, &BrowserWindow::switchScript);

    // The grid is drawn at the scale the window allows, never cut; the bottom row over its foot.
    grid_ = MakeControl<PortraitGrid>(this, u"Picture1"_s, {0, kGridTop, kGridSize.width(), kGridSize.height()});
    connect(grid_, &PortraitGrid::cellHovered, this, &BrowserWindow::hoverCell);
    connect(grid_, &PortraitGrid::backgroundHovered, this, &BrowserWindow::hidePreview);
    connect(grid_, &PortraitGrid::cellPressed, this, &BrowserWindow::pressCell);
    connect(grid_, &PortraitGrid::cellDoubleClicked, this, &BrowserWindow::doubleClickCell);
    connect(grid_, &PortraitGrid::pageStep, this, &BrowserWindow::stepPage);
    connect(grid_, &PortraitGrid::selectionStep, this, &BrowserWindow::moveSelection);
    connect(grid_, &PortraitGrid::selectionOpened, this, &BrowserWindow::openSelection);
    // The arrow keys work from the start, before anything has been clicked.
    grid_->setFocus();

    // The bottom row: at client y 744 at the described size, over the grid; layOut() keeps it there.
    settingsButton_ = MakeControl<QPushButton>(this, u"Command2"_s, {624, 744, 97, 25}, u"配置SET.INI"_s);
    connect(settingsButton_, &QPushButton::clicked, this, &BrowserWindow::settingsToolRequested);
    editButton_ = MakeControl<QPushButton>(this, u"Cmd_Change"_s, {744, 744, 97, 25}, u"编辑头像"_s);
    editButton_->setEnabled(false);
    connect(editButton_, &QPushButton::clicked, this, &BrowserWindow::edit);
    exitButton_ = MakeControl<QPushButton>(this, u"PushButton1"_s, {864, 744, 97, 25}, u"退出"_s);
    // The list of changed portraits: in the bottom row, left of the settings button at the row's spacing.
    changedButton_ = MakeControl<QPushButton>(this, u"Cmd_Changed"_s, {504, 744, 97, 25}, u"已修改头像"_s);
    connect(changedButton_, &QPushButton::clicked, this, [this] { emit changedListRequested(model_.currentSet()); });
    // Portrait packs: the next place left in the bottom row, at the row's spacing.
    packsButton_ = MakeControl<QPushButton>(this, u"Cmd_Packs"_s, {384, 744, 97, 25}, u"头像包…"_s);
    connect(packsButton_, &QPushButton::clicked, this, [this] { emit packWindowRequested(model_.currentSet()); });
    // Many portraits from artwork: left of the packs, wider for its longer text.
    batchButton_ = MakeControl<QPushButton>(this, u"Cmd_Batch"_s, {240, 744, 121, 25}, u"批量制作头像…"_s);
    connect(batchButton_, &QPushButton::clicked, this, [this] { emit batchWindowRequested({}); });
    setAcceptDrops(true);
    connect(exitButton_, &QPushButton::clicked, this, &BrowserWindow::exitRequested);
    for (QPushButton* b : {batchButton_, packsButton_, changedButton_, settingsButton_, editButton_, exitButton_})
        bottomRow_.emplace_back(b, b->x());

    pathLabel_ = MakeControl<QLabel>(this, u"LB_Path"_s, {0, 792, 1000, 17});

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

    watch_ = new LibraryWatch(this);
    connect(watch_, &LibraryWatch::changed, this, &BrowserWindow::followLibraryChange);
    openAtSize(std::nullopt);
}

void BrowserWindow::openAtSize(std::optional<QSize> chosen)
{
    resize(platform::FittedSize(*this, chosen.value_or(kDescribedSize)));
    layOut();
}

bool BrowserWindow::event(QEvent* event)
{
    // On a screen of another scale the grid is drawn again in that screen's pixels.
    if (event->type() == QEvent::ScreenChangeInternal) layOut();
    return QWidget::event(event);
}

void BrowserWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void BrowserWindow::layOut()
{
    const int areaHeight = height() - kGridTop - kBelowGrid;
    // The largest scale at which the grid fits between the rows; below the described size the
    // bottom row needs its own band under the grid's last names.
    qreal fit = std::min(qreal(width()) / kGridSize.width(), qreal(areaHeight) / kGridSize.height());
    if (fit < 1) fit = std::min(fit, qreal(areaHeight - kBottomRowHeight) / kLastNamesEnd);
    const picture::DisplayScale scale = picture::ChooseDisplayScale(std::max(fit, qreal(0.1)), devicePixelRatioF());
    grid_->setDisplayScale(scale);
    const QSize g = grid_->size();
    const int rowTop = std::max(qRound(kLastNamesEnd * scale.scale), g.height() - kBottomRowAboveGridEnd);
    const int used = std::max(g.height(), rowTop + kBottomRowHeight);
    const QPoint at((width() - g.width()) / 2, kGridTop + (areaHeight - used) / 2);
    grid_->move(at);
    // Each button keeps its described distance from the grid's right edge, or from where the
    // row still fits beside a grid drawn narrower than the row.
    const int rowRight = std::max(at.x() + g.width(), kGridSize.width() - bottomRow_.front().second + kRowMargin);
    for (const auto& [button, describedLeft] : bottomRow_)
        button->move(rowRight - kGridSize.width() + describedLeft, at.y() + rowTop);
    scriptFrame_->move(std::min(kScriptFrameLeft, width() - kScriptButtonsEnd), scriptFrame_->y());
    pathLabel_->setGeometry(0, height() - kPathHeight, width(), kPathHeight);
}

void BrowserWindow::watchLibraries(const config::PathSet& paths) { watch_->watch(paths); }

void BrowserWindow::followLibraryChange()
{
    if (!model_.refreshPage()) {
        watch_->again();  // another program is writing: look again once it may have finished
        return;
    }
    refreshGrid();
    if (previewCell_ && preview_->isVisible())
        if (const auto cg = model_.cellCg(*previewCell_))
            preview_->setPortrait(model_.readPortrait(*cg), PreviewWindow::CgLabel(*cg, model_.cells()[*previewCell_].label));
    emit librariesFollowed();
}

void BrowserWindow::selectCategory(int index)
{
    if (categoryList_->currentIndex() == index) categoryList_->setCurrentIndex(-1);
    categoryList_->setCurrentIndex(index);
    indexJustChanged_ = false;  // no activation follows a change made here
}

void BrowserWindow::setPathLabel(const QString& text)
{
    pathText_ = text;
    pathLabel_->setText(text);
}

void BrowserWindow::showStatus(const QString& text) { pathLabel_->setText(text); }

void BrowserWindow::restoreShown(const config::BrowserState& state)
{
    if (state.script != selectedScript()) {
        scriptButtons_[state.script == text::Script::Traditional ? 1 : 0]->setChecked(true);
        applyScript(state.script);
    }
    selectCategory(state.category);
    if (state.page != model_.currentPage()) showPage(state.page);
    openAtSize(state.size);
}

config::BrowserState BrowserWindow::shownState() const
{
    return {model_.currentCategory(), model_.currentPage(), selectedScript(), size()};
}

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

void BrowserWindow::moveSelection(int step)
{
    // Without a selection on this page, the first key selects the framed search hit or cell 0.
    const auto from = model_.selectedCell();
    if (!from) {
        pressCell(grid_->highlight() != PortraitGrid::kNoHighlight ? grid_->highlight() : 0);
        return;
    }
    const auto to = model_.cellFrom(*from, step);
    if (!to) return;
    const int cg = model_.categories()[static_cast<std::size_t>(model_.currentCategory())].first +
                   to->first * game::kCellCount + to->second;
    // The page turns only once the editor's unsaved work is out of the way.
    settleThen(cg, [this, to = *to] {
        if (to.first != model_.currentPage()) {
            hidePreview();
            showPage(to.first);
        }
        pressCell(to.second);
    });
}

void BrowserWindow::openSelection()
{
    if (const auto cell = model_.selectedCell()) doubleClickCell(*cell);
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

void BrowserWindow::refreshGrid()
{
    grid_->setCells(model_.cells());
    grid_->setSelection(model_.selectedCell().value_or(PortraitGrid::kNoSelection));
}

void BrowserWindow::showFilledPage()
{
    refreshGrid();
    // The search frame marks the hit on the page it was placed on, never a cell of another fill.
    grid_->setHighlight(PortraitGrid::kNoHighlight);
    pageButtons_[model_.currentPage()]->setChecked(true);
    pathLabel_->setText(pathText_);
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
    previewCell_ = cell;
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
    if (!previewShown_) return;
    const QPoint pointer = QCursor::pos();
    const QScreen* on = QGuiApplication::screenAt(pointer);
    if (!on) on = screen();
    preview_->move(platform::PlaceAtPointer(pointer, preview_->frameGeometry().size(), on->availableGeometry()));
}

portraits::PortraitEditor* BrowserWindow::editor()
{
    if (!editor_ && editorFactory_) editor_ = editorFactory_();
    return editor_;
}

void BrowserWindow::settleThen(int cg, std::function<void()> proceed)
{
    portraits::PortraitEditor* e = editor();
    if (!e) return proceed();
    const int category = model_.currentCategory();
    const int page = model_.currentPage();
    // A save may finish later: by then the browser may show another page, where nothing is pressed.
    e->SettleUnsavedWork(portraits::PortraitId{model_.currentSet(), cg},
                         [this, category, page, proceed = std::move(proceed)] {
                             if (model_.currentCategory() == category && model_.currentPage() == page) proceed();
                         });
}

void BrowserWindow::pressCell(int cell)
{
    const auto cg = model_.cellCg(cell);
    if (!cg) return;
    settleThen(*cg, [this, cell] {
        auto portrait = model_.press(cell);
        if (!portrait) return;
        if (portraits::PortraitEditor* e = editor()) e->OpenPortrait(*portrait);
        editButton_->setEnabled(true);
        grid_->setSelection(cell);
    });
}

void BrowserWindow::doubleClickCell(int cell)
{
    const auto cg = model_.cellCg(cell);
    if (!cg) return;
    settleThen(*cg, [this, cell] {
        pressCell(cell);
        if (portraits::PortraitEditor* e = editor()) e->ShowEditor();
        dismissPreview();
        hide();
        if (choiceWindow_) choiceWindow_->hide();
    });
}

void BrowserWindow::edit()
{
    if (model_.selectedPortrait() == -1) {
        platform::Dialogs().ShowMessage(this, {platform::MessageIcon::Error, u"提示"_s, u"请选择要编辑的头像!"_s});
        return;
    }
    if (portraits::PortraitEditor* e = editor()) {
        e->SetCategoryIndex(model_.currentCategory());
        e->ShowEditor();
    }
}

void BrowserWindow::search()
{
    pathLabel_->setText(pathText_);
    if (const auto cg = CgNumberOf(searchText_->text().trimmed())) {
        jumpTo(*cg);
        return;
    }
    const auto hit = model_.search(searchText_->text());
    if (!hit) {
        showStatus(u"没有找到"_s);
        return;
    }
    selectCategory(hit->row);
    // Turn to the page that holds the hit and frame its cell, as a user searching expects.
    if (const auto place = model_.placeOf(hit->index)) {
        if (place->first != model_.currentPage()) showPage(place->first);
        grid_->setHighlight(place->second);
    }
}

void BrowserWindow::jumpTo(int cg)
{
    const auto place = model_.findCg(cg);
    if (!place) {
        showStatus(u"没有找到"_s);
        return;
    }
    // The jump presses the cell: the editor's unsaved work is asked about before anything moves.
    settleThen(cg, [this, place = *place] {
        if (place.category != model_.currentCategory()) selectCategory(place.category);
        if (place.page != model_.currentPage()) showPage(place.page);
        grid_->setHighlight(place.cell);
        // The portrait jumped to is the one the keys and the edit button go on from.
        pressCell(place.cell);
    });
}

bool BrowserWindow::editPortrait(LibrarySet set, int cg)
{
    const auto place = model_.findCg(cg, set);
    if (!place) return false;
    if (place->category != model_.currentCategory()) selectCategory(place->category);
    if (place->page != model_.currentPage()) showPage(place->page);
    doubleClickCell(place->cell);
    return true;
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
    applyScript(script);
    emit scriptSwitched(script);
}

void BrowserWindow::applyScript(text::Script script)
{
    shownScript_ = script;
    platform::ApplyCaptions(*this, text::CaptionWindow::Browser, model_.edition(), script);
    model_.setScript(script);
    grid_->setScript(script);
    refreshGrid();
}

void BrowserWindow::dockChoiceWindow()
{
    if (!choiceWindow_) return;
    const QScreen* on = screen();
    const QRect room = on ? on->availableGeometry() : QRect(QPoint(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    choiceWindow_->move(platform::PlaceBeside(frameGeometry(), choiceWindow_->frameGeometry().size(), room));
}

void BrowserWindow::closeEvent(QCloseEvent* event)
{
    // Leaving the browser by its frame ends the program, as the exit button does.
    event->ignore();
    emit exitRequested();
}

// Pictures or folders dropped anywhere on the browser become a batch.
void BrowserWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) event->acceptProposedAction();
}

void BrowserWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit batchWindowRequested(paths);
}

}  // namespace kao::browser
