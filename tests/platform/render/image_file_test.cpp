// The one size limit every picture meets before it is decoded, and that the
// headless header reader and the decoder the desktop uses apply it alike: a
// picture one backend refuses must not load on the other.
#include "platform/render/image_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_bytes.h"
#include "platform/render/render_headless.h"

namespace rd {
namespace {

using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xff);
}

// Signature and IHDR only: enough for either reader to see the size.
Bytes PngHeader(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Be32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  Be32(b, w);
  Be32(b, h);
  b.insert(b.end(), {8, 6, 0, 0, 0});
  Be32(b, 0);
  return b;
}

TEST(ImageLimitTest, SizesAtAndPastTheLimits) {
  struct Case {
    int64_t w, h;
    const char* refusal;  // empty: allowed
  };
  const Case cases[] = {
      {1, 1, ""},
      {kMaxImageSide, kMaxImagePixels / kMaxImageSide, ""},
      {4096, 4096, ""},
      {kMaxImageSide + 1, 1, "more than 8192 on a side"},
      {1, kMaxImageSide + 1, "more than 8192 on a side"},
      {4097, 4096, "more than 16777216 pixels"},
      {0, 5, "size of 0 x 5"},
      {5, -1, "size of 5 x -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::string error;
    EXPECT_EQ(CheckImageSize(c.w, c.h, &error), *c.refusal == '\0');
    EXPECT_THAT(error, HasSubstr(c.refusal));
  }
}

// Headers that claim far more than the file holds; none may reach the
// decoder's allocation (it would ask for gigabytes), in either backend.
TEST(ImageLimitTest, OversizedHeadersAreRefusedBeforeDecodingByBothReaders) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool headlessReads;  // the headless reader knows PNG and JPEG only
    const char* decodeReason = "more than";
  };
  const Case cases[] = {
      {"gif 35209 x 20039", {'G', 'I', 'F', '8', '9', 'a', 0x89, 0x89, 0x47, 0x4e}, false},
      {"png 16384 square", PngHeader(16384, 16384), true},
      // The decoder's own header check already refuses this one.
      {"png 2147483647 square", PngHeader(0x7fffffff, 0x7fffffff), true, "cannot read the picture's size"},
      {"png 8192 x 4096", PngHeader(8192, 4096), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, image, &error));
    EXPECT_THAT(error, HasSubstr(c.decodeReason));
    EXPECT_TRUE(image.rgba.empty());
    if (!c.headlessReads) continue;
    int w = 0, h = 0;
    EXPECT_FALSE(ReadImageSize(c.bytes, &w, &h, &error));
    EXPECT_THAT(error, HasSubstr("more than"));
  }
}

TEST(ImageLimitTest, APictureWithinTheLimitsRoundTrips) {
  std::string pattern = (std::filesystem::temp_directory_path() / "redoubt-image-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  Image image;
  image.width = 3;
  image.height = 2;
  for (int i = 0; i < 6; ++i) image.rgba.insert(image.rgba.end(), {uint8_t(i * 40), 7, 200, 255});
  std::string error;
  ASSERT_TRUE(WritePng(dir / "p.png", image, &error)) << error;

  Bytes bytes;
  ASSERT_TRUE(ReadFileBytes(dir / "p.png", bytes, &error)) << error;
  Image back;
  ASSERT_TRUE(DecodeImage(bytes, back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, image.rgba);

  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(DecodeImage(bytes, back, &error));
  EXPECT_THAT(error, HasSubstr("cannot decode the picture"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rd
