#include "platform/core/routine_frames.h"

#include <new>

namespace rd::routine_frames {
namespace {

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

constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KB

struct FreeFrame {
  FreeFrame* next;
};

// Process lifetime: the frames held here are reachable until exit, so leak
// checkers see them as in use, not lost.
FreeFrame* g_free[kClasses] = {};

// 0 for sizes no class holds.
std::size_t ClassOf(std::size_t size) {
  const std::size_t c = (size + kStep - 1) / kStep;
  return kPooled && c < kClasses ? c : 0;
}

}  // namespace

void* Take(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c == 0) return ::operator new(size);
  if (FreeFrame* f = g_free[c]) {
    g_free[c] = f->next;
    return f;
  }
  return ::operator new(c * kStep);
}

void Give(void* frame, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (c == 0) {
    ::operator delete(frame);
    return;
  }
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = g_free[c];
  g_free[c] = f;
}

}  // namespace rd::routine_frames
