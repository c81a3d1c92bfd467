// The browser's state file as a crash, a full disk or a user's editor may leave it.
#include "config/browser_state.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    for (kao::Edition edition : {kao::Edition::Base, kao::Edition::Expansion}) (void)kao::config::ParseBrowserState(bytes, edition);
    return 0;
}
