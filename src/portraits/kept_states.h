#pragma once
// Which portraits of a set differ from their kept originals now, for the marks of a page: a
// restored portrait keeps its record in the originals store, so the store alone cannot tell a
// changed portrait from one put back. Comparing reads each record and each entry. A record's
// bytes are kept as a digest while its file is the same, and a CG's answer while the set's files
// are the same; both are trusted only once the files' times have settled, as the kept reader's
// tables are, so that a write within one timestamp tick cannot hide.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/file.h"
#include "library/journal.h"

namespace kao::portraits {

class KeptStates {
public:
    // Of cgs (each with a kept original in the set), those whose entries do not all hold their
    // originals now, ascending. Read under a lock on the set's files.
    std::vector<int> changed(const library::SetPaths& paths, std::vector<int> cgs);

private:
    using Stamps = std::array<std::optional<library::FileStamp>, 3>;
    struct Record {
        library::FileStamp stamp;
        bool readable = false;
        int64_t position = 0;
        std::size_t length = 0;
        std::array<uint8_t, 12> sizeElement{};
        std::size_t digest = 0;
    };
    struct Answer {
        Stamps files;
        bool changed = false;
    };

    // The record of cg kept for the file at path, read again only when its file changed.
    const Record& record(const std::string& recordPath, const std::string& libraryPath, int cg);

    library::SetPaths paths_;
    std::map<std::string, Record> records_;  // by the record's path
    std::map<int, Answer> answers_;          // by CG
};

}  // namespace kao::portraits
