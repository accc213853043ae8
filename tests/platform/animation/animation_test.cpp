// The animation player on game time: cross-fades, wrap modes, speed and the
// time scale, layers, and the clip states as content files and dumps see them;
// then clips with curves posing a model's parts over time, blended across
// cross-fades and layers, and clip files as content.
#include "platform/animation/animation.h"

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "platform/animation/animation_clip.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/value.h"
#include "platform/test_components.h"

namespace rd {
namespace {

// Fixture for the tests that drive a player through an engine. Each test gets a fresh engine
// holding one object with an Animation and no clips yet, and time moves only when the test runs
// frames.
class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() {
    body = engine.CreateObject("Body");
    anim = body->AddComponent<Animation>();
  }
  // Turns seconds into frames at 60 a second, so 0.25 s is 15 frames. Rounding keeps a product
  // just below a whole number from losing a frame; less than half a frame runs none.
  void RunSeconds(double seconds) {
    for (long i = std::lround(seconds * 60); i > 0; --i) engine.RunFrame();
  }
  // The pointer is not checked, so the clip must have been added first. The reference is to the
  // live state: reading it again after more frames gives new values.
  const AnimationState& State(std::string_view name) { return *anim->GetState(name); }

  // Built by its initialiser before the constructor body runs, which is why that body can already
  // create objects in it.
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
  // The call itself shifts no weight. The blend moves only as frames run, so the old clip still
  // has all of it here.
  EXPECT_FLOAT_EQ(State("attack").weight, 0);
  EXPECT_FLOAT_EQ(State("walk").weight, 1);

  RunSeconds(0.25);
  // 15 of the fade's 30 frames have run, so each clip has half the weight. The new clip's own time
  // has run since the fade began, not since it ended.
  EXPECT_NEAR(State("walk").weight, 0.5f, 1e-4);
  EXPECT_NEAR(State("attack").weight, 0.5f, 1e-4);
  EXPECT_NEAR(State("attack").time, 0.25f, 1e-4);
  EXPECT_TRUE(anim->IsPlaying("walk"));
  EXPECT_TRUE(anim->IsPlaying("attack"));

