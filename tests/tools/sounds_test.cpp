// The synthesised sound clips: the synthesiser writes the same bytes on every
// run, each clip is a mono 16-bit file that is audible and of a length that
// suits its use, the committed clips are the synthesiser's current output, and
// the level's audio manager template finds every clip it names.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "level/services/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/wav_info.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Samples of a 16-bit PCM file as [-1, 1], from its "data" chunk.
std::vector<double> Samples(const std::string& bytes) {
  std::vector<double> out;
  const size_t data = bytes.find("data", 12);
  if (data == std::string::npos) return out;
  for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[i]);
    const auto hi = static_cast<unsigned char>(bytes[i + 1]);
    out.push_back(static_cast<int16_t>(lo | (hi << 8)) / 32768.0);
  }
  return out;
}

#ifdef REDOUBT_SYNTH
class SynthTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::temp_directory_path() / ("redoubt-synth-" + std::to_string(::getpid())));
    fs::remove_all(*root_);
    for (const char* run : {"a", "b"}) {
      const std::string cmd = std::string("\"") + REDOUBT_SYNTH + "\" \"" + (*root_ / run).string() + "\" > /dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete root_;
  }
  static std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".wav") names.insert(e.path().stem().string());
    return names;
  }
  // Suite lifetime: both runs are rendered once for all tests.
  static fs::path* root_;
};
fs::path* SynthTest::root_ = nullptr;

TEST_F(SynthTest, TwoRunsWriteTheSameBytes) {
  const auto names = Names(*root_ / "a");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, Names(*root_ / "b"));
  for (const std::string& n : names) {
    EXPECT_TRUE(ReadBytes(*root_ / "a" / (n + ".wav")) == ReadBytes(*root_ / "b" / (n + ".wav"))) << n;
  }
}

TEST_F(SynthTest, EveryClipIsAudibleMonoPcmOfASaneLength) {
  uintmax_t total = 0;
  for (const std::string& n : Names(*root_ / "a")) {
    SCOPED_TRACE(n);
    const fs::path file = *root_ / "a" / (n + ".wav");
    total += fs::file_size(file);
    WavInfo info;
    std::string error;
    ASSERT_TRUE(ReadWavInfoFile(file, &info, &error)) << error;
    EXPECT_EQ(info.formatTag, 1);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 22050);
    const bool music = n.starts_with("music");
    if (music) {
      EXPECT_GE(info.seconds, 16.0);
      EXPECT_LE(info.seconds, 30.0);
    } else {
      // Long enough to hear, short enough not to hold one of the 20 effect
      // sources for long.
      EXPECT_GE(info.seconds, 0.15);
      EXPECT_LE(info.seconds, 4.0);
    }

    const std::vector<double> s = Samples(ReadBytes(file));
    ASSERT_EQ(s.size(), info.frames);
    double peak = 0, energy = 0, mean = 0;
    for (double v : s) {
      peak = std::max(peak, std::abs(v));
      energy += v * v;
      mean += v;
    }
    const double rms = std::sqrt(energy / static_cast<double>(s.size()));
    EXPECT_GT(rms, 0.03) << "too quiet to hear in a mix";
    EXPECT_LT(peak, 0.99) << "clipped";
    EXPECT_LT(std::abs(mean / static_cast<double>(s.size())), 0.01) << "DC offset";
    if (music) {
      // Seamless: the jump from the last sample to the first is no bigger
      // than the steps inside the loop.
      double steepest = 0;
      for (size_t i = 1; i < s.size(); ++i) steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
      EXPECT_LE(std::abs(s.front() - s.back()), steepest * 0.5);
      EXPECT_GT(std::abs(s.front()) + std::abs(s.back()), 0.0) << "a loop that starts and ends in silence has a gap";
    } else {
      // Effects sound at once (a lead-in of silence would lag the event)
      // and end without a click.
      double opening = 0;
      for (size_t i = 0; i < std::min<size_t>(s.size(), 22050 / 20); ++i) opening = std::max(opening, std::abs(s[i]));
      EXPECT_GT(opening, 0.05) << "silent for the first 50 ms";
      EXPECT_LT(std::abs(s.back()), 0.01);
    }
  }
  EXPECT_LT(total, 2u * 1024 * 1024) << "the clips are shipped with the game";
}

TEST_F(SynthTest, CommittedClipsAreTheSynthesisersOutput) {
  const fs::path shipped = fs::path(REDOUBT_CONTENT_DIR) / "audio";
  for (const std::string& n : Names(*root_ / "a")) {
    EXPECT_TRUE(ReadBytes(shipped / (n + ".wav")) == ReadBytes(*root_ / "a" / (n + ".wav")))
        << n << ".wav differs from the synthesiser's output: run tools/make-sounds.sh";
  }
}
#endif

TEST(ShippedSoundsTest, TheLevelAudioTemplateFindsEveryClip) {
  Engine engine(EngineOptions{REDOUBT_CONTENT_DIR});
  std::string error;
  Object* tmpl = engine.resources().LoadTemplate("Level/AudioManager", &error);
  ASSERT_NE(tmpl, nullptr) << error;
  const auto* am = tmpl->GetComponent<AudioManager>();
  ASSERT_NE(am, nullptr);
  const AudioClip* named[] = {am->waveClearedSound,  am->newWaveSound,         am->gameWonSound,
                              am->gameLostSound,     am->towerBuildingSound,   am->towerBuiltSound,
                              am->towerSoldSound,    am->perkUnlockSound,      am->abilityActivateSound,
                              am->abilityReadySound, am->energyFullSound,      am->actionFailedSound};
  std::set<const AudioClip*> distinct;
  for (const AudioClip* c : named) {
    ASSERT_NE(c, nullptr);
    EXPECT_GT(c->length, 0.1) << c->name;
    distinct.insert(c);
  }
  EXPECT_EQ(distinct.size(), std::size(named)) << "two named sounds share a clip";
  ASSERT_FALSE(am->musicList.empty());
  for (const AudioClip* c : am->musicList) {
    ASSERT_NE(c, nullptr);
    EXPECT_GT(c->length, 10.0) << c->name;
  }
}

}  // namespace
}  // namespace rd
