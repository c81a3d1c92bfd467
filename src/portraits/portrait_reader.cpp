/*
 * Keeps a short list of opened library files, with the most recently used at the back. current_
 * points at the one the last successful open() made current. Reads, counts and fingerprints go
 * through current_. OpenLibrary hands out one shared reader, and LockForReading turns the paths
 * into native ones before taking the shared lock.
 */
#include "portraits/portrait_reader.h"

#include <QFile>

#include <algorithm>

#include "picture/picture_io.h"
#include "platform/paths.h"
#include "platform/native_path.h"

namespace kao::portraits {

bool PortraitReader::open(const QString& path)
{
    // Cleared first, so a failed open leaves nothing open.
    current_ = nullptr;
    const std::string file = platform::NativePath(platform::LocalPath(path));
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == file; });
    if (found == kept_.end()) {
        // The front is the least recently used file, so it is dropped first when the list is full.
        if (kept_.size() >= kMostKept) kept_.pop_front();
        found = kept_.insert(kept_.end(), Kept{file, {}});
    }
    // splice moves the node to the back without copying it; found stays valid.
    kept_.splice(kept_.end(), kept_, found);
    if (!found->library.reopen(file, settle_)) {
        // A file that cannot be reopened leaves the list, and current_ stays null.
        kept_.erase(found);
        return false;
    }
    current_ = &found->library;
    return true;
}

void PortraitReader::close()
{
    if (!current_) return;
    current_->close();
    current_ = nullptr;
}

void PortraitReader::forget()
{
    kept_.clear();
    current_ = nullptr;
}

bool PortraitReader::has(int cg) const
{
    return cg >= 0 && cg < entryCount();
}

int PortraitReader::entryCount() const
{
    return current_ && current_->isOpen() ? static_cast<int>(current_->tables().entryPos.size()) : 0;
}

QImage PortraitReader::read(int cg, library::PayloadKind* kind)
{
    if (!current_) return {};
    library::EntryInfo located;
    const auto read = current_->read(cg, grid_, &located);
    // kind is set even when the read fails, from whatever the lookup found.
    if (kind) *kind = located.payload;
    // An entry of zero width or height gives a null image even though the read succeeded.
    if (!read || grid_.width == 0 || grid_.height == 0) return {};
    return picture::ImageFromGrid(grid_);
}

Result<library::EntryFingerprint> PortraitReader::fingerprint(int cg, PortraitSize size) const
{
    if (!current_) return MakeError("library-closed", "没有打开的头像库");
    return current_->fingerprint(cg, size);
}

Result<library::SetAccess> LockForReading(std::initializer_list<QString> paths, std::chrono::milliseconds wait)
{
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(platform::NativePath(platform::LocalPath(path)));
    library::AccessOptions options;
    options.wait = wait;
    return library::LockForReading(files, options);
}

PortraitReader& OpenLibrary()
{
    static PortraitReader reader;
    return reader;
}

}  // namespace kao::portraits
