#include "library/originals_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "library/file.h"
#include "library/le.h"

namespace kao::library {
namespace {

constexpr char kMagic[8] = {'K', 'A', 'O', 'O', 'R', 'I', 'G', '1'};
// A record holds one raw L region (256 x 256 x 4 bytes) and little more.
constexpr int64_t kMaxRecordBytes = 1 << 20;

uint32_t Fnv1a32(const uint8_t* data, std::size_t n)
{
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

uint64_t Fnv1a64(const std::string& s)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const auto abs = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : abs.string();
}

Error Damaged(const std::string& path)
{
    return MakeError("original-damaged", "原始头像记录已损坏：" + path);
}

}  // namespace

std::string OriginalsStore::fileFolder(const std::string& libraryPath) const
{
    const std::string abs = Absolute(libraryPath);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(abs)));
    return folder_ + "/" + std::filesystem::path(abs).filename().string() + "-" + hash;
}

std::string OriginalsStore::recordPath(const std::string& libraryPath, int cg) const
{
    return fileFolder(libraryPath) + "/" + std::to_string(cg) + ".orig";
}

bool OriginalsStore::has(const std::string& libraryPath, int cg) const
{
    return FileExists(recordPath(libraryPath, cg));
}

Status OriginalsStore::keep(const std::string& libraryPath, const OriginalEntry& e)
{
    if (has(libraryPath, e.cg)) return Ok();
    const std::string dir = fileFolder(libraryPath);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return MakeError("originals-unwritable", "无法创建原始头像文件夹：" + dir);
    if (!FileExists(dir + "/source.txt")) {
        const std::string abs = Absolute(libraryPath) + "\n";
        if (auto s = WriteFileAtomically(dir + "/source.txt", std::vector<uint8_t>(abs.begin(), abs.end())); !s) return s;
    }
    std::vector<uint8_t> out(8 + 4 + 8 + 4 + e.payload.size() + 12 + 4);
    uint8_t* p = out.data();
    std::memcpy(p, kMagic, 8);
    WriteU32(p + 8, static_cast<uint32_t>(e.cg));
    WriteU64(p + 12, static_cast<uint64_t>(e.position));
    WriteU32(p + 20, static_cast<uint32_t>(e.payload.size()));
    std::memcpy(p + 24, e.payload.data(), e.payload.size());
    std::memcpy(p + 24 + e.payload.size(), e.sizeElement.data(), 12);
    const std::size_t body = out.size() - 4;
    WriteU32(p + body, Fnv1a32(p, body));
    return WriteFileAtomically(recordPath(libraryPath, e.cg), out);
}

Result<std::optional<OriginalEntry>> OriginalsStore::find(const std::string& libraryPath, int cg) const
{
    const std::string path = recordPath(libraryPath, cg);
    if (!FileExists(path)) return std::optional<OriginalEntry>();
    auto bytes = ReadWholeFile(path, kMaxRecordBytes);
    if (!bytes) return bytes.error();
    const std::vector<uint8_t>& b = *bytes;
    if (b.size() < 24 + 12 + 4 || std::memcmp(b.data(), kMagic, 8) != 0) return Damaged(path);
    const std::size_t body = b.size() - 4;
    if (Fnv1a32(b.data(), body) != ReadU32(b.data() + body)) return Damaged(path);
    OriginalEntry e;
    e.cg = static_cast<int>(ReadU32(b.data() + 8));
    e.position = static_cast<int64_t>(ReadU64(b.data() + 12));
    const uint32_t length = ReadU32(b.data() + 20);
    if (e.cg != cg || e.position < 0 || 24 + std::size_t{length} + 12 != body) return Damaged(path);
    e.payload.assign(b.begin() + 24, b.begin() + 24 + length);
    std::memcpy(e.sizeElement.data(), b.data() + 24 + length, 12);
    return std::optional<OriginalEntry>(std::move(e));
}

std::vector<int> OriginalsStore::kept(const std::string& libraryPath) const
{
    std::vector<int> cgs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fileFolder(libraryPath), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 6 || name.substr(name.size() - 5) != ".orig") continue;
        const std::string stem = name.substr(0, name.size() - 5);
        if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (stem.size() < 10) cgs.push_back(std::stoi(stem));
    }
    std::sort(cgs.begin(), cgs.end());
    return cgs;
}

}  // namespace kao::library
