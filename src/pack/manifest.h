#pragma once
// The manifest of a portrait pack: a UTF-8 text of key=value lines, the format version first.
//
//   format=1
//   name=Spring faces
//   author=...
//   description=two lines\nin one value        (\n and \\ are the only escapes)
//   edition=pk                                  (pk or base)
//   set=main                                    (main or added)
//   picture=1300 L <sha-256 of 1300_L.png> <fingerprint of the entry it was made from>
//
// One picture line per CG and size. A reader refuses a format newer than its own and keeps every
// key it does not know (and what follows the four fields of a picture line), so a pack made by a
// later version of the same format passes through an earlier one unchanged.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/portrait.h"
#include "common/result.h"
#include "game/edition.h"

namespace kao::pack {

inline constexpr int kFormatVersion = 1;

// Limits of a manifest read from a pack.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
inline constexpr std::size_t kMaxNameBytes = 200;
inline constexpr std::size_t kMaxAuthorBytes = 200;
inline constexpr std::size_t kMaxDescriptionBytes = 4000;
inline constexpr std::size_t kMaxUnknownKeys = 256;
// Portraits in one pack: every portrait of a set fits.
inline constexpr int kMaxPackPortraits = 2000;
// CG numbers a pack may name.
inline constexpr int kMaxCg = 1 << 20;

// A hex SHA-256: 64 lower-case digits.
using Digest = std::string;

struct ManifestPicture {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    Digest sha256;       // of the picture file's bytes
    Digest fingerprint;  // of the entry the picture was made from (EntryFingerprint)
    std::string rest;    // fields after these four, kept as read
};

struct Manifest {
    int format = kFormatVersion;
    std::string name;
    std::string author;
    std::string description;
    Edition edition = Edition::Expansion;
    LibrarySet set = LibrarySet::Main;
    std::vector<ManifestPicture> pictures;  // ascending by CG, then L, M, S
    std::vector<std::pair<std::string, std::string>> unknown;  // keys this version does not know, in order

    // The CG numbers of the pictures, ascending, each once.
    std::vector<int> cgs() const;
};

// The name of a picture inside the pack: "1300_L.png".
std::string PictureName(int cg, PortraitSize size);
// "edition=pk": the texts a manifest uses.
const char* EditionText(Edition edition);
const char* SetText(LibrarySet set);

// Refuses what a manifest must not carry: a name that is empty, too long, not UTF-8 or has control
// characters (it is shown on terminals and in windows); likewise the author and the description
// (which may hold line breaks).
Status CheckTexts(const std::string& name, const std::string& author, const std::string& description);

// Errors: "pack-too-new" for a later format, "manifest-invalid" with the line for anything else.
Result<Manifest> ParseManifest(std::string_view text);
std::string ManifestText(const Manifest& manifest);

}  // namespace kao::pack
