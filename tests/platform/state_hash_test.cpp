// The state hash: the same scene, seed and number of steps give the same
// hash, in any process history and build; anything the game could resume
// from changes it. A small scene of wanderers draws from the level stream
// every step and in a routine, so randomness, routines, poses and fields all
// feed the hash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/test_components.h"

namespace rd::test {

class Wanderer final : public Component {
  RD_COMPONENT(Wanderer)
 public:
  float speed = 1;
  int hops = 0;
  static void Describe(Fields<Wanderer>& f) {
    f.Add("speed", &Wanderer::speed);
    f.Add("hops", &Wanderer::hops);
  }

 protected:
  void OnFirstFrame() override { StartRoutine(Hop(), "hop"); }
  void OnFrame() override {
    transform().Translate({Random::Range(-1.0f, 1.0f) * speed * Time::deltaTime(), 0, 0});
  }

 private:
  Routine Hop() {
    for (;;) {
      co_await WaitSeconds(Random::Range(0.1f, 0.5f));
      ++hops;
    }
  }
};
RD_REGISTER_COMPONENT(Wanderer)

namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "A", "components": {"Wanderer": {"speed": 2}}},
  {"name": "B", "position": [5, 0, 0], "components": {"Wanderer": {}},
   "children": [{"name": "Hat", "components": {"Wanderer": {"speed": 0.5}}}]}]})";

struct Run {
  uint64_t seed = 1;
  int frames = 120;
  float scale = 1;
};

uint64_t HashAfter(const Run& run) {
  TempContent content;
  content.Scene("w", kScene);
  EngineOptions options{content.root()};
  options.seed = run.seed;
  Engine engine(options);
  EXPECT_TRUE(engine.LoadSceneNow("w"));
  engine.SetTimeScale(run.scale);
  for (int i = 0; i < run.frames; ++i) engine.RunFrame();
  engine.SetTimeScale(1);
  return engine.StateHash();
}

TEST(StateHashTest, SameSceneSeedAndStepsGiveTheSameHash) {
  uint64_t first = HashAfter({});
  // A different process history before the run (slots, serials, an earlier
  // engine) changes nothing.
  {
    TempContent content;
    Engine other(EngineOptions{content.root()});
    for (int i = 0; i < 50; ++i) other.CreateObject("Noise")->AddComponent<HookRecorder>();
    for (int i = 0; i < 10; ++i) other.RunFrame();
  }
  EXPECT_EQ(HashAfter({}), first);
  // Fast-forward is more steps of the same length: 60 frames at 2x are the
  // same 120 steps.
  EXPECT_EQ(HashAfter({.frames = 60, .scale = 2}), first);
}

TEST(StateHashTest, SeedAndStepCountChangeTheHash) {
  uint64_t base = HashAfter({});
  EXPECT_NE(HashAfter({.seed = 2}), base);
  EXPECT_NE(HashAfter({.frames = 121}), base);
}

TEST(StateHashTest, PinnedValueMatchesInEveryBuild) {
  // Pinned so that Debug, Release and sanitizer builds, and later changes to
  // the engine, are checked against one recorded run. A deliberate change to
  // what the hash covers updates this number.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashAfter({.seed = 7})));
  EXPECT_STREQ(hex, "cd3b7de93ecb0abe");
}

class StateHashChangeTest : public EngineTest {
 protected:
  void SetUp() override {
    Load("w", kScene);
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    base = engine.StateHash();
    EXPECT_EQ(engine.StateHash(), base);  // reading it changes nothing
  }
  uint64_t base = 0;
};

TEST_F(StateHashChangeTest, FieldChangeShows) {
  engine.Find("A")->GetComponent<Wanderer>()->hops += 1;
  EXPECT_NE(engine.StateHash(), base);
}

TEST_F(StateHashChangeTest, PoseChangeShows) {
  engine.Find("B/Hat")->transform().SetLocalScale({1, 2, 1});
  EXPECT_NE(engine.StateHash(), base);
}

TEST_F(StateHashChangeTest, ActivityAndEnabledShow) {
  engine.Find("B/Hat")->GetComponent<Wanderer>()->SetEnabled(false);
  uint64_t disabled = engine.StateHash();
  EXPECT_NE(disabled, base);
  engine.Find("B/Hat")->SetActive(false);
  EXPECT_NE(engine.StateHash(), disabled);
}

TEST_F(StateHashChangeTest, RandomStreamShows) {
  Random::Value();
  EXPECT_NE(engine.StateHash(), base);
}

TEST_F(StateHashChangeTest, RoutineStateShows) {
  engine.routines().StopByName(engine.Find("A"), "hop");
  EXPECT_NE(engine.StateHash(), base);
}

}  // namespace
}  // namespace rd::test
