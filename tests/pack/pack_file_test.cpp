/*
 * Builds pack archives byte by byte, good and bad, and checks what ReadPack, PackBytes,
 * ParseManifest and OpenPack make of them. ValidParts gives a three-picture manifest with its
 * PNGs, and PackBytes turns these into a real pack. Zip rebuilds the same entries through libzip
 * so that one case can rename, drop, add or re-mode an entry, while WithMethod and the size patch
 * edit headers in place. Each refusal is checked by its tag, by a nonempty message and by the
 * absence of library English in that message. Two tests fork a child under an address-space limit,
 * and one sends its cost back through a pipe, so an oversized read fails in the child and not in
 * the runner.
 */
#include "pack/pack_file.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include "library/format.h"
#include "sanitizer.h"

namespace kao::pack {
namespace {

// A PNG of a portrait size in one colour.
QByteArray Png(PortraitSize size, QRgb colour, const char* format = "PNG")
{
    // kPortraitDims is indexed by the size's enum value, so the image is exactly the size the pack
    // expects for that portrait size.
    const auto& d = library::kPortraitDims[static_cast<int>(size)];
    QImage image(d.width, d.height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format argument lets a case store a BMP under a .png name.
    image.save(&buffer, format);
    return bytes;
}

struct Entry {
    std::string name;
    QByteArray bytes;
    mode_t unixMode = 0;  // 0: a plain file as libzip writes it
};

// A zip of exactly these entries, deflated, through libzip.
QByteArray Zip(const std::vector<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // A growable in-memory source that libzip writes the archive into. zip_source_keep adds a
    // reference so the source outlives zip_close, which would otherwise free it.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_source_keep(out);
    for (const Entry& e : entries) {
        // With freep 0, zip_source_buffer neither copies nor frees the bytes, so each entry's
        // bytes must stay alive until zip_close. They belong to the caller's vector, which
        // outlives that call.
        const zip_int64_t i = zip_file_add(z, e.name.c_str(), zip_source_buffer(z, e.bytes.constData(), e.bytes.size(), 0), 0);
        EXPECT_GE(i, 0) << e.name;
        // With Unix as the host system, the high 16 bits of the external attributes carry st_mode,
        // so S_IFLNK there marks the entry as a symbolic link.
        if (e.unixMode) zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.unixMode) << 16);
    }
    // zip_close compresses and writes every entry; the archive exists in the source only after
    // this call.
    EXPECT_EQ(zip_close(z), 0);
    zip_source_open(out);
    zip_source_seek(out, 0, SEEK_END);
    // Seeking to the end gives the archive's length for the buffer, and the source is then read
    // from the start in one call.
    QByteArray bytes(static_cast<qsizetype>(zip_source_tell(out)), '\0');
    zip_source_seek(out, 0, SEEK_SET);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// A valid pack of CG 7 (L and S) and CG 9 (M), and the parts it is made of.
struct Parts {
    Manifest manifest;
    std::vector<QByteArray> pngs;
    std::vector<Entry> entries() const
    {
        // The manifest comes first, then one entry per picture named by PictureName from the
        // manifest's own cg and size. So entries()[1] is 7 L, [2] is 7 S and [3] is 9 M, the
        // indices the bad-pack cases rely on.
        std::vector<Entry> out{{kManifestName, QByteArray::fromStdString(ManifestText(manifest))}};
        for (std::size_t i = 0; i < pngs.size(); ++i)
            out.push_back({PictureName(manifest.pictures[i].cg, manifest.pictures[i].size), pngs[i]});
        return out;
    }
};

Parts ValidParts()
{
    Parts p;
    // A non-ASCII name and a description holding a newline and a backslash make the manifest
    // escape both and read them back.
    p.manifest.name = "春";
    p.manifest.author = "someone";
    p.manifest.description = "two\nlines \\ here";
    // Sixty-four characters give the fingerprint its expected length. The digest, by contrast, is
    // computed from the real PNG, so the SHA-256 check passes.
    const std::string fp(64, 'a');
    for (auto [cg, size, colour] : {std::tuple{7, PortraitSize::L, qRgb(10, 20, 30)}, std::tuple{7, PortraitSize::S, qRgb(40, 50, 60)},
                                    std::tuple{9, PortraitSize::M, qRgb(70, 80, 90)}}) {
        p.pngs.push_back(Png(size, colour));
        p.manifest.pictures.push_back({cg, size, Sha256Hex(p.pngs.back()), fp, {}});
    }
    return p;
}

TEST(PackFile, WrittenPackReadsBackWithItsManifestAndPictures)
{
    const Parts parts = ValidParts();
    auto bytes = PackBytes(parts.manifest, parts.pngs);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(*PackBytes(parts.manifest, parts.pngs), *bytes) << "the same portraits make the same bytes";
    auto pack = ReadPack(*bytes);
    ASSERT_TRUE(pack) << pack.error().message;
    EXPECT_EQ(ManifestText(pack->manifest), ManifestText(parts.manifest));
    // 7 appears twice among the pictures but once here: cgs() lists each CG once.
    EXPECT_EQ(pack->manifest.cgs(), (std::vector<int>{7, 9}));
    ASSERT_EQ(pack->pictures.size(), 3u);
    EXPECT_EQ(pack->pictures[2].cg, 9);
    // Picture 2 is CG 9 at size M, and its width of 96 comes from the decoded PNG.
    EXPECT_EQ(pack->pictures[2].picture.width, 96);
    const uint8_t* px = pack->pictures[2].picture.pixels.data();
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{90, 80, 70})) << "blue, green, red, lossless";
}

