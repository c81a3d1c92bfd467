// Steam's libraryfolders.vdf: the key-value text and the library list read from it.
#include "platform/steam_libraries.h"
#include "platform/vdf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(kao::platform::kMaxVdfBytes) + 1) return 0;
    const QByteArrayView text(data, qsizetype(size));
    if (const auto root = kao::platform::ParseVdf(text); root.ok()) (void)root->child(u"libraryfolders");
    (void)kao::platform::SteamLibraryFolders(text);
    return 0;
}
