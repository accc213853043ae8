/*
 * Plays nothing: it models sounds as per-source state plus a log of events. The calls look a
 * source up by id, change its state and, for changes that have an event kind, pass through Record,
 * which copies the source as it then stands into the event window. Loop, distance, position and
 * the ignore flag are stored without an event. Playheads move on only in Advance, which also ends
 * clips. Play and SetClip together keep the rule that a playing source has a clip, and Advance
 * relies on it.
 */
#include "platform/audio/audio_headless.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/wav_info.h"

namespace rd {
namespace {

// NaN is tested first because std::clamp would hand it back unchanged, and it would then spread
// into every product of volumes.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

const char* ToString(HeadlessAudio::EventKind kind) {
  switch (kind) {
    case HeadlessAudio::EventKind::Create: return "Create";
    case HeadlessAudio::EventKind::Destroy: return "Destroy";
    case HeadlessAudio::EventKind::Clip: return "Clip";
    case HeadlessAudio::EventKind::Play: return "Play";
    case HeadlessAudio::EventKind::Stop: return "Stop";
    case HeadlessAudio::EventKind::Ended: return "Ended";
    case HeadlessAudio::EventKind::Volume: return "Volume";
    case HeadlessAudio::EventKind::ListenerVolume: return "ListenerVolume";
  }
  return "?";
}

const AudioClip* HeadlessAudio::LoadClip(const std::filesystem::path& file, std::string_view name,
                                         std::string* error) {
  if (auto it = clips_.find(name); it != clips_.end()) {
    // Paths are compared as written, so two spellings of one file count as different files and the
    // second load fails.
    if (it->second.path == file) return &it->second;
    if (error) {
      *error = file.string() + ": clip name \"" + std::string(name) + "\" is already used by " +
               it->second.path.string();
    }
    return nullptr;
  }
  WavInfo info;
  if (!ReadWavInfoFile(file, &info, error)) return nullptr;
  AudioClip clip;
  clip.name = std::string(name);
  clip.path = file;
  clip.length = info.seconds;
  clip.channels = info.channels;
  clip.sampleRate = info.sampleRate;
  return &clips_.emplace(clip.name, std::move(clip)).first->second;
}

// Registers a clip with no file behind it. An existing clip of that name is overwritten in place,
// so sources already pointing at it see the new length. The path is left empty, so a later
// LoadClip of a real file under the name is refused.
const AudioClip* HeadlessAudio::AddClip(std::string_view name, double length) {
  AudioClip& clip = clips_[std::string(name)];
  clip.name = std::string(name);
  clip.path.clear();
  // A negative or NaN length becomes 0; the order of the arguments matters for NaN.
  clip.length = std::max(0.0, length);
  clip.channels = 1;
  clip.sampleRate = 44100;
  return &clip;
}

const AudioClip* HeadlessAudio::FindClip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

AudioSourceId HeadlessAudio::CreateSource() {
  const AudioSourceId id = nextId_++;
  sources_.emplace(id, SourceState{});
  // Recorded once the source is in the table; before that, Record would find no source and log the
  // listener volume instead.
  Record(id, EventKind::Create);
  return id;
}

void HeadlessAudio::DestroySource(AudioSourceId id) {
  if (!Find(id)) return;
  // Recorded before the erase, so the event still carries the source's last clip, position and
  // volume.
  Record(id, EventKind::Destroy);
  sources_.erase(id);
}

void HeadlessAudio::SetClip(AudioSourceId id, const AudioClip* clip) {
  SourceState* s = Find(id);
  if (!s) return;
  // Replacing the clip of a playing source logs Clip alone, with no Stop event.
  s->playing = false;
  s->playhead = 0;
  s->clip = clip;
  Record(id, EventKind::Clip);
}

void HeadlessAudio::Play(AudioSourceId id) {
  SourceState* s = Find(id);
  if (!s || !s->clip) return;
  s->playing = true;
  s->playhead = 0;
  Record(id, EventKind::Play);
}

void HeadlessAudio::Stop(AudioSourceId id) {
  SourceState* s = Find(id);
  if (!s) return;
  const bool was = s->playing;
  s->playing = false;
  s->playhead = 0;
  // Stopping a silent source changes nothing anyone hears.
  if (was) Record(id, EventKind::Stop);
}

bool HeadlessAudio::IsPlaying(AudioSourceId id) const {
  const SourceState* s = Source(id);
  return s && s->playing;
}

void HeadlessAudio::SetVolume(AudioSourceId id, float volume) {
  SourceState* s = Find(id);
  if (!s) return;
  s->volume = Clamp01(volume);
  Record(id, EventKind::Volume);
}

void HeadlessAudio::SetLoop(AudioSourceId id, bool loop) {
  if (SourceState* s = Find(id)) s->loop = loop;
}

void HeadlessAudio::SetMinDistance(AudioSourceId id, float distance) {
  if (SourceState* s = Find(id)) s->minDistance = std::max(0.0f, distance);
}

void HeadlessAudio::SetPosition(AudioSourceId id, glm::vec3 position) {
  if (SourceState* s = Find(id)) s->position = position;
}

void HeadlessAudio::SetIgnoreListenerVolume(AudioSourceId id, bool ignore) {
  if (SourceState* s = Find(id)) s->ignoreListenerVolume = ignore;
}

void HeadlessAudio::SetListenerVolume(float volume) {
  listenerVolume_ = Clamp01(volume);
  Record(kNoAudioSource, EventKind::ListenerVolume);
}

void HeadlessAudio::Advance(double realSeconds) {
  // Written as a negated test so that NaN is turned away along with zero and negative steps.
  if (!(realSeconds > 0)) return;
  // Ids ascend in creation order, so clips ending in the same step are
  // reported in that order.
  for (auto& [id, s] : sources_) {
    if (!s.playing) continue;
    const double length = s.clip->length;
    s.playhead += realSeconds;
    if (s.playhead < length) continue;
    // A looping clip keeps the overshoot: at length 2, a playhead of 1.5 moved on by 5 gives 6.5
    // and wraps to 0.5. A zero-length clip ends even when looping, since fmod by 0 would give NaN.
    if (s.loop && length > 0) {
      s.playhead = std::fmod(s.playhead, length);
    } else {
      s.playing = false;
      s.playhead = 0;
      Record(id, EventKind::Ended);
    }
  }
}

// Returns copies, so the result stays valid when later events reuse the window's slots.
std::vector<HeadlessAudio::Event> HeadlessAudio::EventsOf(EventKind kind) const {
  std::vector<Event> out;
  for (const Event& e : events_) {
    if (e.kind == kind) out.push_back(e);
  }
  return out;
}

const HeadlessAudio::SourceState* HeadlessAudio::Source(AudioSourceId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

HeadlessAudio::SourceState* HeadlessAudio::Find(AudioSourceId id) {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

// Distance plays no part here: volume 0.5 under listener volume 0.4 gives 0.2, or 0.5 when the
// source ignores the listener.
float HeadlessAudio::HeardVolume(AudioSourceId id) const {
  const SourceState* s = Source(id);
  if (!s || !s->playing) return 0;
  return s->ignoreListenerVolume ? s->volume : s->volume * listenerVolume_;
}

void HeadlessAudio::Record(AudioSourceId id, EventKind kind) {
  // Into the window's slot, keeping the room of the clip name it held: the
  // demo's sounds are recorded for hours without allocating.
  // A new slot's name gets room for most clip names at once; otherwise the
  // window would keep growing names for as long as a longer one had not yet
  // reached every slot.
  constexpr size_t kClipNameRoom = 47;
  Event& e = events_.PushReused();
  std::string clip = std::move(e.clip);
  clip.clear();
  if (clip.capacity() < kClipNameRoom) clip.reserve(kClipNameRoom);
  // Clears what the slot's previous event left behind. The name was moved out beforehand because
  // this assignment could drop its buffer.
  e = Event{};
  e.clip = std::move(clip);
  e.sequence = nextSequence_++;
  e.source = id;
  e.kind = kind;
  if (const SourceState* s = Source(id)) {
    if (s->clip) e.clip.assign(s->clip->name);
    e.position = s->position;
    e.volume = s->volume;
  } else {
    // With no source behind the id, as when SetListenerVolume passes kNoAudioSource, the event
    // carries the already clamped listener volume.
    e.volume = listenerVolume_;
  }
}

std::unique_ptr<AudioService> CreateHeadlessAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace rd
