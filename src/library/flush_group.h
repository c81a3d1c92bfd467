#pragma once
// Durability by phase, not by item (group commit): a batch writes everything of one phase without
// flushing (files written whole and renamed, folders made, names removed), tells the group what
// it wrote, and then flushes once for the whole phase before the next one begins. The number of
// flushes a batch costs is then the number of its phases, whatever the number of its portraits.
//
// One flush of a phase: where the phase wrote a file or changed names in several folders, the
// file system that holds them is flushed whole (once per file system), which puts every file and
// every name of the phase on disk; where it only changed names in one folder (a rename, a
// removal), that folder is flushed. A system without a flush of a whole file system flushes each
// file instead.

#include <deque>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/file.h"

namespace kao::library {

class FlushGroup {
public:
    // anchor: a folder on the file system the batch writes to, held open from now on, so that
    // the flushes report a write error of anything written after this.
    explicit FlushGroup(const std::string& anchor);
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    // A file the phase wrote (under its final name, or a temporary's).
    void addFile(const std::string& path);
    // A folder in which the phase created, renamed or removed names.
    void addFolder(const std::string& path);
    bool empty() const { return files_.empty() && folders_.empty(); }

    // The phase on disk; the group is then empty for the next phase. The error names the folder
    // or file whose flush failed.
    Status flush();

private:
    const OpenFolder& anchorFor(const std::string& path);

    std::deque<OpenFolder> anchors_;   // one per file system
    std::vector<const OpenFolder*> written_;  // the file systems the phase wrote files to
    std::vector<std::string> files_;  // for a system that flushes file by file
    std::vector<std::string> folders_;
};

}  // namespace kao::library
