/*
 * A window that takes dropped or chosen pictures into a batch session, shows each row's picture,
 * frame and before and after portraits, and writes the batch into the set or saves it as a pack.
 * Preparing, recutting, rereading, writing and packing run on QThreads started by runOffThread,
 * and their results come back as queued calls on the window's thread. Each job carries the
 * session's generation, and rows are drawn only while that generation is still current. Each new
 * job sets the old stop flag and takes a fresh one, and writing_ keeps a write or pack from
 * overlapping another job or being closed away.
 */
#include "browser/batch_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "batch/batch_write.h"
#include "common/parallel_for.h"
#include "config/save_journal.h"
#include "picture/picture_io.h"
#include "platform/dialogs.h"
#include "platform/widgets/captions.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/screen_fit.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::browser {
namespace {

using platform::MakeControl;
using platform::MessageIcon;

enum Column { kCgColumn, kPictureColumn, kSourceColumn, kNowColumn, kAfterColumn, kAdjustColumn, kColumnCount };
constexpr QSize kWantedSize{1150, 720};
constexpr QSize kMinimumSize{720, 420};
constexpr int kRowHeight = 128;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Items can be selected but never edited; showRow makes the CG item checkable where the row
    // allows it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    return item;
}

QTableWidgetItem* Picture(const QImage& image)
{
    auto* item = Item(QString());
    // A null image leaves the cell empty, as for a row not yet prepared.
    if (!image.isNull()) item->setData(Qt::DecorationRole, QPixmap::fromImage(image));
    return item;
}

// Reads under the program's lock rules; a stop ends a wait for the lock.
library::AccessOptions AccessUntil(const std::shared_ptr<std::atomic<bool>>& stop)
{
    library::AccessOptions access = config::ProgramAccessOptions();
    // The stop is held by shared pointer, so the wait still sees it after the window has swapped
    // stop_ for a new flag.
    access.lockWait.cancelled = [stop] { return stop->load(); };
    return access;
}

}  // namespace

