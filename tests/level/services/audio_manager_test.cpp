/*
 * Drives the sound manager through a headless audio back end that records plays, so a test can
 * check which source played which clip without any sound. Each test gets its own engine; most
 * build a manager with MakeManager, call one of the static play functions and then compare the
 * recorded events or the source state. The link between the two sides is the source id: the static
 * audioObject array gives the id behind an effect index, and events carry the same id. Clips run
 * out as frames are run, so timing tests count frames rather than wait.
 */
#include "level/services/audio_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_headless.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace rd {
namespace {

using Kind = HeadlessAudio::EventKind;

// Holds one engine per test. The manager's volumes are statics that outlive that engine, which is
// why they need handling of their own around each test.
class AudioManagerTest : public ::testing::Test {
 protected:
  // The volumes are reset on both sides: before, so that a test does not depend on what ran
  // earlier, and after, so that a value such as 0.4 does not reach a later suite in the same
  // process.
  AudioManagerTest() { ResetVolumes(); }
  ~AudioManagerTest() override { ResetVolumes(); }

  // Assigns the statics directly instead of using the setters, so it only prepares the values that
  // the next manager picks up in its creation step.
  static void ResetVolumes() {
    AudioManager::musicVolume = 0.75f;
    AudioManager::sfxVolume = 0.75f;
  }

  // A manager whose designer fields are set before its creation step runs,
  // as the content loader would.
  template <typename Setup>
  AudioManager* MakeManager(Setup setup) {
    Object* o = engine.CreateObject("AudioManager");
    // An inactive object holds back the creation step of a component added to it. Without this the
    // step would run inside AddComponent, before setup has filled the fields, and a music list set
    // there would come too late.
    o->SetActive(false);
    auto* am = o->AddComponent<AudioManager>();
    setup(*am);
    // Activation runs the creation step, so the effect sources exist by the time the pointer is
    // returned.
    o->SetActive(true);
    return am;
  }
  AudioManager* MakeManager() {
    return MakeManager([](AudioManager&) {});
  }

  // Turns an effect index into the id that events carry. It needs a manager to exist, because the
  // entry's source is dereferenced; an index past the array throws from at().
  AudioSourceId EffectSource(int i) const {
    return AudioManager::audioObject.at(static_cast<size_t>(i)).source->sourceId();
  }

  // (source, clip) of every Play recorded since the last ClearEvents.
  std::vector<std::pair<AudioSourceId, std::string>> Plays() const {
    std::vector<std::pair<AudioSourceId, std::string>> out;
    for (const auto& e : audio->EventsOf(Kind::Play)) out.emplace_back(e.source, e.clip);
    return out;
  }

  // Runs whole frames at 60 a second. Adding 0.5 before the cast rounds to the nearest frame, so a
  // product just under a whole number does not lose one: 0.5 s gives 30.5, cut to 30 frames.
  void RunSeconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine.RunFrame();
  }

  // Must stay the first member: the two below are initialised from it, in order of declaration.
  Engine engine{EngineOptions{}};
  // The cast gives null if the engine runs on another back end, and the next initialiser would
  // then dereference it.
  HeadlessAudio* audio = dynamic_cast<HeadlessAudio*>(&engine.audio());
  // Five seconds is longer than any stretch the effect tests simulate, so a source playing this
  // clip stays busy throughout.
  const AudioClip* hit = audio->AddClip("hit", 5.0);
};

TEST_F(AudioManagerTest, CreationBuildsTwentyEffectSourcesUnderTheManager) {
  // Differs from the fixture's 0.75, so the listener check at the end can only pass if the
  // creation step applies the stored effects volume.
  AudioManager::sfxVolume = 0.4f;
  AudioManager* am = MakeManager([](AudioManager& m) { m.minFallOffRange = 12; });

  EXPECT_EQ(AudioManager::audioManager, am);
  EXPECT_EQ(am->transform().childCount(), 20u);
  for (int i = 0; i < 20; ++i) {
    const AudioObject& ao = AudioManager::audioObject[static_cast<size_t>(i)];
    ASSERT_TRUE(ao.source);
    EXPECT_EQ(ao.source->name(), "AudioSource");
    EXPECT_EQ(ao.thisT, &ao.source->transform());
    EXPECT_EQ(ao.thisT->parent(), &am->transform());
    EXPECT_FALSE(ao.inUse);
    const auto* state = audio->Source(ao.source->sourceId());
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->minDistance, 12);
    EXPECT_FALSE(state->loop);
    EXPECT_FALSE(state->playing);
  }
  EXPECT_FLOAT_EQ(audio->GetListenerVolume(), 0.4f);
  EXPECT_EQ(engine.Find("MusicSource"), nullptr) << "no music without a music list";
}