TEST(Manifest, KeepsWhatItDoesNotKnowAndRefusesANewerFormat)
{
    const std::string fp(64, 'b'), sha(64, 'c');
    // The text is already in ManifestText's form, so comparing it after a parse and a rewrite
    // proves a byte-for-byte round trip. That includes the unknown key, the escaped backslash and
    // the extra picture fields.
    const std::string text = "format=1\nname=n\nauthor=\ndescription=a\\nb\nedition=base\nset=added\nlater-key=kept\\\\value\n"
                             "picture=12 M " + sha + " " + fp + " later fields\n";
    auto m = ParseManifest(text);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->description, "a\nb");
    EXPECT_EQ(m->edition, Edition::Base);
    EXPECT_EQ(m->set, LibrarySet::Added);
    EXPECT_EQ(ManifestText(*m), text) << "unknown keys and fields pass through unchanged";

    struct Case {
        const char* what;
        std::string text;
        const char* tag;
    };
    const std::string picture = "picture=1 L " + sha + " " + fp + "\n";
    const std::string head = "format=1\nname=n\nedition=pk\nset=main\n";
    // Each case breaks one rule of an otherwise valid manifest. Only a higher format number gives
    // pack-too-new, and it does so even with no pictures listed.
    const Case cases[] = {
        {"a later format", "format=2\nname=n\n", "pack-too-new"},
        {"no format first", "name=n\nformat=1\n" + picture, "manifest-invalid"},
        {"no edition", "format=1\nname=n\nset=main\n" + picture, "manifest-invalid"},
        {"another edition word", "format=1\nname=n\nedition=gold\nset=main\n" + picture, "manifest-invalid"},
        {"no pictures", head, "manifest-invalid"},
        {"no name", "format=1\nedition=pk\nset=main\n" + picture, "manifest-invalid"},
        {"a name twice", head + "name=m\n" + picture, "manifest-invalid"},
        {"a picture twice", head + picture + picture, "manifest-invalid"},
        {"a size that is none", head + "picture=1 X " + sha + " " + fp + "\n", "manifest-invalid"},
        {"a short digest", head + "picture=1 L abc " + fp + "\n", "manifest-invalid"},
        {"a negative CG", head + "picture=-1 L " + sha + " " + fp + "\n", "manifest-invalid"},
        {"a terminal escape in the name", "format=1\nname=\x1b[2Jx\nedition=pk\nset=main\n" + picture, "manifest-invalid"},
        {"a name that is not UTF-8", "format=1\nname=\xff\xfe\nedition=pk\nset=main\n" + picture, "manifest-invalid"},
        {"a bad escape", head + "description=\\t\n" + picture, "manifest-invalid"},
        {"no key", head + "just text\n" + picture, "manifest-invalid"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseManifest(c.text);
        ASSERT_FALSE(parsed) << c.what;
        EXPECT_EQ(parsed.error().tag, c.tag) << c.what << ": " << parsed.error().message;
    }
}

// Replaces every occurrence of a name by another of the same length: in the local and central
// headers alike.
QByteArray Renamed(QByteArray zip, const QByteArray& from, const QByteArray& to)
{
    // QByteArray::replace changes every match. A name of the same length keeps every offset and
    // length field in the archive true, which is why a case first writes 7_X.png and then turns it
    // into a second 7_L.png.
    return zip.replace(from, to);
}

