// The animation player on game time: cross-fades, wrap modes, speed and the
// time scale, layers, and the clip states as content files and dumps see them.
#include "platform/animation.h"

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"
#include "test_components.h"

namespace rd {
namespace {

// Fixture that gives each test its own engine and one object with an empty player. Tests add
// clips, start them, run frames and then read the clip states.
class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() {
    body = engine.CreateObject("Body");
    anim = body->AddComponent<Animation>();
  }
  void RunSeconds(double seconds) {
    // Game time is counted in frames of 1/60 s, so 0.5 s is 30 frames. The count is rounded, not
    // cut off, so that floating-point error cannot drop the last frame.
    for (long i = std::lround(seconds * 60); i > 0; --i) engine.RunFrame();
  }
  // Only for clips already added, as the result of the lookup is used without a null check.
  const AnimationState& State(std::string_view name) { return *anim->GetState(name); }

  Engine engine{EngineOptions{}};
  Object* body = nullptr;
  Animation* anim = nullptr;
};

TEST_F(AnimationTest, CrossFadeBlendsWeightsLinearlyThenStopsTheOldClip) {
  anim->AddClip("walk", 1, WrapMode::Loop);
  anim->AddClip("attack", 2, WrapMode::Once);
  ASSERT_TRUE(anim->Play("walk"));
  RunSeconds(0.25);
  ASSERT_TRUE(anim->CrossFade("attack", 0.5f));
  // Read before any frame has run: a fade starts at the present weights, so nothing has moved yet.
  EXPECT_FLOAT_EQ(State("attack").weight, 0);
  EXPECT_FLOAT_EQ(State("walk").weight, 1);

  RunSeconds(0.25);
  // 0.25 s of a 0.5 s fade is half of it, and the two weights add up to 1 on the way.
  EXPECT_NEAR(State("walk").weight, 0.5f, 1e-4);
  EXPECT_NEAR(State("attack").weight, 0.5f, 1e-4);
  EXPECT_NEAR(State("attack").time, 0.25f, 1e-4);
  EXPECT_TRUE(anim->IsPlaying("walk"));
  EXPECT_TRUE(anim->IsPlaying("attack"));

  RunSeconds(0.25);
  // Once faded out, the old clip is stopped and its time set back to 0, so a later Play would
  // start it afresh.
  EXPECT_FALSE(anim->IsPlaying("walk"));
  EXPECT_FLOAT_EQ(State("walk").weight, 0);
  EXPECT_FLOAT_EQ(State("walk").time, 0);
  EXPECT_FLOAT_EQ(State("attack").weight, 1);
  EXPECT_TRUE(anim->IsPlaying("attack"));
}

TEST_F(AnimationTest, CrossFadeStartsFromTheCurrentWeightAndSparesOtherLayers) {
  anim->AddClip("walk", 1, WrapMode::Loop, 0);
  anim->AddClip("run", 1, WrapMode::Loop, 0);
  anim->AddClip("hit", 5, WrapMode::Once, 3);
  anim->Play("walk");
  anim->Play("hit");
  anim->CrossFade("run", 1);
  RunSeconds(0.5);
  // Back to walk half-way: walk fades in from 0.5, run out from 0.5.
  anim->CrossFade("walk", 1);
  RunSeconds(0.5);
  // Turning back at 0.5 each, walk has 0.5 to gain and run 0.5 to lose over a full second. Half of
  // that second moves each by 0.25.
  EXPECT_NEAR(State("walk").weight, 0.75f, 1e-4);
  EXPECT_NEAR(State("run").weight, 0.25f, 1e-4);
  // This clip is on layer 3, so neither fade on layer 0 may take weight from it or stop it.
  EXPECT_FLOAT_EQ(State("hit").weight, 1);
  EXPECT_TRUE(anim->IsPlaying("hit"));
}

struct WrapCase {
  WrapMode mode;
  double seconds;  // played at speed 1 on a clip 1 s long
  bool playing;
  // Where the clip should be, as a fraction of its length; 0 for a Once clip that has ended,
  // because ending rewinds it.
  float normalized;
};

// Lets googletest show a failing case as its mode and time. The mode indexes the name table, so
// the names must be in the order of the enum's values.
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << EnumNames<WrapMode>::names[static_cast<size_t>(c.mode)] << " after " << c.seconds << " s";
}

