#include "platform/core/routine_frame_pool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rd {
namespace {

constexpr size_t kLine = 64;
constexpr size_t kClasses = kMaxPooledFrame / kLine;
// One huge page on x86-64 Linux; also the alignment that lets the kernel
// back the chunk with one.
constexpr size_t kChunkBytes = size_t{2} << 20;

// Under AddressSanitizer frames go to operator new, so a use of a freed
// frame is still caught rather than landing in a recycled one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

struct FreeFrame {
  FreeFrame* next;
};

// One pool per thread, living as long as the thread. Routines run on the
// main thread; a frame freed on another thread joins that thread's lists,
// which is safe because chunks are never returned: a pool's memory is its
// peak of live frames, held until the process ends. Trivially destructible,
// so nothing runs at thread exit.
struct FramePool {
  char* next = nullptr;  // bump pointer into the current chunk
  char* end = nullptr;
  FreeFrame* free[kClasses] = {};
};
thread_local FramePool t_pool;

char* NewChunk() {
  void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
  if (!chunk) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Advice only: where huge pages are off the chunk is plain pages.
  madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
#endif
  return static_cast<char*>(chunk);
}

}  // namespace

void* AllocateRoutineFrame(size_t bytes) {
  if (!kPooled || bytes > kMaxPooledFrame || bytes == 0) return ::operator new(bytes);
  const size_t cls = (bytes - 1) / kLine;
  FramePool& pool = t_pool;
  if (FreeFrame* f = pool.free[cls]) {
    pool.free[cls] = f->next;
    return f;
  }
  const size_t rounded = (cls + 1) * kLine;
  // The tail of a chunk too short for this frame is left unused: at most
  // kMaxPooledFrame of every 2 MB.
  if (static_cast<size_t>(pool.end - pool.next) < rounded) {
    pool.next = NewChunk();
    pool.end = pool.next + kChunkBytes;
  }
  void* frame = pool.next;
  pool.next += rounded;
  return frame;
}

void FreeRoutineFrame(void* frame, size_t bytes) noexcept {
  if (!frame) return;
  if (!kPooled || bytes > kMaxPooledFrame || bytes == 0) {
    ::operator delete(frame);
    return;
  }
  const size_t cls = (bytes - 1) / kLine;
  FramePool& pool = t_pool;
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = pool.free[cls];
  pool.free[cls] = f;
}

bool RoutineFramesPooled() { return kPooled; }

}  // namespace rd
