/*
 * Shows the changed-portraits model as a tool window with a table. Every model read is followed by
 * showRows, which rebuilds all rows, their restore buttons and the summary in the current script.
 * A restore goes through restoreAfterAsking: the user is asked, the optional guard may delay the
 * go-ahead, then LockedTask runs the write off the window's thread while the waiting strip can
 * cancel it. When the task ends, afterRestore lets the model finish, redraws and emits
 * portraitsRestored. While busy() holds, model reads and new restores are skipped, so the rows
 * stay those the running job was prepared from.
 */
#include "editor/changed_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "editor/editor_model.h"
#include "editor/locked_task.h"
#include "platform/dialogs.h"
#include "platform/widgets/captions.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/waiting_strip.h"
#include "text/qstring_text.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

using platform::MakeControl;
using platform::MessageIcon;

// Column indices of the table; kColumnCount is the number of columns and is passed when the table
// is created.
enum Column { kCgColumn, kNameColumn, kStateColumn, kButtonColumn, kColumnCount };

constexpr char16_t kWaitingText[] = u"另一个程序正在写入头像库，正在等待…";

bool AskRestore(QWidget* asking, const QString& question)
{
    return platform::AskYes(asking, MessageIcon::Question, u"恢复提示"_s, question);
}

// Cells are enabled and selectable but have no editable flag, so their text cannot be changed from
// the table.
QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ChangedWindow::ChangedWindow(ChangedPortraits& model, QWidget* parent)
    : QWidget(parent, Qt::Tool), model_(model)
{
    setObjectName(u"Form_Changed"_s);
    setWindowTitle(u"已修改头像"_s);
    // The controls stand at their described places on a page the window centres when it grows.
    QWidget* page = platform::MakeDescribedPage(this, {376, 420});

    summary_ = MakeControl<QLabel>(page, u"LB_Changed"_s, {8, 8, 360, 17});
    table_ = MakeControl<QTableWidget>(page, u"List_Changed"_s, {8, 32, 360, 340}, 0, int(kColumnCount));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setColumnWidth(kCgColumn, 60);
    table_->setColumnWidth(kNameColumn, 110);
    table_->setColumnWidth(kStateColumn, 70);
    table_->horizontalHeader()->setStretchLastSection(true);

    restoreAllButton_ = MakeControl<QPushButton>(page, u"Cmd_RestoreAll"_s, {152, 384, 97, 25}, u"全部恢复"_s);
    closeButton_ = MakeControl<QPushButton>(page, u"Cmd_Close"_s, {271, 384, 97, 25}, u"关闭"_s);
    connect(restoreAllButton_, &QPushButton::clicked, this, &ChangedWindow::restoreAll);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    platform::ClickOnEscape(closeButton_);

    // The task is parented to the window; its waiting signal fills the strip in the current
    // script, and the strip's cancel request cancels the task.
    task_ = new LockedTask(this);
    waiting_ = new platform::WaitingStrip(page, {8, 380, 360, 33});
    connect(task_, &LockedTask::waiting, this,
            [this] { waiting_->begin(inScript(QString::fromUtf16(kWaitingText)), inScript(u"取消"_s)); });
    connect(waiting_, &platform::WaitingStrip::cancelRequested, task_, &LockedTask::cancel);
    showRows();
}

QString ChangedWindow::inScript(const QString& simplified) const { return text::InScript(simplified, model_.script()); }

bool ChangedWindow::busy() const { return task_->running(); }

void ChangedWindow::open(LibrarySet set, text::Script script)
{
    // While a restore runs, the model is not read again; the window shows the rows it already has.
    const Status read = busy() ? Ok() : model_.show(set, script);
    showRows();
    show();
    raise();
    activateWindow();
    // The error is shown only after the window is in front, so the message box opens over it.
    if (!read) platform::ShowError(this, u"提示"_s, read.error().message);
}

void ChangedWindow::refresh()
{
    if (busy()) return;
    // A list that cannot be read now stays empty; opening it again says why.
    (void)model_.reread();
    showRows();
}

void ChangedWindow::setScript(text::Script script)
{
    // When busy, the script is not changed in the model, so the captions keep the model's current
    // script.
    if (!busy()) (void)model_.setScript(script);
    showRows();
}

