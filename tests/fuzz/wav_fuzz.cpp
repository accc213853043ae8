/*
 * Reads the sound's format from the input; rate, channels and block size must be above zero, but a
 * length of zero seconds is accepted.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/audio/wav_info.h"

namespace rd::fuzz {

void RunWav(std::span<const uint8_t> input) {
  WavInfo info;
  std::string error;
  if (!ReadWavInfo(input, &info, &error)) return ExpectReason("wav", error);
  Expect(info.sampleRate > 0 && info.channels > 0 && info.blockAlign > 0, "wav", "taken with an empty format");
  Expect(info.seconds >= 0, "wav", "negative length");
}

}  // namespace rd::fuzz