BatchWindow::BatchWindow(batch::BatchSession& session, Edition edition, QWidget* parent)
    : QWidget(parent), session_(session), edition_(edition)
{
    setObjectName(u"Form_Batch"_s);
    setWindowTitle(u"批量制作头像"_s);
    setAcceptDrops(true);
    setMinimumSize(kMinimumSize);

    folderButton_ = MakeControl<QPushButton>(this, u"Cmd_BatchFolder"_s, {}, u"打开文件夹…"_s);
    targetLabel_ = MakeControl<QLabel>(this, u"LB_BatchTarget"_s, {});
    targetLabel_->setWordWrap(true);
    table_ = MakeControl<QTableWidget>(this, u"List_Batch"_s, {}, 0, int(kColumnCount));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setIconSize(batch::kPortraitsViewSize);
    table_->setWordWrap(true);
    table_->setColumnWidth(kCgColumn, 76);
    table_->setColumnWidth(kPictureColumn, 200);
    table_->setColumnWidth(kSourceColumn, batch::kSourceViewSize.width() + 12);
    table_->setColumnWidth(kNowColumn, batch::kPortraitsViewSize.width() + 12);
    table_->setColumnWidth(kAfterColumn, batch::kPortraitsViewSize.width() + 12);
    table_->setColumnWidth(kAdjustColumn, 80);
    summary_ = MakeControl<QLabel>(this, u"LB_BatchSummary"_s, {});
    summary_->setWordWrap(true);
    progress_ = MakeControl<QProgressBar>(this, u"Bar_Batch"_s, {});
    progress_->setTextVisible(false);
    applyButton_ = MakeControl<QPushButton>(this, u"Cmd_BatchApply"_s, {}, u"应用"_s);
    cancelButton_ = MakeControl<QPushButton>(this, u"Cmd_BatchCancel"_s, {}, u"取消"_s);
    auto* nameLabel = MakeControl<QLabel>(this, u"LB_BatchName"_s, {}, u"名称："_s);
    packName_ = MakeControl<QLineEdit>(this, u"tx_BatchName"_s, {});
    auto* authorLabel = MakeControl<QLabel>(this, u"LB_BatchAuthor"_s, {}, u"作者："_s);
    packAuthor_ = MakeControl<QLineEdit>(this, u"tx_BatchAuthor"_s, {});
    auto* descriptionLabel = MakeControl<QLabel>(this, u"LB_BatchDescription"_s, {}, u"说明："_s);
    packDescription_ = MakeControl<QLineEdit>(this, u"tx_BatchDescription"_s, {});
    packButton_ = MakeControl<QPushButton>(this, u"Cmd_BatchPack"_s, {}, u"存为头像包…"_s);
    closeButton_ = MakeControl<QPushButton>(this, u"Cmd_BatchClose"_s, {}, u"关闭"_s);

    auto* top = new QHBoxLayout;
    top->addWidget(folderButton_);
    top->addWidget(targetLabel_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(applyButton_);
    bottom->addWidget(cancelButton_);
    bottom->addSpacing(24);
    bottom->addWidget(nameLabel);
    bottom->addWidget(packName_, 2);
    bottom->addWidget(authorLabel);
    bottom->addWidget(packAuthor_, 1);
    bottom->addWidget(descriptionLabel);
    bottom->addWidget(packDescription_, 2);
    bottom->addWidget(packButton_);
    bottom->addSpacing(24);
    bottom->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    layout->addWidget(progress_);
    layout->addLayout(bottom);

    connect(folderButton_, &QPushButton::clicked, this, &BatchWindow::chooseFolder);
    connect(applyButton_, &QPushButton::clicked, this, &BatchWindow::apply);
    connect(cancelButton_, &QPushButton::clicked, this, &BatchWindow::cancel);
    connect(packButton_, &QPushButton::clicked, this, &BatchWindow::savePack);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    // filling_ is set while showRow builds items, so only a user's click on a CG check box reaches
    // setIncluded.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == kCgColumn) setIncluded(item->row(), item->checkState() == Qt::Checked);
    });
    platform::ClickOnEscape(closeButton_);
    resize(platform::FittedSize(*this, kWantedSize));
    // Draws the captions, header and empty state with the script member's starting value.
    setScript(script_);
}

BatchWindow::~BatchWindow()
{
    // What runs ends first: a write is never left half-done, and nothing comes back to a window
    // that is gone.
    *stop_ = true;
    // Each thread is waited for before deletion; the stop set above lets preparation and lock
    // waits end early, and a write already past its last check runs to its end.
    for (QThread* t : threads_) {
        t->wait();
        delete t;
    }
}

QString BatchWindow::T(const QString& simplified) const { return text::InScript(simplified, script_); }

QPushButton* BatchWindow::adjustButton(int row) const
{
    // The button sits inside a container widget, so it is found as the cell's child; null until
    // showRow has made it.
    QWidget* cell = table_->cellWidget(row, kAdjustColumn);
    return cell ? cell->findChild<QPushButton*>() : nullptr;
}

void BatchWindow::open(text::Script script)
{
    setScript(script);
    show();
    raise();
    activateWindow();
}

void BatchWindow::setScript(text::Script script)
{
    script_ = script;
    platform::ApplyCaptions(*this, text::CaptionWindow::Batch, edition_, script);
    setWindowTitle(T(u"批量制作头像"_s));
    table_->setHorizontalHeaderLabels({u"CG"_s, T(u"图片"_s), T(u"原图与方框"_s), T(u"现在"_s), T(u"应用后"_s), QString()});
    showRows();
}

void BatchWindow::chooseFolder()
{
    const QString folder = platform::Dialogs().ChooseFolder(this, T(u"选择图片所在的文件夹"_s));
    if (!folder.isEmpty()) addPaths({folder});
}

