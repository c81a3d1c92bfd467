#pragma once
// The checksummed record format shared by the save journal and the originals store: an 8-byte
// magic naming the kind and version, the body (little-endian fields), then a u32 FNV-1a
// checksum of everything before it. A record is written whole and renamed into place, so on
// disk it is complete or absent; the checksum catches damage after that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

using RecordMagic = char[8];

// FNV-1a, 32 bits: offset basis 2166136261, prime 16777619. Its state is the digest of what it
// has seen, so bytes in pieces are digested by handing each piece the digest so far.
constexpr uint32_t kFnv1a32Basis = 2166136261u;
uint32_t Fnv1a32(const uint8_t* data, std::size_t n, uint32_t sofar = kFnv1a32Basis);

// Appends little-endian fields to a record body.
class RecordWriter {
public:
    explicit RecordWriter(const RecordMagic& magic);
    // Room for a body of about n bytes, so that a large record is not copied as it grows.
    void reserve(std::size_t n);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void bytes(const uint8_t* p, std::size_t n);
    // Bytes written from where they lie instead of copied (the bulk of a large record): they
    // must stay as they are until the record is written.
    void borrow(const uint8_t* p, std::size_t n);
    void text(const std::string& s);  // u32 length, then the bytes
    // The record with its checksum appended.
    std::vector<uint8_t> seal() &&;
    // The same as the pieces to write in order, the writer's own bytes and the borrowed ones
    // between them; valid while the writer and the borrowed bytes are.
    std::vector<std::span<const uint8_t>> sealPieces() &;

private:
    struct Borrowed {
        std::size_t at;  // where in out_ they come
        const uint8_t* data;
        std::size_t size;
    };
    std::vector<std::span<const uint8_t>> pieces() const;

    std::vector<uint8_t> out_;
    std::vector<Borrowed> borrowed_;
};

// Reads the fields of a record whose magic and checksum were found right. Every read past the
// body's end fails and leaves the reader failed, so a damaged length never reads out of bounds.
class RecordReader {
public:
    // Checks the magic against one of the accepted ones and the checksum; the magic found is
    // kept. False when neither holds.
    bool open(const std::vector<uint8_t>& record, const std::vector<const char*>& acceptedMagics);
    const std::string& magic() const { return magic_; }

    bool u32(uint32_t& v);
    bool u64(uint64_t& v);
    bool bytes(std::size_t n, std::vector<uint8_t>& out);
    bool text(std::string& out, std::size_t maxLength);
    std::size_t left() const { return end_ - pos_; }
    bool atEnd() const { return ok_ && pos_ == end_; }
    bool ok() const { return ok_; }

private:
    const uint8_t* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ok_ = false;
    std::string magic_;
};

}  // namespace kao::library
