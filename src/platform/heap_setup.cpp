#include "platform/heap_setup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define KAO_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAO_SANITIZED 1
#endif

namespace kao::platform {

void PrepareHeapForBatches()
{
#if defined(__GLIBC__) && !defined(KAO_SANITIZED)
    // Address space only: pages are taken when touched.
    constexpr int kReserve = 512 << 20;
    constexpr int kDefaultTopPad = 128 << 10;
    constexpr std::uintptr_t kHugePage = 2 << 20;
    // Buffers below 32 MB (a portrait's pixels, payloads) from the heap rather than a mapping of
    // their own each, and the heap never trimmed while less than twice the reserve lies free.
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 2 * kReserve) != 1) return;
    // Grown once now by the whole reserve, so that it lies in one mapping to advise. The pad
    // goes back to the default at once: where a limit (ulimit -v) refuses the reserve, every
    // later growth of the heap would ask for it again and fail.
    auto* const start = static_cast<char*>(sbrk(0));
    if (mallopt(M_TOP_PAD, kReserve) == 1) {
        constexpr int kMaxProbes = 64;
        void* probes[kMaxProbes];
        int n = 0;
        while (n < kMaxProbes && sbrk(0) == start) probes[n++] = std::malloc(1 << 20);
        for (int k = 0; k < n; ++k) std::free(probes[k]);
    }
    (void)mallopt(M_TOP_PAD, kDefaultTopPad);
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    // Refused where the system has huge pages off: the heap is then as it would be anyway.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace kao::platform
