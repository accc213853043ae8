/*
 * Turns a raw machine id into a fixed-length device id, and locale settings into a language code
 * with its English name. HashDeviceId trims and salts the id and keeps the first half of the
 * Sha256Hex digest; Sha256Hex pads its input and feeds it to Compress in 64-byte blocks.
 * ResolveLanguage is separate from the hashing: it cuts a locale value down to its code and looks
 * that up in a table. No state is kept between calls.
 */
#include "platform/host/device.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace rd {
namespace {

// A hand-written SHA-256 rather than a crypto library: the game needs one
// digest of a short text, once per run, and no other primitive.
constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be from 1 to 31, because 0 would shift left by 32, which is undefined for a 32-bit value.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Mixes one block into h in place. block must have 64 readable bytes, and the sums rely on
// unsigned arithmetic wrapping at 32 bits.
void Compress(std::array<uint32_t, 8>& h, const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) | (uint32_t(block[4 * i + 2]) << 8) |
           uint32_t(block[4 * i + 3]);
  // Stretches the 16 big-endian words of the block to 64, each from four earlier ones: w[16] uses
  // w[0], w[1], w[9] and w[14].
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The values move along from the last to the first so that none is overwritten before it is
    // copied; t1 and t2 are worked out beforehand from the old ones.
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // Adding to the old state, rather than replacing it, chains each block to those before it.
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

// The result is a view into the caller's text, so it must not outlive that text. Nothing but white
// space gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

struct LanguageName {
  const char* code;
  const char* name;
};

// The languages a phone reports by English name; the ad servers expect these.
constexpr LanguageName kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},      {"da", "Danish"},     {"nl", "Dutch"},
    {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},    {"fi", "Finnish"},    {"fr", "French"},
    {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},
    {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lv", "Latvian"},
    {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"},  {"nn", "Norwegian"},  {"pl", "Polish"},
    {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "Serbo-Croatian"}, {"hr", "Serbo-Croatian"},
    {"sk", "Slovak"},    {"sl", "Slovenian"},  {"es", "Spanish"},    {"sv", "Swedish"},    {"th", "Thai"},
    {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"hi", "Hindi"},
};

}  // namespace

std::string Sha256Hex(std::string_view data) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  size_t full = data.size() / 64;
  for (size_t i = 0; i < full; ++i) Compress(h, bytes + 64 * i);
  // The tail, the 0x80 marker and the 64-bit bit length fill one or two blocks.
  uint8_t tail[128] = {};
  size_t rest = data.size() - full * 64;
  for (size_t i = 0; i < rest; ++i) tail[i] = bytes[full * 64 + i];
  tail[rest] = 0x80;
  // The marker takes one byte and the length eight. With 55 bytes left over they just fit one
  // block (55 + 9 = 64); with 56 a second is needed.
  size_t tailLen = rest + 9 <= 64 ? 64 : 128;
  uint64_t bits = uint64_t(data.size()) * 8;
  // Written with the lowest byte last: a 3-byte text has 24 bits, so the final byte is 24 and the
  // seven before it are 0.
  for (int i = 0; i < 8; ++i) tail[tailLen - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t off = 0; off < tailLen; off += 64) Compress(h, tail + off);
  std::string hex;
  hex.reserve(64);
  char buf[9];
  for (uint32_t v : h) {
    // Padding to eight digits keeps leading zeros, so the digest is always 64 characters; buf has
    // one more place for the terminator.
    std::snprintf(buf, sizeof buf, "%08x", v);
    hex += buf;
  }
  return hex;
}

std::string HashDeviceId(std::string_view rawId) {
  // The salt makes this id the game's own: another program hashing the same
  // machine id gets a different text, so the two cannot be matched up.
  std::string salted = "redoubt-device-id:";
  // Trimming gives "abc" and "abc\n" the same id.
  salted += Trim(rawId);
  return Sha256Hex(salted).substr(0, 32);
}

DeviceLanguage ResolveLanguage(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
  // The first value that is not empty decides alone: with lcAll "C" and lang "de_DE" the result is
  // English.
  std::string_view value = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
  // "pt_BR.UTF-8@euro" -> "pt"
  std::string code;
  for (char c : value) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The code is already in lower case here, so "C.UTF-8" and "POSIX" both match.
  if (code.empty() || code == "c" || code == "posix") return {"en", "English"};
  for (const LanguageName& l : kLanguages)
    if (code == l.code) return {code, l.name};
  // A code outside the table is kept: "cy_GB" gives "cy" with the name "Unknown".
  return {code, "Unknown"};
}

}  // namespace rd
