// Real-time pacing: how many fixed frames each rendered frame runs for a
// display at a given rate, driven by a clock that moves in whole
// microseconds as a real one does, and what a stall costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/time.h"

namespace rd {
namespace {

class FakeClock final : public FrameClock {
 public:
  double Now() override { return static_cast<double>(micros) * 1e-6; }
  long long micros = 1000000;
};

struct PaceCase {
  std::string name;
  long long renderMicros;  // real time between two renders
  int renders;
  long long stallMicros;  // one extra gap before the middle render; 0 for none
  int frames;             // fixed frames run in all
  int fewest, most;       // per render
};

class FramePacerTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(FramePacerTest, RunsTheFramesRealTimeAsks) {
  const PaceCase c = GetParam();
  FakeClock clock;
  FramePacer pacer(clock);
  int total = 0, fewest = 1 << 30, most = 0;
  for (int r = 0; r < c.renders; ++r) {
    clock.micros += c.renderMicros + (r == c.renders / 2 ? c.stallMicros : 0);
    const int due = pacer.TakeDueFrames();
    total += due;
    fewest = std::min(fewest, due);
    most = std::max(most, due);
  }
  EXPECT_EQ(total, c.frames);
  EXPECT_EQ(fewest, c.fewest);
  EXPECT_EQ(most, c.most);
  // What was neither run nor carried is what the clamp dropped.
  const double real = (static_cast<double>(c.renderMicros) * c.renders + c.stallMicros) * 1e-6;
  EXPECT_NEAR(pacer.droppedSeconds(), std::max(0.0, real - c.frames * Time::kFrameSeconds), Time::kFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FramePacerTest,
    ::testing::Values(
        // 10 s of real time is 600 frames at any rate the clamp allows.
        PaceCase{"At60Hz", 16667, 600, 0, 600, 1, 1}, PaceCase{"At40Hz", 25000, 400, 0, 600, 1, 2},
        PaceCase{"At30Hz", 33333, 300, 0, 600, 2, 2}, PaceCase{"At144Hz", 6944, 1440, 0, 599, 0, 1},
        // 7.5 frames asked per render, 5 run: the game slows rather than bursts.
        PaceCase{"At8Hz", 125000, 80, 0, 400, 5, 5},
        // A one-second stall at 60 Hz runs 5 frames after it, not 60.
        PaceCase{"Stall", 16667, 120, 1000000, 124, 1, 5}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

TEST(FramePacer, FramesHeldBackStayDueAndTheWaitEndsAtTheNextFrame) {
  FakeClock clock;
  FramePacer pacer(clock);
  EXPECT_NEAR(pacer.SecondsUntilDue(), Time::kFrameSeconds, 1e-5);
  clock.micros += 50000;  // three frames
  EXPECT_EQ(pacer.TakeDueFrames(1), 1);
  EXPECT_EQ(pacer.SecondsUntilDue(), 0);
  EXPECT_EQ(pacer.TakeDueFrames(), 2);
  EXPECT_NEAR(pacer.SecondsUntilDue(), Time::kFrameSeconds, 1e-5);
  // A clock that steps back is no time, not negative time owed.
  clock.micros -= 1000000;
  EXPECT_EQ(pacer.TakeDueFrames(), 0);
  clock.micros += 16667;
  EXPECT_EQ(pacer.TakeDueFrames(), 1);
}

// The loop the desktop runs, on a headless engine: game time follows real
// time at 40 renders a second, and the frames are the ones a headless run
// steps, so the state matches frame for frame.
TEST(FramePacer, PacedEngineKeepsRealTimeAndTheHeadlessState) {
  FakeClock clock;
  uint64_t pacedHash = 0;
  uint64_t frames = 0;
  {
    Engine engine;
    engine.SetTimeScale(2);
    FramePacer pacer(clock);
    for (int r = 0; r < 40; ++r) {
      clock.micros += 25000;
      for (int due = pacer.TakeDueFrames(); due > 0; --due) engine.Simulate();
      engine.Render();
    }
    EXPECT_EQ(engine.time().frameCount, 60u);
    EXPECT_NEAR(engine.time().time, 2.0, 1e-9);  // 1 real second at the game's scale 2
    EXPECT_NEAR(engine.time().unscaledTime, 1.0, 1e-9);
    pacedHash = engine.StateHash();
    frames = engine.time().frameCount;
  }
  Engine engine;
  engine.SetTimeScale(2);
  for (uint64_t f = 0; f < frames; ++f) engine.RunFrame();
  EXPECT_EQ(engine.StateHash(), pacedHash);
}

}  // namespace
}  // namespace rd
