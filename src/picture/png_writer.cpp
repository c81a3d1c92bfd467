#include "picture/png_writer.h"

#include "common/object_pool.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kao::picture {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourRgb = 2, kColourRgba = 6;
// A chunk's length is below 2^31; smaller IDAT chunks are as valid as one.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

void PutU32(QByteArray& out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 4);
}

// length, type, data, CRC-32 of type and data
void PutChunk(QByteArray& out, const char (&type)[5], const uint8_t* data, std::size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    if (size > 0) out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PutU32(out, libdeflate_crc32(0, out.constData() + typeAt, size + 4));
}

// Paeth's predictor: of the left (a), upper (b) and upper-left (c) byte, the one nearest to
// a + b - c, the first of equals in that order.
inline int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);          // |p - a|
    const int pb = std::abs(a - c);          // |p - b|
    const int pc = std::abs(a + b - 2 * c);  // |p - c|
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A filtered byte taken as signed, by size: summed over a row, libpng's measure of how well the
// row will compress.
inline uint32_t Size(uint8_t v) { return static_cast<uint32_t>(std::abs(static_cast<int8_t>(v))); }

// One row through the four filters that predict (prior: the row above, zeros for the first),
// each into its own buffer, and every filter's cost, None's included.
struct RowFilters {
    std::array<uint8_t*, kFilterCount> out{};  // out[kNone] unused: the row itself
    std::array<uint64_t, kFilterCount> cost{};

    void scalar(const uint8_t* row, const uint8_t* prior, std::size_t from, std::size_t to, std::size_t bpp)
    {
        for (std::size_t i = from; i < to; ++i) {
            const int x = row[i], b = prior[i];
            const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? prior[i - bpp] : 0;
            const auto put = [&](Filter f, int predicted) {
                out[f][i] = static_cast<uint8_t>(x - predicted);
                cost[f] += Size(out[f][i]);
            };
            cost[kNone] += Size(static_cast<uint8_t>(x));
            put(kSub, a);
            put(kUp, b);
            put(kAverage, (a + b) >> 1);
            put(kPaeth, Paeth(a, b, c));
        }
    }

#if defined(__SSE2__)
    // 16 bytes at a time, the same arithmetic: a row of an L portrait is 45 such steps.
    static __m128i Sizes(__m128i v)  // |v| of each signed byte, summed into two 64-bit halves
    {
        const __m128i zero = _mm_setzero_si128();
        return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
    }
    static __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
    static __m128i Paeth8(__m128i a, __m128i b, __m128i c)  // eight 16-bit lanes
    {
        const __m128i pa = Abs16(_mm_sub_epi16(b, c));
        const __m128i pb = Abs16(_mm_sub_epi16(a, c));
        const __m128i pc = Abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i takeC = _mm_cmpgt_epi16(pb, pc);
        const __m128i bc = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, b));
        return _mm_or_si128(_mm_and_si128(notA, bc), _mm_andnot_si128(notA, a));
    }

    void vectors(const uint8_t* row, const uint8_t* prior, std::size_t from, std::size_t to, std::size_t bpp)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi8(1);
        __m128i sums[kFilterCount] = {zero, zero, zero, zero, zero};
        const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const auto put = [&](Filter f, std::size_t i, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[f] + i), v);
            sums[f] = _mm_add_epi64(sums[f], Sizes(v));
        };
        for (std::size_t i = from; i < to; i += 16) {
            const __m128i x = load(row + i), a = load(row + i - bpp), b = load(prior + i), c = load(prior + i - bpp);
            sums[kNone] = _mm_add_epi64(sums[kNone], Sizes(x));
            put(kSub, i, _mm_sub_epi8(x, a));
            put(kUp, i, _mm_sub_epi8(x, b));
            // (a + b) >> 1: pavgb rounds up, so take back the odd sums' half
            put(kAverage, i, _mm_sub_epi8(x, _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one))));
            const __m128i low = Paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
            const __m128i high = Paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
            put(kPaeth, i, _mm_sub_epi8(x, _mm_packus_epi16(low, high)));
        }
        for (int f = 0; f < kFilterCount; ++f) {
            alignas(16) uint64_t halves[2];
            _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums[f]);
            cost[f] += halves[0] + halves[1];
        }
    }
#endif

    // The cheapest filter, the first of equals (libpng's order).
    Filter run(const uint8_t* row, const uint8_t* prior, std::size_t n, std::size_t bpp)
    {
        cost.fill(0);
        std::size_t done = std::min(bpp, n);
        scalar(row, prior, 0, done, bpp);  // no left neighbours yet
#if defined(__SSE2__)
        const std::size_t steps = (n - done) / 16;
        vectors(row, prior, done, done + steps * 16, bpp);
        done += steps * 16;
#endif
        scalar(row, prior, done, n, bpp);
        int best = kNone;
        for (int f = kSub; f < kFilterCount; ++f)
            if (cost[f] < cost[best]) best = f;
        return static_cast<Filter>(best);
    }
};

