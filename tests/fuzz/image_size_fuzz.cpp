/*
 * Asks for a picture's width and height without decoding it; a size that is accepted must also
 * pass CheckImageSize, as decoded pictures must.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/render/image_file.h"
#include "platform/render/render_headless.h"

namespace rd::fuzz {

void RunImageSize(std::span<const uint8_t> input) {
  int w = 0, h = 0;
  std::string error;
  if (!ReadImageSize(input, &w, &h, &error)) return ExpectReason("image_size", error);
  Expect(CheckImageSize(w, h, nullptr), "image_size", "a size past the shared limits was taken");
}

}  // namespace rd::fuzz
