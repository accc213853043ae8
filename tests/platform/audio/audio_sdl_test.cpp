// The SDL_mixer audio backend on SDL's silent "dummy" device, which consumes
// sound in real time like a sound card: clip facts, sources owning their
// mixer channels, clips playing out, and the loudness and panning rules.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_sdl.h"

namespace rd {
namespace {

// A 16-bit PCM WAV of silence.
std::filesystem::path WriteWav(const std::string& name, int channels, int rate, int frames) {
  const auto path = std::filesystem::temp_directory_path() / ("redoubt_audio_sdl_" + name + ".wav");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(data);
  const std::vector<char> zeros(data, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  return path;
}

class SdlAudioTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // tests make no noise
    std::string error;
    audio_ = SdlMixerAudio::Open(&error);
    if (!audio_) GTEST_SKIP() << "no mixer device: " << error;
  }

  const AudioClip* Load(const std::string& name, int channels, int rate, int frames) {
    std::string error;
    const AudioClip* c = audio_->LoadClip(WriteWav(name, channels, rate, frames), name, &error);
    EXPECT_NE(c, nullptr) << error;
    return c;
  }

  AudioSourceId Source(const AudioClip* clip, bool loop = false) {
    const AudioSourceId id = audio_->CreateSource();
    audio_->SetClip(id, clip);
    audio_->SetLoop(id, loop);
    return id;
  }

  // Waits until `done` or two seconds of real time pass. No Advance, so a
  // source whose clip ended still remembers its channel number: the case in
  // which a channel handed to another source must not revive it.
  template <typename F>
  bool WaitUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::unique_ptr<SdlMixerAudio> audio_;
};

TEST_F(SdlAudioTest, ClipKeepsTheFilesFormatAndItsLengthAfterConversion) {
  // The mixer resamples to the device's rate; the length must not change.
  const AudioClip* c = Load("quarter_mono_22k", 1, 22050, 22050 / 4);
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->length, 0.25, 0.002);
  EXPECT_EQ(c->channels, 1);
  EXPECT_EQ(c->sampleRate, 22050);

  std::string error;
  EXPECT_EQ(audio_->LoadClip(c->path, "quarter_mono_22k", &error), c);
  EXPECT_EQ(audio_->LoadClip(WriteWav("other", 2, 44100, 100), "quarter_mono_22k", &error), nullptr);
  EXPECT_NE(error.find("already used"), std::string::npos) << error;
}

TEST_F(SdlAudioTest, SourcesPlayAndStopIndependentlyBeyondTheFirstChannels) {
  const AudioClip* c = Load("long", 1, 44100, 44100 * 3);
  ASSERT_NE(c, nullptr);
  std::vector<AudioSourceId> ids;
  for (int i = 0; i < 40; ++i) ids.push_back(Source(c));
  for (AudioSourceId id : ids) audio_->Play(id);
  for (AudioSourceId id : ids) EXPECT_TRUE(audio_->IsPlaying(id)) << "source " << id;
  EXPECT_GE(audio_->ChannelCount(), 40);

  audio_->Stop(ids[0]);
  audio_->DestroySource(ids[1]);
  EXPECT_FALSE(audio_->IsPlaying(ids[0]));
  EXPECT_FALSE(audio_->IsPlaying(ids[1]));
  EXPECT_TRUE(audio_->IsPlaying(ids[2]));
  audio_->SetClip(ids[2], c);  // a new clip stops it
  EXPECT_FALSE(audio_->IsPlaying(ids[2]));
}