class AnimationWrapTest : public AnimationTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(AnimationWrapTest, PastTheEnd) {
  const WrapCase c = GetParam();
  anim->AddClip("clip", 1, c.mode);
  anim->Play("clip");
  RunSeconds(c.seconds);
  EXPECT_EQ(anim->IsPlaying("clip"), c.playing);
  EXPECT_NEAR(State("clip").normalizedTime(), c.normalized, 1e-4);
}

// Loop keeps the fraction of the time played, so 2.5 gives 0.5. PingPong runs back on every second
// pass, so 1.25 gives 1 - 0.25 = 0.75 and 2.25 gives 0.25 again.
INSTANTIATE_TEST_SUITE_P(Modes, AnimationWrapTest,
                         ::testing::Values(WrapCase{WrapMode::Once, 0.5, true, 0.5f},
                                           WrapCase{WrapMode::Once, 1.25, false, 0},
                                           WrapCase{WrapMode::Loop, 1.25, true, 0.25f},
                                           WrapCase{WrapMode::Loop, 2.5, true, 0.5f},
                                           WrapCase{WrapMode::PingPong, 1.25, true, 0.75f},
                                           WrapCase{WrapMode::PingPong, 2.25, true, 0.25f},
                                           WrapCase{WrapMode::ClampForever, 1.25, true, 1},
                                           WrapCase{WrapMode::ClampForever, 4, true, 1}));

TEST(AnimationStateTest, NormalizedTimeExactlyAtTheEnd) {
  struct Case {
    WrapMode mode;
    float normalized;
  };
  // A time equal to the length is a boundary: Loop counts it as the start of the next pass, while
  // the other modes count it as the end of this one.
  for (Case c : {Case{WrapMode::Once, 1}, Case{WrapMode::Loop, 0}, Case{WrapMode::PingPong, 1},
                 Case{WrapMode::ClampForever, 1}}) {
    AnimationState s;
    s.length = 2;
    s.wrapMode = c.mode;
    s.time = 2;
    EXPECT_FLOAT_EQ(s.normalizedTime(), c.normalized) << static_cast<int>(c.mode);
  }
  AnimationState empty;
  // A clip without length must give 0 at whatever time it has, since dividing by the length is not
  // possible.
  empty.length = 0;
  empty.wrapMode = WrapMode::Loop;
  empty.time = 3;
  EXPECT_FLOAT_EQ(empty.normalizedTime(), 0);
}

TEST_F(AnimationTest, SpeedAndTimeScaleMultiplyAndAPauseHoldsTheClip) {
  AnimationState& s = anim->AddClip("walk", 100, WrapMode::Loop);
  s.speed = 2;
  anim->Play("walk");
  engine.SetTimeScale(3);
  RunSeconds(1);
  // Speed 2 and time scale 3 multiply to 6 s of clip time for each second of frames; adding them
  // would give 5.
  EXPECT_NEAR(State("walk").time, 6, 1e-3);

  engine.SetTimeScale(0);
  RunSeconds(1);
  EXPECT_NEAR(State("walk").time, 6, 1e-3);
}

TEST_F(AnimationTest, ANegativeSpeedRunsAOnceClipBackToItsStart) {
  AnimationState& s = anim->AddClip("rise", 1, WrapMode::Once);
  anim->Play("rise");
  s.time = 0.5f;
  // Half a second of clip lies behind the new position. 0.25 s leaves the clip at 0.25, and the
  // next 0.5 s takes it past its start, where a Once clip stops.
  s.speed = -1;
  RunSeconds(0.25);
  EXPECT_NEAR(State("rise").normalizedTime(), 0.25f, 1e-4);
  RunSeconds(0.5);
  EXPECT_FALSE(anim->IsPlaying("rise"));
}

