/*
 * Builds small WAV files as byte vectors, feeds them to ReadWavInfo, and drives HeadlessAudio
 * through loading, playback and volume. The byte writers fill chunk bodies, Chunk adds a header
 * and Riff wraps the chunks into a file, so a test can damage one part and leave the rest valid.
 * Parser tests stay in memory; LoadClip tests go through real files held by TempFile. Playback
 * tests move time with Advance, so they never wait on the clock, and read the outcome from source
 * state and the event log.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_headless.h"
#include "platform/audio/wav_info.h"

namespace rd {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = HeadlessAudio::EventKind;

// Writes the low byte first, as RIFF requires, whatever the host's byte order: 0xFFFE becomes FE
// FF.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
// Copies exactly four characters and no terminator, so a three-letter tag carries its own trailing
// space, as in "fmt ".
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes b;
  PutTag(b, tag);
  // The declared size leaves out the 8-byte header and the pad: a 5-byte body declares 5 but takes
  // 14 bytes in the file.
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);  // RIFF pads odd chunks
  return b;
}

// Produces the 16-byte basic layout: tag at byte 0, channels at 2, rate at 4, bytes per second at
// 8, block align at 12 and bits at 14. The malformed cases cut and patch the result by these
// offsets.
Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b;
  // Bytes per frame, rounded down: 2 channels of 16 bits give 4, mono 4-bit gives 0.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * align);
  Put16(b, align);
  Put16(b, bits);
  return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutTag(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutTag(b, "RIFF");
  // Counts "WAVE" and the chunks, but not the 8 bytes of tag and size before them.
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A plain PCM file of `frames` silent frames.
Bytes Wav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  return Riff({Chunk("fmt ", FmtBody(1, channels, rate, bits)), Chunk("data", Bytes(frames * channels * bits / 8))});
}

// Two of these alive at the same time need different names, because the seed part of the path is
// the same for both.
class TempFile {
 public:
  TempFile(const std::string& name, const Bytes& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("redoubt_audio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name)) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, and the
    // file is complete before a test opens it.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(WavInfoTest, HalfSecondMono16BitFile) {
  WavInfo info;
  std::string error;
  ASSERT_TRUE(ReadWavInfo(Wav(1, 44100, 16, 22050), &info, &error)) << error;
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.frames, 22050u);
  EXPECT_DOUBLE_EQ(info.seconds, 0.5);
}

TEST(WavInfoTest, ChunkLayoutsThatWritersProduce) {
  const Bytes fmt = Chunk("fmt ", FmtBody(1, 2, 22050, 8));
  const Bytes data = Chunk("data", Bytes(22050 * 2));  // 1 s of stereo 8-bit
  Bytes list;
  PutTag(list, "INFO");
  PutTag(list, "ISFT");
  // The body comes to 4 + 4 + 4 + 3 = 15 bytes. A reader that skipped only those would look for
  // the next tag one byte too early.
  Put32(list, 3);
  list.insert(list.end(), {'a', 'b', 0});  // odd sized: a pad byte follows the chunk
  Bytes extensible = FmtBody(0xFFFE, 2, 22050, 8);
  Put16(extensible, 22);             // extension size
  Put16(extensible, 8);              // valid bits
  Put32(extensible, 3);              // channel mask
  Put16(extensible, 1);              // sub-format: PCM...
  // The body holds 26 bytes here, and 14 zeros bring it to 16 + 2 + 22 = 40.
  extensible.resize(40, 0);          // ...rest of the GUID
  // 44101 bytes hold 22050 whole frames of 2 bytes and one byte over; the length must still come
  // out as exactly 1 s.
  Bytes oddData = Chunk("data", Bytes(22050 * 2 + 1));  // a partial trailing frame

  struct Case {
    const char* what;
    Bytes file;
    double seconds;
  };
  // The float case has 8000 bytes in 4-byte frames, so 2000 frames at 8000 per second give 0.25 s.
  const Case cases[] = {
      {"data before fmt", Riff({data, fmt}), 1.0},
      {"LIST chunk with a pad byte first", Riff({Chunk("LIST", list), fmt, data}), 1.0},
      {"LIST chunk between", Riff({fmt, Chunk("LIST", list), data}), 1.0},
      {"unknown chunk after data", Riff({fmt, data, Chunk("cue ", Bytes(5))}), 1.0},
      {"extensible PCM", Riff({Chunk("fmt ", extensible), data}), 1.0},
      {"partial last frame dropped", Riff({fmt, oddData}), 1.0},
      {"32-bit float", Riff({Chunk("fmt ", FmtBody(3, 1, 8000, 32)), Chunk("data", Bytes(8000 * 4 / 4))}), 0.25},
  };
  for (const Case& c : cases) {
    WavInfo info;
    std::string error;
    ASSERT_TRUE(ReadWavInfo(c.file, &info, &error)) << c.what << ": " << error;
    EXPECT_DOUBLE_EQ(info.seconds, c.seconds) << c.what;
  }
}

TEST(WavInfoTest, MalformedFilesAreRefusedWithTheReason) {
  const Bytes fmt = Chunk("fmt ", FmtBody(1, 1, 44100, 16));
  const Bytes data = Chunk("data", Bytes(100));
  Bytes notWave = Wav(1, 44100, 16, 10);
  std::copy_n("AVI ", 4, notWave.begin() + 8);
  const Bytes whole = Riff({fmt, data});
  // The fmt chunk takes bytes 12 to 35, so the data chunk starts at 36 and its body at 44. Of 144
  // bytes 134 are kept, which leaves 90 of the declared 100.
  const Bytes truncated(whole.begin(), whole.end() - 10);
  Bytes shortFmt = FmtBody(1, 1, 44100, 16);
  shortFmt.resize(14);
  Bytes badAlign = FmtBody(1, 2, 44100, 16);
  badAlign[12] = 3;  // block align 3 for 2 x 16 bits

  struct Case {
    const char* what;
    Bytes file;
    const char* reason;  // a piece of the error text
  };
  // Each file must be refused for the fault in its label, even where another follows from it: the
  // compressed case also has a block align of 0, yet the message must speak of the format tag.
  const Case cases[] = {
      {"empty", Bytes{}, "too short"},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a RIFF file"},
      {"not WAVE", notWave, "\"AVI \", not \"WAVE\""},
      {"no fmt", Riff({data}), "no \"fmt \" chunk"},
      {"no data", Riff({fmt}), "no \"data\" chunk"},
      {"data runs past the end", truncated, "chunk \"data\" at byte 36 declares 100 bytes but only 90 remain"},
      {"fmt too short", Riff({Chunk("fmt ", shortFmt), data}), "needs at least 16"},
      {"two fmt chunks", Riff({fmt, fmt, data}), "more than one \"fmt \""},
      {"compressed", Riff({Chunk("fmt ", FmtBody(2, 1, 44100, 4)), data}), "0x0002 is compressed"},
      {"zero channels", Riff({Chunk("fmt ", FmtBody(1, 0, 44100, 16)), data}), "0 channels"},
      {"zero rate", Riff({Chunk("fmt ", FmtBody(1, 1, 0, 16)), data}), "sample rate of 0"},
      {"12-bit PCM", Riff({Chunk("fmt ", FmtBody(1, 1, 44100, 12)), data}), "12 bits"},
      {"block align", Riff({Chunk("fmt ", badAlign), data}), "block align 3 does not match 2 channels of 16 bits"},
  };
  for (const Case& c : cases) {
    WavInfo info;
    std::string error;
    EXPECT_FALSE(ReadWavInfo(c.file, &info, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": got \"" << error << "\"";
  }
}

TEST(HeadlessAudioTest, LoadClipReadsTheLengthAndKeepsOneClipPerName) {
  TempFile half("half.wav", Wav(1, 44100, 16, 22050));
  TempFile other("other.wav", Wav(2, 48000, 16, 48000));
  HeadlessAudio audio;
  std::string error;
  const AudioClip* clip = audio.LoadClip(half.path(), "build", &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->name, "build");
  EXPECT_DOUBLE_EQ(clip->length, 0.5);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->sampleRate, 44100);

  // A repeated name is accepted only with the same file, and then returns the existing clip
  // instead of a second one.
  EXPECT_EQ(audio.LoadClip(half.path(), "build", &error), clip);
  EXPECT_EQ(audio.FindClip("build"), clip);
  EXPECT_EQ(audio.LoadClip(other.path(), "build", &error), nullptr);
  EXPECT_NE(error.find("already used by"), std::string::npos) << error;
  EXPECT_DOUBLE_EQ(clip->length, 0.5);  // the first clip is untouched
}

TEST(HeadlessAudioTest, LoadClipErrorsNameTheFile) {
  TempFile bad("bad.wav", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  HeadlessAudio audio;
  std::string error;
  EXPECT_EQ(audio.LoadClip(bad.path(), "bad", &error), nullptr);
  EXPECT_EQ(error, bad.path().string() + ": no \"fmt \" chunk");
  EXPECT_EQ(audio.FindClip("bad"), nullptr);

  const auto missing = std::filesystem::temp_directory_path() / "redoubt_no_such_clip.wav";
  EXPECT_EQ(audio.LoadClip(missing, "missing", &error), nullptr);
  EXPECT_EQ(error, missing.string() + ": cannot open");
}

TEST(HeadlessAudioTest, PlayRecordsTheSoundAndAdvanceEndsItAfterItsLength) {
  HeadlessAudio audio;
  const AudioClip* clip = audio.AddClip("wave_cleared", 0.5);
  const AudioSourceId id = audio.CreateSource();
  audio.SetClip(id, clip);
  audio.SetPosition(id, {1, 2, 3});
  audio.SetVolume(id, 0.8f);
  // Creating a source records an event too, so the log is emptied to make Play its first entry.
  audio.ClearEvents();

  audio.Play(id);
  ASSERT_EQ(audio.Events().size(), 1u);
  const HeadlessAudio::Event play = audio.Events()[0];
  EXPECT_EQ(play.kind, Kind::Play);
  EXPECT_EQ(play.source, id);
  EXPECT_EQ(play.clip, "wave_cleared");
  EXPECT_EQ(play.position, glm::vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(play.volume, 0.8f);

  // The first two steps add up to 0.49 s, just short of the clip, and the third makes 0.5.
  // Reaching the length ends the sound; it need not be passed.
  audio.Advance(0.3);
  EXPECT_TRUE(audio.IsPlaying(id));
  audio.Advance(0.19);
  EXPECT_TRUE(audio.IsPlaying(id));
  audio.Advance(0.01);
  EXPECT_FALSE(audio.IsPlaying(id));
  ASSERT_EQ(audio.EventsOf(Kind::Ended).size(), 1u);
  EXPECT_GT(audio.EventsOf(Kind::Ended)[0].sequence, play.sequence);

  audio.Advance(1.0);
  EXPECT_EQ(audio.EventsOf(Kind::Ended).size(), 1u);  // ends once
  EXPECT_TRUE(audio.EventsOf(Kind::Stop).empty());     // ending by itself is not a Stop
}

TEST(HeadlessAudioTest, ReplayRestartsLoopingKeepsGoingStopIsRecorded) {
  HeadlessAudio audio;
  const AudioClip* clip = audio.AddClip("music", 2.0);
  const AudioSourceId looped = audio.CreateSource();
  const AudioSourceId once = audio.CreateSource();
  audio.SetClip(looped, clip);
  audio.SetClip(once, clip);
  audio.SetLoop(looped, true);
  audio.Play(looped);
  audio.Play(once);

  audio.Advance(1.5);
  // Without the restart this source would be at 3.0 s of a 2 s clip after the next step and have
  // ended; with it, it is at 1.5.
  audio.Play(once);  // from the start again
  audio.Advance(1.5);
  EXPECT_TRUE(audio.IsPlaying(once));
  EXPECT_TRUE(audio.IsPlaying(looped));
  // 3.0 s of play wraps round the 2 s clip to 1.0.
  EXPECT_NEAR(audio.Source(looped)->playhead, 1.0, 1e-9);

  audio.Advance(10);
  EXPECT_FALSE(audio.IsPlaying(once));
  EXPECT_TRUE(audio.IsPlaying(looped));
  EXPECT_TRUE(audio.EventsOf(Kind::Stop).empty());
  audio.Stop(looped);
  audio.Stop(looped);  // already silent: nothing more to hear
  EXPECT_EQ(audio.EventsOf(Kind::Stop).size(), 1u);
  EXPECT_FALSE(audio.IsPlaying(looped));
}

TEST(HeadlessAudioTest, ImpossibleRequestsAreIgnored) {
  HeadlessAudio audio;
  const AudioClip* clip = audio.AddClip("shot", 1.0);
  const AudioSourceId silent = audio.CreateSource();
  audio.ClearEvents();
  audio.Play(silent);  // no clip
  EXPECT_FALSE(audio.IsPlaying(silent));

  const AudioSourceId gone = audio.CreateSource();
  audio.DestroySource(gone);
  // Drops the events of creating and destroying the source, so the empty log below speaks for the
  // four calls that follow.
  audio.ClearEvents();
  audio.SetClip(gone, clip);
  audio.Play(gone);
  audio.SetVolume(gone, 0.5f);
  audio.Play(12345);
  EXPECT_TRUE(audio.Events().empty());
  EXPECT_EQ(audio.Source(gone), nullptr);
  EXPECT_NE(audio.CreateSource(), gone);  // ids are not reused
}

TEST(HeadlessAudioTest, ListenerVolumeAppliesUnlessASourceIgnoresIt) {
  HeadlessAudio audio;
  const AudioClip* clip = audio.AddClip("clip", 5.0);
  const AudioSourceId effect = audio.CreateSource();
  const AudioSourceId music = audio.CreateSource();
  for (AudioSourceId id : {effect, music}) {
    audio.SetClip(id, clip);
    audio.SetVolume(id, 0.75f);
    audio.Play(id);
  }
  // Both sources are set to 0.75. The listener's 0.4 scales the effect to 0.3 and leaves the music
  // as it was.
  audio.SetIgnoreListenerVolume(music, true);
  audio.SetListenerVolume(0.4f);
  EXPECT_FLOAT_EQ(audio.GetListenerVolume(), 0.4f);
  EXPECT_FLOAT_EQ(audio.HeardVolume(effect), 0.3f);
  EXPECT_FLOAT_EQ(audio.HeardVolume(music), 0.75f);
  const auto listener = audio.EventsOf(Kind::ListenerVolume);
  ASSERT_EQ(listener.size(), 1u);
  EXPECT_EQ(listener[0].source, kNoAudioSource);
  EXPECT_FLOAT_EQ(listener[0].volume, 0.4f);

  // Out-of-range volumes are clamped to 0 to 1, not refused: 3 becomes 1 and -1 becomes 0.
  audio.SetVolume(effect, 3.0f);
  audio.SetListenerVolume(-1.0f);
  EXPECT_FLOAT_EQ(audio.Source(effect)->volume, 1.0f);
  EXPECT_FLOAT_EQ(audio.GetListenerVolume(), 0.0f);
}

TEST(HeadlessAudioTest, SequenceNumbersKeepCountingAcrossClears) {
  HeadlessAudio audio;
  audio.CreateSource();
  const uint64_t first = audio.Events().back().sequence;
  audio.ClearEvents();
  audio.CreateSource();
  EXPECT_EQ(audio.Events().size(), 1u);
  // Clearing neither resets the counter nor uses up a number, and creating a source takes exactly
  // one.
  EXPECT_EQ(audio.Events()[0].sequence, first + 1);
}

}  // namespace
}  // namespace rd
