// The one size limit every picture meets before it is decoded, and that the
// headless header reader and the decoder the desktop uses apply it alike: a
// picture one backend refuses must not load on the other.
#include "platform/render/image_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/file_bytes.h"
#include "platform/render/render_headless.h"

#include "platform/render/png_header_bytes.h"

namespace rd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Bytes = std::vector<uint8_t>;

void Be32(Bytes& b, uint32_t v) { test::AppendBe32(b, v); }
Bytes PngHeader(uint32_t w, uint32_t h) { return test::PngHeader(w, h); }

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
      // Neither reader takes GIF at all.
      {"gif 35209 x 20039", {'G', 'I', 'F', '8', '9', 'a', 0x89, 0x89, 0x47, 0x4e}, false,
       "not a PNG or JPEG picture"},
      {"png 16384 square", PngHeader(16384, 16384), true},
      {"png 2147483647 square", PngHeader(0x7fffffff, 0x7fffffff), true},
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

// An 8 x 8 grey baseline JPEG, mid grey: every block has only a zero DC
// difference and an end of block, each a one-bit code. `dcCounts` are the DC
// table's sixteen code counts (its symbols follow, all zero).
Bytes GreyJpeg(const std::vector<uint8_t>& dcCounts) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  b.insert(b.end(), 64, 1);
  b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0});
  int symbols = 0;
  for (uint8_t c : dcCounts) symbols += c;
  const int dhtLength = 2 + 17 + symbols;
  b.insert(b.end(), {0xFF, 0xC4, uint8_t(dhtLength >> 8), uint8_t(dhtLength & 0xFF), 0x00});
  b.insert(b.end(), dcCounts.begin(), dcCounts.end());
  b.insert(b.end(), static_cast<size_t>(symbols), 0);
  b.insert(b.end(), {0xFF, 0xC4, 0, 20, 0x10, 1});
  b.insert(b.end(), 15, 0);
  b.insert(b.end(), {0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x3F, 0xFF, 0xD9});
  return b;
}

// The decoder wrote one entry per code into a 257-entry table without
// checking the counts, so a table of more than 256 codes overwrote its
// neighbours; such a file is refused before the decoder reads it.
TEST(ImageDecodeTest, JpegHuffmanTablesOfMoreThan256CodesAreRefused) {
  std::vector<uint8_t> one(16, 0);
  one[0] = 1;
  Image image;
  std::string error;
  ASSERT_TRUE(DecodeImage(GreyJpeg(one), image, &error)) << error;
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.rgba[0], 128);

  // 255 codes of 8 bits and one of 9: a full table, and a legal one.
  const std::vector<uint8_t> exactly256 = {0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0};
  error.clear();
  if (!DecodeImage(GreyJpeg(exactly256), image, &error)) {
    EXPECT_THAT(error, Not(HasSubstr("256 codes")));
  }

  const std::vector<uint8_t> tooMany(16, 17);  // 272 codes
  EXPECT_FALSE(DecodeImage(GreyJpeg(tooMany), image, &error));
  EXPECT_THAT(error, HasSubstr("more than 256 codes"));
}

// The decoder takes JPEGs that the headless reader refuses; they loaded on
// the desktop and failed headless, so a scene looked different in tests.
TEST(ImageDecodeTest, PicturesTheHeadlessReaderRefusesAreNotDecodedEither) {
  std::vector<uint8_t> one(16, 0);
  one[0] = 1;
  const Bytes good = GreyJpeg(one);
  Bytes fillFirst = good;
  fillFirst.insert(fillFirst.begin(), 0xFF);
  Bytes strayByte = good;
  strayByte.insert(strayByte.begin() + 2, 0x00);
  for (const Bytes& bytes : {fillFirst, strayByte}) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(ReadImageSize(bytes, &w, &h, &error));
    Image image;
    EXPECT_FALSE(DecodeImage(bytes, image, &error));
    EXPECT_FALSE(error.empty());
  }
}

// A 100-byte PNG whose data chunk claimed 1.5 GB made the decoder allocate
// 2 GB before it found the file short; one that holds what it claims loads.
TEST(ImageDecodeTest, PngDataChunksLongerThanTheFileAreRefused) {
  Image small;
  small.width = small.height = 2;
  small.rgba.assign(16, 200);
  std::string pattern = (std::filesystem::temp_directory_path() / "redoubt-image-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::string error;
  ASSERT_TRUE(WritePng(dir / "p.png", small, &error)) << error;
  Bytes good;
  ASSERT_TRUE(ReadFileBytes(dir / "p.png", good, &error)) << error;
  std::filesystem::remove_all(dir);
  Image image;
  ASSERT_TRUE(DecodeImage(good, image, &error)) << error;

  Bytes claims = PngHeader(8, 8);
  Be32(claims, 0x60000000);
  claims.insert(claims.end(), {'I', 'D', 'A', 'T', 0x78, 0xDA, 0x63, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(DecodeImage(claims, image, &error));
  EXPECT_THAT(error, HasSubstr("claims more bytes than the file holds"));
}

// Where no scan describes a component (or, in a progressive file, some of
// its coefficients) the decoder hands back whatever the heap held there;
// such files are refused so the same bytes always give the same picture.
TEST(ImageDecodeTest, JpegsWithUndescribedComponentsAreRefused) {
  std::vector<uint8_t> one(16, 0);
  one[0] = 1;
  const Bytes good = GreyJpeg(one);
  auto at = [&](std::initializer_list<uint8_t> marker) {
    return static_cast<size_t>(std::search(good.begin(), good.end(), marker.begin(), marker.end()) - good.begin());
  };
  const size_t frame = at({0xFF, 0xC0}), scan = at({0xFF, 0xDA});
  Bytes otherComponent = good;
  otherComponent.at(scan + 5) = 2;  // the scan names a component the frame lacks
  Bytes dcOnly = good;
  dcOnly.at(frame + 1) = 0xC2;  // progressive, with only a DC scan
  dcOnly.at(scan + 8) = 0;
  for (const Bytes* bytes : {&otherComponent, &dcOnly}) {
    Image image;
    std::string error;
    EXPECT_FALSE(DecodeImage(*bytes, image, &error));
    EXPECT_THAT(error, HasSubstr("not described by any scan"));
  }
}

// Frees blocks of every small size after filling them with `junk`, so that
// memory a decoder takes and never writes holds junk rather than the zeroes
// of fresh pages.
void LeaveJunkOnTheHeap(uint8_t junk) {
  std::vector<void*> blocks;
  for (size_t size = 16; size <= 2048; size += 8) {
    void* p = std::malloc(size);
    std::memset(p, junk, size);
    blocks.push_back(p);
  }
  for (void* p : blocks) std::free(p);
}

// A JPEG whose frame has no scan: the decoder used to hand back its pixel
// plane as the heap had left it, so the same bytes gave a different picture
// from one load to the next.
TEST(ImageDecodeTest, PixelsNoScanCoversDecodeTheSameEveryTime) {
  const Bytes noScan = {0xFF, 0xD8,                                          // start of image
                        0xFF, 0xC0, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0,  // 8 x 8, one grey component
                        0xFF, 0xD9};                                        // end of image
  Image first, second;
  std::string error;
  LeaveJunkOnTheHeap(0xAB);
  const bool decoded = DecodeImage(noScan, first, &error);
  LeaveJunkOnTheHeap(0x11);
  EXPECT_EQ(DecodeImage(noScan, second, &error), decoded);
  EXPECT_EQ(first.rgba, second.rgba);
}

}  // namespace
}  // namespace rd