// Row y of the image as PNG bytes, red, green, blue (and alpha), into out: RGB32 and ARGB32 hold
// blue, green, red, alpha in memory on a little-endian machine; other formats come converted.
void PngRow(const QImage& image, int y, bool alpha, uint8_t* __restrict out)
{
    const uint8_t* __restrict in = image.constScanLine(y);
    const auto width = static_cast<std::size_t>(image.width());
    const bool swap = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    if (!swap) {
        std::memcpy(out, in, width * (alpha ? 4 : 3));
    } else if (alpha) {
        for (std::size_t x = 0; x < width; ++x) {
            out[4 * x] = in[4 * x + 2];
            out[4 * x + 1] = in[4 * x + 1];
            out[4 * x + 2] = in[4 * x];
            out[4 * x + 3] = in[4 * x + 3];
        }
    } else {
        for (std::size_t x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x + 2];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x];
        }
    }
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// What a picture's writing needs besides the picture, kept between pictures: making a compressor
// costs more than a small picture, and so do fresh buffers.
struct Workspace {
    std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> compressors;
    std::vector<uint8_t> filtered, scratch, compressed;

    libdeflate_compressor* compressor(int level)
    {
        if (level < 0 || level >= static_cast<int>(compressors.size())) return nullptr;
        auto& c = compressors[static_cast<std::size_t>(level)];
        if (!c) c.reset(libdeflate_alloc_compressor(level));
        return c.get();
    }
};

ObjectPool<Workspace>& Workspaces()
{
    static ObjectPool<Workspace> pool;
    return pool;
}

}  // namespace

bool PngWriterTakes(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return !image.isNull();
    default:
        return false;
    }
}

std::optional<QByteArray> WritePng(const QImage& image, int level)
{
    if (!PngWriterTakes(image)) return std::nullopt;
    const auto space = Workspaces().take();
    libdeflate_compressor* compressor = space->compressor(level);
    if (!compressor) return std::nullopt;
    const bool alpha = image.hasAlphaChannel();
    // RGB32 and ARGB32 are read as they are; the rest (rarer) converted first.
    const bool direct = std::endian::native == std::endian::little &&
                        (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
    const QImage rows = direct ? image : image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const std::size_t bpp = alpha ? 4 : 3;
    const auto width = static_cast<std::size_t>(rows.width());
    const auto height = static_cast<std::size_t>(rows.height());
    const std::size_t rowBytes = width * bpp;

    std::vector<uint8_t>& filtered = space->filtered;
    std::vector<uint8_t>& scratch = space->scratch;
    std::vector<uint8_t>& compressed = space->compressed;
    // Each row: its filter's number, then its filtered bytes.
    filtered.resize(height * (rowBytes + 1));
    // The row and the one above it, then a row per filter that predicts.
    scratch.assign(rowBytes * (kFilterCount + 1), 0);
    uint8_t* row = scratch.data();
    uint8_t* prior = row + rowBytes;
    RowFilters filters;
    for (int f = kSub; f < kFilterCount; ++f) filters.out[f] = prior + rowBytes * static_cast<std::size_t>(f);
    for (std::size_t y = 0; y < height; ++y) {
        std::swap(row, prior);
        PngRow(rows, static_cast<int>(y), alpha, row);
        const Filter best = filters.run(row, prior, rowBytes, bpp);
        uint8_t* out = filtered.data() + y * (rowBytes + 1);
        out[0] = best;
        std::memcpy(out + 1, best == kNone ? row : filters.out[best], rowBytes);
    }

    compressed.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), compressed.data(), compressed.size());
    if (size == 0) return std::nullopt;

    QByteArray png;
    png.reserve(static_cast<qsizetype>(size + 64));
    png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per channel; compression, filter method and interlace are all 0
    header[9] = alpha ? kColourRgba : kColourRgb;
    PutChunk(png, "IHDR", header, sizeof header);
    for (std::size_t at = 0; at < size; at += kLargestChunk)
        PutChunk(png, "IDAT", compressed.data() + at, std::min(kLargestChunk, size - at));
    PutChunk(png, "IEND", nullptr, 0);
    // A large picture's buffers are not kept: they would stay in the pool.
    constexpr std::size_t kKeptBytes = std::size_t{16} << 20;
    if (filtered.capacity() > kKeptBytes) {
        filtered = {};
        compressed = {};
    }
    return png;
}

}  // namespace kao::picture
