/*
 * A tool window over a pack session. A pack opened by the dialog or dropped as one local file
 * fills the preview table with one row per portrait: its CG, sizes, before and after thumbnails
 * and a status per size. Apply runs the session's apply on a worker thread, posting progress to
 * the bar; applyFinished then rereads the session and shows the outcome. The applied list offers
 * recorded packs for removal, and the bottom row makes a pack from the set's changed portraits.
 * During an apply, setBusy leaves only Cancel enabled, drops are refused and closing is ignored;
 * texts are written simplified and passed through T.
 */
#include "browser/pack_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include <algorithm>

#include "platform/dialogs.h"
#include "platform/widgets/captions.h"
#include "platform/widgets/controls.h"
#include "text/code_tables.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using platform::MakeControl;
using platform::MessageIcon;

// Column indexes of the preview table; kColumnCount, placed last, is their count.
enum Column { kCgColumn, kSizesColumn, kBeforeColumn, kAfterColumn, kStatusColumn, kColumnCount };
// The box thumbnails are fitted into; rows are four pixels taller than it.
constexpr QSize kThumb{96, 120};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A status outside these four cases gives an empty word.
QString StatusWords(pack::SizeStatus s)
{
    switch (s) {
    case pack::SizeStatus::New: return u"将写入"_s;
    case pack::SizeStatus::Same: return u"已相同"_s;
    case pack::SizeStatus::Conflict: return u"※ 冲突：已被别的修改改过"_s;
    case pack::SizeStatus::Missing: return u"※ 头像库里没有"_s;
    }
    return {};
}

// A size's own word, where the sizes of a portrait differ.
QString ShortStatusWords(pack::SizeStatus s)
{
    switch (s) {
    case pack::SizeStatus::New: return u"将写入"_s;
    case pack::SizeStatus::Same: return u"已相同"_s;
    case pack::SizeStatus::Conflict: return u"※ 冲突"_s;
    case pack::SizeStatus::Missing: return u"※ 没有"_s;
    }
    return {};
}

// What the apply does to each size: one word where all sizes share it, else the sizes of each
// state in turn ("L：※ 冲突　M S：已相同"), the worst first.
QString RowStatusWords(const pack::PreviewRow& row)
{
    // True also when the row has no states, so such a row shows the row status's full word.
    const bool alike = std::all_of(row.states.begin(), row.states.end(),
                                   [&](const pack::SizeState& s) { return s.status == row.status; });
    if (alike) return StatusWords(row.status);
    QStringList parts;
    // This order puts the worst first: with L New and M Missing, M's group comes before L's.
    for (pack::SizeStatus status : {pack::SizeStatus::Missing, pack::SizeStatus::Conflict, pack::SizeStatus::New, pack::SizeStatus::Same}) {
        QStringList sizes;
        for (const pack::SizeState& s : row.states)
            if (s.status == status) sizes << QString::fromLatin1(SizeLetter(s.size));
        if (!sizes.isEmpty()) parts << sizes.join(u' ') + u"："_s + ShortStatusWords(status);
    }
    return parts.join(u"　"_s);
}

// Each size's state in full, one line each.
QString RowStatusTip(const pack::PreviewRow& row)
{
    QStringList lines;
    // One line per size, in the order of row.states, always with the full words.
    for (const pack::SizeState& s : row.states) lines << QString::fromLatin1(SizeLetter(s.size)) + u"："_s + StatusWords(s.status);
    return lines.join(u'\n');
}

QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable, so cells can be selected but never edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QTableWidgetItem* Thumbnail(const QImage& image)
{
    auto* item = Item(QString());
    // Fits inside 96×120 keeping the aspect ratio, e.g. a 200×200 image becomes 96×96; a null
    // image leaves the cell blank.
    if (!image.isNull()) item->setData(Qt::DecorationRole, QPixmap::fromImage(image.scaled(kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return item;
}

}  // namespace

PackWindow::PackWindow(pack::PackSession& session, Edition edition, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), session_(session), edition_(edition)
{
    setObjectName(u"Form_Packs"_s);
    setWindowTitle(u"头像包"_s);
    // Fixed at 640×640, the space the controls' fixed geometries below are laid out in.
    setFixedSize(640, 640);
    setAcceptDrops(true);

    openButton_ = MakeControl<QPushButton>(this, u"Cmd_OpenPack"_s, {8, 8, 110, 25}, u"打开头像包…"_s);
    nameLabel_ = MakeControl<QLabel>(this, u"LB_PackName"_s, {128, 8, 504, 17});
    authorLabel_ = MakeControl<QLabel>(this, u"LB_PackAuthor"_s, {128, 27, 504, 17});
    descriptionLabel_ = MakeControl<QLabel>(this, u"LB_PackDescription"_s, {8, 46, 624, 34});
    descriptionLabel_->setWordWrap(true);
    descriptionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel_->setTextFormat(Qt::PlainText);
    nameLabel_->setTextFormat(Qt::PlainText);
    authorLabel_->setTextFormat(Qt::PlainText);

    preview_ = MakeControl<QTableWidget>(this, u"List_Preview"_s, {8, 84, 624, 300}, 0, int(kColumnCount));
    preview_->verticalHeader()->hide();
    preview_->verticalHeader()->setDefaultSectionSize(kThumb.height() + 4);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview_->setIconSize(kThumb);
    preview_->setColumnWidth(kCgColumn, 60);
    preview_->setColumnWidth(kSizesColumn, 60);
    preview_->setColumnWidth(kBeforeColumn, 110);
    preview_->setColumnWidth(kAfterColumn, 110);
    preview_->horizontalHeader()->setStretchLastSection(true);

    summary_ = MakeControl<QLabel>(this, u"LB_PackSummary"_s, {8, 392, 400, 17});
    applyButton_ = MakeControl<QPushButton>(this, u"Cmd_Apply"_s, {414, 388, 97, 25}, u"应用"_s);
    cancelButton_ = MakeControl<QPushButton>(this, u"Cmd_CancelApply"_s, {535, 388, 97, 25}, u"取消"_s);
    progress_ = MakeControl<QProgressBar>(this, u"Bar_Apply"_s, {8, 418, 624, 17});
    progress_->setTextVisible(false);

    appliedLabel_ = MakeControl<QLabel>(this, u"LB_Applied"_s, {8, 444, 400, 17}, u"已应用的头像包："_s);
    applied_ = MakeControl<QListWidget>(this, u"List_Applied"_s, {8, 464, 503, 84});
    removeButton_ = MakeControl<QPushButton>(this, u"Cmd_Remove"_s, {535, 464, 97, 25}, u"移除"_s);

    MakeControl<QLabel>(this, u"LB_MakeFrom"_s, {8, 556, 520, 17}, u"用这个头像库中修改过的头像制作头像包："_s);
    MakeControl<QLabel>(this, u"LB_MakeName"_s, {8, 580, 44, 17}, u"名称："_s);
    makeName_ = MakeControl<QLineEdit>(this, u"tx_PackName"_s, {52, 578, 140, 22});
    MakeControl<QLabel>(this, u"LB_MakeAuthor"_s, {200, 580, 44, 17}, u"作者："_s);
    makeAuthor_ = MakeControl<QLineEdit>(this, u"tx_PackAuthor"_s, {244, 578, 100, 22});
    MakeControl<QLabel>(this, u"LB_MakeDescription"_s, {352, 580, 44, 17}, u"说明："_s);
    makeDescription_ = MakeControl<QLineEdit>(this, u"tx_PackDescription"_s, {396, 578, 130, 22});
    makeButton_ = MakeControl<QPushButton>(this, u"Cmd_MakePack"_s, {535, 577, 97, 25}, u"制作头像包…"_s);
    closeButton_ = MakeControl<QPushButton>(this, u"Cmd_ClosePacks"_s, {535, 608, 97, 25}, u"关闭"_s);

    connect(openButton_, &QPushButton::clicked, this, &PackWindow::choosePack);
    connect(applyButton_, &QPushButton::clicked, this, &PackWindow::apply);
    connect(cancelButton_, &QPushButton::clicked, this, &PackWindow::cancelApply);
    connect(removeButton_, &QPushButton::clicked, this, &PackWindow::removeSelected);
    connect(makeButton_, &QPushButton::clicked, this, &PackWindow::makePack);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    platform::ClickOnEscape(closeButton_);
    // Sets the enables from the session's state before the first showPack fills the table.
    setBusy(false);
    showPack();
}

PackWindow::~PackWindow()
{
    // The apply runs to its end: a half-written set is never left behind.
    if (worker_) {
        stop_ = true;
        // Blocks until the worker's lambda, which uses session_, progress_ and outcome_ through
        // this, has returned.
        worker_->wait();
    }
}

QString PackWindow::T(const QString& simplified) const
{
    if (script_ == text::Script::Simplified) return simplified;
    // Other scripts get the text converted through the program's code tables, passing through
    // std::string both ways.
    return Q(text::ProgramCodeTables().GbToBig5(simplified.toStdString()));
}

void PackWindow::open(LibrarySet set, text::Script script)
{
    // The set is only switched when nothing is being applied and no pack is open, so an open
    // pack's preview keeps its set.
    if (!applying() && !session_.hasPack()) session_.setSet(set);
    setScript(script);
    // During an apply the applied records are not read again, and this counts as a successful
    // read.
    const Status read = applying() ? Ok() : session_.readApplied();
    showApplied();
    show();
    raise();
    activateWindow();
    // The error comes after the window is shown and raised, so the message lies over it.
    if (!read) platform::ShowError(this, u"提示"_s, read.error().message);
}

void PackWindow::setScript(text::Script script)
{
    script_ = script;
    platform::ApplyCaptions(*this, text::CaptionWindow::Packs, edition_, script);
    // The header is relabelled and the rows are redrawn so their status words follow the script.
    preview_->setHorizontalHeaderLabels({u"CG"_s, T(u"尺寸"_s), T(u"现在"_s), T(u"应用后"_s), T(u"状态"_s)});
    showPack();
}

void PackWindow::choosePack()
{
    const QString file = platform::Dialogs().OpenFile(this, T(u"打开头像包"_s), T(u"头像包"_s) + u" (*.kaopack)"_s);
    // A cancelled dialog gives an empty name and opens nothing.
    if (!file.isEmpty()) openPack(file);
}

void PackWindow::openPack(const QString& file)
{
    if (applying()) return;
    const Status opened = session_.open(file);
    // The bar is emptied, as what it showed belonged to an earlier apply.
    progress_->setValue(0);
    showPack();
    showApplied();
    if (!opened) platform::ShowError(this, u"提示"_s, opened.error().message);
}

void PackWindow::showPack()
{
    const bool has = session_.hasPack();
    // m is only dereferenced where has is true.
    const pack::Manifest* m = has ? &session_.pack().manifest : nullptr;
    nameLabel_->setText(has ? Q(m->name) : T(u"把头像包拖到这里，或者点“打开头像包…”"_s));
    authorLabel_->setText(has && !m->author.empty() ? T(u"作者："_s) + Q(m->author) : QString());
    descriptionLabel_->setText(has ? Q(m->description) : QString());
    // Dropping to zero rows first discards every old item before the new rows are built.
    preview_->setRowCount(0);
    const auto& rows = session_.rows();
    preview_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const pack::PreviewRow& r = rows[static_cast<std::size_t>(i)];
        preview_->setItem(i, kCgColumn, Item(QString::number(r.cg)));
        preview_->setItem(i, kSizesColumn, Item(r.sizes));
        preview_->setItem(i, kBeforeColumn, Thumbnail(r.before));
        preview_->setItem(i, kAfterColumn, Thumbnail(r.after));
        QTableWidgetItem* status = Item(T(RowStatusWords(r)));
        status->setToolTip(T(RowStatusTip(r)));
        // Red only when the row's overall status is Conflict or Missing; a row mixing sizes goes
        // by that overall status.
        if (r.status == pack::SizeStatus::Conflict || r.status == pack::SizeStatus::Missing) status->setForeground(Qt::red);
        preview_->setItem(i, kStatusColumn, status);
    }
    const int conflicts = session_.conflicts();
    // Empty without a pack; otherwise the row count, with the conflict count added only when it is
    // above zero.
    summary_->setText(!has ? QString()
                           : T(QString::number(rows.size()) + u" 个头像"_s +
                               (conflicts > 0 ? u"，其中 "_s + QString::number(conflicts) + u" 个有冲突"_s : QString())));
    // Apply needs work in the session and no apply running.
    applyButton_->setEnabled(session_.hasWork() && !applying());
}

void PackWindow::showApplied()
{
    applied_->clear();
    for (const pack::PackRecord& r : session_.applied())
        applied_->addItem(Q(r.name) + (r.author.empty() ? QString() : u"（"_s + Q(r.author) + u"）"_s) + u"  "_s +
                          QString::number(r.cgs().size()) + T(u" 个头像"_s));
    // The last record gets selected, so Remove acts on it unless the user picks another.
    if (applied_->count() > 0) applied_->setCurrentRow(applied_->count() - 1);
    removeButton_->setEnabled(applied_->count() > 0 && !applying());
}

void PackWindow::setBusy(bool busy)
{
    // Busy disables these five and enables Cancel; when idle, Apply and Remove are then narrowed
    // to whether there is work and whether any record is listed.
    for (QWidget* w : std::initializer_list<QWidget*>{openButton_, applyButton_, removeButton_, makeButton_, closeButton_}) w->setEnabled(!busy);
    cancelButton_->setEnabled(busy);
    setAcceptDrops(!busy);
    if (!busy) {
        applyButton_->setEnabled(session_.hasWork());
        removeButton_->setEnabled(applied_->count() > 0);
    }
}

void PackWindow::apply()
{
    if (applying() || !session_.hasWork()) return;
    const int conflicts = session_.conflicts();
    // With conflicts the user must agree, and agreeing turns into a forced apply; a refusal leaves
    // everything as it was.
    if (conflicts > 0 &&
        !platform::AskYes(this, MessageIcon::Warning, u"头像包"_s,
                          T(u"有 "_s + QString::number(conflicts) +
                            u" 个头像在制作头像包之后被别的修改改过，或者头像库里没有。仍然应用吗？（改过的会被覆盖，没有的会跳过；移除头像包时会放回现在的内容）"_s)))
        return;
    // Cleared before the thread starts; cancelApply and the destructor set it, and the session's
    // apply reads it through the pointer.
    stop_ = false;
    progress_->setValue(0);
    setBusy(true);
    outcome_.reset();
    const bool force = conflicts > 0;
    // The lambda runs on the worker thread; progress is queued to the bar's thread, since widgets
    // are only touched there, and the result is left in outcome_ for applyFinished.
    worker_ = QThread::create([this, force] {
        auto report = session_.apply(force, [this](int done, int total) {
            QMetaObject::invokeMethod(progress_, [bar = progress_, done, total] {
                bar->setMaximum(total);
                bar->setValue(done);
            }, Qt::QueuedConnection);
        }, &stop_);
        outcome_ = std::make_unique<Result<pack::ApplyReport>>(std::move(report));
    });
    // The receiver lives in the window's thread, so applyFinished runs there after the lambda has
    // returned.
    connect(worker_, &QThread::finished, this, &PackWindow::applyFinished);
    worker_->start();
}

void PackWindow::cancelApply()
{
    if (applying()) stop_ = true;
}

void PackWindow::applyFinished()
{
    // deleteLater, as the thread object is the sender of the signal being handled.
    worker_->deleteLater();
    worker_ = nullptr;
    // An apply that left no outcome is treated as a failure.
    const Result<pack::ApplyReport> report = outcome_ ? std::move(*outcome_) : Result<pack::ApplyReport>(MakeError("failed", "应用失败"));
    outcome_.reset();
    // Read again after success, failure or cancel, so the preview and the applied list match the
    // files.
    const Status read = session_.reread();
    setBusy(false);
    showPack();
    showApplied();
    // A full bar on success, an empty one otherwise.
    progress_->setValue(report ? progress_->maximum() : 0);
    emit packsChanged();
    if (!report) {
        // The "cancelled" tag gives an information message; any other failure shows the session's
        // message as an error, and in both cases a reread error is not shown.
        const bool cancelled = report.error().tag == "cancelled";
        platform::Dialogs().ShowMessage(this, {cancelled ? MessageIcon::Information : MessageIcon::Error, u"提示"_s,
                                               cancelled ? T(u"已取消，头像库没有任何改动。"_s) : Q(report.error().message)});
        return;
    }
    if (!read) platform::ShowError(this, u"提示"_s, read.error().message);
    platform::Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                           T(u"头像包已应用：写入 "_s + QString::number(report->written) + u" 个头像。"_s)});
}