// Every header of entry `name` in a zip says it is compressed by `method`.
QByteArray WithMethod(QByteArray zip, const QByteArray& name, uint16_t method)
{
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        // A central directory header has 46 fixed bytes before its file name and a local header
        // has 30. A name preceded by the matching signature at that distance is therefore a
        // header's name, and other matches, such as ones inside compressed data, are skipped.
        const bool central = at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const bool local = at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4);
        const qsizetype field = central ? at - 46 + 10 : local ? at - 30 + 8 : -1;
        if (field < 0) continue;
        // The method field sits at offset 10 of a central header and at offset 8 of a local one,
        // stored little-endian.
        zip[field] = static_cast<char>(method & 0xFF);
        zip[field + 1] = static_cast<char>(method >> 8);
    }
    return zip;
}

// The words of a message in Latin letters that are not names this program gives (file names of a
// pack, formats): what a library's English would leave in a Chinese sentence.
std::vector<std::string> ForeignWords(const std::string& message)
{
    // Runs of two or more ASCII letters count as words; digits, punctuation and Chinese text never
    // match. For "zip: invalid block" it returns invalid and block, since only zip is on the list
    // of our own words.
    static const std::regex word("[A-Za-z]{2,}");
    static const std::vector<std::string> ours = {"zip", "PNG", "png", "IHDR", "SHA", "manifest", "txt", "readme", "format"};
    std::vector<std::string> foreign;
    for (auto it = std::sregex_iterator(message.begin(), message.end(), word); it != std::sregex_iterator(); ++it)
        if (std::find(ours.begin(), ours.end(), it->str()) == ours.end()) foreign.push_back(it->str());
    return foreign;
}

TEST(PackFile, EveryKindOfBadPackIsRefusedWithItsReason)
{
    const Parts good = ValidParts();
    const QByteArray valid = *PackBytes(good.manifest, good.pngs);
    // with edits the parts and rebuilds the zip, so digests stay in step only where the change
    // sets them. withEntries edits the entry list directly, so names, modes and entries can go
    // wrong independently of the manifest.
    auto with = [&](const std::function<void(Parts&)>& change) {
        Parts p = good;
        change(p);
        return Zip(p.entries());
    };
    auto withEntries = [&](const std::function<void(std::vector<Entry>&)>& change) {
        auto entries = good.entries();
        change(entries);
        return Zip(entries);
    };
    // The 11 bytes of "format=1\n" and "x=" put the entry 11 bytes over kMaxManifestBytes.
    const QByteArray bigManifest = QByteArray("format=1\n") + QByteArray("x=") + QByteArray(kMaxManifestBytes, 'y');
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* tag;
    };
    // Entry indices follow entries(): 0 is the manifest, 1 is 7 L, 2 is 7 S and 3 is 9 M.
    const Case cases[] = {
        {"not a zip", Png(PortraitSize::L, 0), "not-a-pack"},
        {"an empty file", QByteArray(), "not-a-pack"},
        {"a zip cut short", valid.left(valid.size() - 40), "pack-damaged"},
        {"a damaged picture", [&] {
             QByteArray damaged = valid;
             // XOR with 0x55 flips four bits of one byte halfway through the valid pack, changing
             // its content but not its length.
             damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
             return damaged;
         }(), "pack-damaged"},
        {"a name with a folder", withEntries([](auto& e) { e[1].name = "x/7_L.png"; }), "pack-entry-name"},
        {"a name with ..", withEntries([](auto& e) { e[1].name = "..7_L.png"; }), "pack-entry-name"},
        {"an absolute name", withEntries([](auto& e) { e[1].name = "/7_L.png"; }), "pack-entry-name"},
        {"a link", withEntries([](auto& e) { e[1].unixMode = S_IFLNK | 0777; }), "pack-entry-link"},
        {"a name twice", Renamed(withEntries([](auto& e) { e[2].name = "7_X.png"; }), "7_X.png", "7_L.png"), "pack-entry-twice"},
        {"no manifest", withEntries([](auto& e) { e.erase(e.begin()); }), "pack-no-manifest"},
        {"a manifest past its limit", withEntries([&](auto& e) { e[0].bytes = bigManifest; }), "pack-entry-too-large"},
        {"a picture of the wrong size", with([](Parts& p) {
             // The wrong-sized picture gets a matching digest, so only the size check can refuse
             // it.
             p.pngs[0] = Png(PortraitSize::M, 0);
             p.manifest.pictures[0].sha256 = Sha256Hex(p.pngs[0]);
         }), "pack-picture"},
        {"a picture of another format", with([](Parts& p) {
             // A BMP also gets its true digest, so the refusal can only come from the picture's
             // format.
             p.pngs[0] = Png(PortraitSize::L, 0, "BMP");
             p.manifest.pictures[0].sha256 = Sha256Hex(p.pngs[0]);
         }), "pack-picture"},
        {"a picture the manifest does not list", withEntries([&](auto& e) { e.push_back({"8_L.png", good.pngs[0]}); }), "pack-mismatch"},
        {"a listed picture missing", withEntries([](auto& e) { e.pop_back(); }), "pack-mismatch"},
        {"a picture of another SHA-256", with([](Parts& p) { std::swap(p.pngs[0], p.pngs[1]); }), "pack-mismatch"},
        {"a later format", withEntries([](auto& e) { e[0].bytes = "format=9\n"; }), "pack-too-new"},
        {"another file", withEntries([](auto& e) { e.push_back({"readme.txt", "hi"}); }), "pack-mismatch"},
        {"a compression method nobody reads", WithMethod(Zip(good.entries()), "7_L.png", 6), "pack-damaged"},
    };
    for (const Case& c : cases) {
        auto pack = ReadPack(c.bytes);
        ASSERT_FALSE(pack) << c.what;
        EXPECT_EQ(pack.error().tag, c.tag) << c.what << ": " << pack.error().message;
        // Every refusal must give the user a reason, not only a tag.
        EXPECT_FALSE(pack.error().message.empty()) << c.what;
        // The reason in the interface's words, the library's own left out.
        EXPECT_EQ(ForeignWords(pack.error().message), std::vector<std::string>{}) << c.what << ": " << pack.error().message;
    }
}