  RunSeconds(0.25);
  // The end of the fade stops and rewinds the old clip rather than leaving it running at weight 0.
  // The new one is 0.5 s into its 2 s, so it must still play.
  EXPECT_FALSE(anim->IsPlaying("walk"));
  EXPECT_FLOAT_EQ(State("walk").weight, 0);
  EXPECT_FLOAT_EQ(State("walk").time, 0);
  EXPECT_FLOAT_EQ(State("attack").weight, 1);
  EXPECT_TRUE(anim->IsPlaying("attack"));
}

TEST_F(AnimationTest, CrossFadeStartsFromTheCurrentWeightAndSparesOtherLayers) {
  anim->AddClip("walk", 1, WrapMode::Loop, 0);
  anim->AddClip("run", 1, WrapMode::Loop, 0);
  // Five seconds outlast the one second this test plays, so if this clip stopped, the fades on
  // layer 0 would be the cause.
  anim->AddClip("hit", 5, WrapMode::Once, 3);
  anim->Play("walk");
  anim->Play("hit");
  anim->CrossFade("run", 1);
  RunSeconds(0.5);
  // Back to walk half-way: walk fades in from 0.5, run out from 0.5.
  anim->CrossFade("walk", 1);
  RunSeconds(0.5);
  // The second fade spends its full second on the distance left: walk goes from 0.5 to 1 and run
  // from 0.5 to 0, giving 0.75 and 0.25 half-way. Restarting from 0 and 1 would give 0.5 for both.
  EXPECT_NEAR(State("walk").weight, 0.75f, 1e-4);
  EXPECT_NEAR(State("run").weight, 0.25f, 1e-4);
  EXPECT_FLOAT_EQ(State("hit").weight, 1);
  EXPECT_TRUE(anim->IsPlaying("hit"));
}

struct WrapCase {
  WrapMode mode;
  double seconds;  // played at speed 1 on a clip 1 s long
  bool playing;
  // The expected place along the clip, from 0 to 1. A Once clip that has run out is stopped and
  // rewound, so it reads 0 and not 1.
  float normalized;
};

// "PingPongAfter1250ms": the mode and the game time played.
template <typename Case>
std::string WrapCaseName(const ::testing::TestParamInfo<Case>& info) {
  // Serves both case types, as it needs only their mode and seconds. Googletest allows no dot in a
  // test name, so 1.25 s is written as 1250; mode and time together must be unique within a suite.
  return std::string(EnumNames<WrapMode>::names[static_cast<size_t>(info.param.mode)]) + "After" +
         std::to_string(std::lround(info.param.seconds * 1000)) + "ms";
}

// Googletest finds this overload through the namespace of the case type and uses it in failure
// messages in place of a dump of the raw bytes.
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

// On a 1 s clip the time played equals the number of clip lengths. PingPong at 1.25 is 0.25 into
// the way back, hence 0.75; at 2.25 a round trip of 2 is complete, hence 0.25. ClampForever stays
// at 1 and counts as playing however long it runs.
INSTANTIATE_TEST_SUITE_P(Modes, AnimationWrapTest,
                         ::testing::Values(WrapCase{WrapMode::Once, 0.5, true, 0.5f},
                                           WrapCase{WrapMode::Once, 1.25, false, 0},
                                           WrapCase{WrapMode::Loop, 1.25, true, 0.25f},
                                           WrapCase{WrapMode::Loop, 2.5, true, 0.5f},
                                           WrapCase{WrapMode::PingPong, 1.25, true, 0.75f},
                                           WrapCase{WrapMode::PingPong, 2.25, true, 0.25f},
                                           WrapCase{WrapMode::ClampForever, 1.25, true, 1},
                                           WrapCase{WrapMode::ClampForever, 4, true, 1}),
                         WrapCaseName<WrapCase>);

// Needs no engine, since the normalised time follows from the state's fields alone. The exact end
// is where the modes part: Loop has already wrapped to 0, while PingPong is at its turning point,
// 1.
TEST(AnimationStateTest, NormalizedTimeExactlyAtTheEnd) {
  struct Case {
    WrapMode mode;
    float normalized;
  };
  for (Case c : {Case{WrapMode::Once, 1}, Case{WrapMode::Loop, 0}, Case{WrapMode::PingPong, 1},
                 Case{WrapMode::ClampForever, 1}}) {
    AnimationState s;
    s.length = 2;
    s.wrapMode = c.mode;
    s.time = 2;
    EXPECT_FLOAT_EQ(s.normalizedTime(), c.normalized) << static_cast<int>(c.mode);
  }
  AnimationState empty;
  // With no length there is nothing to divide by. The result must be 0, not an infinity or NaN
  // that would spread into whatever uses it.
  empty.length = 0;
  empty.wrapMode = WrapMode::Loop;
  empty.time = 3;
  EXPECT_FLOAT_EQ(empty.normalizedTime(), 0);
}

TEST_F(AnimationTest, SpeedAndTimeScaleMultiplyAndAPauseHoldsTheClip) {
  // A length of 100 s keeps the 6 s played far from the wrap. AddClip returns the live state, and
  // a speed set on it before Play still holds afterwards.
  AnimationState& s = anim->AddClip("walk", 100, WrapMode::Loop);
  s.speed = 2;
  anim->Play("walk");
  engine.SetTimeScale(3);
  RunSeconds(1);
  // One second of frames at time scale 3 and speed 2 gives 1 * 3 * 2 = 6 s of clip time.
  EXPECT_NEAR(State("walk").time, 6, 1e-3);

  // Frames still run at scale 0 but carry no game time, so the clip holds its place and is not
  // stopped.
  engine.SetTimeScale(0);
  RunSeconds(1);
  EXPECT_NEAR(State("walk").time, 6, 1e-3);
}

TEST_F(AnimationTest, ANegativeSpeedRunsAOnceClipBackToItsStart) {
  AnimationState& s = anim->AddClip("rise", 1, WrapMode::Once);
  anim->Play("rise");
  // Set after Play, so the running clip is moved to its middle and goes backwards from there.
  s.time = 0.5f;
  s.speed = -1;
  RunSeconds(0.25);
  EXPECT_NEAR(State("rise").normalizedTime(), 0.25f, 1e-4);
  // From 0.25 another half second backwards would lead to -0.25. Passing the start ends a Once
  // clip just as passing the end does.
  RunSeconds(0.5);
  EXPECT_FALSE(anim->IsPlaying("rise"));
}

TEST_F(AnimationTest, PlayKeepsARunningClipGoingAndReplacesItsLayer) {
  anim->AddClip("walk", 10, WrapMode::Loop);
  anim->AddClip("idle", 10, WrapMode::Loop);
  anim->Play("walk");
  RunSeconds(0.5);
  // Playing a clip that is already running must not restart it: its time stays at 0.5 and does not
  // go back to 0.
  anim->Play("walk");
  EXPECT_NEAR(State("walk").time, 0.5f, 1e-4);

  // Both clips are on the default layer, so Play swaps them at once, without a fade: walk is
  // stopped and rewound, idle gets full weight.
  anim->Play("idle");
  EXPECT_FALSE(anim->IsPlaying("walk"));
  EXPECT_FLOAT_EQ(State("walk").time, 0);
  EXPECT_FLOAT_EQ(State("idle").weight, 1);

  // An unknown name makes both calls return false before they disturb anything, so idle plays on.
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
  // Longer than the 0.5 s clip, so it has ended. The second Play then starts at 0, and 0.25 s of
  // 0.5 s is the middle.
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
  // The test never calls Play: the component's "clip" field names the clip to start on load.
  EXPECT_TRUE(anim->IsPlaying("walk"));

  // 45 frames are 0.75 s on a 0.5 s PingPong clip. The dumped time is not folded back at the
  // clip's end, so it reads 0.75 even though the clip is on its way back.
  for (int i = 0; i < 45; ++i) engine.RunFrame();
  const Value dump = engine.Dump(false);
  // Points into the dump, so the dump must outlive it. It stays null if no object has the name,
  // and the assertion below catches that before it is used.
  const Value* walk = nullptr;
  for (const Value& o : dump.Find("objects")->items())
    if (o.Find("name")->AsString() == "Creep") walk = &(*o.Find("components")->Find("Animation")->Find("clips"))[0];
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
  // The message must lead an author to the spot, by a path with the index in the list, as well as
  // give the accepted values.
  EXPECT_NE(error.find("clips[0].wrapMode"), std::string::npos) << error;
  EXPECT_NE(error.find("Once, Loop, PingPong, ClampForever"), std::string::npos) << error;
}

TEST(AnimationContentTest, AMissingDefaultClipIsLogged) {
  LogCapture log;
  Engine engine(EngineOptions{});
  Object* o = engine.CreateObject("Tower");
  // The object is inactive while the component is set up, so the clip name is in place when
  // activation looks for it. The log capture is created earlier still, to be there for the
  // message.
  o->SetActive(false);
  auto* anim = o->AddComponent<Animation>();
  anim->clip = "build";
  o->SetActive(true);
  EXPECT_TRUE(log.Contains("Animation on 'Tower' has no clip named \"build\"")) << (log.lines().empty() ? "" : log.lines()[0]);
}

// ---- posing ----------------------------------------------------------------

AnimationTrack Track(std::string path, AnimatedProperty property, std::vector<AnimationKey> keys,
                     bool relative = false) {
  // Keys are absolute local values unless the caller asks for relative ones, which are offsets
  // from the rest pose.
  AnimationTrack t;
  t.path = std::move(path);
  t.property = property;
  t.relative = relative;
  t.keys = std::move(keys);
  return t;
}

// The name given here is the one AddClip registers, so tests pass it to Play and GetState. The
// length is taken as given and not worked out from the keys.
AnimationClipPtr Clip(std::string name, float length, std::vector<AnimationTrack> tracks) {
  auto c = std::make_shared<AnimationClip>();
  c->name = std::move(name);
  c->length = length;
  c->tracks = std::move(tracks);
  return c;
}

// A clip holding one part's property at one value.
AnimationClipPtr Hold(std::string name, std::string path, AnimatedProperty property, glm::vec3 value) {
  // A single key at time 0 is enough: sampling holds the last key's value beyond its time, so the
  // part has this value throughout the clip.
  return Clip(std::move(name), 1, {Track(std::move(path), property, {{0, value}})});
}

// Equal up to the sign, which does not change the rotation.
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // For unit quaternions the dot product is the cosine of half the angle between the rotations,
  // and it is near 1 or -1 when they agree. The tolerance lets through a difference of about half
  // a degree.
  if (std::abs(std::abs(glm::dot(a, b)) - 1) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ: euler " << EulerFromQuat(a).x << "," << EulerFromQuat(a).y
                                       << "," << EulerFromQuat(a).z << " vs " << EulerFromQuat(b).x << ","
                                       << EulerFromQuat(b).y << "," << EulerFromQuat(b).z;
}

constexpr AnimatedProperty kPosition = AnimatedProperty::Position;
constexpr AnimatedProperty kRotation = AnimatedProperty::Rotation;
constexpr AnimatedProperty kScale = AnimatedProperty::Scale;

// A creep model: the player on the root, a body under it and a head on the
// body, each at a rest pose that is not the identity.
class PoseTest : public AnimationTest {
 protected:
  // The root and its child are both named "Body". Track paths start below the object with the
  // player, so "Body" means the child and an empty path means the root.
  PoseTest() {
    bodyT = &body->transform();
    Object* b = engine.CreateObject("Body");
    b->transform().SetParent(bodyT);
    part = &b->transform();
    // The rest pose is set after the base fixture added the player but before any clip plays.
    // Tests expect these very values back when clips stop, so changing one changes their sums.
    part->SetLocalPosition({0, 1, 0});
    part->SetLocalScale({2, 2, 2});
    part->SetLocalEulerAngles({0, 90, 0});
    Object* head = engine.CreateObject("Head");
    head->transform().SetParent(part);
    head->transform().SetLocalPosition({0, 0.5f, 0});
    headT = &head->transform();
  }
  Transform* bodyT = nullptr;  // the animated object itself, path ""
  Transform* part = nullptr;  // "Body", child of the animated object
  Transform* headT = nullptr;  // "Body/Head"
};

struct PoseCase {
  WrapMode mode;
  double seconds;
  float y;  // the body's height; the clip raises it from 0 to 2 over 1 s
};

void PrintTo(const PoseCase& c, std::ostream* os) {
  *os << EnumNames<WrapMode>::names[static_cast<size_t>(c.mode)] << " after " << c.seconds << " s";
}

class PoseWrapTest : public PoseTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(PoseWrapTest, ThePartFollowsTheCurveAsTheClipWraps) {
  const PoseCase c = GetParam();
  // The curve is a straight line, so the height is twice the normalised time: Loop at 1.25 s is at
  // 0.25, giving 0.5, and PingPong at 1.25 s is at 0.75, giving 1.5.
  anim->AddClip(Clip("rise", 1, {Track("Body", kPosition, {{0, {0, 0, 0}}, {1, {0, 2, 0}}})}), c.mode);
  anim->Play("rise");
  RunSeconds(c.seconds);
  EXPECT_NEAR(part->localPosition().y, c.y, 1e-3);
  EXPECT_FLOAT_EQ(part->localPosition().x, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PoseWrapTest,
                         ::testing::Values(PoseCase{WrapMode::Once, 0.25, 0.5f},
                                           // played out: left at its last frame
                                           PoseCase{WrapMode::Once, 1.5, 2.0f},
                                           PoseCase{WrapMode::Loop, 1.25, 0.5f},
                                           PoseCase{WrapMode::PingPong, 1.25, 1.5f},
                                           PoseCase{WrapMode::PingPong, 2.5, 1.0f},
                                           PoseCase{WrapMode::ClampForever, 3, 2.0f}),
                         WrapCaseName<PoseCase>);

TEST_F(PoseTest, KeysInterpolateLinearlyAndHoldBeyondTheirEnds) {
  // Two keys share time 1, which makes the curve jump from 4 to 8 there instead of sloping.
  const AnimationTrack t = Track("Body", kPosition, {{0.5f, {0, 0, 0}}, {1, {4, 0, 0}}, {1, {8, 0, 0}}, {2, {0, 0, 0}}});
  struct Case {
    float time, x;
  };
  // At 0.75 the value is half-way from 0 to 4, so 2. At exactly 1 the later of the two keys wins,
  // so 8. At 1.5 it is half-way from 8 to 0, so 4. Times 0 and 3 lie outside the keys and take the
  // first and last value.
  for (Case c : {Case{0, 0}, Case{0.75f, 2}, Case{1, 8}, Case{1.5f, 4}, Case{3, 0}}) {
    EXPECT_FLOAT_EQ(t.Sample(c.time).x, c.x) << "at " << c.time << " s";
  }
}

TEST_F(PoseTest, RelativeTracksOffsetTheRestPoseAndAbsoluteOnesReplaceIt) {
  // Read before any clip poses the part, since afterwards the local rotation would already contain
  // the offset.
  const glm::quat restRotation = part->localRotation();
  anim->AddClip(Clip("offsets", 1,
                     {Track("Body", kPosition, {{0, {0, 0.5f, 0}}}, true), Track("Body", kScale, {{0, {1, 0.5f, 1}}}, true),
                      Track("Body", kRotation, {{0, {0, 0, 30}}}, true),
                      Track("Body/Head", kPosition, {{0, {1, 2, 3}}})}),
                WrapMode::Loop);
  anim->Play("offsets");
  // Applies the pose at the current time without running a frame, so the clip is still at time 0.
  anim->Sample();
  // A relative position is added to the rest value, 1 + 0.5 = 1.5, and a relative scale multiplies
  // it, 2 * 0.5 = 1. The relative rotation goes on the right of the rest rotation, so it turns
  // about the part's own axes. The head's absolute track drops its rest value altogether.
  EXPECT_EQ(part->localPosition(), glm::vec3(0, 1.5f, 0));
  EXPECT_EQ(part->localScale(), glm::vec3(2, 1, 2));
  EXPECT_TRUE(SameRotation(part->localRotation(), restRotation * QuatFromEuler({0, 0, 30})));
  EXPECT_EQ(headT->localPosition(), glm::vec3(1, 2, 3));
}

TEST_F(PoseTest, ACrossFadeBlendsPositionsAndRotationsByWeight) {
  anim->AddClip(Clip("left", 1, {Track("Body", kPosition, {{0, {2, 0, 0}}}), Track("Body", kRotation, {{0, {0, 0, 0}}})}),
                WrapMode::Loop);
  anim->AddClip(Clip("ahead", 1, {Track("Body", kPosition, {{0, {0, 0, 4}}}), Track("Body", kRotation, {{0, {0, 90, 0}}})}),
                WrapMode::Loop);
  anim->Play("left");
  RunSeconds(0.5);
  anim->CrossFade("ahead", 1);
  RunSeconds(0.5);
  // Half-way through the fade each clip counts for half: (2, 0, 0) and (0, 0, 4) give (1, 0, 2),
  // and 0 and 90 degrees give 45.
  EXPECT_NEAR(glm::length(part->localPosition() - glm::vec3(1, 0, 2)), 0, 1e-3);
  EXPECT_TRUE(SameRotation(part->localRotation(), QuatFromEuler({0, 45, 0})));
  // Takes the fade to 1.1 s, a few frames beyond its end, so the check does not hang on the exact
  // frame on which it finishes.
  RunSeconds(0.6);
  EXPECT_NEAR(glm::length(part->localPosition() - glm::vec3(0, 0, 4)), 0, 1e-3);
  EXPECT_FALSE(anim->IsPlaying("left"));
}

TEST_F(PoseTest, AClipFadingInStartsFromTheRestPose) {
  anim->AddClip(Hold("lift", "Body", kPosition, {0, 3, 0}), WrapMode::Loop);
  anim->CrossFade("lift", 1);
  RunSeconds(0.25);
  // With no other clip to share with, the rest pose makes up the missing weight: from 1 towards 3
  // by a quarter is 1.5. The part therefore does not jump when a fade starts.
  EXPECT_NEAR(part->localPosition().y, 1 + 0.25f * 2, 1e-3);
}

TEST_F(PoseTest, AHigherLayerOverridesAndSharesOnlyWhatItsWeightLeaves) {
  anim->AddClip(Hold("walk", "Body", kPosition, {0, 2, 0}), WrapMode::Loop, 0);
  // Each of the three clips has its own layer, so the three calls to Play do not stop one another.
  anim->AddClip(Clip("walkHead", 1, {Track("Body/Head", kPosition, {{0, {0, 7, 0}}})}), WrapMode::Loop, 1);
  anim->AddClip(Hold("hit", "Body", kPosition, {0, 6, 0}), WrapMode::Loop, 3);
  anim->Play("walk");
  anim->Play("walkHead");
  anim->Play("hit");
  anim->Sample();
  EXPECT_FLOAT_EQ(part->localPosition().y, 6) << "a full-weight higher layer hides the lower one";
  EXPECT_FLOAT_EQ(headT->localPosition().y, 7) << "a layer that does not name a part leaves it to the others";

  // A weight written to the state takes effect at the next sample. The top layer takes 0.25 of 6
  // and leaves 0.75 for the 2 below, giving 3.
  anim->GetState("hit")->weight = 0.25f;
  anim->Sample();
  EXPECT_FLOAT_EQ(part->localPosition().y, 0.25f * 6 + 0.75f * 2);
}

TEST_F(PoseTest, ClipsOnOneLayerAverageByWeight) {
  anim->AddClip(Hold("a", "Body", kPosition, {0, 2, 0}), WrapMode::Loop);
  anim->AddClip(Hold("b", "Body", kPosition, {0, 8, 0}), WrapMode::Loop);
  anim->Play("a");
  AnimationState& b = *anim->GetState("b");
  // Started by writing to the state, because Play would stop the other clip on this layer.
  b.playing = true;
  b.weight = 3;  // weights above 1 on one layer are normalised, not overshot
  anim->Sample();
  // The weights 1 and 3 are divided by their sum, giving 26 / 4 = 6.5; without that the part would
  // go to 26.
  EXPECT_FLOAT_EQ(part->localPosition().y, (1 * 2 + 3 * 8) / 4.0f);
}

TEST_F(PoseTest, StoppedPartsReturnToRestAndUnnamedPropertiesStayWithCode) {
  anim->AddClip(Hold("lift", "Body", kPosition, {0, 3, 0}), WrapMode::Loop);
  anim->Play("lift");
  RunSeconds(0.1);
  // Code owns the rotation (aiming, say); no clip names it.
  part->SetLocalEulerAngles({0, 10, 0});
  RunSeconds(0.1);
  EXPECT_FLOAT_EQ(part->localPosition().y, 3);
  anim->Stop();
  // One frame is run after Stop before the rest position is checked. The rotation keeps the 10
  // degrees set by code and does not go back to its rest value of 90, as no clip ever drove it.
  RunSeconds(1.0 / 60);
  EXPECT_EQ(part->localPosition(), glm::vec3(0, 1, 0));
  EXPECT_TRUE(SameRotation(part->localRotation(), QuatFromEuler({0, 10, 0})));
  // Back at rest, the part is the code's again.
  part->SetLocalPosition({5, 5, 5});
  // The rest pose is put back once and not on every frame, or these frames would overwrite the
  // position just set.
  RunSeconds(0.1);
  EXPECT_EQ(part->localPosition(), glm::vec3(5, 5, 5));
}

TEST_F(PoseTest, APlayedOutClipHoldsUntilThePlayerIsDeactivated) {
  anim->AddClip(Clip("die", 0.5f, {Track("", kScale, {{0, {1, 1, 1}}, {0.5f, {0, 0, 0}}}, true)}), WrapMode::Once);
  anim->Play("die");
  // Twice the clip's length, so the clip has long stopped, yet the last pose, scale 0, is still in
  // place.
  RunSeconds(1);
  EXPECT_FALSE(anim->IsPlaying("die"));
  EXPECT_EQ(bodyT->localScale(), glm::vec3(0));
  // Deactivating restores the rest pose within the call; no frame runs before the check.
  body->SetActive(false);
  EXPECT_EQ(bodyT->localScale(), glm::vec3(1)) << "a pooled instance comes back at its rest pose";
}

TEST_F(PoseTest, AMissingPartIsLoggedOnceAndTheOthersStillMove) {
  LogCapture log;
  anim->AddClip(Clip("walk", 1, {Track("Tail", kPosition, {{0, {1, 1, 1}}}), Track("Body", kPosition, {{0, {0, 4, 0}}})}),
                WrapMode::Loop);
  anim->Play("walk");
  RunSeconds(0.5);
  EXPECT_FLOAT_EQ(part->localPosition().y, 4);
  int mentions = 0;
  // The comparison adds 1 for each line that holds the message. With 30 frames run, a warning on
  // every frame would give far more than one.
  for (const std::string& line : log.lines()) mentions += line.find("no part \"Tail\"") != std::string::npos;
  EXPECT_EQ(mentions, 1);
}

// ---- clip files ------------------------------------------------------------

TEST(AnimationClipFileTest, AClipFileAnimatesTheTemplateCopiesItIsNamedIn) {
  test::TempContent content;
  // The file gives no length, so it has to come from the keys, here 0.8 s.
  content.Write("animations/bob.json", R"({"tracks": [
      {"path": "Body", "property": "position", "relative": true,
       "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.4, "value": [0, 1, 0]}, {"time": 0.8, "value": [0, 0, 0]}]}]})");
  content.Template("Creep", R"({"name": "Creep", "components": {"Animation": {
      "clip": "walk", "clips": [{"name": "walk", "asset": "animations/bob", "wrapMode": "Loop"}]}},
      "children": [{"name": "Body", "position": [0, 2, 0]}]})");
  content.Scene("Field", R"({"objects": [{"template": "Creep", "name": "A"}, {"template": "Creep", "name": "B"}]})");
  Engine engine(EngineOptions{content.root()});
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Field", &error)) << error;
  auto* a = engine.Find("A")->GetComponent<Animation>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->GetClipLength("walk"), 0.8f) << "the length comes from the last key";
  // Stopped before the first frame, so B shows that copies of one template have separate players
  // and parts, though they name the same clip file.
  engine.Find("B")->GetComponent<Animation>()->Stop();

  for (int i = 0; i < 12; ++i) engine.RunFrame();  // 0.2 s
  // 0.2 s is half-way to the key at 0.4 s, so the offset is 0.5 on top of the template's height of
  // 2.
  EXPECT_NEAR(engine.Find("A")->transform().Find("Body")->localPosition().y, 2.5f, 1e-3);
  EXPECT_FLOAT_EQ(engine.Find("B")->transform().Find("Body")->localPosition().y, 2);

  const Value dump = engine.Dump(false);
  bool named = false;
  for (const Value& o : dump.Find("objects")->items())
    if (o.Find("name")->AsString() == "A")
      named = (*o.Find("components")->Find("Animation")->Find("clips"))[0].Find("asset")->AsString() == "animations/bob";
  EXPECT_TRUE(named) << "dumps name the clip file";
}