void BatchWindow::addPaths(const QStringList& paths)
{
    // Nothing is taken during a write or from an empty list.
    if (writing_ || paths.isEmpty()) return;
    if (session_.hasUserChanges() &&
        !platform::AskYes(this, MessageIcon::Question, T(u"批量制作头像"_s),
                          T(u"现在的各行会被新的图片替换，调整过的方框和不要的行都会丢失。继续吗？"_s)))
        return;
    // Without a target source the batch uses a default Target.
    const Target target = targetSource_ ? targetSource_() : Target{};
    // On failure, such as a batch too large, empty or unreadable, only the message is shown and no
    // preparation starts.
    const Status started = session_.start(paths, target.set, target.firstCg);
    if (!started) {
        platform::ShowError(this, u"提示"_s, started.error().message);
        return;
    }
    showRows();
    // showRows first draws the new rows, then prepare fills each one as it comes back.
    prepare();
}

void BatchWindow::prepare()
{
    // A preparation of an earlier batch stops; its rows are dropped when they come back.
    *stop_ = true;
    // The old thread keeps its own pointer to the old flag, so it still sees the stop after this
    // swap.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // This generation tags every result of this run, so results that arrive after a new batch are
    // not drawn.
    const int generation = session_.generation();
    // A copy, so the thread reads nothing of the session while the window changes it.
    std::vector<batch::Source> sources = session_.sources();
    setProgress(0, static_cast<int>(sources.size()));
    runOffThread([this, generation, sources = std::move(sources), set = session_.setPaths(), stop = stop_] {
        const auto done = [this, generation](int row, Result<batch::PreparedRow> prepared) {
            // The result goes into a shared pointer so the queued call carries one shared result
            // rather than copies of it.
            auto result = std::make_shared<Result<batch::PreparedRow>>(std::move(prepared));
            QMetaObject::invokeMethod(this, [this, generation, row, result] {
                // The session is given the generation too; the row is redrawn only for the batch
                // still shown, and the summary is refreshed either way.
                session_.setPrepared(generation, row, std::move(*result));
                if (generation == session_.generation()) showRow(row);
                showState();
            }, Qt::QueuedConnection);
        };
        const auto progress = [this, generation](int doneRows, int total) {
            QMetaObject::invokeMethod(this, [this, generation, doneRows, total] {
                if (generation == session_.generation()) setProgress(doneRows, total);
            }, Qt::QueuedConnection);
        };
        // The stop reaches PrepareRows both as a flag and through the lock wait of its reads.
        batch::PrepareRows(sources, set, AccessUntil(stop), DefaultWorkers(), done, progress, stop.get());
    });
}

void BatchWindow::setIncluded(int row, bool included)
{
    session_.setIncluded(row, included);
    showRow(row);
    showState();
}

void BatchWindow::adjustRow(int row)
{
    const auto& rows = session_.rows();
    // No adjuster, or a row out of range, does nothing.
    if (!adjuster_ || row < 0 || row >= static_cast<int>(rows.size())) return;
    const batch::BatchRow& r = rows[static_cast<std::size_t>(row)];
    // Only a ready row that is not already being recut can be adjusted.
    if (r.state != batch::RowState::Ready || r.updating) return;
    // The adjuster may call back later; the QPointer drops the call if the window is gone by then.
    QPointer<BatchWindow> self(this);
    // The generation is captured so recut refuses frames that come back after another batch has
    // replaced this one.
    adjuster_(this, r.source.path, r.pictures->frames, [self, generation = session_.generation(), row](const framing::Frames& frames) {
        if (self) self->recut(generation, row, frames);
    });
}

void BatchWindow::recut(int generation, int row, const framing::Frames& frames)
{
    if (generation != session_.generation() || row < 0 || row >= static_cast<int>(session_.rows().size())) return;
    // Where beginRecut does not mark the row updating, nothing starts.
    session_.beginRecut(row);
    const batch::BatchRow& r = session_.rows()[static_cast<std::size_t>(row)];
    if (!r.updating) return;
    showRow(row);
    // Source, view and set are copied into the thread, so it never reads the session's rows.
    runOffThread([this, generation, row, frames, source = r.source, view = r.pictures->sourceView, set = session_.setPaths(),
                  stop = stop_] {
        // Each path below replaces this default.
        Result<batch::PreparedRow> recut = MakeError("cancelled", "已取消");
        // The pictures are cut again from the new frames, then the set is read for what those
        // portraits hold now; either failure becomes the row's result.
        if (auto pictures = batch::RecutPictures(source, frames, view); !pictures) {
            recut = pictures.error();
        } else if (auto now = batch::ReadRowNow(set, source, *pictures, AccessUntil(stop)); !now) {
            recut = now.error();
        } else {
            recut = batch::PreparedRow{std::move(*pictures), std::move(*now)};
        }
        auto result = std::make_shared<Result<batch::PreparedRow>>(std::move(recut));
        QMetaObject::invokeMethod(this, [this, generation, row, result] {
            // A result the session refuses is still followed by a redraw, and its message is shown
            // afterwards.
            const Status set = session_.setRecut(generation, row, std::move(*result));
            if (generation == session_.generation()) showRow(row);
            showState();
            if (!set) platform::ShowError(this, u"提示"_s, set.error().message);
        }, Qt::QueuedConnection);
    });
}

