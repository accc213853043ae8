// The shipped demo scene, run headless: what it plays (music, the beacon's
// fire, shot-down and reached sounds, each where it happens), that the ears
// follow the orbiting camera, and that its clips find the parts they move.
#include "demo/demo_scene.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo/orbit_camera.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio_headless.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"

namespace rd {
namespace {

using Kind = HeadlessAudio::EventKind;

class DemoSceneTest : public testing::Test {
 protected:
  DemoSceneTest() {
    std::string error;
    loaded = engine.LoadSceneNow("Demo", &error);
    EXPECT_TRUE(loaded) << error;
    beacon = engine.FindComponent<DemoBeacon>();
  }

  static EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    return o;
  }

  std::vector<HeadlessAudio::Event> PlaysOf(std::string_view clip) const {
    std::vector<HeadlessAudio::Event> out;
    for (const auto& e : audio.EventsOf(Kind::Play))
      if (e.clip == clip) out.push_back(e);
    return out;
  }

  // To the director's end, then long enough for the last shots to land.
  void RunToTheEnd() {
    engine.SetTimeScale(8);
    for (int f = 0; f < 20000 && !engine.quitRequested(); ++f) engine.RunFrame();
    ASSERT_TRUE(engine.quitRequested()) << "the demo did not finish";
    for (int f = 0; f < 30; ++f) engine.RunFrame();
    // The tests read the whole run's sounds: none may have left the window.
    ASSERT_EQ(audio.Events().size(), audio.Events().Total()) << "the audio window is smaller than the demo";
  }

  Engine engine{Options()};
  HeadlessAudio& audio = dynamic_cast<HeadlessAudio&>(engine.audio());
  bool loaded = false;
  DemoBeacon* beacon = nullptr;
};

TEST_F(DemoSceneTest, PlaysMusicAndASoundForEveryShotKillAndArrival) {
  ASSERT_TRUE(loaded && beacon);
  const glm::vec3 at = beacon->transform().position();
  RunToTheEnd();
  ASSERT_GT(beacon->shots, 0);
  ASSERT_GT(beacon->kills, 0);
  ASSERT_GT(beacon->caught, 0);

  const auto music = PlaysOf("audio/musicLoop");
  ASSERT_FALSE(music.empty());
  EXPECT_TRUE(audio.Source(music[0].source)->ignoreListenerVolume) << "the music keeps its own volume";

  // Every shot sounds at the tower, alternating between its voices so the
  // next shot does not cut the last one short.
  const auto fire = PlaysOf("audio/abilityActivate");
  EXPECT_EQ(static_cast<int>(fire.size()), beacon->shots);
  std::set<AudioSourceId> voices;
  for (const auto& e : fire) {
    voices.insert(e.source);
    EXPECT_LT(glm::distance(e.position, at), 3.0f);
  }
  EXPECT_EQ(voices.size(), 2u);
  for (size_t i = 1; i < fire.size(); ++i) EXPECT_NE(fire[i].source, fire[i - 1].source) << "shot " << i;

  // Shot down: where the orb was, inside the beacon's range.
  const auto down = PlaysOf("audio/towerSold");
  EXPECT_EQ(static_cast<int>(down.size()), beacon->kills);
  for (const auto& e : down) {
    EXPECT_GT(glm::distance(e.position, at), 1.0f);
    EXPECT_LE(glm::distance(e.position, at), beacon->range + 1);
  }

  // Reached: at the beacon.
  const auto reached = PlaysOf("audio/actionFailed");
  EXPECT_EQ(static_cast<int>(reached.size()), beacon->caught);
  for (const auto& e : reached) EXPECT_LT(glm::distance(e.position, at), 0.01f);
}

TEST_F(DemoSceneTest, ABeaconThatCannotReachStaysSilentButArrivalsSound) {
  ASSERT_TRUE(loaded && beacon);
  beacon->range = 0;
  RunToTheEnd();
  EXPECT_EQ(beacon->shots, 0);
  EXPECT_TRUE(PlaysOf("audio/abilityActivate").empty());
  EXPECT_TRUE(PlaysOf("audio/towerSold").empty());
  EXPECT_EQ(static_cast<int>(PlaysOf("audio/actionFailed").size()), beacon->caught);
  EXPECT_GT(beacon->caught, 0);
}

TEST_F(DemoSceneTest, TheEarsFollowTheOrbitingCamera) {
  ASSERT_TRUE(loaded);
  Camera* cam = engine.MainCamera();
  ASSERT_TRUE(cam && cam->GetComponent<OrbitCamera>());
  auto& input = dynamic_cast<HeadlessInput&>(engine.input());
  engine.RunFrame();
  const glm::vec3 start = cam->transform().position();
  input.PressKey(Key::Right);
  for (int f = 0; f < 30; ++f) engine.RunFrame();
  ASSERT_GT(glm::distance(cam->transform().position(), start), 1.0f);
  EXPECT_EQ(audio.ListenerPosition(), cam->transform().position());
  const glm::quat q = cam->transform().rotation(), l = audio.ListenerRotation();
  EXPECT_NEAR(std::abs(glm::dot(q, l)), 1.0f, 1e-6f);
}

TEST_F(DemoSceneTest, EveryClipFindsThePartsItMoves) {
  ASSERT_TRUE(loaded);
  for (int f = 0; f < 240; ++f) engine.RunFrame();  // orbs are out, shots fired
  int players = 0;
  for (const Animation* a : engine.FindComponents<Animation>()) {
    ++players;
    for (const AnimationState& s : a->clips) {
      ASSERT_TRUE(s.asset) << a->object().name() << ": clip " << s.name << " has no curves";
      for (const AnimationTrack& t : s.asset->tracks)
        EXPECT_TRUE(t.path.empty() || a->transform().Find(t.path))
            << a->object().name() << ": clip " << s.name << " moves " << t.path << ", which the model lacks";
    }
    EXPECT_TRUE(a->IsPlaying(a->clip)) << a->object().name() << " is not playing " << a->clip;
  }
  EXPECT_GT(players, 1) << "the beacon and the orbs carry players";
}

}  // namespace
}  // namespace rd