TEST_F(AudioManagerTest, TwentyFirstEffectTakesOverSourceZero) {
  MakeManager();
  const AudioClip* late = audio->AddClip("late", 1.0);
  // No frame runs between these calls, so none of the 5 s clips can end and all twenty sources are
  // busy when the next sound is asked for.
  for (int i = 0; i < 20; ++i) AudioManager::PlaySound(hit);
  AudioManager::PlaySound(late, glm::vec3(7, 0, 1));

  auto plays = Plays();
  ASSERT_EQ(plays.size(), 21u);
  // Free sources are taken in index order, one per sound.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(plays[static_cast<size_t>(i)], std::make_pair(EffectSource(i), std::string("hit")));
  EXPECT_EQ(plays[20], std::make_pair(EffectSource(0), std::string("late")));
  EXPECT_EQ(audio->Source(EffectSource(0))->clip, late);
  EXPECT_EQ(audio->Source(EffectSource(0))->position, glm::vec3(7, 0, 1));
  // Only source 0 gives up its clip; its neighbour plays on.
  EXPECT_TRUE(audio->IsPlaying(EffectSource(1)));
}

TEST_F(AudioManagerTest, ASourceIsFreeAgainAfterItsClipsLength) {
  MakeManager();
  const AudioClip* blip = audio->AddClip("blip", 0.5);
  AudioManager::PlaySound(blip);
  AudioManager::PlaySound(hit);
  EXPECT_TRUE(AudioManager::audioObject[0].inUse);

  // 30 frames cover the 0.5 s clip on source 0 but only a tenth of the 5 s clip on source 1.
  RunSeconds(0.5);
  EXPECT_FALSE(AudioManager::audioObject[0].inUse);
  EXPECT_TRUE(AudioManager::audioObject[1].inUse);
  // Drops the two earlier plays so that the next one stands alone in the record.
  audio->ClearEvents();
  AudioManager::PlaySound(hit);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0].first, EffectSource(0));
}

TEST_F(AudioManagerTest, PlaySoundCreatesTheManagerWhenThereIsNone) {
  ASSERT_EQ(AudioManager::audioManager, nullptr);
  AudioManager::PlaySound(hit, glm::vec3(1, 2, 3));

  Object* o = engine.Find("AudioManager");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(AudioManager::audioManager, o->GetComponent<AudioManager>());
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0].first, EffectSource(0));

  // Destroying the object clears the static pointer and the source references at once, with no
  // frame in between, so a later sound does not reach for a dead manager.
  engine.Destroy(o);
  EXPECT_EQ(AudioManager::audioManager, nullptr);
  EXPECT_FALSE(AudioManager::audioObject[0].source);
}

TEST_F(AudioManagerTest, PlaySoundWithoutAClipStillCreatesTheManager) {
  struct Case {
    const char* what;
    void (*play)();
  };
  const Case cases[] = {
      {"at a position", [] { AudioManager::PlaySound(nullptr, glm::vec3(1, 2, 3)); }},
      {"where it stands", [] { AudioManager::PlaySound(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(AudioManager::audioManager, nullptr);
    c.play();
    Object* o = engine.Find("AudioManager");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(AudioManager::audioManager, o->GetComponent<AudioManager>());
    EXPECT_TRUE(Plays().empty());
    // The sources were built, but a missing clip claims none of them.
    for (const AudioObject& ao : AudioManager::audioObject) EXPECT_FALSE(ao.inUse);
    // The next case asserts that there is no manager, so this one has to go first.
    engine.Destroy(o);
    engine.RunFrame();
  }
}

TEST_F(AudioManagerTest, NamedSoundsPlayOnlyWithAManagerAndAClip) {
  // Pairs each clip field with the static function that should play it, so one loop can check the
  // wiring of them all.
  struct Case {
    const AudioClip* AudioManager::*clip;
    void (*play)();
  };
  const Case cases[] = {
      {&AudioManager::newWaveSound, &AudioManager::PlayNewWaveSound},
      {&AudioManager::waveClearedSound, &AudioManager::PlayWaveClearedSound},
      {&AudioManager::towerBuildingSound, &AudioManager::PlayTowerBuilding},
      {&AudioManager::towerBuiltSound, &AudioManager::PlayTowerBuilt},
      {&AudioManager::towerSoldSound, &AudioManager::PlayTowerSold},
      {&AudioManager::abilityActivateSound, &AudioManager::PlayAbilityActivateSound},
      {&AudioManager::abilityReadySound, &AudioManager::PlayAbilityReadySound},
      {&AudioManager::energyFullSound, &AudioManager::PlayEnergyFullSound},
      {&AudioManager::perkUnlockSound, [] { AudioManager::PlayPerkUnlockSound("Fortify"); }},
      {&AudioManager::gameWonSound, &AudioManager::PlayGameWonSound},
      {&AudioManager::gameLostSound, &AudioManager::PlayGameLostSound},
      {&AudioManager::actionFailedSound, &AudioManager::PlayActionFailedSound},
  };
  for (const Case& c : cases) c.play();
  EXPECT_EQ(AudioManager::audioManager, nullptr) << "a named sound never creates the manager";

  AudioManager* am = MakeManager();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    audio->ClearEvents();
    cases[i].play();
    EXPECT_TRUE(Plays().empty()) << "clip not set";

    const AudioClip* clip = audio->AddClip("named" + std::to_string(i), 0.1);
    // Only this field holds a clip during the round. A function that read another field would find
    // null there, play nothing and fail the size check below.
    am->*cases[i].clip = clip;
    cases[i].play();
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].second, clip->name);
    am->*cases[i].clip = nullptr;
  }
}

