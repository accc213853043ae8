// Reads what a WAV file's header says about its sound: format, channels,
// sample rate and the length in seconds. Both audio backends use it to know a
// clip's length without decoding it (the game waits a clip's length before it
// reuses a source). It decodes no samples and owns no audio state.
//
// The reader walks the RIFF chunk list, so chunks may come in any order ("data"
// before "fmt ", "LIST"/"fact"/"cue " chunks anywhere); unknown chunks are
// skipped, honouring the pad byte after an odd-sized chunk. Only uncompressed
// sound is accepted (integer PCM, IEEE float, and the extensible form of
// either), because only there does the data size give the length. Malformed
// files give false and a one-line reason; nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>

namespace rd {

struct WavInfo {
  uint16_t formatTag = 0;  // 1 integer PCM, 3 IEEE float, 0xFFFE extensible
  int channels = 0;
  int sampleRate = 0;      // frames per second
  int bitsPerSample = 0;
  int blockAlign = 0;      // bytes per frame, all channels
  uint32_t dataBytes = 0;  // size of the "data" chunk as declared
  uint64_t frames = 0;     // whole frames in the data; a partial last frame is dropped
  double seconds = 0;      // frames / sampleRate
};

// `in` is read from its current position, which must be the "RIFF" tag.
// Chunk bodies that are not needed are skipped by seeking.
bool ReadWavInfo(std::istream& in, WavInfo* out, std::string* error);
bool ReadWavInfo(std::span<const uint8_t> bytes, WavInfo* out, std::string* error);
// As above; the error names the file.
bool ReadWavInfoFile(const std::filesystem::path& file, WavInfo* out, std::string* error);

}  // namespace rd
