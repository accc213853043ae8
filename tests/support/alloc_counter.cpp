// The counted allocator. The malloc family is defined here with C linkage,
// so the program's own symbols win over libc's for every caller (the game's
// libraries, libstdc++, SDL, Bullet): glibc exports its allocator a second
// time as __libc_malloc and friends, and the counted versions forward to
// those. Preloading a shared interposer was the alternative; it would need
// an environment set before every test and bench run, and a program that
// forgot it would count nothing without saying so.
#include "support/alloc_counter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RD_ALLOC_COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RD_ALLOC_COUNTING 0
#endif
#endif
#ifndef RD_ALLOC_COUNTING
#define RD_ALLOC_COUNTING 1
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#if RD_ALLOC_COUNTING
#include <execinfo.h>
#include <malloc.h>
#endif

namespace rd::alloc {
namespace {

// Process lifetime, like the heap they describe. Relaxed: each counter is
// exact on its own, and a reader that needs order between threads has
// joined them first.
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_frees{0};
std::atomic<int64_t> g_bytesInUse{0};
std::atomic<int64_t> g_peakBytes{0};

}  // namespace
}  // namespace rd::alloc

#if RD_ALLOC_COUNTING

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
}

namespace rd::alloc {
namespace {

constexpr int kTraceFrames = 16;
constexpr int kTraceStacks = 1024;

struct TracedStack {
  uint64_t hash = 0;
  uint64_t count = 0;
  int depth = 0;
  void* frames[kTraceFrames] = {};
};

// Process lifetime; filled only while a trace is armed. A fixed table
// because the recorder runs inside malloc and must not allocate; stacks
// beyond it are counted in g_traceOverflow.
TracedStack g_stacks[kTraceStacks];
std::atomic<uint64_t> g_traceOverflow{0};
std::atomic<bool> g_tracing{false};
std::atomic_flag g_traceLock = ATOMIC_FLAG_INIT;
// Per thread, for the thread's life: set while the recorder runs, so the
// allocations backtrace() makes itself are counted but not traced.
thread_local bool t_inTrace = false;

void RecordStack() {
  if (t_inTrace) return;
  t_inTrace = true;
  void* frames[kTraceFrames + 2];
  const int n = backtrace(frames, kTraceFrames + 2);
  // Frames 0 and 1 are this function and the counted entry point.
  const int skip = n > 2 ? 2 : 0;
  const int depth = n - skip;
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<uintptr_t>(frames[skip + i])) * 1099511628211ull;
  while (g_traceLock.test_and_set(std::memory_order_acquire)) {
  }
  bool stored = false;
  for (int probe = 0; probe < kTraceStacks; ++probe) {
    TracedStack& s = g_stacks[(hash + probe) % kTraceStacks];
    if (s.count == 0) {
      s.hash = hash;
      s.depth = depth;
      std::memcpy(s.frames, frames + skip, sizeof(void*) * depth);
    } else if (s.hash != hash) {
      continue;
    }
    ++s.count;
    stored = true;
    break;
  }
  g_traceLock.clear(std::memory_order_release);
  if (!stored) g_traceOverflow.fetch_add(1, std::memory_order_relaxed);
  t_inTrace = false;
}

void NoteAllocation(void* p) {
  if (!p) return;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto bytes = static_cast<int64_t>(malloc_usable_size(p));
  const int64_t now = g_bytesInUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  if (g_tracing.load(std::memory_order_relaxed)) RecordStack();
}

void NoteFree(void* p) {
  if (!p) return;
  g_frees.fetch_add(1, std::memory_order_relaxed);
  g_bytesInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* CountedMalloc(size_t n) {
  void* p = __libc_malloc(n);
  NoteAllocation(p);
  return p;
}

void* CountedAligned(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  NoteAllocation(p);
  return p;
}

void CountedFree(void* p) {
  NoteFree(p);
  __libc_free(p);
}

bool PowerOfTwo(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

void* NewOrThrow(size_t n, size_t alignment) {
  if (n == 0) n = 1;
  for (;;) {
    if (void* p = alignment ? CountedAligned(alignment, n) : CountedMalloc(n)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void* NewOrNull(size_t n, size_t alignment) noexcept {
  try {
    return NewOrThrow(n, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

bool Available() { return true; }

AllocationTrace::AllocationTrace(int top) : top_(top), armed_(std::getenv("REDOUBT_ALLOC_TRACE") != nullptr) {
  if (!armed_) return;
  // The first backtrace() loads the unwinder, which allocates; do it here,
  // outside the window being traced.
  void* warm[2];
  backtrace(warm, 2);
  while (g_traceLock.test_and_set(std::memory_order_acquire)) {
  }
  for (TracedStack& s : g_stacks) s = TracedStack{};
  g_traceLock.clear(std::memory_order_release);
  g_traceOverflow = 0;
  g_tracing = true;
}

AllocationTrace::~AllocationTrace() {
  if (!armed_) return;
  g_tracing = false;
  // Selection, not a sort: the table is small and this must not allocate.
  static bool shown[kTraceStacks];  // process lifetime; reset per report
  std::memset(shown, 0, sizeof shown);
  uint64_t total = 0;
  for (const TracedStack& s : g_stacks) total += s.count;
  std::fprintf(stderr, "allocation trace: %llu allocations from distinct stacks (%llu not stored)\n",
               static_cast<unsigned long long>(total),
               static_cast<unsigned long long>(g_traceOverflow.load()));
  for (int rank = 0; rank < top_; ++rank) {
    int best = -1;
    for (int i = 0; i < kTraceStacks; ++i)
      if (!shown[i] && g_stacks[i].count > 0 && (best < 0 || g_stacks[i].count > g_stacks[best].count)) best = i;
    if (best < 0) break;
    shown[best] = true;
    std::fprintf(stderr, "#%d: %llu allocations (resolve with addr2line -f -C -e PROGRAM OFFSET)\n", rank + 1,
                 static_cast<unsigned long long>(g_stacks[best].count));
    std::fflush(stderr);
    backtrace_symbols_fd(g_stacks[best].frames, g_stacks[best].depth, 2);
  }
}

}  // namespace rd::alloc

extern "C" {

void* malloc(size_t n) { return rd::alloc::CountedMalloc(n); }

void free(void* p) { rd::alloc::CountedFree(p); }

void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  rd::alloc::NoteAllocation(p);
  return p;
}

void* realloc(void* p, size_t n) {
  if (!p) return rd::alloc::CountedMalloc(n);
  if (n == 0) {
    rd::alloc::CountedFree(p);
    return nullptr;
  }
  // The old block's size must be read before realloc may release it.
  rd::alloc::NoteFree(p);
  void* q = __libc_realloc(p, n);
  if (q) {
    rd::alloc::NoteAllocation(q);
  } else {
    // Failed: the old block is still there; put its count back.
    rd::alloc::g_frees.fetch_sub(1, std::memory_order_relaxed);
    rd::alloc::g_bytesInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  return q;
}

void* aligned_alloc(size_t alignment, size_t n) {
  if (!rd::alloc::PowerOfTwo(alignment)) {
    errno = EINVAL;
    return nullptr;
  }
  return rd::alloc::CountedAligned(alignment, n);
}

int posix_memalign(void** out, size_t alignment, size_t n) {
  if (!rd::alloc::PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
  void* p = rd::alloc::CountedAligned(alignment, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* memalign(size_t alignment, size_t n) { return rd::alloc::CountedAligned(alignment, n); }

void* valloc(size_t n) {
  void* p = __libc_valloc(n);
  rd::alloc::NoteAllocation(p);
  return p;
}

void* pvalloc(size_t n) {
  void* p = __libc_pvalloc(n);
  rd::alloc::NoteAllocation(p);
  return p;
}

}  // extern "C"

// Every replaceable form of operator new and delete. libstdc++'s own would
// reach the counted malloc anyway; defining them here keeps the accounting
// from resting on how libstdc++ happens to implement them.
void* operator new(std::size_t n) { return rd::alloc::NewOrThrow(n, 0); }
void* operator new[](std::size_t n) { return rd::alloc::NewOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return rd::alloc::NewOrNull(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return rd::alloc::NewOrNull(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return rd::alloc::NewOrThrow(n, static_cast<size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return rd::alloc::NewOrThrow(n, static_cast<size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return rd::alloc::NewOrNull(n, static_cast<size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return rd::alloc::NewOrNull(n, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p) noexcept { rd::alloc::CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { rd::alloc::CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { rd::alloc::CountedFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { rd::alloc::CountedFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { rd::alloc::CountedFree(p); }

#else  // sanitizer build: the sanitizer's allocator stays in charge

namespace rd::alloc {

bool Available() { return false; }

AllocationTrace::AllocationTrace(int top) : top_(top), armed_(false) {}
AllocationTrace::~AllocationTrace() = default;

}  // namespace rd::alloc

#endif

namespace rd::alloc {

Counts Now() {
  return Counts{g_allocations.load(std::memory_order_relaxed), g_frees.load(std::memory_order_relaxed),
                g_bytesInUse.load(std::memory_order_relaxed), g_peakBytes.load(std::memory_order_relaxed)};
}

void ResetPeak() { g_peakBytes.store(g_bytesInUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }

AllocationScope::AllocationScope() {
  ResetPeak();
  start_ = Now();
}

uint64_t AllocationScope::Allocations() const { return Now().allocations - start_.allocations; }
uint64_t AllocationScope::Frees() const { return Now().frees - start_.frees; }
int64_t AllocationScope::BytesDelta() const { return Now().bytesInUse - start_.bytesInUse; }
int64_t AllocationScope::PeakAbove() const { return Now().peakBytes - start_.bytesInUse; }

}  // namespace rd::alloc
