// RGBA8 pictures in memory and as PNG files: what screenshots are written
// as and what the golden-image tests read back and compare. Rows run top to
// bottom, as in the file. The encoder and decoder stay inside the .cpp; this
// file knows no GL and no renderer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rd {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, top row first

  uint8_t* At(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
  const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// False with `error` naming the file and the fault.
bool WritePng(const std::filesystem::path& file, const Image& image, std::string* error);
bool ReadPng(const std::filesystem::path& file, Image& image, std::string* error);

// How far two pictures of the same size are apart: a pixel differs when any
// channel (alpha ignored) is more than `tolerance` away.
struct ImageDiff {
  bool sameSize = false;
  int differing = 0;    // pixels
  int maxChannel = 0;   // largest channel difference seen
  double Fraction(const Image& a) const {
    const double pixels = static_cast<double>(a.width) * a.height;
    return pixels > 0 ? differing / pixels : 0;
  }
};

// `diff`, when given, becomes a picture of the differences: differing pixels
// red, scaled by how far off they are, the rest a faded grey copy of `a`.
ImageDiff CompareImages(const Image& a, const Image& b, int tolerance, Image* diff = nullptr);

}  // namespace rd