void BatchWindow::apply()
{
    // Nothing is written while another job writes or rows are still being prepared.
    if (writing_ || session_.preparing()) return;
    const std::vector<int> cgs = session_.writtenCgs();
    if (cgs.empty()) return;
    // Any set other than Main is named as the added set.
    const QString setName = session_.set() == LibrarySet::Main ? u"主头像库"_s : u"追加头像库"_s;
    if (!platform::AskYes(this, MessageIcon::Question, T(u"批量制作头像"_s),
                          T(u"把 "_s + QString::number(cgs.size()) + u" 个头像写入"_s + setName +
                            u"吗？原来的头像会保留，可以在“已修改头像”里恢复。"_s)))
        return;
    // The editor's unsaved work on one of these portraits is asked about first, as everywhere.
    QPointer<BatchWindow> self(this);
    // proceed may run later, after the guard has asked; it checks again that the window exists and
    // is free, and only then takes the session's writes.
    const auto proceed = [self] {
        if (self && !self->writing_ && !self->session_.preparing()) self->write(self->session_.writes());
    };
    // Without a guard the write starts at once.
    if (guard_) guard_(session_.set(), cgs, proceed);
    else proceed();
}

void BatchWindow::write(std::vector<library::PortraitWrite> writes)
{
    // An empty list starts nothing, so writing_ is never left set without a thread to clear it.
    if (writes.empty()) return;
    writing_ = true;
    *stop_ = true;
    // The old flag was set just above, ending any preparation still running; this write gets a
    // fresh flag that cancel can set.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    setProgress(0, 1);
    // The outcome starts as a failure, which stands if the thread stores nothing.
    auto outcome = std::make_shared<Result<batch::ApplyOutcome>>(MakeError("failed", "应用失败"));
    auto changed = std::make_shared<std::vector<library::ChangedEntry>>();
    // The writes are shared so writeFinished gets them back for a second try after an
    // entry-changed refusal.
    auto planned = std::make_shared<std::vector<library::PortraitWrite>>(std::move(writes));
    runOffThread(
        [this, outcome, changed, planned, set = session_.setPaths(), stop = stop_] {
            batch::ApplyOptions options;
            options.write = config::ProgramWriteOptions();
            options.stop = stop.get();
            // Progress is posted to the window's thread, where the bar lives.
            options.progress = [this](int done, int total) {
                QMetaObject::invokeMethod(this, [this, done, total] { setProgress(done, total); }, Qt::QueuedConnection);
            };
            *outcome = batch::ApplyBatch(set, *planned, options, changed.get());
        },
        [this, outcome, changed, planned] { writeFinished(*outcome, *changed, std::move(*planned)); });
}

