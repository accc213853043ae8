#include "platform/render/image_file.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/core/file_bytes.h"

namespace rd {

bool WritePng(const std::filesystem::path& file, const Image& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    if (error) *error = file.string() + ": no picture to write";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = file.string() + ": cannot write the PNG";
    return false;
  }
  return true;
}

bool CheckImageSize(int64_t width, int64_t height, std::string* error) {
  std::string why;
  if (width <= 0 || height <= 0)
    why = "gives a size of " + std::to_string(width) + " x " + std::to_string(height);
  else if (width > kMaxImageSide || height > kMaxImageSide)
    why = "is " + std::to_string(width) + " x " + std::to_string(height) + ", more than " +
          std::to_string(kMaxImageSide) + " on a side";
  else if (width * height > kMaxImagePixels)
    why = "is " + std::to_string(width) + " x " + std::to_string(height) + ", more than " +
          std::to_string(kMaxImagePixels) + " pixels";
  if (why.empty()) return true;
  if (error) *error = "the picture " + why;
  return false;
}

bool DecodeImage(std::span<const uint8_t> bytes, Image& image, std::string* error) {
  // The decoder takes an int length; anything that long is far over the limit.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "the picture file is larger than 2 GB";
    return false;
  }
  const auto* data = bytes.data();
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    if (error) *error = std::string("cannot read the picture's size (") + stbi_failure_reason() + ")";
    return false;
  }
  if (!CheckImageSize(w, h, error)) return false;
  uint8_t* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = std::string("cannot decode the picture (") + stbi_failure_reason() + ")";
    return false;
  }
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

bool ReadPng(const std::filesystem::path& file, Image& image, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, error)) return false;
  std::string why;
  if (!DecodeImage(bytes, image, &why)) {
    if (error) *error = file.string() + ": " + why;
    return false;
  }
  return true;
}

ImageDiff CompareImages(const Image& a, const Image& b, int tolerance, Image* diff) {
  ImageDiff d;
  d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
  if (!d.sameSize) return d;
  if (diff) {
    diff->width = a.width;
    diff->height = a.height;
    diff->rgba.assign(a.rgba.size(), 255);
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
      d.maxChannel = std::max(d.maxChannel, worst);
      const bool off = worst > tolerance;
      d.differing += off;
      if (diff) {
        uint8_t* o = diff->At(x, y);
        if (off) {
          o[0] = static_cast<uint8_t>(std::min(255, 128 + worst));
          o[1] = o[2] = 0;
        } else {
          const int grey = (p[0] + p[1] + p[2]) / 3 / 3 + 160;
          o[0] = o[1] = o[2] = static_cast<uint8_t>(std::min(255, grey));
        }
      }
    }
  return d;
}

}  // namespace rd
