// The busy demo, headless, in its steady state: orbs keep spawning and being
// shot, sounds play, the GUI draws, and every recording backend records.
// Once the recorders' windows are full and the pools have their spares, a
// frame must not touch the heap, and a long run must hold its memory flat.
// Counted at the malloc level (support/alloc_counter.h); set
// REDOUBT_ALLOC_TRACE=1 to print the stacks of whatever allocates.
#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "demo/demo_scene.h"
#include "platform/audio/audio_headless.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "support/alloc_counter.h"

namespace rd {
namespace {

// Small, so the warm-up fills the audio window many times over.
constexpr size_t kAudioWindow = 64;
// The director logs a line a second; a short log window is full after the
// warm-up, as the default one is after about an hour of play.
constexpr size_t kLogWindow = 4;
// Fifty seconds of play. The routine timer wheel keeps the lists of its
// slots for reuse, and a slot that gets more timers than any kept list
// holds grows one; in this scene the last such growth comes about 40 s in.
// Every other structure is at its size after the first few seconds.
constexpr int kWarmUpFrames = 3000;

class SteadyStateHeapTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!alloc::Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)";
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
    auto* director = engine.FindComponent<DemoDirector>();
    ASSERT_NE(director, nullptr);
    director->orbCount = INT_MAX;  // never finishes: busy to the last frame
    audio().SetEventWindow(kAudioWindow);
    Log::SetLineWindow(kLogWindow);
    Run(kWarmUpFrames);
    ASSERT_GE(audio().Events().Total(), 2 * kAudioWindow) << "the warm-up did not fill the audio window";
    ASSERT_GE(Log::Lines().size(), kLogWindow) << "the warm-up did not fill the log window";
  }

  void TearDown() override { Log::SetLineWindow(Log::kMaxLines); }

  static EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    return o;
  }

  void Run(int frames) {
    for (int f = 0; f < frames; ++f) engine.RunFrame();
  }

  HeadlessAudio& audio() { return dynamic_cast<HeadlessAudio&>(engine.audio()); }

  Engine engine{Options()};
};

TEST_F(SteadyStateHeapTest, AFrameAllocatesNothing) {
  constexpr int kFrames = 1200;
  const uint64_t sounds = audio().Events().Total();
  uint64_t allocations = 0;
  {
    alloc::AllocationTrace trace(20);
    alloc::AllocationScope scope;
    Run(kFrames);
    allocations = scope.Allocations();
  }
  ASSERT_GT(audio().Events().Total(), sounds + kAudioWindow) << "the scene went quiet: not the busy steady state";
  EXPECT_EQ(allocations, 0u) << "over " << kFrames << " frames (" << static_cast<double>(allocations) / kFrames
                             << " a frame); REDOUBT_ALLOC_TRACE=1 prints where";
}

// Six minutes of play after the warm-up. A frame that allocates nothing can
// still keep what it allocated before; this sees a slow growth too.
TEST_F(SteadyStateHeapTest, ALongRunKeepsItsMemoryFlat) {
  constexpr int kFrames = 20000;
  // A few blocks' worth: room for a rare list to grow once, not for
  // anything that grows with the run (a byte a frame is 20 KB here).
  constexpr int64_t kMarginBytes = 2048;
  const int64_t start = alloc::Now().bytesInUse;
  Run(kFrames);
  const int64_t grown = alloc::Now().bytesInUse - start;
  EXPECT_LE(grown, kMarginBytes) << "bytes in use grew by " << grown << " over " << kFrames << " frames ("
                                 << static_cast<double>(grown) / kFrames << " a frame)";
}

}  // namespace
}  // namespace rd
