/*
 * Reads and builds portrait packs as in-memory zip archives with libzip. OpenPack bounds a file's
 * size and hands its bytes to ReadPack, which opens the zip, screens every entry's name, type and
 * encryption, reads and parses the manifest, then reads each listed picture, checks its SHA-256
 * against the manifest and decodes it as a PNG of the size its portrait size accepts. PackBytes
 * goes the other way: the manifest deflated first, then each PNG stored in manifest order, every
 * entry with one fixed time, written into a memory buffer and copied out.
 */
#include "pack/pack_file.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>

#include "pack/sha256.h"
#include "pack/zip_error_text.h"
#include "picture/picture_io.h"

namespace kao::pack {
namespace {

// Longest entry name PlainName accepts, in bytes.
constexpr qint64 kMaxNameLength = 32;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// Every entry carries this time, so that the same portraits make the same bytes.
constexpr time_t kEntryTime = 315532800;  // 1980-01-01, the first time a zip can hold

Error Refused(const std::string& tag, const std::string& why) { return MakeError(tag, "头像包不能使用：" + why); }

// Discarding closes a read-only archive without writing anything back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Reads entry i whole: exactly the size it declares, which must stay within limit. One byte
// more than declared is a lie (a zip bomb's way); libzip checks the CRC at the end.
Result<QByteArray> ReadEntry(zip_t* z, zip_uint64_t i, const std::string& name, qint64 limit)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return Refused("pack-damaged", "无法读取 " + name);
    // Refused before a byte is inflated, so a huge declared size costs no memory.
    if (st.size > static_cast<zip_uint64_t>(limit))
        return Refused("pack-entry-too-large", name + " 解压后有 " + std::to_string(st.size) + " 字节，超过上限 " + std::to_string(limit));
    std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(z, i, 0));
    if (!f) return Refused("pack-damaged", "无法打开 " + name + "（" + ZipErrorText(zip_get_error(z)) + "）");
    // One byte past the declared size: declared 100 gives a 101-byte buffer; 101 read is too
    // large, 99 is incomplete, exactly 100 passes and the spare byte is cut.
    QByteArray out(static_cast<qsizetype>(st.size) + 1, Qt::Uninitialized);
    qint64 got = 0;
    while (got < out.size()) {
        const zip_int64_t n = zip_fread(f.get(), out.data() + got, static_cast<zip_uint64_t>(out.size() - got));
        if (n < 0) return Refused("pack-damaged", name + " 已损坏（" + ZipErrorText(zip_file_get_error(f.get())) + "）");
        // Zero is the end of the data; the loop is needed because one read may return fewer bytes
        // than asked.
        if (n == 0) break;
        got += n;
    }
    if (got > static_cast<qint64>(st.size))
        return Refused("pack-entry-too-large", name + " 解压后比头像包里写的 " + std::to_string(st.size) + " 字节还多");
    if (got != static_cast<qint64>(st.size)) return Refused("pack-damaged", name + " 不完整");
    out.truncate(static_cast<qsizetype>(got));
    return out;
}

// A plain file name of a pack: no folder, no "..", nothing hidden, nothing odd.
bool PlainName(const std::string& name)
{
    // Example: "1300_L.png" passes; ".hidden", "a b.png" and names over 32 bytes fail.
    if (name.empty() || static_cast<qint64>(name.size()) > kMaxNameLength || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == '-'))
            return false;
    return name.find("..") == std::string::npos;
}

bool IsLink(zip_t* z, zip_uint64_t i)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as not a link; only entries marked as made on Unix are
    // checked.
    if (zip_file_get_external_attributes(z, i, 0, &system, &attributes) != 0) return false;
    // The Unix mode as zip keeps it (the same numbers on every system that reads the pack):
    // its file-type bits say link or folder.
    const zip_uint32_t type = (attributes >> 16) & 0170000;
    return system == ZIP_OPSYS_UNIX && (type == 0120000 || type == 0040000);
}