TEST_F(AudioManagerTest, EventHandlersPlayTheirSounds) {
  AudioManager* am = MakeManager([this](AudioManager& m) {
    m.energyFullSound = audio->AddClip("full", 0.1);
    m.perkUnlockSound = audio->AddClip("perk", 0.1);
  });
  // Just short of full stays silent; the sound needs the energy to reach the maximum, as 100 of
  // 100 does below.
  am->OnEnergyUpdated(99.5f, 100);
  EXPECT_TRUE(Plays().empty());
  am->OnEnergyUpdated(100, 100);
  am->OnPerkUnlocked("Fortify");
  auto plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].second, "full");
  EXPECT_EQ(plays[1].second, "perk");
}

TEST_F(AudioManagerTest, MusicPlaysTheListInOrderAndWraps) {
  Object* camObj = engine.CreateObject("Main Camera");
  camObj->transform().SetPosition(glm::vec3(0, 20, -10));
  // With a main camera present, the music source is created as its child and so stands at the
  // camera's position.
  camObj->AddComponent<Camera>()->main = true;
  std::vector<const AudioClip*> tracks = {audio->AddClip("t0", 1.0), audio->AddClip("t1", 1.0),
                                          audio->AddClip("t2", 1.0)};
  AudioManager* am = MakeManager([&](AudioManager& m) { m.musicList = tracks; });

  Object* player = engine.Find("Main Camera/MusicSource");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(am->musicSource.get(), player->GetComponent<AudioSource>());
  EXPECT_EQ(player->transform().position(), glm::vec3(0, 20, -10));
  const AudioSourceId id = am->musicSource->sourceId();
  const auto* state = audio->Source(id);
  EXPECT_TRUE(state->ignoreListenerVolume);
  // The source itself must not loop, or the first track would repeat and the list would never
  // advance.
  EXPECT_FALSE(state->loop);
  EXPECT_FLOAT_EQ(state->volume, 0.75f);

  // 180 frames over tracks of one second each: t0 starts at creation, t1 after 1 s, t2 after 2 s,
  // and at 3 s the list wraps to t0.
  RunSeconds(3.0);
  std::vector<std::string> order;
  for (auto& [source, clip] : Plays())
    if (source == id) order.push_back(clip);
  EXPECT_EQ(order, (std::vector<std::string>{"t0", "t1", "t2", "t0"}));
}

TEST_F(AudioManagerTest, MusicVolumeSetBeforeThePlayerExistsIsAppliedToIt) {
  // There is no music source yet, so the value is only stored; the creation step hands it to the
  // source later.
  AudioManager::SetMusicVolume(0.3f);
  EXPECT_FLOAT_EQ(AudioManager::GetMusicVolume(), 0.3f);

  const AudioClip* track = audio->AddClip("t0", 30.0);
  AudioManager* am = MakeManager([&](AudioManager& m) { m.musicList = {track}; });
  ASSERT_TRUE(am->musicSource);
  const AudioSourceId id = am->musicSource->sourceId();
  EXPECT_FLOAT_EQ(audio->Source(id)->volume, 0.3f);
  EXPECT_EQ(engine.Find("MusicSource")->transform().parent(), nullptr) << "no camera: a root at the origin";

  // Now that the source exists, the same setter reaches it immediately.
  AudioManager::SetMusicVolume(0.6f);
  EXPECT_FLOAT_EQ(audio->Source(id)->volume, 0.6f);
  AudioManager::SetSFXVolume(0.2f);
  EXPECT_FLOAT_EQ(AudioManager::GetSFXVolume(), 0.2f);
  EXPECT_FLOAT_EQ(audio->GetListenerVolume(), 0.2f);
  EXPECT_FLOAT_EQ(audio->HeardVolume(id), 0.6f) << "the music ignores the effects volume";
}

}  // namespace
}  // namespace rd