void BatchWindow::writeFinished(const Result<batch::ApplyOutcome>& outcome, const std::vector<library::ChangedEntry>& changed,
                                std::vector<library::PortraitWrite> writes)
{
    // writing_ is cleared first; a second try through write sets it again.
    writing_ = false;
    // Only entry-changed with a non-empty list asks the user; any other error falls through to the
    // message below.
    if (!outcome && outcome.error().tag == "entry-changed" && !changed.empty()) {
        // Another program (or the editor's save) changed entries since the rows read them.
        if (platform::AskYes(this, MessageIcon::Warning, T(u"批量制作头像"_s),
                             T(u"这些头像在这里读取之后被改过（另一个程序或编辑器的保存）："_s) + Q(batch::DescribeChanged(changed)) +
                                 T(u"。仍然用批量的图片覆盖吗？"_s))) {
            // The writes now expect what the set holds, and the whole batch is written again; a
            // change by a third program in between is refused once more.
            batch::ExpectAsFound(writes, changed);
            write(std::move(writes));
            return;
        }
        setProgress(0, 1);
        // Declining rereads the ready rows, so their now and after views show the set as it was
        // changed.
        rereadRows();
        return;
    }
    if (!outcome) {
        setProgress(0, 1);
        // A cancel is shown as information, any other error with its own message.
        const bool cancelled = outcome.error().tag == "cancelled";
        platform::Dialogs().ShowMessage(this, {cancelled ? MessageIcon::Information : MessageIcon::Error, u"提示"_s,
                                               cancelled ? T(u"已取消，头像库没有任何改动。"_s) : Q(outcome.error().message)});
        showState();
        return;
    }
    setProgress(1, 1);
    // Others are told the set changed, then the rows are reread so their now views show what was
    // written.
    emit portraitsWritten();
    rereadRows();
    platform::Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                           T(u"已写入 "_s + QString::number(outcome->written) +
                                             u" 个头像。原来的头像已保留，可以在“已修改头像”里恢复。"_s)});
}

void BatchWindow::rereadRows()
{
    std::vector<std::pair<int, batch::BatchRow>> ready;
    // Only ready rows are reread; each is copied with its index, so the thread reads no session
    // state.
    for (int i = 0; i < static_cast<int>(session_.rows().size()); ++i)
        if (session_.rows()[static_cast<std::size_t>(i)].state == batch::RowState::Ready) ready.emplace_back(i, session_.rows()[static_cast<std::size_t>(i)]);
    if (ready.empty()) return;
    runOffThread([this, ready = std::move(ready), generation = session_.generation(), set = session_.setPaths(), stop = stop_] {
        for (const auto& [row, r] : ready) {
            // Rows are read one at a time and each result is posted as soon as it is read.
            auto now = std::make_shared<Result<batch::RowNow>>(batch::ReadRowNow(set, r.source, *r.pictures, AccessUntil(stop)));
            QMetaObject::invokeMethod(this, [this, generation, row, now] {
                // setNow takes the generation as well, so a late result is for the session to
                // place or drop.
                session_.setNow(generation, row, std::move(*now));
                if (generation == session_.generation()) showRow(row);
            }, Qt::QueuedConnection);
        }
    });
}

// Sets the current flag: it ends a preparation, a lock wait, or a write before its journal.
void BatchWindow::cancel() { *stop_ = true; }

void BatchWindow::savePack()
{
    if (writing_ || session_.preparing()) return;
    // The name is required once trimmed; the author and description may stay empty.
    const QString name = packName_->text().trimmed();
    if (name.isEmpty()) {
        platform::ShowError(this, u"提示"_s, T(u"请填写头像包的名称。"_s).toStdString());
        return;
    }
    std::vector<pack::GivenPicture> pictures = session_.packPictures();
    if (pictures.empty()) {
        platform::ShowError(this, u"提示"_s, T(u"没有可以放进头像包的头像。"_s).toStdString());
        return;
    }
    QString file = platform::Dialogs().SaveFile(this, T(u"存为头像包"_s), T(u"头像包"_s) + u" (*.kaopack)"_s);
    if (file.isEmpty()) return;
    // The suffix is added when the dialog returned a name without it.
    if (!file.endsWith(u".kaopack"_s)) file += u".kaopack"_s;
    pack::MakeRequest request;
    request.edition = session_.edition();
    request.set = session_.set();
    request.name = name.toStdString();
    request.author = packAuthor_->text().trimmed().toStdString();
    request.description = packDescription_->text().trimmed().toStdString();
    // A pack is made under writing_ too, so applying, a new batch and closing wait for it.
    writing_ = true;
    setProgress(0, 1);
    auto made = std::make_shared<Result<pack::Manifest>>(MakeError("failed", "制作失败"));
    runOffThread(
        [made, file, request, pictures = std::move(pictures), set = session_.setPaths(), stop = stop_]() mutable {
            // The pack is made in memory first and the file written only after it succeeds; either
            // error becomes the result.
            auto pack = pack::MakePackOf(set, request, std::move(pictures), AccessUntil(stop));
            if (!pack) *made = pack.error();
            else if (auto s = picture::WriteWholeFile(file, pack->bytes); !s) *made = s.error();
            else *made = std::move(pack->manifest);
        },
        [this, made, file] {
            writing_ = false;
            // The bar is full only when the pack was written.
            setProgress(*made ? 1 : 0, 1);
            showState();
            if (!*made) return platform::ShowError(this, u"提示"_s, made->error().message);
            platform::Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                                   T(u"头像包已制作："_s) + file + T(u"（"_s + QString::number((*made)->cgs().size()) +
                                                                                   u" 个头像）"_s)});
        });
}

