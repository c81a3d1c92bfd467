#pragma once
// A portrait pack file (.kaopack): a zip holding manifest.txt and one lossless PNG per CG and
// size, "<cg>_<L|M|S>.png", nothing else. Reading checks everything before anything is used:
// a zip that libzip reads whole and consistent, plain names only (no folder, no "..", no link,
// none twice), every entry within its named limit and decompressing to exactly the size it
// declares (so a zip bomb stops at the limit), the manifest, and each picture: named by the
// manifest, of the SHA-256 the manifest gives, a PNG of its portrait size. Nothing read from a
// pack is ever used as a path.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "library/portrait_grid.h"
#include "pack/manifest.h"

namespace kao::pack {

// Limits of a pack file.
inline constexpr qint64 kMaxPackFileBytes = qint64{512} << 20;
inline constexpr qint64 kMaxPictureEntryBytes = 2 << 20;  // a 240 x 240 PNG holds 230 kB of pixels at most
inline constexpr qint64 kMaxEntries = qint64{kMaxPackPortraits} * 3 + 1;
inline constexpr char kManifestName[] = "manifest.txt";
inline constexpr char kPackSuffix[] = ".kaopack";

struct PackPicture {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    library::Picture picture;  // upright, the portrait size's exact width and height
};

struct Pack {
    Manifest manifest;
    Digest manifestSha256;              // what tells one pack from another
    std::vector<PackPicture> pictures;  // in the manifest's order
};

// A picture's SHA-256 as the manifest gives it.
Digest Sha256Hex(const QByteArray& bytes);

// Reads a pack from its bytes. stop, when set meanwhile, ends the reading with "cancelled".
Result<Pack> ReadPack(const QByteArray& bytes, const std::atomic<bool>* stop = nullptr);
// Reads the file whole (a regular file of at most kMaxPackFileBytes), then as above.
Result<Pack> OpenPack(const QString& path, const std::atomic<bool>* stop = nullptr);

// The bytes of a pack file: the manifest, then each PNG (stored: PNG is compressed already).
// pngs are in the manifest's order.
Result<QByteArray> PackBytes(const Manifest& manifest, const std::vector<QByteArray>& pngs);

}  // namespace kao::pack
