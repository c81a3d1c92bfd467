/*
 * Writes and reads the checksummed record. RecordWriter starts its buffer with the 8-byte magic,
 * appends little-endian fields, and on sealing appends the FNV-1a digest of everything before it.
 * RecordReader checks the magic and the digest once in open, then hands out fields from a cursor
 * bounded by the body's end. Borrowed byte ranges are not copied into the buffer; each is recorded
 * with its offset, and pieces() interleaves them with the owned bytes, so the digest and the
 * written output cover the same byte sequence.
 */
#include "library/record_file.h"

#include <cstring>

#include "library/le.h"

namespace kao::library {

constexpr std::size_t kMagicSize = sizeof(RecordMagic);
constexpr std::size_t kChecksumSize = 4;

uint32_t Fnv1a32(const uint8_t* data, std::size_t n, uint32_t sofar)
{
    uint32_t h = sofar;
    // Each step XORs in the byte, then multiplies with unsigned wrap modulo 2^32. Digesting "ab"
    // in one call therefore equals digesting "a" and then "b" with the first result passed as
    // sofar.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// All 8 bytes of the magic are copied, with no terminator, as the first bytes of the record.
RecordWriter::RecordWriter(const RecordMagic& magic) : out_(magic, magic + kMagicSize) {}

// Adds room for the magic and the checksum to the body size.
void RecordWriter::reserve(std::size_t n) { out_.reserve(kMagicSize + n + kChecksumSize); }

void RecordWriter::u32(uint32_t v)
{
    uint8_t b[4];
    WriteU32(b, v);
    out_.insert(out_.end(), b, b + 4);
}

void RecordWriter::u64(uint64_t v)
{
    uint8_t b[8];
    WriteU64(b, v);
    out_.insert(out_.end(), b, b + 8);
}

void RecordWriter::bytes(const uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }

void RecordWriter::borrow(const uint8_t* p, std::size_t n)
{
    // The offset is out_'s size at the moment of the call, so the borrowed bytes come after
    // everything appended so far. Empty ranges are dropped.
    if (n > 0) borrowed_.push_back({out_.size(), p, n});
}

void RecordWriter::text(const std::string& s)
{
    u32(static_cast<uint32_t>(s.size()));
    bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::vector<std::span<const uint8_t>> RecordWriter::pieces() const
{
    std::vector<std::span<const uint8_t>> out;
    std::size_t from = 0;
    // Offsets never decrease, because they are taken as out_ grows. Each borrow yields the owned
    // bytes since the last offset, then the borrowed range. Two borrows at one offset have no
    // owned piece between them.
    for (const Borrowed& b : borrowed_) {
        if (b.at > from) out.emplace_back(out_.data() + from, b.at - from);
        out.emplace_back(b.data, b.size);
        from = b.at;
    }
    if (out_.size() > from) out.emplace_back(out_.data() + from, out_.size() - from);
    return out;
}

std::vector<std::span<const uint8_t>> RecordWriter::sealPieces() &
{
    uint32_t h = kFnv1a32Basis;
    // The digest covers the pieces before the checksum exists. The second pieces() call then
    // includes the 4 checksum bytes at the end of the last owned piece. Any later append to the
    // writer may move out_ and leave these spans dangling.
    for (const auto& piece : pieces()) h = Fnv1a32(piece.data(), piece.size(), h);
    u32(h);
    return pieces();
}

std::vector<uint8_t> RecordWriter::seal() &&
{
    // With nothing borrowed, out_ is the whole record and is moved out without a copy.
    if (borrowed_.empty()) {
        u32(Fnv1a32(out_.data(), out_.size()));
        return std::move(out_);
    }
    const auto all = sealPieces();
    std::size_t size = 0;
    for (const auto& piece : all) size += piece.size();
    std::vector<uint8_t> whole;
    whole.reserve(size);
    for (const auto& piece : all) whole.insert(whole.end(), piece.begin(), piece.end());
    return whole;
}

bool RecordReader::open(const std::vector<uint8_t>& record, const std::vector<const char*>& acceptedMagics)
{
    ok_ = false;
    // A record too short for magic plus checksum is refused before any read. A 12-byte record,
    // which has an empty body, is accepted.
    if (record.size() < kMagicSize + kChecksumSize) return false;
    bool known = false;
    // Each accepted magic is compared over 8 bytes, so each must point at at least 8 chars.
    for (const char* m : acceptedMagics) known = known || std::memcmp(record.data(), m, kMagicSize) == 0;
    if (!known) return false;
    const std::size_t body = record.size() - kChecksumSize;
    // The checksum covers magic and body, meaning everything except the last 4 bytes.
    if (Fnv1a32(record.data(), body) != ReadU32(record.data() + body)) return false;
    // The reader keeps a pointer into record, so record must stay alive and unresized while fields
    // are read.
    data_ = record.data();
    pos_ = kMagicSize;
    end_ = body;
    magic_.assign(reinterpret_cast<const char*>(record.data()), kMagicSize);
    ok_ = true;
    return true;
}

bool RecordReader::u32(uint32_t& v)
{
    // A failed read clears ok_, and every later read then fails too, so a caller can check ok()
    // once after a run of reads.
    if (!ok_ || left() < 4) return ok_ = false;
    v = ReadU32(data_ + pos_);
    pos_ += 4;
    return true;
}

bool RecordReader::u64(uint64_t& v)
{
    if (!ok_ || left() < 8) return ok_ = false;
    v = ReadU64(data_ + pos_);
    pos_ += 8;
    return true;
}

bool RecordReader::bytes(std::size_t n, std::vector<uint8_t>& out)
{
    if (!ok_ || left() < n) return ok_ = false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
}

bool RecordReader::text(std::string& out, std::size_t maxLength)
{
    uint32_t n = 0;
    // The declared length is checked both against maxLength and against what is left before
    // copying. Either failure fails the reader.
    if (!u32(n) || n > maxLength || left() < n) return ok_ = false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
}

}  // namespace kao::library