void BatchWindow::runOffThread(std::function<void()> work, std::function<void()> then)
{
    // QThread::create runs the work in a new thread.
    QThread* thread = QThread::create(std::move(work));
    threads_.push_back(thread);
    // With this as context, finished is handled on the window's thread: the thread leaves
    // threads_, is deleted later, then the follow-up runs and the buttons are refreshed.
    connect(thread, &QThread::finished, this, [this, thread, then = std::move(then)] {
        threads_.erase(std::find(threads_.begin(), threads_.end(), thread));
        thread->deleteLater();
        if (then) then();
        showState();
    });
    thread->start();
    // Refreshes the buttons so they show the job as running.
    showState();
}

void BatchWindow::setProgress(int done, int total)
{
    // A total of zero is shown as one so the bar keeps a range; setProgress(0, 0) gives maximum 1
    // and value 0, and done is clamped to it.
    progress_->setMaximum(std::max(total, 1));
    progress_->setValue(std::min(done, progress_->maximum()));
}

void BatchWindow::showRows()
{
    // Emptying the table first drops every item and adjust button of an earlier batch; filling_
    // keeps the item changes from reaching setIncluded.
    filling_ = true;
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(session_.rows().size()));
    filling_ = false;
    for (int i = 0; i < table_->rowCount(); ++i) showRow(i);
    showState();
}

void BatchWindow::showRow(int row)
{
    const auto& rows = session_.rows();
    // A row the table has not been sized for yet is skipped.
    if (row < 0 || row >= static_cast<int>(rows.size()) || row >= table_->rowCount()) return;
    const batch::BatchRow& r = rows[static_cast<std::size_t>(row)];
    filling_ = true;
    QTableWidgetItem* cg = Item(r.source.cg >= 0 ? QString::number(r.source.cg) : u"-"_s);
    // A refused row gets no check box, so it can never be included.
    if (r.state != batch::RowState::Refused) {
        cg->setFlags(cg->flags() | Qt::ItemIsUserCheckable);
        cg->setCheckState(r.included ? Qt::Checked : Qt::Unchecked);
    }
    table_->setItem(row, kCgColumn, cg);

    QStringList lines{r.source.name};
    // The picture's pixel size is shown only once it is prepared.
    if (r.pictures) lines << QString::number(r.pictures->pictureSize.width()) + u"×"_s + QString::number(r.pictures->pictureSize.height());
    lines << T(u"尺寸："_s) + batch::SizesText(r.source);
    const QStringList notes = batch::RowNotes(r);
    for (const QString& n : notes) lines << T(n);
    QTableWidgetItem* picture = Item(lines.join(u'\n'));
    // Any note starting with ※ turns the whole cell's text red.
    if (std::any_of(notes.begin(), notes.end(), [](const QString& n) { return n.startsWith(u"※"_s); })) picture->setForeground(Qt::red);
    table_->setItem(row, kPictureColumn, picture);
    table_->setItem(row, kSourceColumn, Picture(r.pictures ? batch::FramedSourceView(*r.pictures) : QImage()));
    table_->setItem(row, kNowColumn, Picture(r.now ? r.now->view : QImage()));
    table_->setItem(row, kAfterColumn, Picture(r.now ? r.now->afterView : QImage()));
    filling_ = false;

    auto* adjust = adjustButton(row);
    if (!adjust) {
        // The button at the top of its cell; the rows are made again for each batch, so a
        // button's row stays its own.
        auto* cell = new QWidget;
        adjust = new QPushButton(cell);
        adjust->setObjectName(platform::ControlName(u"Cmd_Adjust", row));
        auto* box = new QVBoxLayout(cell);
        box->addWidget(adjust, 0, Qt::AlignTop);
        connect(adjust, &QPushButton::clicked, this, [this, row] { adjustRow(row); });
        table_->setCellWidget(row, kAdjustColumn, cell);
    }
    adjust->setText(T(u"调整…"_s));
    // The same rule adjustRow checks, so an enabled button never leads to a refused call.
    adjust->setEnabled(adjuster_ && r.state == batch::RowState::Ready && !r.updating);
}

