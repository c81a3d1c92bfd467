/*
 * Builds pack files from a set in two ways. MakePack picks the set's changed portraits, or all
 * three sizes of the CGs asked for. MakePackOf packs pictures made elsewhere. Both check the texts
 * and the portrait limit first. MakeFromSet then holds a shared read lock, opens the set's entries
 * and its originals store, and runs a callback that adds pictures one at a time through
 * AddPicture. Each picture's "from" fingerprint is the kept original's where the store has one,
 * else the entry's as it is now; Finish refuses an empty pack and packs the rest.
 */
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

// One picture to pack: its CG and size, and the fingerprint of the entry the pack says it
// replaces, which a later plan compares against the set.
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
    // Sizes are walked by their enum values 0 to 2, so each CG's choices, and so its manifest
    // lines, come out in that order.
    for (int s = 0; s < 3; ++s) {
        const auto size = static_cast<PortraitSize>(s);
        auto now = entries.read(cg, size);
        if (!now) return now.error();
        // Each size has its own file in paths, indexed by the size's value; an empty optional from
        // the store means no original is kept for that file and CG.
        auto original = store.find(entries.paths()[static_cast<std::size_t>(s)], cg);
        if (!original) return original.error();
        if (*original) {
            const library::OriginalEntry& o = **original;
            // The entry counts as changed when the original's position, bytes or size element
            // differ from the entry now; only the entry's first size element is compared.
            const bool changed = o.position != now->position || o.payload != now->region || o.sizeElement != now->sizeElements.front().second;
            if (changed || all) out.push_back({cg, size, EntryFingerprint(o.payload, o.sizeElement)});
        } else if (all) {
            out.push_back({cg, size, EntryFingerprint(*now)});
        }
    }
    return out;
}

Manifest ManifestOf(const MakeRequest& request)
{
    Manifest m;
    m.name = request.name;
    m.author = request.author;
    m.description = request.description;
    m.edition = request.edition;
    m.set = request.set;
    return m;
}

// One picture into the pack: its PNG and its manifest line.
Status AddPicture(MadePack& made, std::vector<QByteArray>& pngs, int cg, PortraitSize size, const library::Picture& picture,
                  const Digest& from)
{
    // A pack holds portraits at the sizes the writer writes: a picture of another size could
    // never be applied.
    if (auto ok = library::CheckPictureSize(size, picture); !ok)
        return MakeError(ok.error().tag, "CG " + std::to_string(cg) + " 不能放进头像包：" + ok.error().message);
    const QString name = QString::fromStdString(PictureName(cg, size));
    auto png = picture::EncodePicture(picture::ImageFromPixels(picture.width, picture.height, picture.pixels), name);
    if (!png) return png.error();
    // The manifest line and the PNG are appended together, so that index k of pngs matches line k
    // of the manifest, as PackBytes needs; the line's digest is of the encoded PNG bytes the pack
    // stores.
    made.manifest.pictures.push_back({cg, size, Sha256Hex(*png), from, {}});
    pngs.push_back(std::move(*png));
    return Ok();
}

// An empty manifest is refused with the caller's text instead of being packed; otherwise made is
// returned with its bytes filled in.
Result<MadePack> Finish(MadePack made, const std::vector<QByteArray>& pngs, const char* emptyText)
{
    if (made.manifest.pictures.empty()) return MakeError("pack-empty", emptyText);
    auto bytes = PackBytes(made.manifest, pngs);
    if (!bytes) return bytes.error();
    made.bytes = std::move(*bytes);
    return made;
}

// Reads the set under a shared lock, lets `add` put the pack's pictures in, and packs them.
template <typename Add>
Result<MadePack> MakeFromSet(const library::SetPaths& paths, const MakeRequest& request,
                             const library::AccessOptions& access, const char* emptyText, Add add)
{
    // The lock result lives in reading until this function returns, so the set stays locked
    // through the reading, the encoding and the packing below.
    auto reading = library::LockForReading({paths.begin(), paths.end()}, access);
    if (!reading) return reading.error();
    auto entries = SetEntries::Open(paths);
    if (!entries) return entries.error();
    const library::OriginalsStore store(library::SetOriginalsFolder(paths));
    MadePack made;
    made.manifest = ManifestOf(request);
    std::vector<QByteArray> pngs;
    if (Status s = add(*entries, store, made, pngs); !s) return s.error();
    return Finish(std::move(made), pngs, emptyText);
}

}  // namespace

