/*
 * Names changes for the user and keeps the undo history as two parallel vectors: states_ always
 * holds one more entry than changes_, and at_ indexes the current state. record() cuts off the
 * redo tail before appending and drops the oldest step past kMaxSteps, while undo, redo and goTo
 * only move at_, clamped to the recorded range.
 */
#include "editor/edit_history.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

struct KindName {
    ChangeKind kind;
    const char16_t* name;
};
constexpr KindName kKindNames[] = {
    {ChangeKind::Import, u"导入"},         {ChangeKind::Drop, u"拖入"},
    {ChangeKind::Cut, u"截取图片"},        {ChangeKind::Colour, u"颜色调试"},
    {ChangeKind::Paste, u"粘贴"},          {ChangeKind::KeepLibrary, u"保留另一个程序的"},
    {ChangeKind::Recover, u"恢复未保存的头像"}, {ChangeKind::Replace, u"替换"},
};

}  // namespace

QString ChangeName(const SlotChange& change)
{
    QString name;
    // A kind missing from kKindNames leaves the name empty.
    for (const KindName& k : kKindNames)
        if (k.kind == change.kind) name = QString::fromUtf16(k.name);
    QStringList letters;
    for (int slot : change.sizes) letters << QString(QChar(u"LMS"[slot]));
    if (letters.isEmpty()) return name;
    // "保留另一个程序的 L、M": a list of sizes reads with the enumeration comma.
    return name + u' ' + letters.join(u'、');
}

void EditHistory::restart(const SlotsState& current)
{
    states_ = {current};
    changes_.clear();
    at_ = 0;
}

void EditHistory::record(const SlotChange& change, const SlotsState& after)
{
    // A no-op change records nothing, so any redo steps survive it.
    if (after == states_[at_]) return;
    states_.resize(at_ + 1);
    changes_.resize(at_);
    states_.push_back(after);
    changes_.push_back(change);
    // With 101 changes, the first state and change go together, keeping states_ exactly one longer
    // than changes_.
    if (changes_.size() > static_cast<std::size_t>(kMaxSteps)) {
        states_.erase(states_.begin());
        changes_.erase(changes_.begin());
    }
    at_ = changes_.size();
}

// At the start, undo stays at 0 and returns the first state.
const SlotsState& EditHistory::undo() { return goTo(at_ > 0 ? at_ - 1 : 0); }

const SlotsState& EditHistory::redo() { return goTo(at_ + 1); }

const SlotsState& EditHistory::goTo(std::size_t done)
{
    // Clamping makes redo at the end return the current state unchanged.
    at_ = std::min(done, changes_.size());
    return states_[at_];
}

}  // namespace kao::editor
