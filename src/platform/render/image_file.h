// RGBA8 pictures in memory and as PNG files: what screenshots are written
// as, what the golden-image tests read back and compare, and the one decoder
// and size limit every texture goes through. Rows run top to
// bottom, as in the file. The encoder and decoder stay inside the .cpp; this
// file knows no GL and no renderer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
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

// The largest picture any backend takes in, from a file or a download. The
// header's size is checked before a byte is decoded: a ten-byte header may
// claim 35209 x 20039, and a 1 MB PNG may inflate to 2 GB. 16 M pixels is
// 64 MB as RGBA8, four times a 2048 x 2048 atlas; the side limit matches what
// GL drivers commonly allow for one texture.
inline constexpr int kMaxImageSide = 8192;
inline constexpr int64_t kMaxImagePixels = int64_t{4096} * 4096;

// False with `error` saying what was found and what is allowed (no file name:
// the caller adds where the picture came from). Widths and heights of 0 or
// below are refused too.
bool CheckImageSize(int64_t width, int64_t height, std::string* error);

// Width and height from a PNG or JPEG header, without decoding: what the
// headless renderer takes a picture's size from. False with a reason for any
// other content, a damaged header, or a size beyond CheckImageSize.
bool ReadImageSize(std::span<const uint8_t> bytes, int* width, int* height, std::string* error);

// A PNG or JPEG picture to RGBA8, only when ReadImageSize takes its header
// and finds the size the decoder finds, so that no picture shows on the
// desktop that the headless renderer refuses; and after the checks for files
// the decoder itself mishandles (image_file.cpp). False with the reason in
// `error`. The same bytes always give the same pixels: a JPEG that leaves
// some undescribed is refused.
bool DecodeImage(std::span<const uint8_t> bytes, Image& image, std::string* error);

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
