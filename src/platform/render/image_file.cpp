#include "platform/render/image_file.h"

#include <algorithm>
#include <cstdlib>

#include <stb_image.h>
#include <stb_image_write.h>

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

bool ReadPng(const std::filesystem::path& file, Image& image, std::string* error) {
  int w = 0, h = 0, channels = 0;
  uint8_t* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = file.string() + ": cannot read the picture (" + stbi_failure_reason() + ")";
    return false;
  }
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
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
