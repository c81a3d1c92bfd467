#include "pack/pack_make.h"

#include <QString>

#include <algorithm>

#include "library/kept_originals.h"
#include "library/originals_store.h"
#include "pack/pack_file.h"
#include "pack/set_entries.h"
#include "picture/picture_io.h"

namespace kao::pack {
namespace {

struct Choice {
    int cg = 0;
    PortraitSize size = PortraitSize::L;
    Digest from;
};

// The sizes of a kept original that the set's files no longer hold, each with the original's
// fingerprint; where a size has no original, its current entry's fingerprint when all is asked.
Result<std::vector<Choice>> Choose(const SetEntries& entries, const library::OriginalsStore& store, int cg, bool all)
{
    std::vector<Choice> out;
    for (int s = 0; s < 3; ++s) {
        const auto size = static_cast<PortraitSize>(s);
        auto now = entries.read(cg, size);
        if (!now) return now.error();
        auto original = store.find(entries.paths()[static_cast<std::size_t>(s)], cg);
        if (!original) return original.error();
        if (*original) {
            const library::OriginalEntry& o = **original;
            const bool changed = o.position != now->position || o.payload != now->region || o.sizeElement != now->sizeElements.front().second;
            if (changed || all) out.push_back({cg, size, EntryFingerprint(o.payload, o.sizeElement)});
        } else if (all) {
            out.push_back({cg, size, EntryFingerprint(*now)});
        }
    }
    return out;
}

}  // namespace

Result<MadePack> MakePack(const library::SetPaths& paths, const MakeRequest& request, const library::AccessOptions& access)
{
    if (auto s = CheckTexts(request.name, request.author, request.description); !s) return s.error();
    std::vector<int> cgs;
    if (request.cgs) {
        cgs = *request.cgs;
    } else {
        auto kept = library::ListKeptOriginals(paths, access);
        if (!kept) return kept.error();
        for (const library::KeptOriginal& k : *kept)
            if (!k.inPlace) cgs.push_back(k.cg);
    }
    std::sort(cgs.begin(), cgs.end());
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    if (cgs.size() > static_cast<std::size_t>(kMaxPackPortraits))
        return MakeError("pack-too-large", "一个头像包最多放 " + std::to_string(kMaxPackPortraits) + " 个头像");

    auto reading = library::LockForReading({paths.begin(), paths.end()}, access);
    if (!reading) return reading.error();
    auto entries = SetEntries::Open(paths);
    if (!entries) return entries.error();
    const library::OriginalsStore store(library::SetOriginalsFolder(paths));
    MadePack made;
    Manifest& m = made.manifest;
    m.name = request.name;
    m.author = request.author;
    m.description = request.description;
    m.edition = request.edition;
    m.set = request.set;
    std::vector<QByteArray> pngs;
    for (int cg : cgs) {
        if (!entries->has(cg)) return MakeError("cg-out-of-range", "CG " + std::to_string(cg) + " 不在这个头像库里");
        auto chosen = Choose(*entries, store, cg, request.cgs.has_value());
        if (!chosen) return chosen.error();
        for (const Choice& c : *chosen) {
            const auto shown = entries->shown(cg, c.size);
            if (!shown) return MakeError("entry-unreadable", "CG " + std::to_string(cg) + " " + SizeLetter(c.size) + " 无法读取");
            // A pack holds portraits at the sizes the writer writes: a picture of another size could
            // never be applied.
            if (auto ok = library::CheckPictureSize(c.size, *shown); !ok)
                return MakeError(ok.error().tag, "CG " + std::to_string(cg) + " 不能放进头像包：" + ok.error().message);
            const QString name = QString::fromStdString(PictureName(cg, c.size));
            auto png = picture::EncodePicture(picture::ImageFromPixels(shown->width, shown->height, shown->pixels), name);
            if (!png) return png.error();
            m.pictures.push_back({cg, c.size, Sha256Hex(*png), c.from, {}});
            pngs.push_back(std::move(*png));
        }
    }
    if (m.pictures.empty()) return MakeError("pack-empty", "这个头像库没有修改过的头像，头像包里没有可放的内容");
    auto bytes = PackBytes(m, pngs);
    if (!bytes) return bytes.error();
    made.bytes = std::move(*bytes);
    return made;
}

}  // namespace kao::pack