void BatchWindow::showState()
{
    const batch::BatchSummary s = session_.summary();
    const bool preparing = session_.preparing();
    const QString setName = session_.set() == LibrarySet::Main ? u"主头像库"_s : u"追加头像库"_s;
    // With no rows the label explains how to start.
    if (session_.empty()) {
        targetLabel_->setText(T(u"把图片或文件夹拖到这里，或者点“打开文件夹…”。以数字命名的图片写入那个 CG（1500.jpg 是三个尺寸，"
                                u"1500_L.png 只是大头像），其它图片按名称顺序从浏览窗口中选中的头像起依次写入。"_s));
        summary_->clear();
    } else {
        targetLabel_->setText(T(u"写入"_s + setName + u"；没有编号的图片从 CG "_s + QString::number(session_.firstCg()) + u" 起"_s));
        QString text = QString::number(s.rows) + u" 张图片，将写入 "_s + QString::number(s.portraits) + u" 个头像"_s;
        // Parts are added only when nonzero: 10 rows, 8 portraits and 2 waiting read 10 张图片，将写入 8
        // 个头像，还有 2 张在准备。
        if (s.waiting > 0) text += u"，还有 "_s + QString::number(s.waiting) + u" 张在准备"_s;
        if (s.refused > 0) text += u"，"_s + QString::number(s.refused) + u" 张不能用"_s;
        if (s.noFace > 0) text += u"，"_s + QString::number(s.noFace) + u" 张没有找到脸"_s;
        summary_->setText(T(text + u"。"_s));
    }
    folderButton_->setEnabled(!writing_);
    // Applying needs no write running, no preparation and at least one portrait.
    applyButton_->setEnabled(!writing_ && !preparing && s.portraits > 0);
    packButton_->setEnabled(!writing_ && !preparing && !session_.packPictures().empty());
    // Cancel is live during a write or pack, or while rows are still waiting.
    cancelButton_->setEnabled(writing_ || s.waiting > 0);
    closeButton_->setEnabled(!writing_);
    setAcceptDrops(!writing_);
    // The adjust buttons follow each row's state here as well as in showRow.
    for (int i = 0; i < table_->rowCount(); ++i)
        if (QPushButton* adjust = adjustButton(i)) {
            const batch::BatchRow& r = session_.rows()[static_cast<std::size_t>(i)];
            adjust->setEnabled(adjuster_ && r.state == batch::RowState::Ready && !r.updating);
        }
}

void BatchWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const auto urls = event->mimeData()->urls();
    // A drag is accepted only when no job writes and it carries a local file.
    if (!writing_ && std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); })) event->acceptProposedAction();
}

void BatchWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // A drop with no local file is left unaccepted.
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    addPaths(paths);
}

void BatchWindow::closeEvent(QCloseEvent* event)
{
    // Closing while the set or a pack is written would hide the outcome: the write ends first.
    if (writing_) {
        // Closing is refused until the write ends.
        event->ignore();
        return;
    }
    *stop_ = true;
    // The stop set above ends any preparation or read still running.
    QWidget::closeEvent(event);
}

}  // namespace kao::browser