TEST_F(AnimationTest, PlayKeepsARunningClipGoingAndReplacesItsLayer) {
  anim->AddClip("walk", 10, WrapMode::Loop);
  anim->AddClip("idle", 10, WrapMode::Loop);
  anim->Play("walk");
  RunSeconds(0.5);
  anim->Play("walk");
  // The second Play of a running clip changes nothing, so the time is still the 0.5 s already
  // played.
  EXPECT_NEAR(State("walk").time, 0.5f, 1e-4);

  anim->Play("idle");
  EXPECT_FALSE(anim->IsPlaying("walk"));
  EXPECT_FLOAT_EQ(State("walk").time, 0);
  EXPECT_FLOAT_EQ(State("idle").weight, 1);

  // Asking for a clip that does not exist reports false and must not stop the one that is playing.
  EXPECT_FALSE(anim->Play("missing"));
  EXPECT_FALSE(anim->CrossFade("missing", 1));
  EXPECT_TRUE(anim->IsPlaying("idle"));
  EXPECT_FALSE(anim->IsPlaying("missing"));

  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimationTest, AStoppedOnceClipPlaysAgainFromTheStart) {
  anim->AddClip("hit", 0.5f, WrapMode::Once);
  anim->Play("hit");
  // Runs past the 0.5 s length so that the clip stops by itself, which is the state the next Play
  // has to start from.
  RunSeconds(0.75);
  ASSERT_FALSE(anim->IsPlaying("hit"));
  anim->Play("hit");
  RunSeconds(0.25);
  EXPECT_NEAR(State("hit").normalizedTime(), 0.5f, 1e-4);
}

TEST(AnimationContentTest, ClipsComeFromTheFileAndTheDefaultClipPlaysOnLoad) {
  test::TempContent content;
  content.Scene("Anim", R"({"objects": [{"name": "Creep", "components": {"Animation": {
      "clip": "walk",
      "clips": [{"name": "walk", "length": 0.5, "wrapMode": "PingPong"},
                {"name": "die", "length": 1.5, "wrapMode": "Once", "layer": 3}]}}}]})");
  Engine engine(EngineOptions{content.root()});
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Anim", &error)) << error;
  auto* anim = engine.Find("Creep")->GetComponent<Animation>();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetState("walk")->wrapMode, WrapMode::PingPong);
  EXPECT_FLOAT_EQ(anim->GetState("die")->length, 1.5f);
  EXPECT_TRUE(anim->IsPlaying("walk"));

  // 0.75 s of frames on a 0.5 s clip. The dump gives the running time, not the place within the
  // clip, so 0.75 is expected.
  for (int i = 0; i < 45; ++i) engine.RunFrame();
  const Value dump = engine.Dump(false);
  const Value* walk = nullptr;
  for (const Value& o : dump.Find("objects")->items())
    if (o.Find("name")->AsString() == "Creep") walk = &(*o.Find("components")->Find("Animation")->Find("clips"))[0];
  // Guards the reads below: the pointer is set only if the dump has an object of that name.
  ASSERT_NE(walk, nullptr);
  EXPECT_NEAR(walk->Find("time")->AsDouble(), 0.75, 1e-4);
  EXPECT_EQ(walk->Find("playing")->AsBool(), true);
  EXPECT_EQ(walk->Find("weight")->AsDouble(), 1.0);
}

TEST(AnimationContentTest, AnUnknownWrapModeNamesTheChoices) {
  test::TempContent content;
  content.Scene("Bad", R"({"objects": [{"name": "Creep", "components": {"Animation": {
      "clips": [{"name": "walk", "wrapMode": "Bounce"}]}}}]})");
  Engine engine(EngineOptions{content.root()});
  std::string error;
  EXPECT_FALSE(engine.LoadSceneNow("Bad", &error));
  EXPECT_NE(error.find("clips[0].wrapMode"), std::string::npos) << error;
  EXPECT_NE(error.find("Once, Loop, PingPong, ClampForever"), std::string::npos) << error;
}

TEST(AnimationContentTest, AMissingDefaultClipIsLogged) {
  LogCapture log;
  Engine engine(EngineOptions{});
  Object* o = engine.CreateObject("Tower");
  // Activation is what looks up the default clip, so the object stays inactive until the name has
  // been set.
  o->SetActive(false);
  auto* anim = o->AddComponent<Animation>();
  anim->clip = "build";
  o->SetActive(true);
  // The first logged line is shown on failure; the test for an empty log keeps the index from
  // going out of range.
  EXPECT_TRUE(log.Contains("Animation on 'Tower' has no clip named \"build\"")) << (log.lines().empty() ? "" : log.lines()[0]);
}

}  // namespace
}  // namespace rd