TEST_F(SdlAudioTest, ShortClipPlaysOutAndItsChannelServesAnotherSource) {
  const AudioClip* blip = Load("blip", 1, 44100, 44100 / 20);
  const AudioClip* hum = Load("hum", 1, 44100, 44100 / 20);
  ASSERT_TRUE(blip && hum);
  const AudioSourceId once = Source(blip), looping = Source(hum, true);
  audio_->Play(once);
  audio_->Play(looping);
  ASSERT_TRUE(WaitUntil([&] { return !audio_->IsPlaying(once); })) << "a 50 ms clip still plays after 2 s";
  EXPECT_TRUE(audio_->IsPlaying(looping));

  // The next source may take the finished one's channel; that must not make
  // the finished one play again.
  const AudioSourceId next = Source(blip);
  audio_->Play(next);
  EXPECT_TRUE(audio_->IsPlaying(next));
  EXPECT_FALSE(audio_->IsPlaying(once));
  audio_->Stop(once);
  EXPECT_TRUE(audio_->IsPlaying(next)) << "stopping the finished source silenced its channel's new owner";
  audio_->Advance(1.0 / 60);
  EXPECT_TRUE(audio_->IsPlaying(next));
  EXPECT_TRUE(audio_->IsPlaying(looping));
}

TEST_F(SdlAudioTest, LoudnessFallsWithDistanceBeyondTheMinimumDistance) {
  const AudioClip* c = Load("tone", 1, 44100, 44100 * 3);
  ASSERT_NE(c, nullptr);
  audio_->SetListenerVolume(0.5f);
  audio_->SetListenerPosition({0, 0, 0});
  struct Case {
    const char* what;
    glm::vec3 position;
    float minDistance;
    bool ignoreListener;
    float heard;
  };
  const Case cases[] = {
      {"inside the minimum distance", {0, 0, 0.5f}, 1, false, 0.8f * 0.5f},
      {"four times the minimum distance", {0, 4, 0}, 1, false, 0.8f * 0.5f * 0.25f},
      {"far, ignoring the listener volume", {4, 0, 0}, 2, true, 0.8f * 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const AudioSourceId id = Source(c);
    audio_->SetVolume(id, 0.8f);
    audio_->SetPosition(id, k.position);
    audio_->SetMinDistance(id, k.minDistance);
    audio_->SetIgnoreListenerVolume(id, k.ignoreListener);
    EXPECT_EQ(audio_->HeardVolume(id), 0.0f) << "silent before Play";
    audio_->Play(id);
    EXPECT_NEAR(audio_->HeardVolume(id), k.heard, 1e-6f);
  }
}

TEST_F(SdlAudioTest, SourcesPanTowardsTheEarOnTheirSide) {
  const AudioClip* c = Load("pan", 1, 44100, 44100 * 3);
  ASSERT_NE(c, nullptr);
  // The listener turned to face world +x: its right ear points along -z.
  audio_->SetListenerPosition({10, 0, 0});
  audio_->SetListenerRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  struct Case {
    const char* what;
    glm::vec3 position;
    float pan;
  };
  const Case cases[] = {
      {"straight ahead", {30, 0, 0}, 0},
      {"at the listener", {10, 0, 0}, 0},
      {"to the right", {10, 0, -5}, 1},
      {"to the left", {10, 0, 5}, -1},
      {"ahead and to the left", {15, 0, 5}, -0.70710678f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const AudioSourceId id = Source(c);
    audio_->SetPosition(id, k.position);
    audio_->Play(id);
    EXPECT_NEAR(audio_->Pan(id), k.pan, 1e-5f);
  }
}

TEST(SdlAudioPanTest, TheNearEarKeepsFullGainAndTheFarOneFalls) {
  struct Case {
    float pan, left, right;
  };
  const Case cases[] = {
      {0, 1, 1},
      {1, 0, 1},
      {-1, 1, 0},
      {0.5f, 0.5411961f, 1},  // sqrt(2) cos(3 pi / 8)
      {-0.5f, 1, 0.5411961f},
      {3, 0, 1},  // out of range clamps
  };
  for (const Case& k : cases) {
    float left = -1, right = -1;
    SdlMixerAudio::EarGains(k.pan, &left, &right);
    EXPECT_NEAR(left, k.left, 1e-5f) << "pan " << k.pan;
    EXPECT_NEAR(right, k.right, 1e-5f) << "pan " << k.pan;
  }
}

}  // namespace
}  // namespace rd
