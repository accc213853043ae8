/*
 * Walks the chunks of a RIFF/WAVE source to find the sound's format and length without reading its
 * samples. The stream and span readers each wrap their input in a ByteSource and hand it to Parse,
 * while the file reader goes through the stream one. Parse gathers the format and data size in
 * whichever order they come, then checks them together. *out is written only on success; a failure
 * returns false and gives its reason when error is not null.
 */
#include "platform/audio/wav_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

namespace rd {
namespace {

// Random access over the file or the byte span, so one parser serves both and
// chunk bodies are skipped without being read.
struct ByteSource {
  uint64_t size = 0;
  // Returns true only when all n bytes were delivered; Parse treats a partial read as a failure.
  std::function<bool(uint64_t offset, uint8_t* dst, size_t n)> readAt;
};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  // Each byte is widened before shifting, since a top byte of 0x80 or more shifted by 24 would not
  // fit a signed int. The bytes 44 AC 00 00 give 0xAC44, or 44100.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Chunk tags are printed as text when printable, so a reason reads
// `chunk "data"` rather than four numbers.
std::string TagText(const uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    if (p[i] >= 0x20 && p[i] < 0x7f) {
      s += static_cast<char>(p[i]);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", p[i]);
      s += hex;
    }
  }
  return "\"" + s + "\"";
}

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool Parse(const ByteSource& src, WavInfo* out, std::string* error) {
  uint8_t head[12];
  if (src.size < 12 || !src.readAt(0, head, 12)) {
    return Fail(error, "too short for a RIFF header (" + std::to_string(src.size) + " bytes)");
  }
  if (std::memcmp(head, "RIFF", 4) != 0) return Fail(error, "not a RIFF file (starts with " + TagText(head) + ")");
  if (std::memcmp(head + 8, "WAVE", 4) != 0) return Fail(error, "RIFF form is " + TagText(head + 8) + ", not \"WAVE\"");

  // The declared RIFF size bounds the chunk walk, so trailing bytes after it
  // (some tools append tags) are not taken for chunks. A declared size larger
  // than the file is common with writers that never patched the header; the
  // file end is the bound then, and a chunk crossing it is still an error.
  const uint64_t limit = std::min<uint64_t>(src.size, 8ull + Le32(head + 4));

  bool haveFmt = false;
  bool haveData = false;
  WavInfo info;
  uint16_t subFormat = 0;
  uint64_t pos = 12;
  // Fewer than 8 bytes left cannot hold a chunk header, so they end the walk without an error.
  while (pos + 8 <= limit) {
    uint8_t ch[8];
    if (!src.readAt(pos, ch, 8)) return Fail(error, "read failed at byte " + std::to_string(pos));
    const uint32_t size = Le32(ch + 4);
    const uint64_t body = pos + 8;
    // The sum is 64-bit, so a declared size near 4 GiB cannot wrap past the check. The loop
    // condition keeps limit - body from going below zero.
    if (body + size > limit) {
      return Fail(error, "chunk " + TagText(ch) + " at byte " + std::to_string(pos) + " declares " +
                             std::to_string(size) + " bytes but only " + std::to_string(limit - body) +
                             " remain");
    }
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      if (haveFmt) return Fail(error, "more than one \"fmt \" chunk");
      if (size < 16) return Fail(error, "\"fmt \" chunk is " + std::to_string(size) + " bytes, needs at least 16");
      uint8_t f[40] = {};
      const size_t want = std::min<uint32_t>(size, sizeof f);
      if (!src.readAt(body, f, want)) return Fail(error, "read failed in the \"fmt \" chunk");
      info.formatTag = Le16(f);
      info.channels = Le16(f + 2);
      // Capped so that a rate above the int range does not turn negative.
      info.sampleRate = static_cast<int>(std::min<uint32_t>(Le32(f + 4), 0x7fffffff));
      info.blockAlign = Le16(f + 12);
      info.bitsPerSample = Le16(f + 14);
      if (info.formatTag == 0xFFFE) {
        if (size < 40) return Fail(error, "extensible \"fmt \" chunk is " + std::to_string(size) + " bytes, needs 40");
        subFormat = Le16(f + 24);  // first two bytes of the sub-format GUID hold the plain tag
      }
      haveFmt = true;
    } else if (std::memcmp(ch, "data", 4) == 0) {
      if (haveData) return Fail(error, "more than one \"data\" chunk");
      info.dataBytes = size;
      haveData = true;
    }
    // Chunks start on even offsets, so an odd size is followed by a pad byte: a 5-byte body at 20
    // puts the next header at 26. If the pad byte is absent at the end, pos passes limit and the
    // loop simply stops.
    pos = body + size + (size & 1u);
  }
  if (!haveFmt) return Fail(error, "no \"fmt \" chunk");
  if (!haveData) return Fail(error, "no \"data\" chunk");