void PackWindow::removeSelected()
{
    const int row = applied_->currentRow();
    const auto& applied = session_.applied();
    // The list rows follow session_.applied() in order, as showApplied adds them, so a valid row
    // indexes the same record.
    if (applying() || row < 0 || row >= static_cast<int>(applied.size())) return;
    const std::string name = applied[static_cast<std::size_t>(row)].name;
    if (!platform::AskYes(this, MessageIcon::Question, u"头像包"_s,
                          T(u"确定要移除头像包“"_s) + Q(name) + T(u"”吗？它写入的头像会恢复为应用之前的样子。"_s)))
        return;
    // First without force; only the "pack-changed" error offers a forced removal, and a refused
    // one shows nothing further.
    auto removed = session_.remove(name, false);
    if (!removed && removed.error().tag == "pack-changed" &&
        platform::AskYes(this, MessageIcon::Warning, u"头像包"_s, Q(removed.error().message) + T(u"\n\n仍然放回应用之前的内容吗？"_s)))
        removed = session_.remove(name, true);
    progress_->setValue(0);
    showPack();
    showApplied();
    emit packsChanged();
    // The display is refreshed and packsChanged emitted whatever the outcome, before any other
    // error is shown.
    if (!removed && removed.error().tag != "pack-changed") platform::ShowError(this, u"提示"_s, removed.error().message);
}