Result<library::Picture> DecodePng(const QByteArray& png, const std::string& name, PortraitSize size)
{
    if (!png.startsWith(QByteArray(kPngSignature, 8))) return Refused("pack-picture", name + " 不是 PNG 图片");
    // The sides from the header first: a small file may declare a huge picture.
    const std::optional<QSize> declared = picture::PngDeclaredSize(png);
    if (!declared) return Refused("pack-picture", name + " 不是完整的 PNG 图片（缺少 IHDR 头）");
    // A declared size the portrait size does not take is refused before the full decode allocates
    // the image.
    if (auto ok = library::CheckPictureSides(size, declared->width(), declared->height()); !ok)
        return Refused("pack-picture", name + "：" + ok.error().message);
    auto image = picture::DecodePicture(png, QString::fromStdString(name), "png");
    if (!image) return Refused("pack-picture", name + "：" + image.error().message);
    library::Picture p = picture::PictureFromImage(*image);
    // Checked again on the decoded picture itself, not only on its header.
    if (auto ok = library::CheckPictureSize(size, p); !ok) return Refused("pack-picture", name + "：" + ok.error().message);
    return p;
}

}  // namespace

Digest Sha256Hex(const QByteArray& bytes)
{
    return Sha256Hex(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Result<Pack> ReadPack(const QByteArray& bytes, const std::atomic<bool>* stop)
{
    if (bytes.size() > kMaxPackFileBytes) return Refused("pack-too-large", "文件太大");
    if (bytes.isEmpty()) return Refused("not-a-pack", "这不是一个头像包（文件是空的）");
    zip_error_t error;
    zip_error_init(&error);
    // freep 0: libzip neither copies nor frees the bytes, so the caller's QByteArray must outlive
    // z.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) return Refused("pack-damaged", ZipErrorText(&error));
    // ZIP_CHECKCONS has libzip check the archive's consistency on open; a name held twice fails
    // here as ZIP_ER_EXISTS.
    Zip z(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!z) {
        // A failed open leaves the source with the caller, so it is freed here.
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        const std::string why = ZipErrorText(&error);
        zip_error_fini(&error);
        // A zip cut short has lost its directory at the end, but it starts as a zip does.
        if (code == ZIP_ER_NOZIP && !bytes.startsWith(QByteArray("PK\x03\x04", 4)))
            return Refused("not-a-pack", "这不是一个头像包（不是 zip 文件）");
        if (code == ZIP_ER_EXISTS) return Refused("pack-entry-twice", "里面有同名的文件");
        return Refused("pack-damaged", "zip 文件不完整或已损坏（" + why + "）");
    }
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    // A negative count from libzip also falls under count < 1.
    if (count < 1 || count > kMaxEntries) return Refused("pack-entries", "文件个数 " + std::to_string(count) + " 不对");

    std::map<std::string, zip_uint64_t> entries;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(z.get(), i, ZIP_FL_ENC_RAW);
        if (!raw) return Refused("pack-damaged", "无法读取文件名");
        const std::string name = raw;
        // Checked apart from PlainName, which refuses these too, so the message can say the name
        // has a folder or "..".
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
            return Refused("pack-entry-name", "里面的文件名带有文件夹或 ..：" + name.substr(0, 200));
        if (!PlainName(name)) return Refused("pack-entry-name", "里面有不允许的文件名：" + name.substr(0, 200));
        if (IsLink(z.get(), i)) return Refused("pack-entry-link", "里面的 " + name + " 是链接或文件夹");
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), i, 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return Refused("pack-entry-encrypted", name + " 是加密的");
        // The map refuses a second entry of one name and keeps names sorted, so an unlisted file
        // is found in name order.
        if (!entries.emplace(name, i).second) return Refused("pack-entry-twice", name + " 出现了不止一次");
    }
    const auto manifestEntry = entries.find(kManifestName);
    if (manifestEntry == entries.end()) return Refused("pack-no-manifest", "里面没有 manifest.txt");
    auto manifestBytes = ReadEntry(z.get(), manifestEntry->second, kManifestName, static_cast<qint64>(kMaxManifestBytes));
    if (!manifestBytes) return manifestBytes.error();
    // Parsed before any picture is read, so a newer or invalid manifest is refused without reading
    // pictures.
    auto manifest = ParseManifest(std::string_view(manifestBytes->constData(), static_cast<std::size_t>(manifestBytes->size())));
    if (!manifest) return manifest.error();

    Pack pack;
    pack.manifestSha256 = Sha256Hex(*manifestBytes);
    // The scan for unlisted files runs only when the counts differ, naming the first one found.
    if (entries.size() != manifest->pictures.size() + 1) {
        for (const auto& entry : entries) {
            const std::string& name = entry.first;
            const bool listed = name == kManifestName || std::any_of(manifest->pictures.begin(), manifest->pictures.end(),
                                                                     [&](const ManifestPicture& p) { return PictureName(p.cg, p.size) == name; });
            if (!listed) return Refused("pack-mismatch", "清单里没有 " + name);
        }
    }
    pack.pictures.reserve(manifest->pictures.size());
    for (const ManifestPicture& p : manifest->pictures) {
        if (stop && *stop) return MakeError("cancelled", "已取消");
        const std::string name = PictureName(p.cg, p.size);
        const auto it = entries.find(name);
        if (it == entries.end()) return Refused("pack-mismatch", "清单列出的 " + name + " 不在包里");
        auto png = ReadEntry(z.get(), it->second, name, kMaxPictureEntryBytes);
        if (!png) return png.error();
        // The hash is compared before decoding, so a picture unlike its manifest line is never
        // decoded.
        if (Sha256Hex(*png) != p.sha256) return Refused("pack-mismatch", name + " 和清单里的 SHA-256 不符");
        auto picture = DecodePng(*png, name, p.size);
        if (!picture) return picture.error();
        pack.pictures.push_back({p.cg, p.size, std::move(*picture)});
    }
    pack.manifest = std::move(*manifest);
    return pack;
}

