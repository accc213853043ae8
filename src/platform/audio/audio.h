// The audio service: clips loaded from sound files and sources that play them,
// with one listener. Game code (the audio manager, the AudioSource
// component) sees only AudioService; the desktop backend plays through the
// sound card, the headless one (audio_headless.h) only keeps time and records
// what was asked of it.
//
// The service knows nothing of scene objects: a source is a bare id with a
// position that its owner moves. Clips are owned by the service and live until
// it is destroyed; a source refers to at most one clip. Calls with an unknown
// or destroyed source id are ignored, as impossible requests are everywhere in
// the game; ids are never reused, so a stale id cannot reach a newer source.
//
// Time: audio runs on real time, not game time, so a paused game (time scale
// 0) still hears its sounds end. The frame loop calls Advance once per frame
// with the real seconds that passed; a source that is not looping stops by
// itself when its clip has played to the end.
//
// Volumes are in [0, 1]; setters clamp. What a source is heard at is its own
// volume times the listener volume, unless it ignores the listener volume (the
// music player does, so the effects slider leaves the music alone).
//
// Space: the listener has a position and a rotation (the main camera's; its
// +x is the right ear). A source is heard at full volume within its minimum
// distance and quieter beyond it, and is panned towards the ear on its side.
// How steeply loudness falls and how far sounds pan is the backend's choice
// (audio_sdl.h gives the desktop's).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace rd {

struct AudioClip {
  std::string name;            // the resource name game data refers to it by
  std::filesystem::path path;  // the file it was read from
  double length = 0;           // seconds
  int channels = 0;
  int sampleRate = 0;          // frames per second
};

using AudioSourceId = uint32_t;
inline constexpr AudioSourceId kNoAudioSource = 0;

class AudioService {
 public:
  virtual ~AudioService() = default;

  // Reads `file` and keeps the clip under `name`. Loading a name again with the
  // same file returns the clip already loaded; with another file it fails, as
  // two sounds cannot share a name. On failure: nullptr, and `error` (when
  // given) names the file and the fault.
  virtual const AudioClip* LoadClip(const std::filesystem::path& file, std::string_view name,
                                    std::string* error) = 0;
  // nullptr when no clip of that name was loaded.
  virtual const AudioClip* FindClip(std::string_view name) const = 0;

  // A new source: no clip, volume 1, not looping, minimum distance 1, at the
  // origin, heeding the listener volume. Never returns kNoAudioSource.
  virtual AudioSourceId CreateSource() = 0;
  // Stops it (silently: this is not reported as a Stop) and forgets it.
  virtual void DestroySource(AudioSourceId id) = 0;

  // Replacing the clip of a playing source stops it. nullptr clears the clip.
  virtual void SetClip(AudioSourceId id, const AudioClip* clip) = 0;
  // Starts the clip from its beginning, also when it was playing already.
  // A source without a clip stays silent.
  virtual void Play(AudioSourceId id) = 0;
  virtual void Stop(AudioSourceId id) = 0;
  virtual bool IsPlaying(AudioSourceId id) const = 0;

  virtual void SetVolume(AudioSourceId id, float volume) = 0;
  virtual void SetLoop(AudioSourceId id, bool loop) = 0;
  // Distance in world units within which the source is heard at full volume;
  // beyond it the loudness falls off with distance (the desktop backend's
  // curve). Values below 0 are taken as 0.
  virtual void SetMinDistance(AudioSourceId id, float distance) = 0;
  // World position, for distance attenuation and panning.
  virtual void SetPosition(AudioSourceId id, glm::vec3 position) = 0;
  virtual void SetIgnoreListenerVolume(AudioSourceId id, bool ignore) = 0;

  // The global volume every source is heard at, except those that ignore it.
  // Starts at 1.
  virtual void SetListenerVolume(float volume) = 0;
  virtual float GetListenerVolume() const = 0;
  // Where the ears are (the main camera), in world units.
  virtual void SetListenerPosition(glm::vec3 position) = 0;
  // Which way they face: the listener's right is rotation * +x. Starts as
  // the identity (right is world +x).
  virtual void SetListenerRotation(glm::quat rotation) = 0;

  // Moves every playing source on by `realSeconds` (negative counts as 0).
  virtual void Advance(double realSeconds) = 0;
};

std::unique_ptr<AudioService> CreateHeadlessAudio();

}  // namespace rd
