// Frames and steps: how much game time a frame advances at each time scale,
// how it is split into steps of at most 1/60 game seconds, and that every step
// is a full pass of the per-step hooks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

struct ScaleCase {
  float scale;
  int steps;  // per frame
  float host = 1;  // the program's speed over the game's scale
};

class TimeScaleTest : public EngineTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TimeScaleTest, FrameSplitsIntoEqualStepsOfAtMostOneSixtieth) {
  const ScaleCase c = GetParam();
  std::vector<double> deltas;
  std::vector<std::string> hooks;
  HookRecorder::OnHook() = [&](HookRecorder&, std::string_view hook) {
    if (hook == "OnFrame") deltas.push_back(Time::deltaTime());
    if (hook == "OnFrame" || hook == "OnLateFrame" || hook == "OnGui") hooks.emplace_back(hook);
  };
  engine.CreateObject("A")->AddComponent<HookRecorder>();
  engine.RunFrame();  // first frame at scale 1
  deltas.clear();
  hooks.clear();

  engine.SetTimeScale(c.scale);
  engine.SetHostSpeed(c.host);
  const double before = engine.time().time;
  const double unscaledBefore = engine.time().unscaledTime;
  const uint64_t stepsBefore = engine.time().stepCount;
  engine.RunFrame();

  EXPECT_EQ(engine.time().stepsThisFrame, c.steps);
  EXPECT_EQ(engine.time().stepCount - stepsBefore, static_cast<uint64_t>(c.steps));
  ASSERT_EQ(deltas.size(), static_cast<size_t>(c.steps));
  const double advance = Time::kFrameSeconds * c.scale * c.host;
  const double expectedDt = advance / c.steps;
  for (double dt : deltas) EXPECT_NEAR(dt, expectedDt, 1e-7);
  EXPECT_LE(expectedDt, Time::kFrameSeconds + 1e-12);
  EXPECT_NEAR(engine.time().time - before, advance, 1e-12);
  // The host's speed rides on the game's scale and leaves it as the game set it.
  EXPECT_EQ(Time::timeScale(), c.scale);
  // Real time moves one frame whatever the scale.
  EXPECT_NEAR(engine.time().unscaledTime - unscaledBefore, Time::kFrameSeconds, 1e-12);

  // Each step is a whole pass; the GUI pass is once per frame.
  std::vector<std::string> expected;
  for (int i = 0; i < c.steps; ++i) {
    expected.push_back("OnFrame");
    expected.push_back("OnLateFrame");
  }
  expected.push_back("OnGui");
  EXPECT_EQ(hooks, expected);
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeScaleTest,
                         ::testing::Values(ScaleCase{0, 1}, ScaleCase{0.5f, 1}, ScaleCase{1, 1}, ScaleCase{1.5f, 2},
                                           ScaleCase{2, 2}, ScaleCase{2.5f, 3}, ScaleCase{16, 16},
                                           ScaleCase{20, 20}, ScaleCase{1, 4, 4}, ScaleCase{0.5f, 2, 4},
                                           ScaleCase{1.5f, 3, 1.5f}, ScaleCase{0, 1, 8}, ScaleCase{2, 1, 0.25f},
                                           ScaleCase{3, 1, 0}),
                         // Percentages: "Game150Host400" is scale 1.5 at four times the speed.
                         [](const ::testing::TestParamInfo<ScaleCase>& info) {
                           auto pct = [](float x) { return std::to_string(static_cast<int>(x * 100 + 0.5f)); };
                           return "Game" + pct(info.param.scale) + "Host" + pct(info.param.host);
                         });

using TimeTest = EngineTest;

TEST_F(TimeTest, TimeScaleIsClampedAtZeroAndKeepsFastForward) {
  engine.SetTimeScale(-2);
  EXPECT_EQ(Time::timeScale(), 0);
  Time::SetTimeScale(16);
  EXPECT_EQ(Time::timeScale(), 16);
  engine.SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Time::timeScale(), 0);
}

TEST_F(TimeTest, ScaleChangedMidFrameAppliesFromTheNextFrame) {
  int steps = 0;
  HookRecorder::OnHook() = [&steps](HookRecorder&, std::string_view hook) {
    if (hook != "OnFrame") return;
    ++steps;
    Time::SetTimeScale(4);
  };
  engine.CreateObject("A")->AddComponent<HookRecorder>();
  engine.RunFrame();
  EXPECT_EQ(steps, 1);
  engine.RunFrame();
  EXPECT_EQ(steps, 5);
}

TEST_F(TimeTest, LevelTimeRestartsWithEachSceneLoad) {
  Load("s", R"({"objects": []})");
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.5, 1e-9);
  engine.LoadScene("s");
  engine.RunFrame();  // the load happens at the end of this frame
  EXPECT_NEAR(Time::time(), 31.0 / 60.0, 1e-9);
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 0, 1e-9);
  engine.RunFrame();
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 1.0 / 60.0, 1e-9);
  EXPECT_EQ(Time::frameCount(), 32u);
}

}  // namespace
}  // namespace rd::test
