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

#if defined(__GLIBC__) && !defined(KAO_SANITIZED)
namespace {

constexpr int kDefaultTopPad = 128 << 10;
constexpr int kDefaultTrimThreshold = 128 << 10;

// The part of the heap advised for huge pages at the editor's start.
struct Advised {
    void* from = nullptr;
    std::size_t bytes = 0;
} gStartAdvised;

// Grows the heap once by `reserve` bytes of address space (pages are taken when touched), so
// that it lies in one mapping, and advises huge pages for it. Buffers below mmapThreshold come
// from the heap rather than a mapping of their own each; the heap is not trimmed while less than
// trimThreshold lies free at its top. The pad goes back to the default at once: where a limit
// (ulimit -v) refuses the reserve, every later growth of the heap would ask for it again and fail.
Advised ReserveHeap(int reserve, int mmapThreshold, int trimThreshold)
{
    constexpr std::uintptr_t kHugePage = 2 << 20;
    if (mallopt(M_MMAP_THRESHOLD, mmapThreshold) != 1 || mallopt(M_TRIM_THRESHOLD, trimThreshold) != 1) return {};
    auto* const start = static_cast<char*>(sbrk(0));
    if (mallopt(M_TOP_PAD, reserve) == 1) {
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
    if (to <= from || madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) != 0) return {};
    return {reinterpret_cast<void*>(from), to - from};
}

}  // namespace
#endif

void PrepareHeapForBatches()
{
#if defined(__GLIBC__) && !defined(KAO_SANITIZED)
    // Buffers below 32 MB (a portrait's pixels, payloads) from the heap, and the heap never
    // trimmed while less than twice the reserve lies free.
    constexpr int kReserve = 512 << 20;
    ReserveHeap(kReserve, 32 << 20, 2 * kReserve);
#endif
}

void PrepareHeapForStart()
{
#if defined(__GLIBC__) && !defined(KAO_SANITIZED)
    // Room for the first window's pictures (a 1000 x 809 window is 3 MB a copy), each from the heap.
    constexpr int kReserve = 32 << 20;
    gStartAdvised = ReserveHeap(kReserve, 4 << 20, 2 * kReserve);
#endif
}

void SettleHeapAfterStart()
{
#if defined(__GLIBC__) && !defined(KAO_SANITIZED)
    // Freed memory goes back to the system, and the heap takes no more huge pages: a page of it
    // touched from now on is a plain one (the huge pages taken stay, up to what the start used),
    // so the long run neither holds memory freed nor waits on the system to assemble huge pages.
    // Buffers of up to 4 MB still come from the heap, as glibc's own threshold would let them
    // once the first such buffer is freed.
    (void)mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    if (gStartAdvised.bytes) (void)madvise(gStartAdvised.from, gStartAdvised.bytes, MADV_NOHUGEPAGE);
    gStartAdvised = {};
#endif
}

}  // namespace kao::platform
