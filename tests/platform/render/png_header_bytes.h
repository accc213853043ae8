// Test-only bytes of a PNG's signature and IHDR chunk: enough for the picture
// size readers to see a size, with nothing to decode. Shared by the picture
// limit and headless texture tests; it must not grow into a PNG writer.
#pragma once

#include <cstdint>
#include <vector>

namespace rd::test {

inline void AppendBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>((v >> s) & 0xff));
}

inline std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendBe32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  AppendBe32(b, w);
  AppendBe32(b, h);
  b.insert(b.end(), {8, 6, 0, 0, 0});  // depth, colour type, methods
  AppendBe32(b, 0);                    // CRC, not checked
  return b;
}

}  // namespace rd::test