  // From here an extensible file is judged by its sub-format, while info.formatTag keeps the tag
  // as stored.
  const uint16_t plain = info.formatTag == 0xFFFE ? subFormat : info.formatTag;
  const int bits = info.bitsPerSample;
  if (plain == 1) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      return Fail(error, "PCM with " + std::to_string(bits) + " bits per sample is not supported");
    }
  } else if (plain == 3) {
    if (bits != 32 && bits != 64) {
      return Fail(error, "float samples of " + std::to_string(bits) + " bits are not supported");
    }
  } else {
    char tag[8];
    std::snprintf(tag, sizeof tag, "0x%04X", plain);
    return Fail(error, std::string("format tag ") + tag + " is compressed; only PCM and float clips are supported");
  }
  if (info.channels == 0) return Fail(error, "\"fmt \" chunk gives 0 channels");
  if (info.sampleRate == 0) return Fail(error, "\"fmt \" chunk gives a sample rate of 0");
  // Two channels of 16 bits need a block align of 4. With channels and bits already known to be
  // nonzero, passing this also rules out a zero divisor below.
  if (info.blockAlign != info.channels * (bits / 8)) {
    return Fail(error, "block align " + std::to_string(info.blockAlign) + " does not match " +
                           std::to_string(info.channels) + " channels of " + std::to_string(bits) + " bits");
  }
  info.frames = info.dataBytes / static_cast<uint32_t>(info.blockAlign);
  // For example, 176400 data bytes at block align 4 are 44100 frames, which last 1 second at 44100
  // Hz.
  info.seconds = static_cast<double>(info.frames) / info.sampleRate;
  *out = info;
  return true;
}

}  // namespace

bool ReadWavInfo(std::istream& in, WavInfo* out, std::string* error) {
  // Offsets count from the stream's current position, so a WAV may begin partway through it. The
  // position is not restored afterwards.
  const std::streampos start = in.tellg();
  if (start == std::streampos(-1)) return Fail(error, "stream is not seekable");
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  ByteSource src;
  src.size = end > start ? static_cast<uint64_t>(end - start) : 0;
  src.readAt = [&in, start](uint64_t offset, uint8_t* dst, size_t n) {
    // A stream with failbit set refuses to seek, so the state left by an earlier operation is
    // cleared first.
    in.clear();
    in.seekg(start + static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
  };
  return Parse(src, out, error);
}

bool ReadWavInfo(std::span<const uint8_t> bytes, WavInfo* out, std::string* error) {
  ByteSource src;
  src.size = bytes.size();
  // The capture copies the span, not its bytes, which is enough because src is used only during
  // this call.
  src.readAt = [bytes](uint64_t offset, uint8_t* dst, size_t n) {
    if (offset + n > bytes.size()) return false;
    std::memcpy(dst, bytes.data() + offset, n);
    return true;
  };
  return Parse(src, out, error);
}

bool ReadWavInfoFile(const std::filesystem::path& file, WavInfo* out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail(error, file.string() + ": cannot open");
  // The reason is collected locally so the path can be put in front of it.
  std::string why;
  if (!ReadWavInfo(in, out, &why)) return Fail(error, file.string() + ": " + why);
  return true;
}

}  // namespace rd
