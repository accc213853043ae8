// The level's sound: a fixed set of 20 reusable effect sources (children of
// the manager's object) that every system plays its one-shot clips through,
// the background music player (parented to the main camera), the two volume
// settings and the game's twelve named sounds.
//
// It plays through AudioSource components and the audio service's listener
// volume; it never touches the service's sources directly and never decides
// when a sound is due: callers (the spawn manager, towers, creeps, shots, the
// pause screen, the perk and ability managers' events) do.
//
// The listener is not its business: the engine keeps it on the main camera
// every frame, in every scene.
//
// Time: a source counts as busy for its clip's length in game seconds, the
// time routines wait in. Volumes are in [0, 1]; the two settings live for the
// process, so a level keeps what the pause screen set in the previous one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

struct AudioClip;
class AudioSource;
class Object;
class Transform;

// One effect source and whether a sound still owns it.
struct AudioObject {
  AudioObject() = default;
  AudioObject(AudioSource* source, Transform* transform);

  // Reads null once the source's object is gone (its manager was destroyed).
  Ref<AudioSource> source;
  bool inUse = false;
  // Valid while `source` is.
  Transform* thisT = nullptr;
};

class AudioManager final : public Component {
  RD_COMPONENT(AudioManager)
 public:
  static constexpr int kEffectSourceCount = 20;

  // Designer fields.
  float minFallOffRange = 10;  // world units heard at full volume around an effect
  std::vector<const AudioClip*> musicList;
  bool playMusic = true;
  bool shuffle = false;
  int currentTrackID = 0;  // the next track when not shuffling
  const AudioClip* waveClearedSound = nullptr;
  const AudioClip* newWaveSound = nullptr;
  const AudioClip* gameWonSound = nullptr;
  const AudioClip* gameLostSound = nullptr;
  const AudioClip* towerBuildingSound = nullptr;
  const AudioClip* towerBuiltSound = nullptr;
  const AudioClip* towerSoldSound = nullptr;
  const AudioClip* perkUnlockSound = nullptr;
  const AudioClip* abilityActivateSound = nullptr;
  const AudioClip* abilityReadySound = nullptr;
  const AudioClip* energyFullSound = nullptr;
  const AudioClip* actionFailedSound = nullptr;

  // The music player; null when the level plays no music.
  Ref<AudioSource> musicSource;

  static void Describe(Fields<AudioManager>& f);

  // Creates an object "AudioManager" with a manager when none is published.
  static void Init();

  // Plays `clip` on the first free effect source (source 0, cutting its
  // sound, when all 20 are busy), moved to `pos` in the first form and left
  // where it stands in the second. Creates the manager when there is none,
  // with a clip or without; a null clip then plays nothing.
  static void PlaySound(const AudioClip* clip, glm::vec3 pos);
  static void PlaySound(const AudioClip* clip);

  // The named sounds; nothing when there is no manager or the clip is unset.
  static void PlayNewWaveSound();
  static void PlayWaveClearedSound();
  static void PlayTowerBuilding();
  static void PlayTowerBuilt();
  static void PlayTowerSold();
  static void PlayAbilityActivateSound();
  static void PlayAbilityReadySound();
  static void PlayEnergyFullSound();
  static void PlayPerkUnlockSound(const std::string& label);
  static void PlayGameWonSound();
  static void PlayGameLostSound();
  static void PlayActionFailedSound();

  // Effects: stored and applied as the listener volume. Music: stored and
  // applied to the music player when there is one (a later one starts at it).
  static void SetSFXVolume(float volume);
  static void SetMusicVolume(float volume);
  static float GetMusicVolume() { return musicVolume; }
  static float GetSFXVolume() { return sfxVolume; }

  // Handlers for the perk and ability managers' events (those managers
  // forward to the published audio manager while they are active).
  void OnPerkUnlocked(const std::string& label);
  // `maxEnergy` is the ability manager's cap at the time of the event.
  void OnEnergyUpdated(float val, float maxEnergy);
  void OnAbilityActivate();
  void OnAbilityReady();

  // Level statics (level_statics.h): the effect sources of the manager
  // created last (the refs inside read null once that manager is
  // destroyed), the instance (the first manager created while none was
  // published; null again once it is destroyed) and the main camera's
  // object when the manager was created (null when the scene had none; the
  // music player sits at it).
  using AudioObjects = std::array<AudioObject, kEffectSourceCount>;
  static AudioObjects audioObject;
  static AudioManager* audioManager;
  static Ref<Object> cam;
  // Process statics, out of the state hash (settings that change what is
  // heard, not what happens); see SetMusicVolume / SetSFXVolume.
  static float musicVolume;
  static float sfxVolume;

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDestroyed() override;

 private:
  static void PlayOn(const AudioClip* clip, const glm::vec3* pos);
  Routine MusicRoutine();
  Routine FreeWhenDone(Ref<AudioSource> source, int index, double seconds);
};

}  // namespace rd
