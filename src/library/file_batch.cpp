#include "library/file_batch.h"

#include <cerrno>

#include "library/file.h"

namespace kao::library {

FileBatch::FileBatch(std::string folder, Flush flush, bool replace)
    : folder_(std::move(folder)), flush_(flush), replace_(replace), held_(folder_)
{
}

FileBatch::~FileBatch() { discard(); }

std::size_t FileBatch::size() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

Status FileBatch::add(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = folder_ + "/" + name;
    auto temp = WriteTemporary(path, data, size, false);
    if (!temp) return temp.error();
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(*temp), path});
    return Ok();
}

Status FileBatch::flushAll()
{
    if (flush_ == Flush::FileSystem) {
        if (!held_.isOpen()) return MakeError("file-unwritable", "无法打开文件夹：" + folder_);
        // Reports a write error of any file of the file system since the folder was opened. Where
        // the system has no such flush, each file is flushed below.
        auto s = held_.syncFileSystem();
        if (s || s.error().code != ENOTSUP) return s;
    }
    for (const Pending& p : pending_) {
        // Opened for writing: Windows flushes a file only through a handle that may write it.
        auto file = File::OpenReadWrite(p.temp);
        if (!file) return MakeError(file.error().tag, "无法写入文件：" + p.path + "（" + file.error().message + "）");
        if (auto s = file->sync(); !s) return MakeError(s.error().tag, "无法写入文件：" + p.path + "（" + s.error().message + "）");
    }
    return Ok();
}

Status FileBatch::commit()
{
    std::lock_guard lock(mutex_);
    if (auto s = flushAll(); !s) {
        discard();
        return s;
    }
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (auto s = RenameIntoPlace(pending_[i].temp, pending_[i].path, replace_); !s) {
            // Those renamed stay, whole and on disk; this one's temporary is gone already.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            discard();
            return s;
        }
    pending_.clear();
    if (held_.isOpen()) (void)held_.sync();
    else SyncFolderOf(folder_ + "/.");
    return Ok();
}

void FileBatch::discard()
{
    for (const Pending& p : pending_) (void)RemoveFile(p.temp, false);
    pending_.clear();
}

}  // namespace kao::library