// A picture whose headers declare fewer bytes than it decompresses to: the reading stops at the
// declared size, never past it.
TEST(PackFile, AnEntryThatDecompressesToMoreThanItSaysIsRefused)
{
    Parts parts = ValidParts();
    QByteArray zip = Zip(parts.entries());
    // Find each header of 7_L.png and lower its uncompressed size to 100 bytes.
    const QByteArray name = "7_L.png";
    int found = 0;
    for (qsizetype at = zip.indexOf(name); at >= 0; at = zip.indexOf(name, at + 1)) {
        const bool central = at >= 46 && zip.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4);
        const bool local = at >= 30 && zip.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4);
        // The uncompressed size is at offset 24 of a central header and 22 of a local one. Writing
        // 100 little-endian leaves the compressed data untouched, so only the declared size is
        // wrong.
        const qsizetype field = central ? at - 46 + 24 : local ? at - 30 + 22 : -1;
        if (field < 0) continue;
        zip[field] = 100;
        zip[field + 1] = zip[field + 2] = zip[field + 3] = 0;
        ++found;
    }
    // Both the local and the central header were patched, so neither one still gives the true
    // size.
    ASSERT_EQ(found, 2);
    auto pack = ReadPack(zip);
    ASSERT_FALSE(pack);
    // The read stops at the declared size, and either tag is accepted for that refusal.
    EXPECT_TRUE(pack.error().tag == "pack-entry-too-large" || pack.error().tag == "pack-damaged") << pack.error().tag;
}