void PackWindow::makePack()
{
    if (applying()) return;
    const QString name = makeName_->text().trimmed();
    // A name of only spaces counts as empty after trimming.
    if (name.isEmpty()) {
        platform::ShowError(this, u"提示"_s, T(u"请填写头像包的名称。"_s).toStdString());
        return;
    }
    QString file = platform::Dialogs().SaveFile(this, T(u"制作头像包"_s), T(u"头像包"_s) + u" (*.kaopack)"_s);
    if (file.isEmpty()) return;
    // The suffix is added when missing: "mine" becomes "mine.kaopack".
    if (!file.endsWith(u".kaopack"_s)) file += u".kaopack"_s;
    auto made = session_.make(file, name.toStdString(), makeAuthor_->text().trimmed().toStdString(),
                              makeDescription_->text().trimmed().toStdString());
    if (!made) {
        platform::ShowError(this, u"提示"_s, made.error().message);
        return;
    }
    platform::Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                           T(u"头像包已制作："_s) + file + T(u"（"_s + QString::number(made->cgs().size()) + u" 个头像）"_s)});
}

void PackWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = event->mimeData()->urls();
    // Only a single local file is accepted, and nothing while an apply runs.
    if (!applying() && urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void PackWindow::dropEvent(QDropEvent* event)
{
    const auto urls = event->mimeData()->urls();
    // The same one-local-file rule is checked again before the pack is opened.
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    openPack(urls.front().toLocalFile());
}

void PackWindow::closeEvent(QCloseEvent* event)
{
    // Closing while a pack is written would hide the outcome: the apply ends first.
    if (applying()) event->ignore();
    else QWidget::closeEvent(event);
}

}  // namespace kao::browser