void ChangedWindow::showRows()
{
    platform::ApplyCaptions(*this, text::CaptionWindow::Changed, model_.edition(), model_.script());
    table_->setHorizontalHeaderLabels({u"CG"_s, inScript(u"武将"_s), inScript(u"状态"_s), QString()});
    const std::vector<ChangedRow>& rows = model_.rows();
    table_->setRowCount(0);  // the old row buttons go with their rows
    restoreButtons_.clear();
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const ChangedRow& r = rows[static_cast<std::size_t>(i)];
        table_->setItem(i, kCgColumn, Item(QString::number(r.cg)));
        table_->setItem(i, kNameColumn, Item(r.name));
        table_->setItem(i, kStateColumn, Item(inScript(r.restored ? u"已恢复"_s : u"已修改"_s)));
        // The button is created without a parent; setCellWidget hands it to the table, and
        // setRowCount(0) in the next redraw removes it.
        auto* button = MakeControl<QPushButton>(nullptr, platform::ControlName(u"Cmd_Restore", i), {}, inScript(u"恢复"_s));
        // A portrait that shows its original already has nothing to put back.
        button->setEnabled(!r.restored);
        // The row index is captured rather than the CG, so restoreRow looks up the CG in the rows
        // current at the click and checks the index first.
        connect(button, &QPushButton::clicked, this, [this, i] { restoreRow(i); });
        table_->setCellWidget(i, kButtonColumn, button);
        restoreButtons_.push_back(button);
    }
    const int changed = model_.changedCount();
    // For 5 rows of which 3 differ from their originals, the summary gives 3 changed and adds 2
    // restored.
    const int restored = static_cast<int>(rows.size()) - changed;
    QString text = LibrarySetName(model_.set()) + u"："_s +
                   (changed == 0 ? u"没有已修改的头像"_s : QString::number(changed) + u" 个已修改的头像"_s);
    if (restored > 0) text += u"，"_s + QString::number(restored) + u" 个已恢复为原始头像"_s;
    summary_->setText(inScript(text));
    // The whole-list button is also disabled while a restore runs, because the run lambda disables
    // it.
    restoreAllButton_->setEnabled(changed > 0 && !busy());
}

void ChangedWindow::restoreRow(int row)
{
    if (row < 0 || row >= static_cast<int>(model_.rows().size())) return;
    const int cg = model_.rows()[static_cast<std::size_t>(row)].cg;
    restoreAfterAsking({cg},
                       u"确定要把 CG "_s + QString::number(cg) + u" 恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s,
                       false);
}

void ChangedWindow::restoreAll()
{
    const std::vector<int> cgs = model_.changedCgs();
    if (cgs.empty()) return;
    restoreAfterAsking(cgs,
                       u"确定要把列表中 "_s + QString::number(cgs.size()) +
                           u" 个已修改的头像全部恢复为第一次保存之前的原始图片吗？当前的修改将被替换。"_s,
                       true);
}

void ChangedWindow::restoreAfterAsking(const std::vector<int>& cgs, const QString& question, bool all)
{
    // Asking is skipped while a restore runs; declining leaves everything unchanged.
    if (busy() || !AskRestore(this, question)) return;
    // busy() is checked again because the guard may call run later, after another restore has
    // started.
    const auto run = [this, cgs, all] {
        if (busy()) return;
        // Nothing else goes back meanwhile; the waiting strip's cancel and the close button stay.
        table_->setEnabled(false);
        restoreAllButton_->setEnabled(false);
        using Report = Result<library::RestoreReport>;
        // The job is prepared here on the window's thread and moved into the worker; only
        // RunRestore and the lock wait run off the window's thread.
        task_->start<Report>([job = model_.prepareRestore(cgs)](const library::LockWait& wait) { return RunRestore(job, wait); },
                             [this, all](Report report) {
                                 // The completion clears the strip and re-enables the table before
                                 // finishRestore reads the list again.
                                 waiting_->end();
                                 table_->setEnabled(true);
                                 afterRestore(model_.finishRestore(report), all);
                             });
    };
    // With a guard, run happens only when the guard calls it; otherwise the restore starts at
    // once.
    if (guard_) guard_(model_.set(), cgs, run);
    else run();
}

void ChangedWindow::afterRestore(const Result<int>& restored, bool all)
{
    showRows();
    // The browser reads its page again also after a refusal: nothing was written, but showing
    // the files as they are costs nothing.
    emit portraitsRestored();
    if (!restored) {
        // A cancelled wait for the lock is the user's own choice, so it is not reported.
        if (restored.error().tag != "lock-cancelled") platform::ShowError(this, u"提示"_s, restored.error().message);
        return;
    }
    // Only the whole-list restore reports how many portraits went back; a single row is confirmed
    // just by its new state.
    if (all)
        platform::Dialogs().ShowMessage(this, {MessageIcon::Information, u"提示"_s,
                                               u"已把 "_s + QString::number(*restored) + u" 个头像恢复为原始头像。"_s});
}

}  // namespace kao::editor
