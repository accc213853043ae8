// An audio source on an object: one voice of the audio service that follows
// its object's position. It owns its service source for its whole life.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/component.h"

namespace rd {

class AudioSource final : public Component {
  RD_COMPONENT(AudioSource)
 public:
  const AudioClip* clip = nullptr;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = true;
  float minDistance = 1;
  bool ignoreListenerVolume = false;

  ~AudioSource() override;
  static void Describe(Fields<AudioSource>& f);

  void Play();
  void Stop();
  bool isPlaying() const;
  void SetClip(const AudioClip* c);
  void SetVolume(float v);
  void SetLoop(bool l);
  void SetMinDistance(float d);
  void SetIgnoreListenerVolume(bool ignore);
  AudioSourceId sourceId() const { return id_; }

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnLateFrame() override;

 private:
  void Apply();
  AudioService* service_ = nullptr;
  AudioSourceId id_ = kNoAudioSource;
};

}  // namespace rd