// A PNG whose header declares width x height (1-bit grey, every row zero): a few kilobytes that
// decode to as many pixels as the header says.
QByteArray DeclaringPng(int width, int height)
{
    // Appends v as four big-endian bytes, the byte order PNG uses for chunk lengths and header
    // fields.
    const auto be32 = [](QByteArray& out, uint32_t v) {
        for (int shift : {24, 16, 8, 0}) out += static_cast<char>(v >> shift & 0xFF);
    };
    // The bitwise CRC-32 that PNG carries over each chunk's type and data. 0u - (c & 1) is all
    // ones when the low bit is set and zero otherwise, so the polynomial is applied only on a set
    // bit.
    const auto crc32 = [](const QByteArray& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (char b : bytes) {
            c ^= static_cast<uint8_t>(b);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // A chunk is its data length, its four-letter type, the data, then the CRC of type plus data.
    const auto chunk = [&](const char* type, const QByteArray& data) {
        be32(png, static_cast<uint32_t>(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        png += typed;
        be32(png, crc32(typed));
    };
    QByteArray header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    header += QByteArray("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, filter 0, not interlaced
    chunk("IHDR", header);
    // Each row is a filter byte plus width bits rounded up to whole bytes. At 12000 x 12000 that
    // is 12000 x (1 + 1500) = 18,012,000 zero bytes, which compress to a few kilobytes.
    const QByteArray rows(static_cast<qsizetype>(height) * (1 + (width + 7) / 8), '\0');
    chunk("IDAT", qCompress(rows, 9).mid(4));  // qCompress: the zlib stream after a 4-byte length
    chunk("IEND", {});
    return png;
}

// What reading a pack cost a child process: its CPU time, how much its resident memory grew, and
// the refusal it gave.
struct ReadCost {
    double cpuMs = 0;
    long rssGrowthKb = 0;
    // Fixed arrays rather than strings, so the whole struct can cross the pipe as raw bytes;
    // snprintf cuts longer text to fit.
    char tag[64] = {};
    char message[512] = {};
};

double CpuMs(const rusage& u)
{
    // User plus system time, in milliseconds. For example, 3000 us of user time and 1500 us of
    // system time give 4.5 ms.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A picture that declares a huge size is refused from its header, before anything is decoded:
// in a few milliseconds of CPU and no memory to speak of, however large it says it is.
TEST(PackFile, APictureDeclaringAHugeSizeIsRefusedFromItsHeader)
{
    // Skipped under AddressSanitizer, which cannot run under the address-space limit set below.
    if (kao::testing::kAddressSanitizer) GTEST_SKIP() << kao::testing::kNoAddressLimitReason;
    Parts parts = ValidParts();
    // Only picture 0 is replaced, and with a matching digest, so the pack is sound except for the
    // size its PNG declares.
    parts.pngs[0] = DeclaringPng(12000, 12000);
    parts.manifest.pictures[0].sha256 = Sha256Hex(parts.pngs[0]);
    const QByteArray bytes = *PackBytes(parts.manifest, parts.pngs);
    ASSERT_LT(bytes.size(), 64 * 1024) << "a small file";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The read runs in a child, so the limits below, and any failure they cause, stay out of the
    // test process.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // What the process maps now, and 64 MB more: a decode of the picture would need 18 times that.
        long pages = 0;
        // The first field of statm is the process's total mapped size in pages.
        std::ifstream("/proc/self/statm") >> pages;
        const auto limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
        // The soft and hard limits are equal, so the child cannot raise the soft limit past them.
        const rlimit as{limit, limit};
        ::setrlimit(RLIMIT_AS, &as);
        // A runaway decode ends here rather than holding the machine.
        const rlimit cpu{10, 10};
        ::setrlimit(RLIMIT_CPU, &cpu);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const Result<Pack> pack = ReadPack(bytes);
        ::getrusage(RUSAGE_SELF, &after);
        ReadCost cost;
        cost.cpuMs = CpuMs(after) - CpuMs(before);
        // On Linux ru_maxrss is the peak resident size in kilobytes, so the difference is how far
        // the read pushed that peak.
        cost.rssGrowthKb = after.ru_maxrss - before.ru_maxrss;
        // A pack that reads successfully leaves tag empty, which fails the check against
        // pack-picture.
        if (!pack) {
            std::snprintf(cost.tag, sizeof cost.tag, "%s", pack.error().tag.c_str());
            std::snprintf(cost.message, sizeof cost.message, "%s", pack.error().message.c_str());
        }
        (void)!::write(out[1], &cost, sizeof cost);
        ::_exit(0);
    }
    ::close(out[1]);
    ReadCost cost;
    // The parent has closed its write end, so if the child dies before writing, read returns fewer
    // bytes instead of blocking.
    const ssize_t got = ::read(out[0], &cost, sizeof cost);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof cost)) << "the child ended early, status " << status;
    EXPECT_EQ(std::string(cost.tag), "pack-picture") << cost.message;
    // The message must give the declared sides and the sides expected for size L.
    EXPECT_NE(std::string(cost.message).find("12000×12000，应为 240×240"), std::string::npos) << cost.message;
    EXPECT_LE(cost.cpuMs, 50) << "CPU time of the refusal";
    EXPECT_LE(cost.rssGrowthKb, 64 * 1024) << "memory taken by the refusal";
}

// A small pack opens within a tight address-space limit (ulimit -v): reading it takes about its
// own size, not the largest a pack may have.
TEST(PackFile, ASmallPackOpensUnderAMemoryLimit)
{
    if (kao::testing::kAddressSanitizer) GTEST_SKIP() << kao::testing::kNoAddressLimitReason;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.kaopack"));
    {
        const Parts parts = ValidParts();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*PackBytes(parts.manifest, parts.pngs));
    }
    // The limit applies only to the child, whose exit status says whether OpenPack succeeded.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // What the process maps now, and 128 MB more.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const auto bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{128} << 20);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        ::_exit(OpenPack(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by the limit and a child exiting with 1 both fail here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace kao::pack
