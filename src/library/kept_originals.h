#pragma once
// Which portraits of a set the originals store holds, and whether the set's files hold those
// originals now: a portrait put back by a restore keeps its record, so the store alone cannot
// tell a changed portrait from a restored one.

#include <string>
#include <vector>

#include "common/result.h"
#include "library/set_access.h"

namespace kao::library {

struct KeptOriginal {
    int cg = 0;
    // Every size's payload region and size element are byte for byte the kept ones. False as
    // well where a record cannot be read: a restore of it then says why.
    bool inPlace = false;
};

// Every CG with a kept original in any of the set's three files, ascending, read under a shared
// lock on the files.
Result<std::vector<KeptOriginal>> ListKeptOriginals(const SetPaths& paths, const AccessOptions& options = {});

}  // namespace kao::library
