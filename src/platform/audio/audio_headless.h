// The headless audio backend for tests and headless runs: clip
// lengths come from the WAV header (wav_info.h), playback is a play head that
// Advance moves, and everything a listener would notice is appended to an
// event list that tests read and clear. Nothing is decoded or heard. The list
// is a window of the most recent events (recent_window.h, 4096 unless the
// constructor or SetEventWindow says otherwise) with a total of all ever
// recorded, so a long headless run does not grow without end.
//
// Recorded events are the calls that start, stop or change the loudness of a
// sound: Create, Destroy, Clip, Play, Stop, Ended (a clip that played out by
// itself), Volume and ListenerVolume. Setting the loop flag, the minimum
// distance, the position or the listener-volume switch, and moving the
// listener, are configuration and are read from Source() and the listener
// getters instead, so that a source following a moving object does
// not flood the list. Calls with unknown ids record nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/recent_window.h"

namespace rd {

class HeadlessAudio final : public AudioService {
 public:
  enum class EventKind : uint8_t { Create, Destroy, Clip, Play, Stop, Ended, Volume, ListenerVolume };

  struct Event {
    uint64_t sequence = 0;  // counts from 1 over the service's life; ClearEvents does not reset it
    AudioSourceId source = kNoAudioSource;  // kNoAudioSource for ListenerVolume
    EventKind kind = EventKind::Play;
    std::string clip;      // the source's clip name at the time, empty when none
    glm::vec3 position{0.0f};
    float volume = 0;      // the source's own volume; the listener volume for ListenerVolume
  };

  // A source's state as the game left it.
  struct SourceState {
    const AudioClip* clip = nullptr;
    float volume = 1;
    bool loop = false;
    float minDistance = 1;
    glm::vec3 position{0.0f};
    bool ignoreListenerVolume = false;
    bool playing = false;
    double playhead = 0;  // seconds into the clip
  };

  explicit HeadlessAudio(size_t eventWindow = RecentWindow<Event>::kDefaultCapacity) : events_(eventWindow) {}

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

  // Tests give clips without files: a clip of `length` seconds, mono 44.1 kHz.
  // A clip already known by that name is changed in place, so sources that
  // hold it keep a valid pointer.
  const AudioClip* AddClip(std::string_view name, double length);

  // The most recent events, oldest first; Total() counts every one recorded.
  const RecentWindow<Event>& Events() const { return events_; }
  std::vector<Event> EventsOf(EventKind kind) const;
  void ClearEvents() { events_.clear(); }
  void SetEventWindow(size_t events) { events_.SetCapacity(events); }

  // nullptr for unknown or destroyed ids.
  const SourceState* Source(AudioSourceId id) const;
  size_t SourceCount() const { return sources_.size(); }
  // Volume times the listener volume unless the source ignores it; 0 when the
  // source is not playing. Distance attenuation is not modelled.
  float HeardVolume(AudioSourceId id) const;
  glm::vec3 ListenerPosition() const { return listenerPosition_; }
  glm::quat ListenerRotation() const { return listenerRotation_; }

 private:
  void Record(AudioSourceId id, EventKind kind);
  SourceState* Find(AudioSourceId id);

  // Clips by name; std::map keeps element addresses stable, so the pointers
  // handed out stay valid as more clips are loaded.
  std::map<std::string, AudioClip, std::less<>> clips_;
  std::map<AudioSourceId, SourceState> sources_;
  AudioSourceId nextId_ = 1;
  uint64_t nextSequence_ = 1;
  float listenerVolume_ = 1;
  glm::vec3 listenerPosition_{0.0f};
  glm::quat listenerRotation_{1, 0, 0, 0};
  RecentWindow<Event> events_;
};

const char* ToString(HeadlessAudio::EventKind kind);

}  // namespace rd
