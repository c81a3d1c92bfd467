#pragma once
// The checksummed record format shared by the save journal and the originals store: an 8-byte
// magic naming the kind and version, the body (little-endian fields), then a u32 FNV-1a
// checksum of everything before it. A record is written whole and renamed into place, so on
// disk it is complete or absent; the checksum catches damage after that.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace kao::library {

using RecordMagic = char[8];

// FNV-1a, 32 bits: offset basis 2166136261, prime 16777619.
uint32_t Fnv1a32(const uint8_t* data, std::size_t n);

// Appends little-endian fields to a record body.
class RecordWriter {
public:
    explicit RecordWriter(const RecordMagic& magic);
    // Room for a body of about n bytes, so that a large record is not copied as it grows.
    void reserve(std::size_t n);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void bytes(const uint8_t* p, std::size_t n);
    void text(const std::string& s);  // u32 length, then the bytes
    // The record with its checksum appended.
    std::vector<uint8_t> seal() &&;

private:
    std::vector<uint8_t> out_;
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