Result<Pack> OpenPack(const QString& path, const std::atomic<bool>* stop)
{
    const QFileInfo info(path);
    if (!info.exists()) return MakeError("file-missing", "文件不存在：" + path.toStdString());
    if (!info.isFile()) return MakeError("not-a-file", "不是普通文件：" + path.toStdString());
    if (info.size() > kMaxPackFileBytes) return Refused("pack-too-large", "文件太大：" + path.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return MakeError("file-unreadable", "无法读取 " + path.toStdString());
    // As much as the file holds, and a byte more to see one that grew past the limit meanwhile:
    // a read takes room for all it may read at once.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxPackFileBytes) + 1);
    return ReadPack(bytes, stop);
}

Result<QByteArray> PackBytes(const Manifest& manifest, const std::vector<QByteArray>& pngs)
{
    // pngs[i] is the file for manifest.pictures[i]; the pairing is by index.
    if (pngs.size() != manifest.pictures.size()) return MakeError("pack-mismatch", "图片和清单的数目不符");
    const std::string manifestText = ManifestText(manifest);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) return MakeError("pack-unwritable", "无法生成头像包（" + ZipErrorText(&error) + "）");
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!z) {
        zip_source_free(out);
        return MakeError("pack-unwritable", "无法生成头像包（" + ZipErrorText(&error) + "）");
    }
    // Keeps out alive through zip_close, which would otherwise free it, so the finished bytes can
    // be read back; each later path frees it once.
    zip_source_keep(out);
    const auto fail = [&](const std::string& what) -> Error {
        const std::string why = ZipErrorText(zip_get_error(z));
        zip_discard(z);
        zip_source_free(out);
        return MakeError("pack-unwritable", "无法生成头像包（" + what + "：" + why + "）");
    };
    // The buffer source neither copies nor frees data, so manifestText and pngs must stay alive
    // until zip_close; on a failed add the source is not yet the archive's and is freed here.
    const auto add = [&](const std::string& name, const char* data, std::size_t size, zip_int32_t method) -> bool {
        zip_source_t* s = zip_source_buffer(z, data, size, 0);
        if (!s) return false;
        const zip_int64_t index = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(s);
            return false;
        }
        return zip_set_file_compression(z, static_cast<zip_uint64_t>(index), method, 0) == 0 &&
               zip_file_set_mtime(z, static_cast<zip_uint64_t>(index), kEntryTime, 0) == 0;
    };
    // The manifest is deflated; the PNGs are stored, their data already compressed.
    if (!add(kManifestName, manifestText.data(), manifestText.size(), ZIP_CM_DEFLATE)) return fail(kManifestName);
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        const std::string name = PictureName(manifest.pictures[i].cg, manifest.pictures[i].size);
        if (!add(name, pngs[i].constData(), static_cast<std::size_t>(pngs[i].size()), ZIP_CM_STORE)) return fail(name);
    }
    // zip_close writes the archive into out; if it fails the archive stays open and fail discards
    // it.
    if (zip_close(z) != 0) return fail("zip");
    QByteArray bytes;
    // The size comes from seeking to the end; a short read clears bytes so it falls into the error
    // below.
    if (zip_source_open(out) == 0) {
        zip_source_seek(out, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<qsizetype>(size));
            if (zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size)) != size) bytes.clear();
        }
        zip_source_close(out);
    }
    zip_source_free(out);
    if (bytes.isEmpty()) return MakeError("pack-unwritable", "无法生成头像包");
    return bytes;
}

}  // namespace kao::pack
