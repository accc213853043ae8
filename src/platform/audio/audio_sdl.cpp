#include "platform/audio/audio_sdl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/audio/wav_info.h"
#include "platform/core/log.h"

namespace rd {
namespace {

float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

Mix_Chunk* AsChunk(void* p) { return static_cast<Mix_Chunk*>(p); }

// Channels and rate as the file states them (the mixer converts every chunk
// to the device's format, so the chunk no longer knows). WAV through its
// header reader; Ogg Vorbis from the identification header that opens the
// first page: "\x01vorbis", version (4 bytes), channels (1), rate (4, LE).
bool FileFormat(const std::filesystem::path& file, int* channels, int* rate) {
  WavInfo wav;
  if (ReadWavInfoFile(file, &wav, nullptr)) {
    *channels = wav.channels;
    *rate = wav.sampleRate;
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  char head[128] = {};
  in.read(head, sizeof head);
  const std::streamsize n = in.gcount();
  if (n < 4 || std::memcmp(head, "OggS", 4) != 0) return false;
  for (std::streamsize i = 0; i + 16 <= n; ++i) {
    if (std::memcmp(head + i, "\x01vorbis", 7) != 0) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(head + i + 11);
    *channels = p[0];
    *rate = static_cast<int>(p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<uint32_t>(p[4]) << 24));
    return true;
  }
  return false;
}

// Holds the process's stderr on /dev/null for its scope. Opening a sound
// device on a machine that has none makes the sound library under SDL
// print a dozen lines straight to the stream; the reason that matters
// comes back through SDL_GetError and goes to the log as one line instead.
// Only around the device's opening, at start-up, before other threads
// have anything to say.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::Open(std::string* error) {
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("cannot start SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  // 1024 frames at 44.1 kHz is 23 ms of latency: short enough for a shot
  // to sound with its flash, long enough not to crackle on a busy frame.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    if (error) *error = std::string("cannot open the sound device: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerAudio> a(new SdlMixerAudio());
  a->open_ = true;
  Uint16 format = 0;
  Mix_QuerySpec(&a->deviceRate_, &format, &a->deviceChannels_);
  a->deviceBytesPerFrame_ = SDL_AUDIO_BITSIZE(format) / 8 * a->deviceChannels_;
  a->channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(32)), kNoAudioSource);
  return a;
}