TEST(AnimationClipFileTest, FaultsNameTheFileThePlaceAndWhatWasExpected) {
  struct Case {
    const char* clip;
    const char* expected;
  };
  // Each row pairs a clip file's text with the part of the message that places the fault inside
  // it. The value 1e39 is a valid number in JSON but too large for a float, so it must be refused
  // when read, not turned into infinity.
  const Case cases[] = {
      {R"({"tracks": [{"path": "Body", "property": "size", "keys": [{"time": 0, "value": [1, 1, 1]}]}]})",
       "tracks[0].property: expected one of position, rotation, scale, found the string \"size\""},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 0.5, "value": [1, 1, 1]}, {"time": 0.2, "value": [1, 1, 1]}]}]})",
       "tracks[0].keys[1].time: expected a time no earlier than the key before"},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]}]}]})",
       "tracks[0].keys[0].value: expected an array of 3 numbers"},
      {R"({"tracks": [{"property": "scale", "keys": []}]})", "tracks[0].keys: expected an array of 1 or more items, found 0"},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 1e39, "value": [1, 1, 1]}]}]})",
       "tracks[0].keys[0].time: expected a number from -3.403e+38 to 3.403e+38"},
      {R"({"length": 1e39, "tracks": []})", "length: expected a number from -3.403e+38 to 3.403e+38"},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": 0, "value": [1, -1e39, 1]}]}]})",
       "tracks[0].keys[0].value[1]: expected a number from -3.403e+38 to 3.403e+38"},
      {R"({"track": []})", "track: expected a field of an animation clip (length, tracks), found 'track'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    // Every row gets its own content folder and engine, so nothing loaded for one can affect the
    // next.
    test::TempContent content;
    content.Write("animations/bad.json", c.clip);
    content.Scene("S", R"({"objects": [{"name": "Creep", "components": {"Animation": {
        "clips": [{"name": "walk", "asset": "animations/bad"}]}}}]})");
    Engine engine(EngineOptions{content.root()});
    std::string error;
    EXPECT_FALSE(engine.LoadSceneNow("S", &error));
    // The error has to carry the whole chain: the scene field that names the clip, the clip file,
    // and the place within that file.
    EXPECT_NE(error.find("clips[0].asset"), std::string::npos) << error;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(AnimationClipFileTest, ShippedClipsLoadAndLastLongEnoughToSee) {
  Engine engine(EngineOptions{REDOUBT_CONTENT_DIR});
  const std::filesystem::path dir = std::filesystem::path(REDOUBT_CONTENT_DIR) / "animations";
  // Counts the files checked, so that an empty folder fails the test instead of passing with
  // nothing tried.
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".json") continue;
    SCOPED_TRACE(e.path().filename().string());
    std::string error;
    // Clip names are relative to the content root and have no extension, so the name is rebuilt
    // from the file's stem.
    AnimationClipPtr clip = LoadAnimationClip(engine.resources(), "animations/" + e.path().stem().string(), &error);
    // Ends the whole test at the first clip that does not load, because the checks after it use
    // the pointer.
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_FALSE(clip->tracks.empty());
    EXPECT_GE(clip->length, 0.1f);
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace rd