Result<MadePack> MakePack(const library::SetPaths& paths, const MakeRequest& request, const library::AccessOptions& access)
{
    // The texts are checked before the set is listed, locked or read.
    if (auto s = CheckTexts(request.name, request.author, request.description); !s) return s.error();
    std::vector<int> cgs;
    if (request.cgs) {
        cgs = *request.cgs;
    } else {
        auto kept = library::ListKeptOriginals(paths, access);
        if (!kept) return kept.error();
        // With no CGs asked for, each CG whose kept original is not in place is taken; a CG still
        // holding its original has nothing to pack.
        for (const library::KeptOriginal& k : *kept)
            if (!k.inPlace) cgs.push_back(k.cg);
    }
    // Sorting and dropping repeats orders the pack by CG and counts each CG once: asked CGs {7, 3,
    // 7} become {3, 7}.
    std::sort(cgs.begin(), cgs.end());
    cgs.erase(std::unique(cgs.begin(), cgs.end()), cgs.end());
    if (cgs.size() > static_cast<std::size_t>(kMaxPackPortraits))
        return MakeError("pack-too-large", "一个头像包最多放 " + std::to_string(kMaxPackPortraits) + " 个头像");

    return MakeFromSet(paths, request, access, "这个头像库没有修改过的头像，头像包里没有可放的内容",
                       [&](SetEntries& entries, const library::OriginalsStore& store, MadePack& made,
                           std::vector<QByteArray>& pngs) -> Status {
        for (int cg : cgs) {
            if (!entries.has(cg)) return MakeError("cg-out-of-range", "CG " + std::to_string(cg) + " 不在这个头像库里");
            // all is true only when CGs were asked for, so then every size goes in; otherwise only
            // the sizes whose files differ from the kept original do.
            auto chosen = Choose(entries, store, cg, request.cgs.has_value());
            if (!chosen) return chosen.error();
            for (const Choice& c : *chosen) {
                // The packed picture is what the set shows now; the original only supplies the
                // fingerprint.
                const auto shown = entries.shown(cg, c.size);
                if (!shown) return MakeError("entry-unreadable", "CG " + std::to_string(cg) + " " + SizeLetter(c.size) + " 无法读取");
                if (auto s = AddPicture(made, pngs, cg, c.size, *shown, c.from); !s) return s;
            }
        }
        return Ok();
    });
}

Result<MadePack> MakePackOf(const library::SetPaths& paths, const MakeRequest& request, std::vector<GivenPicture> pictures,
                            const library::AccessOptions& access)
{
    if (auto s = CheckTexts(request.name, request.author, request.description); !s) return s.error();
    // Sorting by CG and then size puts any repeated CG and size side by side for the check below,
    // and gives the manifest the same order MakePack's has.
    std::sort(pictures.begin(), pictures.end(), [](const GivenPicture& a, const GivenPicture& b) {
        return a.cg != b.cg ? a.cg < b.cg : a.size < b.size;
    });
    for (std::size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].cg == pictures[i - 1].cg && pictures[i].size == pictures[i - 1].size)
            return MakeError("pack-twice", "CG " + std::to_string(pictures[i].cg) + " " + SizeLetter(pictures[i].size) + " 有两张图片");
    int portraits = 0;
    // This counts distinct CGs, the unit of the portrait limit: (3, L), (3, M), (5, S) gives 2.
    for (std::size_t i = 0; i < pictures.size(); ++i) portraits += i == 0 || pictures[i].cg != pictures[i - 1].cg;
    if (portraits > kMaxPackPortraits)
        return MakeError("pack-too-large", "一个头像包最多放 " + std::to_string(kMaxPackPortraits) + " 个头像");

    return MakeFromSet(paths, request, access, "没有可以放进头像包的头像",
                       [&](SetEntries& entries, const library::OriginalsStore& store, MadePack& made,
                           std::vector<QByteArray>& pngs) -> Status {
        for (const GivenPicture& given : pictures) {
            if (!entries.has(given.cg)) return MakeError("cg-out-of-range", "CG " + std::to_string(given.cg) + " 不在这个头像库里");
            // Made from the kept original where there is one, as MakePack's pictures are, so that the
            // pack applies as new to an untouched set; else from what the entry holds now.
            auto original = store.find(paths[static_cast<std::size_t>(given.size)], given.cg);
            if (!original) return original.error();
            Digest from;
            if (*original) {
                from = EntryFingerprint((*original)->payload, (*original)->sizeElement);
            } else {
                auto now = entries.read(given.cg, given.size);
                if (!now) return now.error();
                from = EntryFingerprint(*now);
            }
            // AddPicture checks the given picture's size here, and a wrong size stops the whole
            // pack.
            if (auto s = AddPicture(made, pngs, given.cg, given.size, given.picture, from); !s) return s;
        }
        return Ok();
    });
}

}  // namespace kao::pack
