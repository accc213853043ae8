// Reading back a drawn frame and comparing it with a committed golden
// picture under tests/platform/data/golden/, for every test program that
// draws real pixels. A pixel differs when a colour channel is more than
// kChannelTolerance off; a frame matches when at most kPixelFraction of its
// pixels differ (the software rasteriser is byte-stable; the slack is for
// another Mesa build). On a mismatch the frame and a difference picture are
// written under golden-out/ in the working folder; REDOUBT_UPDATE_GOLDENS=1
// writes the frame as the new golden instead. It draws nothing itself.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/image_file.h"
#include "platform/render/render_gl.h"

namespace rd::test {

inline constexpr int kChannelTolerance = 16;
inline constexpr double kPixelFraction = 0.004;

inline std::filesystem::path GoldenDir() {
  return std::filesystem::path(__FILE__).parent_path() / "data" / "golden";
}

// The frame the last RunFrame rendered, top row first, opaque.
inline Image ReadFrame(GlRenderer& gl) {
  const glm::ivec2 s = gl.ScreenSize();
  const std::vector<uint8_t> bottomUp = gl.ReadPixels(0, 0, s.x, s.y);
  Image image;
  image.width = s.x;
  image.height = s.y;
  image.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(s.x) * 4;
  for (int y = 0; y < s.y; ++y)
    std::copy_n(bottomUp.data() + row * (s.y - 1 - y), row, image.rgba.data() + row * y);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// `name` is the golden's file name without ".png".
inline void ExpectMatchesGolden(const Image& actual, const std::string& name) {
  const std::filesystem::path golden = GoldenDir() / (name + ".png");
  std::string error;
  if (const char* update = std::getenv("REDOUBT_UPDATE_GOLDENS"); update && *update && *update != '0') {
    std::filesystem::create_directories(GoldenDir());
    ASSERT_TRUE(WritePng(golden, actual, &error)) << error;
    std::cerr << "golden written: " << golden.string() << "\n";
    return;
  }
  const std::filesystem::path out = std::filesystem::current_path() / "golden-out";
  std::filesystem::create_directories(out);
  const std::filesystem::path actualFile = out / (name + "-actual.png"), diffFile = out / (name + "-diff.png");
  Image expected;
  if (!ReadPng(golden, expected, &error)) {
    WritePng(actualFile, actual, nullptr);
    FAIL() << error << "\nthe frame rendered now is " << actualFile.string()
           << "; REDOUBT_UPDATE_GOLDENS=1 writes it as the golden";
  }
  Image diffImage;
  const ImageDiff d = CompareImages(actual, expected, kChannelTolerance, &diffImage);
  const bool ok = d.sameSize && d.Fraction(actual) <= kPixelFraction;
  if (!ok) {
    WritePng(actualFile, actual, nullptr);
    if (d.sameSize) WritePng(diffFile, diffImage, nullptr);
  }
  EXPECT_TRUE(ok) << name << ": "
                  << (d.sameSize ? std::to_string(d.differing) + " pixels differ (" +
                                       std::to_string(100 * d.Fraction(actual)) + "%, largest channel difference " +
                                       std::to_string(d.maxChannel) + ")"
                                 : "the sizes differ")
                  << " from " << golden.string() << "\nactual: " << actualFile.string()
                  << "\ndiff:   " << diffFile.string();
}

}  // namespace rd::test
