// The desktop audio backend: AudioService played through the sound card with
// SDL_mixer. Clips are decoded whole into memory when loaded (WAV and OGG
// Vorbis); each playing source holds one mixer channel, so as many sounds
// overlap as there are sources playing (channels are added on demand, up to
// kMaxChannels). It owns the mixer and its device from construction to
// destruction and knows nothing of scene objects.
//
// Loudness: a source is heard at its volume, times the listener volume unless
// it ignores it, times a distance factor of min(1, minDistance / distance)
// from the listener (inverse-distance roll-off: full volume inside the
// minimum distance, half at twice it).
//
// Panning: pan p in [-1, 1] is the component of the direction to the source
// along the listener's right (0 when the source sits at the listener, so the
// music player on the camera stays centred). The ear on the source's side
// keeps full gain and the other falls to sqrt(2) cos((p + 1) pi / 4): both
// at full for a centred sound (so a centred sound is as loud as an unpanned
// one, which a plain equal-power law would make 3 dB quieter), the far ear
// silent only for a source straight to the side. Loudness and pan follow
// moving sources and listener once per Advance, that is once per frame.
//
// Playback runs on the mixer's own clock (real time); Advance only notices
// sources whose clips played out, so IsPlaying turns false within a frame of
// the end.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace rd {

class SdlMixerAudio final : public AudioService {
 public:
  static constexpr int kMaxChannels = 256;

  // nullptr with `error` filled when SDL's audio or the mixer's device cannot
  // be opened (no sound card, no sound server).
  static std::unique_ptr<SdlMixerAudio> Open(std::string* error);
  ~SdlMixerAudio() override;
  SdlMixerAudio(const SdlMixerAudio&) = delete;
  SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

  const AudioClip* LoadClip(const std::filesystem::path& file, std::string_view name,
                            std::string* error) override;
  const AudioClip* FindClip(std::string_view name) const override;
  AudioSourceId CreateSource() override;
  void DestroySource(AudioSourceId id) override;
  void SetClip(AudioSourceId id, const AudioClip* clip) override;
  void Play(AudioSourceId id) override;
  void Stop(AudioSourceId id) override;
  bool IsPlaying(AudioSourceId id) const override;
  void SetVolume(AudioSourceId id, float volume) override;
  void SetLoop(AudioSourceId id, bool loop) override;
  void SetMinDistance(AudioSourceId id, float distance) override;
  void SetPosition(AudioSourceId id, glm::vec3 position) override;
  void SetIgnoreListenerVolume(AudioSourceId id, bool ignore) override;
  void SetListenerVolume(float volume) override;
  float GetListenerVolume() const override { return listenerVolume_; }
  void SetListenerPosition(glm::vec3 position) override { listenerPosition_ = position; }
  void SetListenerRotation(glm::quat rotation) override { listenerRotation_ = rotation; }
  void Advance(double realSeconds) override;

  // The gain a source is mixed at now, in [0, 1]; 0 when it is not playing.
  float HeardVolume(AudioSourceId id) const;
  // Its pan now: -1 hard left, 0 centre, 1 hard right (0 when unknown).
  float Pan(AudioSourceId id) const;
  // Per-ear gains in [0, 1] for a pan, as the mixer is given them.
  static void EarGains(float pan, float* left, float* right);
  // Mixer channels allocated so far.
  int ChannelCount() const { return static_cast<int>(channelOwner_.size()); }

 private:
  struct Clip {
    AudioClip info;
    void* chunk = nullptr;  // Mix_Chunk*
  };
  struct Source {
    const Clip* clip = nullptr;
    float volume = 1;
    bool loop = false;
    float minDistance = 1;
    glm::vec3 position{0.0f};
    bool ignoreListenerVolume = false;
    int channel = -1;  // while it may be playing
  };

  SdlMixerAudio() = default;
  Source* Find(AudioSourceId id);
  const Source* Find(AudioSourceId id) const;
  bool Playing(AudioSourceId id, const Source& s) const;
  float Gain(const Source& s) const;
  float PanOf(const Source& s) const;
  void Halt(AudioSourceId id, Source& s);
  void ApplyVolume(const Source& s);

  std::map<std::string, Clip, std::less<>> clips_;  // stable addresses for the pointers handed out
  std::map<AudioSourceId, Source> sources_;
  std::vector<AudioSourceId> channelOwner_;  // per channel, kNoAudioSource when free
  AudioSourceId nextId_ = 1;
  float listenerVolume_ = 1;
  glm::vec3 listenerPosition_{0.0f};
  glm::quat listenerRotation_{1, 0, 0, 0};
  int deviceRate_ = 0, deviceChannels_ = 0, deviceBytesPerFrame_ = 0;
  bool open_ = false;
};

// The sound card when there is one, else the headless backend (which keeps
// time, so the game behaves the same, silently); the reason goes to the log.
std::unique_ptr<AudioService> CreateDesktopAudio();

}  // namespace rd
