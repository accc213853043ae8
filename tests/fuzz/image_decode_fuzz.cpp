/*
 * Decodes the input as a picture, then holds the result to the shared size limits and to its own
 * pixel count.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/render/image_file.h"

namespace rd::fuzz {

void RunImageDecode(std::span<const uint8_t> input) {
  Image image;
  std::string error;
  if (!DecodeImage(input, image, &error)) return ExpectReason("image_decode", error);
  Expect(CheckImageSize(image.width, image.height, nullptr), "image_decode", "a size past the limits was decoded");
  // Four bytes a pixel: 3 by 2 needs 24. The cast comes first so the product is not computed in
  // int.
  Expect(image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4, "image_decode",
         "pixel buffer does not match the size");
}

}  // namespace rd::fuzz
