#pragma once
// Making a pack from a set: the changed portraits (every CG whose original the set's originals
// store keeps and whose files no longer hold it, with the sizes that changed), or the CGs asked
// for with all three sizes. Each picture is what the set shows now, as a lossless PNG; each
// carries the fingerprint of the entry it was made from: the kept original where there is one,
// so that a pack made from changes applies as new to an untouched set.

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/portrait_grid.h"
#include "library/set_access.h"
#include "pack/manifest.h"

namespace kao::pack {

struct MakeRequest {
    Edition edition = Edition::Expansion;
    LibrarySet set = LibrarySet::Main;
    std::optional<std::vector<int>> cgs;  // nothing: the set's changed portraits
    std::string name;
    std::string author;
    std::string description;
};

struct MadePack {
    QByteArray bytes;  // the pack file
    Manifest manifest;
};

// Reads under a shared lock. Refused: texts a manifest cannot carry ("pack-text"), a CG the set
// lacks ("cg-out-of-range"), nothing to put in ("pack-empty").
Result<MadePack> MakePack(const library::SetPaths& paths, const MakeRequest& request, const library::AccessOptions& access);

// A picture made elsewhere (from artwork) for a pack.
struct GivenPicture {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    library::Picture picture;  // the portrait size's exact width and height
};

// A pack of the pictures given instead of the set's changes (request.cgs is not used): each
// carries the fingerprint of the entry it replaces, the kept original where the set keeps one, as
// MakePack's do. The set is read under a shared lock, nothing is written. Refused as MakePack, and
// for a picture of the wrong size ("picture-size") or two for one CG and size ("pack-twice").
Result<MadePack> MakePackOf(const library::SetPaths& paths, const MakeRequest& request, std::vector<GivenPicture> pictures,
                            const library::AccessOptions& access);

}  // namespace kao::pack