SdlMixerAudio::~SdlMixerAudio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [name, clip] : clips_) Mix_FreeChunk(AsChunk(clip.chunk));
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const AudioClip* SdlMixerAudio::LoadClip(const std::filesystem::path& file, std::string_view name,
                                         std::string* error) {
  if (auto it = clips_.find(name); it != clips_.end()) {
    if (it->second.info.path == file) return &it->second.info;
    if (error) {
      *error = file.string() + ": clip name \"" + std::string(name) + "\" is already used by " +
               it->second.info.path.string();
    }
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
  if (!chunk) {
    if (error) *error = file.string() + ": cannot load the sound (" + Mix_GetError() + ")";
    return nullptr;
  }
  Clip c;
  c.chunk = chunk;
  c.info.name = std::string(name);
  c.info.path = file;
  const int frameBytes = std::max(1, deviceBytesPerFrame_);
  c.info.length = deviceRate_ > 0 ? static_cast<double>(chunk->alen / frameBytes) / deviceRate_ : 0;
  if (!FileFormat(file, &c.info.channels, &c.info.sampleRate)) {
    c.info.channels = deviceChannels_;
    c.info.sampleRate = deviceRate_;
  }
  return &clips_.emplace(c.info.name, std::move(c)).first->second.info;
}

const AudioClip* SdlMixerAudio::FindClip(std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second.info;
}

SdlMixerAudio::Source* SdlMixerAudio::Find(AudioSourceId id) {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

const SdlMixerAudio::Source* SdlMixerAudio::Find(AudioSourceId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

AudioSourceId SdlMixerAudio::CreateSource() {
  const AudioSourceId id = nextId_++;
  sources_.emplace(id, Source{});
  return id;
}

void SdlMixerAudio::DestroySource(AudioSourceId id) {
  Source* s = Find(id);
  if (!s) return;
  Halt(id, *s);
  sources_.erase(id);
}

bool SdlMixerAudio::Playing(AudioSourceId id, const Source& s) const {
  return s.channel >= 0 && channelOwner_[s.channel] == id && Mix_Playing(s.channel);
}

void SdlMixerAudio::Halt(AudioSourceId id, Source& s) {
  if (s.channel >= 0 && channelOwner_[s.channel] == id) {
    Mix_HaltChannel(s.channel);
    channelOwner_[s.channel] = kNoAudioSource;
  }
  s.channel = -1;
}

void SdlMixerAudio::SetClip(AudioSourceId id, const AudioClip* clip) {
  Source* s = Find(id);
  if (!s) return;
  Halt(id, *s);
  s->clip = nullptr;
  if (!clip) return;
  // Only clips this service loaded can play; a pointer from elsewhere
  // leaves the source silent, like no clip.
  auto it = clips_.find(clip->name);
  if (it != clips_.end() && &it->second.info == clip) s->clip = &it->second;
}

void SdlMixerAudio::Play(AudioSourceId id) {
  Source* s = Find(id);
  if (!s || !s->clip) return;
  Halt(id, *s);
  int channel = -1;
  for (size_t i = 0; i < channelOwner_.size() && channel < 0; ++i) {
    if (!Mix_Playing(static_cast<int>(i))) channel = static_cast<int>(i);
  }
  if (channel < 0) {
    const int have = static_cast<int>(channelOwner_.size());
    if (have >= kMaxChannels) {
      Log::Write("Audio: all " + std::to_string(kMaxChannels) + " channels are busy; \"" + s->clip->info.name +
                 "\" is not played");
      return;
    }
    const int grown = Mix_AllocateChannels(std::min(kMaxChannels, have * 2));
    channelOwner_.resize(static_cast<size_t>(grown), kNoAudioSource);
    channel = have;
  }
  // The previous owner of a channel that played out lets go of it here.
  if (AudioSourceId old = channelOwner_[channel]; old != kNoAudioSource) {
    if (Source* o = Find(old)) o->channel = -1;
  }
  channelOwner_[channel] = id;
  s->channel = channel;
  ApplyVolume(*s);
  if (Mix_PlayChannel(channel, AsChunk(s->clip->chunk), s->loop ? -1 : 0) < 0) {
    channelOwner_[channel] = kNoAudioSource;
    s->channel = -1;
  }
}

void SdlMixerAudio::Stop(AudioSourceId id) {
  if (Source* s = Find(id)) Halt(id, *s);
}

bool SdlMixerAudio::IsPlaying(AudioSourceId id) const {
  const Source* s = Find(id);
  return s && Playing(id, *s);
}

float SdlMixerAudio::Gain(const Source& s) const {
  float gain = s.volume * (s.ignoreListenerVolume ? 1.0f : listenerVolume_);
  const float distance = glm::length(s.position - listenerPosition_);
  if (distance > s.minDistance) gain *= s.minDistance / distance;
  return Clamp01(gain);
}

float SdlMixerAudio::PanOf(const Source& s) const {
  const glm::vec3 to = s.position - listenerPosition_;
  const float distance = glm::length(to);
  // Closer than this the direction is noise; such a source is at the ears.
  if (!(distance > 1e-3f)) return 0;
  return std::clamp(glm::dot(to / distance, listenerRotation_ * glm::vec3(1, 0, 0)), -1.0f, 1.0f);
}

float SdlMixerAudio::Pan(AudioSourceId id) const {
  const Source* s = Find(id);
  return s ? PanOf(*s) : 0.0f;
}

void SdlMixerAudio::EarGains(float pan, float* left, float* right) {
  const float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
  const float far = std::min(1.0f, std::sqrt(2.0f) * std::cos((std::abs(p) + 1) * glm::pi<float>() / 4));
  *left = p > 0 ? std::max(0.0f, far) : 1.0f;
  *right = p < 0 ? std::max(0.0f, far) : 1.0f;
}

float SdlMixerAudio::HeardVolume(AudioSourceId id) const {
  const Source* s = Find(id);
  return s && Playing(id, *s) ? Gain(*s) : 0.0f;
}

void SdlMixerAudio::ApplyVolume(const Source& s) {
  if (s.channel < 0) return;
  Mix_Volume(s.channel, static_cast<int>(std::lround(Gain(s) * MIX_MAX_VOLUME)));
  float left = 1, right = 1;
  EarGains(PanOf(s), &left, &right);
  // 255 on both ears removes the mixer's panning effect from the channel,
  // so centred sounds cost nothing extra to mix.
  Mix_SetPanning(s.channel, static_cast<Uint8>(std::lround(left * 255)), static_cast<Uint8>(std::lround(right * 255)));
}

void SdlMixerAudio::SetVolume(AudioSourceId id, float volume) {
  Source* s = Find(id);
  if (!s) return;
  s->volume = Clamp01(volume);
  if (Playing(id, *s)) ApplyVolume(*s);
}

// A looping flag changed while playing takes effect at the next Play: the
// mixer fixes a channel's loop count when it starts.
void SdlMixerAudio::SetLoop(AudioSourceId id, bool loop) {
  if (Source* s = Find(id)) s->loop = loop;
}

void SdlMixerAudio::SetMinDistance(AudioSourceId id, float distance) {
  if (Source* s = Find(id)) s->minDistance = std::isnan(distance) ? 0.0f : std::max(0.0f, distance);
}

void SdlMixerAudio::SetPosition(AudioSourceId id, glm::vec3 position) {
  if (Source* s = Find(id)) s->position = position;
}

void SdlMixerAudio::SetIgnoreListenerVolume(AudioSourceId id, bool ignore) {
  Source* s = Find(id);
  if (!s) return;
  s->ignoreListenerVolume = ignore;
  if (Playing(id, *s)) ApplyVolume(*s);
}

void SdlMixerAudio::SetListenerVolume(float volume) {
  listenerVolume_ = Clamp01(volume);
  for (auto& [id, s] : sources_)
    if (Playing(id, s)) ApplyVolume(s);
}

void SdlMixerAudio::Advance(double realSeconds) {
  for (auto& [id, s] : sources_) {
    if (s.channel < 0) continue;
    if (Playing(id, s)) {
      ApplyVolume(s);
    } else {
      if (channelOwner_[s.channel] == id) channelOwner_[s.channel] = kNoAudioSource;
      s.channel = -1;
    }
  }
}

std::unique_ptr<AudioService> CreateDesktopAudio() {
  std::string why;
  if (auto a = SdlMixerAudio::Open(&why)) return a;
  Log::Write("Audio: " + why + "; playing silently");
  return CreateHeadlessAudio();
}

}  // namespace rd
