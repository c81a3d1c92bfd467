#include "library/flush_group.h"

#include <algorithm>
#include <cerrno>

namespace kao::library {

FlushGroup::FlushGroup(const std::string& anchor) { anchors_.emplace_back(anchor); }

const OpenFolder& FlushGroup::anchorFor(const std::string& path)
{
    const auto device = DeviceOf(path);
    if (!device) return anchors_.front();
    for (const OpenFolder& a : anchors_)
        if (a.isOpen() && a.device() == *device) return a;
    // Another file system (rare: a set spread over several): held from now on.
    anchors_.emplace_back(FolderOf(path));
    return anchors_.back();
}

void FlushGroup::addFile(const std::string& path)
{
    const OpenFolder* a = &anchorFor(path);
    if (std::find(written_.begin(), written_.end(), a) == written_.end()) written_.push_back(a);
    files_.push_back(path);
}

void FlushGroup::addFolder(const std::string& path)
{
    if (std::find(folders_.begin(), folders_.end(), path) == folders_.end()) folders_.push_back(path);
}

Status FlushGroup::flush()
{
    // Names changed in several folders: their file system at once, as for files.
    if (written_.empty() && folders_.size() > 1)
        for (const std::string& folder : folders_) {
            const OpenFolder* a = &anchorFor(folder);
            if (std::find(written_.begin(), written_.end(), a) == written_.end()) written_.push_back(a);
        }
    Status result = Ok();
    // Each file system the phase wrote to, once: that covers the phase's folders there.
    bool fileByFile = false;
    for (const OpenFolder* a : written_) {
        auto s = a->syncFileSystem();
        if (!s && s.error().code == ENOTSUP) fileByFile = true;
        else if (!s && result) result = s;
    }
    // A system that flushes file by file only (Windows, where renames are written through).
    if (fileByFile)
        for (const std::string& path : files_) {
            auto file = File::OpenReadWrite(path);
            auto s = file ? file->sync() : Status(file.error());
            if (!s && result) result = Retold(s.error(), "无法把文件写到磁盘：" + path + "（" + s.error().message + "）");
        }
    for (const std::string& folder : folders_) {
        const auto device = DeviceOf(folder);
        if (!device) continue;  // removed in the phase: its removal is its parent's change
        const bool covered = std::any_of(written_.begin(), written_.end(), [&](const OpenFolder* a) {
            return a->isOpen() && a->device() == *device;
        });
        if (!covered)
            if (auto s = OpenFolder(folder).sync(); !s && result) result = s;
    }
    written_.clear();
    files_.clear();
    folders_.clear();
    return result;
}

}  // namespace kao::library
