/*
 * Plays the level's music and its one-shot effects through sources created up front. Creation
 * builds the sources and publishes the manager; after that, static calls pick an effect slot, mark
 * it busy, play the clip and start a timer that frees the slot when the clip's length has passed.
 * Music has a separate source, driven by an endless routine that picks the next track each time
 * one runs out. The slots and the published manager belong to the level, while the two volumes
 * belong to the process and are applied again whenever a manager is created.
 */
#include "level/services/audio_manager.h"

#include "level/services/level_statics.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/render/camera.h"

namespace rd {

RD_REGISTER_COMPONENT(AudioManager)

// Which sources a sound still owns; a null entry is a source that is gone.
Value WriteStatic(const AudioManager::AudioObjects& sources, const WriteContext&) {
  // Written in slot order, with null holding the place of a lost source, so a position in the
  // output matches the slot index.
  Value out = Value::MakeArray();
  for (const AudioObject& a : sources) out.Push(a.source ? Value(a.inUse) : Value());
  return out;
}

RD_LEVEL_STATIC(AudioManager::AudioObjects, AudioManager::audioObject);
RD_LEVEL_STATIC(AudioManager*, AudioManager::audioManager, nullptr);
RD_LEVEL_STATIC(Ref<Object>, AudioManager::cam);
// Process statics, so a volume chosen in one scene still holds when the next scene creates its
// manager.
RD_PROCESS_STATIC_UNHASHED(float, AudioManager::musicVolume, 0.75f);
RD_PROCESS_STATIC_UNHASHED(float, AudioManager::sfxVolume, 0.75f);

AudioObject::AudioObject(AudioSource* s, Transform* transform) : source(s), thisT(transform) {}

void AudioManager::Describe(Fields<AudioManager>& f) {
  f.Add("minFallOffRange", &AudioManager::minFallOffRange);
  f.Add("musicList", &AudioManager::musicList);
  f.Add("playMusic", &AudioManager::playMusic);
  f.Add("shuffle", &AudioManager::shuffle);
  f.Add("currentTrackID", &AudioManager::currentTrackID);
  f.Add("waveClearedSound", &AudioManager::waveClearedSound);
  f.Add("newWaveSound", &AudioManager::newWaveSound);
  f.Add("gameWonSound", &AudioManager::gameWonSound);
  f.Add("gameLostSound", &AudioManager::gameLostSound);
  f.Add("towerBuildingSound", &AudioManager::towerBuildingSound);
  f.Add("towerBuiltSound", &AudioManager::towerBuiltSound);
  f.Add("towerSoldSound", &AudioManager::towerSoldSound);
  f.Add("perkUnlockSound", &AudioManager::perkUnlockSound);
  f.Add("abilityActivateSound", &AudioManager::abilityActivateSound);
  f.Add("abilityReadySound", &AudioManager::abilityReadySound);
  f.Add("energyFullSound", &AudioManager::energyFullSound);
  f.Add("actionFailedSound", &AudioManager::actionFailedSound);
}

// ---- lifecycle -------------------------------------------------------------

void AudioManager::OnCreate() {
  Engine& engine = *object().engine();
  Camera* mainCamera = engine.MainCamera();
  // Without a main camera this stays null, and the music source below is left unparented.
  cam = mainCamera ? &mainCamera->object() : nullptr;

  // playMusic is read only here. Setting it later neither starts the music nor stops a running
  // MusicRoutine.
  if (playMusic && !musicList.empty()) {
    Object* player = engine.CreateObject("MusicSource");
    if (Object* camera = cam.get()) {
      player->transform().SetPosition(camera->transform().position());
      player->transform().SetParent(&camera->transform());
    }
    auto* source = player->AddComponent<AudioSource>();
    source->playOnAwake = false;
    // Looping stays off because MusicRoutine chooses what follows each track.
    source->SetLoop(false);
    source->SetVolume(musicVolume);
    // The effects slider sets the listener volume; the music has its own.
    source->SetIgnoreListenerVolume(true);
    musicSource = source;
    StartRoutine(MusicRoutine(), "MusicRoutine");
  }

  // The sources are children of this object and go away with it. Filling the slots overwrites
  // whatever an earlier manager put there, which is why FreeWhenDone compares sources before it
  // frees one.
  for (int i = 0; i < kEffectSourceCount; ++i) {
    Object* o = engine.CreateObject("AudioSource");
    o->transform().SetParent(&transform());
    auto* source = o->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->SetLoop(false);
    source->SetMinDistance(minFallOffRange);
    audioObject[i] = AudioObject(source, &o->transform());
  }

  engine.audio().SetListenerVolume(sfxVolume);
  // The first manager stays published; a later one doesn't displace it.
  if (!audioManager) audioManager = this;
}

// Nothing to subscribe here: the perk and ability managers sit on floors
// above this one, so they forward their events (unlocks, energy, activation,
// readiness) to the published manager's handlers while they are active.
void AudioManager::OnActivate() {}

void AudioManager::OnDestroyed() {
  // The static is a plain pointer, so it has to be cleared before this object is gone. The test
  // keeps an unpublished manager from clearing another one's entry.
  if (audioManager == this) audioManager = nullptr;
}

// Does nothing when a manager is published or no engine is running, so callers must test
// audioManager again afterwards. A manager made here has the field defaults, not a scene's
// settings.
void AudioManager::Init() {
  if (audioManager) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  engine->CreateObject("AudioManager")->AddComponent<AudioManager>();
}

// ---- music -----------------------------------------------------------------

Routine AudioManager::MusicRoutine() {
  while (true) {
    // Fetched again on each pass, since the source may have been destroyed during the wait for the
    // last track.
    AudioSource* player = musicSource.get();
    if (!player) co_return;  // the camera it sat on is gone
    const AudioClip* clip = nullptr;
    const int count = static_cast<int>(musicList.size());
    if (count > 0) {
      if (shuffle) {
        // Each draw is independent, so a track can follow itself. currentTrackID isn't touched in
        // this mode.
        clip = musicList[static_cast<size_t>(Random::Range(0, count))];
      } else {
        // A designer value past the end starts over rather than reading past.
        if (currentTrackID < 0 || currentTrackID >= count) currentTrackID = 0;
        clip = musicList[static_cast<size_t>(currentTrackID)];
        // Holds the track to play next, not the one playing: with three tracks it goes 0, 1, 2 and
        // back to 0. It advances even when the entry is null, so the next pass tries the following
        // track instead of the same one.
        currentTrackID = currentTrackID + 1 >= count ? 0 : currentTrackID + 1;
      }
    }
    if (clip) {
      player->SetClip(clip);
      player->Play();
    }
    // A missing clip or an emptied list waits one step and tries again.
    co_await WaitSeconds(clip ? clip->length : 0);
  }
}

// ---- effects ---------------------------------------------------------------

Routine AudioManager::FreeWhenDone(Ref<AudioSource> source, int index, double seconds) {
  // The source is passed in as it was at the start of the sound, so that after the wait it can be
  // compared with what the slot holds now.
  co_await WaitSeconds(seconds);
  // A newer manager may have replaced the sources meanwhile.
  if (audioObject[static_cast<size_t>(index)].source == source) audioObject[static_cast<size_t>(index)].inUse = false;
}

void AudioManager::PlayOn(const AudioClip* clip, const glm::vec3* pos) {
  // The manager first: any call stands it up, so the first real sound of a
  // level never pays for creating twenty sources.
  if (!audioManager) Init();
  if (!clip || !audioManager) return;

  // Stays 0 when every slot is busy, so the new sound then takes over the first slot.
  int index = 0;
  for (int i = 0; i < kEffectSourceCount; ++i)
    if (!audioObject[static_cast<size_t>(i)].inUse) {
      index = i;
      break;
    }
  AudioObject& slot = audioObject[static_cast<size_t>(index)];
  AudioSource* source = slot.source.get();
  // Has to come before thisT is used: the transform sits on the same object as the source, so it
  // is gone when the source is.
  if (!source) return;

  slot.inUse = true;
  // Without a position the source stays where it is, which may be where an earlier sound placed
  // it.
  if (pos) slot.thisT->SetPosition(*pos);
  source->SetClip(clip);
  source->Play();
  // The timer runs on the published manager, not on the caller; a clip of 2 seconds keeps its slot
  // busy for 2 seconds.
  RoutineHandle free = audioManager->StartRoutine(audioManager->FreeWhenDone(slot.source, index, clip->length),
                                                  "ClearAudioObject");
  // An inactive manager runs no routines; a source marked busy for good
  // would shrink the set for the rest of the level.
  if (!free.valid()) slot.inUse = false;
}

void AudioManager::PlaySound(const AudioClip* clip, glm::vec3 pos) { PlayOn(clip, &pos); }
void AudioManager::PlaySound(const AudioClip* clip) { PlayOn(clip, nullptr); }

namespace {
// Takes a pointer to a clip field, so one function serves all the named sounds and reads the clip
// from whichever manager is published at the call. With no manager or no clip it stays silent, and
// unlike PlaySound it doesn't create a manager.
void PlayNamed(const AudioClip* AudioManager::*clip) {
  if (AudioManager::audioManager && AudioManager::audioManager->*clip)
    AudioManager::PlaySound(AudioManager::audioManager->*clip);
}
}  // namespace

void AudioManager::PlayNewWaveSound() { PlayNamed(&AudioManager::newWaveSound); }
void AudioManager::PlayWaveClearedSound() { PlayNamed(&AudioManager::waveClearedSound); }
void AudioManager::PlayTowerBuilding() { PlayNamed(&AudioManager::towerBuildingSound); }
void AudioManager::PlayTowerBuilt() { PlayNamed(&AudioManager::towerBuiltSound); }
void AudioManager::PlayTowerSold() { PlayNamed(&AudioManager::towerSoldSound); }
void AudioManager::PlayAbilityActivateSound() { PlayNamed(&AudioManager::abilityActivateSound); }
void AudioManager::PlayAbilityReadySound() { PlayNamed(&AudioManager::abilityReadySound); }
void AudioManager::PlayEnergyFullSound() { PlayNamed(&AudioManager::energyFullSound); }
// The label is ignored; every perk shares one sound.
void AudioManager::PlayPerkUnlockSound(const std::string&) { PlayNamed(&AudioManager::perkUnlockSound); }
void AudioManager::PlayGameWonSound() { PlayNamed(&AudioManager::gameWonSound); }
void AudioManager::PlayGameLostSound() { PlayNamed(&AudioManager::gameLostSound); }
void AudioManager::PlayActionFailedSound() { PlayNamed(&AudioManager::actionFailedSound); }

// ---- event handlers --------------------------------------------------------

void AudioManager::OnPerkUnlocked(const std::string& label) { PlayPerkUnlockSound(label); }

void AudioManager::OnEnergyUpdated(float val, float maxEnergy) {
  // Compares values without remembering the last one, so each update at or above the maximum plays
  // the sound again, not just the one that reaches it.
  if (val >= maxEnergy) PlayEnergyFullSound();
}

void AudioManager::OnAbilityActivate() { PlayAbilityActivateSound(); }
void AudioManager::OnAbilityReady() { PlayAbilityReadySound(); }

// ---- volumes ---------------------------------------------------------------

void AudioManager::SetSFXVolume(float volume) {
  // Stored before the engine is looked up, so the value is kept even with no engine running, and
  // the next manager applies it on creation.
  sfxVolume = volume;
  if (Engine* engine = Engine::CurrentOrNull()) engine->audio().SetListenerVolume(volume);
}

void AudioManager::SetMusicVolume(float volume) {
  musicVolume = volume;
  // Both tests are needed: there may be no manager, and a manager created with music off or an
  // empty list has no music source.
  if (audioManager)
    if (AudioSource* player = audioManager->musicSource.get()) player->SetVolume(volume);
}

}  // namespace rd
