// Route requests in steady state allocate nothing: asking (binding the
// callback, queueing) and answering reuse the finder's storage, so a wave of
// creeps re-routing after a build costs no heap traffic. Allocations are
// counted by replacing the global operator new for this test program;
// counting is on only inside the measured blocks.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace {
// Process lifetime; switched on only around the measured blocks.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

long Count(const auto& block) {
  g_allocations = 0;
  g_counting = true;
  block();
  g_counting = false;
  return g_allocations;
}
}  // namespace

// Kept out of line: GCC otherwise sees malloc behind `new` and free behind
// `delete` at every call site and warns about a mismatch that is not one.
__attribute__((noinline)) void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace rd::test {

class RouteSeeker final : public Component {
  RD_COMPONENT(RouteSeeker)
 public:
  static void Describe(Fields<RouteSeeker>&) {}
  uint32_t life = 0;
  int answers = 0;
  std::vector<NodeTD*> graph;
  void Ask() {
    PathFinderTD::GetPath({0, 0, 0}, {1, 0, 0}, graph, PathCallback::To<&RouteSeeker::OnPath, &RouteSeeker::life>(this));
  }
  void OnPath(const std::vector<glm::vec3>&) { ++answers; }
};
RD_REGISTER_COMPONENT(RouteSeeker)

namespace {

TEST(PathFinderAllocTest, SteadyStateRequestsAndAnswersAllocateNothing) {
  Engine engine{EngineOptions{}};
  std::vector<RouteSeeker*> seekers;
  for (int i = 0; i < 200; ++i) seekers.push_back(engine.CreateObject("Seeker")->AddComponent<RouteSeeker>());
  engine.RunFrame();
  // Warm-up: the finder exists and its queues have grown to a wave's size.
  for (int round = 0; round < 2; ++round) {
    for (RouteSeeker* s : seekers) s->Ask();
    engine.RunFrame();
    engine.RunFrame();
  }
  const long idle = Count([&] { engine.RunFrame(); });

  EXPECT_EQ(Count([&] {
              for (RouteSeeker* s : seekers) s->Ask();
            }),
            0) << "asking";
  const int before = seekers[0]->answers;
  EXPECT_EQ(Count([&] { engine.RunFrame(); }), idle) << "a frame that answers 200 requests against an idle one";
  EXPECT_EQ(seekers[0]->answers, before + 1);
}

}  // namespace
}  // namespace rd::test
