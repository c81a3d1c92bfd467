// Any bytes as a pack file from another player: opening it never crashes, never reads outside
// the bytes and never allocates beyond the named limits (a zip bomb stops at them).

#include <QByteArray>

#include <cstdint>

#include "pack/pack_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto pack = kao::pack::ReadPack(bytes);
    if (pack)
        for (const auto& p : pack->pictures) (void)p.picture.pixels.size();
    return 0;
}
