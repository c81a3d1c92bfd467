/*
 * Turns unsaved editor work into a checksummed record and reads it back, refusing anything that
 * does not match field by field. UnsavedWorkBytes and ParseUnsavedWork must handle the fields in
 * the same order. UnsavedKeeper also chooses which of the edition's kFiles files this process
 * writes. Until claim succeeds, keep and setAside do nothing, and keep returns Ok. The lock on the
 * chosen file is held in lock_ until the keeper is destroyed or passes the file over.
 */
#include "editor/unsaved_work.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include "library/file.h"
#include "library/record_file.h"
#include "picture/picture_io.h"

using namespace Qt::StringLiterals;

namespace kao::editor {
namespace {

constexpr char kMagicV1[8] = {'K', 'A', 'O', 'U', 'N', 'S', 'V', '1'};
// Three pictures of at most 240 x 240 x 4 bytes and a few texts.
constexpr qint64 kMaxFileBytes = 2 << 20;
constexpr std::size_t kMaxNameBytes = 4096;
constexpr std::size_t kMaxPathBytes = 16384;

// The values as the file holds them; every other value is damage.
constexpr uint32_t kEditionBase = 0, kEditionExpansion = 1;
constexpr uint32_t kSetMain = 0, kSetAdded = 1;

std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

Error Damaged(const QString& path)
{
    return MakeError("unsaved-damaged", Utf8(u"未保存头像的恢复文件已损坏："_s + QDir::toNativeSeparators(path)));
}

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

QByteArray UnsavedWorkBytes(const UnsavedWork& work)
{
    library::RecordWriter w(kMagicV1);
    // Enum values are written as the fixed constants above, which the reader checks.
    w.u32(work.edition == Edition::Expansion ? kEditionExpansion : kEditionBase);
    w.u32(work.set == LibrarySet::Added ? kSetAdded : kSetMain);
    w.u32(static_cast<uint32_t>(work.cg));
    // A category of -1 is written as 0xFFFFFFFF, and the reader turns it back through int32.
    w.u32(static_cast<uint32_t>(work.category));
    w.text(Utf8(work.name));
    for (const QString& path : work.libraryPaths) w.text(Utf8(path));
    for (const auto& f : work.fingerprints) {
        // Each optional field is a u32 presence flag of 0 or 1, followed by its data only when the
        // flag is 1.
        w.u32(f ? 1 : 0);
        if (!f) continue;
        w.u64(static_cast<uint64_t>(f->position));
        w.u64(static_cast<uint64_t>(f->length));
        w.u64(f->digest);
    }
    std::array<library::Picture, kSlotCount> pixels;
    for (int i = 0; i < kSlotCount; ++i) {
        const auto& picture = work.pictures[i];
        w.u32(picture ? 1 : 0);
        if (!picture) continue;
        // The picture is converted to 4 bytes per pixel, so a 240 x 240 slot writes 230,400 pixel
        // bytes.
        pixels[i] = picture::PictureFromImage(*picture);
        w.u32(static_cast<uint32_t>(pixels[i].width));
        w.u32(static_cast<uint32_t>(pixels[i].height));
        w.bytes(pixels[i].pixels.data(), pixels[i].pixels.size());
    }
    const std::vector<uint8_t> sealed = std::move(w).seal();
    return QByteArray(reinterpret_cast<const char*>(sealed.data()), static_cast<qsizetype>(sealed.size()));
}

Result<UnsavedWork> ParseUnsavedWork(const QByteArray& bytes, const QString& path)
{
    const std::vector<uint8_t> record(bytes.begin(), bytes.end());
    library::RecordReader r;
    if (!r.open(record, {kMagicV1})) return Damaged(path);
    UnsavedWork work;
    uint32_t edition = 0, set = 0, cg = 0, category = 0;
    std::string name;
    if (!r.u32(edition) || !r.u32(set) || !r.u32(cg) || !r.u32(category) || !r.text(name, kMaxNameBytes))
        return Damaged(path);
    // A cg above 0x7FFFFFFF would turn negative as an int, so it counts as damage; category is not
    // range-checked.
    if (edition > kEditionExpansion || set > kSetAdded || cg > 0x7FFFFFFFu) return Damaged(path);
    work.edition = edition == kEditionExpansion ? Edition::Expansion : Edition::Base;
    work.set = set == kSetAdded ? LibrarySet::Added : LibrarySet::Main;
    work.cg = static_cast<int>(cg);
    work.category = static_cast<int>(static_cast<int32_t>(category));
    work.name = FromUtf8(name);
    for (QString& libraryPath : work.libraryPaths) {
        std::string text;
        if (!r.text(text, kMaxPathBytes)) return Damaged(path);
        libraryPath = FromUtf8(text);
    }
    for (auto& f : work.fingerprints) {
        uint32_t present = 0;
        if (!r.u32(present) || present > 1) return Damaged(path);
        if (!present) continue;
        uint64_t position = 0, length = 0, digest = 0;
        if (!r.u64(position) || !r.u64(length) || !r.u64(digest) || position > uint64_t{INT64_MAX} || length > uint64_t{INT64_MAX})
            return Damaged(path);
        f = library::EntryFingerprint{static_cast<int64_t>(position), static_cast<int64_t>(length), digest};
    }
    for (int i = 0; i < kSlotCount; ++i) {
        uint32_t present = 0;
        if (!r.u32(present) || present > 1) return Damaged(path);
        if (!present) continue;
        uint32_t width = 0, height = 0;
        if (!r.u32(width) || !r.u32(height)) return Damaged(path);
        // Only the slot's own size: nothing else was ever written, and nothing larger is read.
        if (QSize(static_cast<int>(width), static_cast<int>(height)) != SlotSize(i) || width > 4096 || height > 4096)
            return Damaged(path);
        std::vector<uint8_t> pixels;
        // The sizes already equal the slot's, so this asks for at most 240 x 240 x 4 = 230,400
        // bytes.
        if (!r.bytes(std::size_t{width} * height * 4, pixels)) return Damaged(path);
        work.pictures[i] = picture::ImageFromPixels(static_cast<int>(width), static_cast<int>(height), pixels);
    }
    // Bytes left over after the last slot also count as damage.
    if (!r.atEnd()) return Damaged(path);
    return work;
}

UnsavedKeeper::UnsavedKeeper(Edition edition, const QString& folder) : edition_(edition), folder_(folder) {}

UnsavedKeeper::~UnsavedKeeper() = default;

QString UnsavedKeeper::fileName(int n) const
{
    const QString stem = edition_ == Edition::Expansion ? u"kaoedit-unsaved-pk"_s : u"kaoedit-unsaved-base"_s;
    // For the expansion, n = 0 gives kaoedit-unsaved-pk.dat and n = 1 gives
    // kaoedit-unsaved-pk-2.dat, so the suffixes run from 2 to kFiles.
    return folder_ + u'/' + stem + (n == 0 ? QString() : u'-' + QString::number(n + 1)) + u".dat"_s;
}

std::unique_ptr<QLockFile> UnsavedKeeper::tryLock(int n) const
{
    auto lock = std::make_unique<QLockFile>(fileName(n) + u".lock"_s);
    // Held for the program's whole run: only a program that is gone lets it go.
    lock->setStaleLockTime(0);
    // tryLock(0) returns at once instead of waiting for the lock.
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

bool UnsavedKeeper::claim()
{
    if (lock_) return true;
    std::unique_ptr<QLockFile> firstFree;
    int firstFreeN = -1;
    // A lock taken during an iteration is released at the end of that iteration unless it is kept,
    // so only the chosen file stays locked. The first lockable file that exists wins, even over an
    // earlier empty one.
    for (int n = 0; n < kFiles; ++n) {
        auto lock = tryLock(n);
        if (!lock) continue;
        if (QFileInfo::exists(fileName(n))) {
            lock_ = std::move(lock);
            path_ = fileName(n);
            return true;
        }
        if (!firstFree) {
            firstFree = std::move(lock);
            firstFreeN = n;
        }
    }
    // This point is reached only when no lockable file exists on disk, and the lowest free index
    // is used.
    if (!firstFree) return false;
    lock_ = std::move(firstFree);
    path_ = fileName(firstFreeN);
    return true;
}

bool UnsavedKeeper::passOver()
{
    const QString left = path_;
    for (int n = 0; n < kFiles; ++n) {
        // A file that exists holds work, and the file being left must stay as it is, so both are
        // skipped.
        if (fileName(n) == left || QFileInfo::exists(fileName(n))) continue;
        if (auto lock = tryLock(n)) {
            // Replacing lock_ releases the old lock, so a later run can claim the file left behind
            // along with its work.
            lock_ = std::move(lock);
            path_ = fileName(n);
            return true;
        }
    }
    // With no file left, claimed() turns false, and keep then writes nothing.
    lock_.reset();
    path_.clear();
    return false;
}

bool UnsavedKeeper::holdsWork() const { return claimed() && QFileInfo::exists(path_); }

Result<UnsavedWork> UnsavedKeeper::read() const
{
    auto bytes = library::ReadWholeFile(Native(path_), kMaxFileBytes);
    // A file over the size limit is treated as damaged; any other read error passes through
    // unchanged.
    if (!bytes) return bytes.error().tag == "file-too-large" ? Damaged(path_) : bytes.error();
    return ParseUnsavedWork(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())), path_);
}

Status UnsavedKeeper::keep(const UnsavedWork* work)
{
    if (!claimed()) return Ok();
    if (!work) {
        if (QFile::exists(path_) && !QFile::remove(path_))
            return MakeError("unsaved-unremovable", Utf8(u"无法删除文件："_s + QDir::toNativeSeparators(path_)));
        return Ok();
    }
    return picture::WriteWholeFile(path_, UnsavedWorkBytes(*work));
}

void UnsavedKeeper::setAside()
{
    if (!claimed()) return;
    const QString aside = path_ + u".damaged"_s;
    // Any earlier .damaged file is removed first so the rename has a free target. The lock stays
    // held, and holdsWork returns false afterwards.
    QFile::remove(aside);
    QFile::rename(path_, aside);
}

}  // namespace kao::editor
