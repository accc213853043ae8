#include "platform/render/image_file.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

bool IsPng(std::span<const uint8_t> b) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::equal(kSignature, kSignature + 8, b.begin());
}

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool ReadPngSize(std::span<const uint8_t> b, int* w, int* h, std::string* error) {
  // Signature (8), then the first chunk, which must be IHDR: length 13, type,
  // width and height big-endian.
  if (b.size() < 8 + 8 + 8) return Fail(error, "PNG is truncated before its IHDR chunk");
  if (Be32(b.data() + 8) != 13 || std::string_view(reinterpret_cast<const char*>(b.data() + 12), 4) != "IHDR") {
    return Fail(error, "PNG does not start with an IHDR chunk");
  }
  const uint32_t width = Be32(b.data() + 16);
  const uint32_t height = Be32(b.data() + 20);
  std::string why;
  if (!CheckImageSize(width, height, &why)) return Fail(error, "PNG: " + why);
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

bool ReadJpegSize(std::span<const uint8_t> b, int* w, int* h, std::string* error) {
  size_t pos = 2;  // after SOI
  while (pos < b.size()) {
    if (b[pos] != 0xFF) return Fail(error, "JPEG marker expected at byte " + std::to_string(pos));
    while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) break;
    const uint8_t marker = b[pos++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length field
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image / scan data: no frame header came
    if (pos + 2 > b.size()) break;
    const uint16_t length = Be16(b.data() + pos);
    if (length < 2) return Fail(error, "JPEG segment with length " + std::to_string(length));
    // SOF0..SOF15 carry the size; C4 (Huffman tables), C8 (reserved) and CC
    // (arithmetic conditioning) share the range but are not frames.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || pos + 7 > b.size()) break;
      const int height = Be16(b.data() + pos + 3);
      const int width = Be16(b.data() + pos + 5);
      std::string why;
      if (!CheckImageSize(width, height, &why)) return Fail(error, "JPEG: " + why);
      *w = width;
      *h = height;
      return true;
    }
    pos += length;
  }
  return Fail(error, "JPEG has no frame header");
}

// The decoder (stb_image 2.27) builds a JPEG Huffman table from a DHT
// segment's sixteen code counts without checking that they total at most 256
// symbols, and writes one entry per symbol into a 257-entry array, so a
// crafted picture overwrote the decoder's other tables and pointers. Every
// FF C4 pair in the file is read here the way the decoder would read it, with
// bytes past the end as zeroes as it does; checking each pair, not only those
// at segment starts, means no resynchronisation of the decoder's can reach a
// table this walk did not see. False when some table is too large.
bool JpegHuffmanTablesFit(std::span<const uint8_t> b) {
  // The decoder takes a file as JPEG when it starts with FF D8, after any
  // number of extra FF fill bytes.
  size_t start = 0;
  while (start < b.size() && b[start] == 0xFF) ++start;
  if (start == 0 || start >= b.size() || b[start] != 0xD8) return true;
  auto at = [&](size_t i) -> int { return i < b.size() ? b[i] : 0; };
  for (size_t p = start + 1; p + 1 < b.size(); ++p) {
    if (b[p] != 0xFF || b[p + 1] != 0xC4) continue;
    size_t i = p + 2;
    int remaining = (at(i) << 8 | at(i + 1)) - 2;
    i += 2;
    while (remaining > 0) {
      const int q = at(i++);
      if ((q >> 4) > 1 || (q & 15) > 3) break;  // the decoder refuses the file here
      int symbols = 0;
      for (int k = 0; k < 16; ++k) symbols += at(i++);
      if (symbols > 256) return false;
      i += static_cast<size_t>(symbols);
      remaining -= 17 + symbols;
      if (i > b.size()) break;
    }
  }
  return true;
}

// The decoder grows its buffer for a PNG's compressed data to what each IDAT
// chunk's length claims before it reads the chunk, so a 200-byte file that
// claims 1.5 GB of data had it allocate 2 GB. The chunks are walked here as
// the decoder walks them; false when an IDAT claims more than the file holds
// after its header. Other chunks it skips, and past the end it fails.
bool PngChunksFit(std::span<const uint8_t> b) {
  if (!IsPng(b)) return true;
  size_t p = 8;
  while (p + 8 <= b.size()) {
    const uint64_t length = Be32(b.data() + p);
    const uint32_t type = Be32(b.data() + p + 4);
    const uint64_t left = b.size() - (p + 8);
    if (type == 0x49444154u && length > left) return false;  // "IDAT"
    if (type == 0x49454E44u || length + 4 > left) break;      // "IEND", or nothing more to read
    p += 8 + static_cast<size_t>(length) + 4;
  }
  return true;
}

}  // namespace

bool ReadImageSize(std::span<const uint8_t> bytes, int* width, int* height, std::string* error) {
  if (IsPng(bytes)) {
    return ReadPngSize(bytes, width, height, error);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    return ReadJpegSize(bytes, width, height, error);
  }
  return Fail(error, "not a PNG or JPEG picture");
}

namespace {

// The decoder hands back a JPEG component's pixels as the heap left them
// where no scan describes them (a component no scan names; in a progressive
// file, coefficients no first scan reaches), so the same damaged file would
// give a different picture on each load. Each component of the frame must
// have all 64 coefficients in some first scan (successive-approximation
// high bit 0); a baseline scan covers all 64 of its components. Entropy-coded
// data that ends early is read as zero bits, so a short scan still describes
// every block. Walks the segments as ReadJpegSize does, up to the end of the
// image; false when some component is left undescribed.
bool JpegScansCoverEveryComponent(std::span<const uint8_t> b) {
  if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return true;  // not a JPEG
  std::array<uint64_t, 256> covered{};  // coefficient bits, by component id
  std::vector<uint8_t> components;
  bool progressive = false;
  size_t p = 2;
  while (p + 1 < b.size()) {
    if (b[p] != 0xFF) return false;
    const int marker = b[p + 1];
    if (marker == 0xFF) {  // fill byte before a marker
      ++p;
      continue;
    }
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      p += 2;
      continue;
    }
    if (p + 4 > b.size()) return false;
    const size_t length = Be16(b.data() + p + 2);
    if (length < 2 || p + 2 + length > b.size()) return false;
    const uint8_t* seg = b.data() + p + 4;
    const size_t n = length - 2;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (n < 6 || n < 6 + size_t{3} * seg[5]) return false;
      progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      for (int i = 0; i < seg[5]; ++i) components.push_back(seg[6 + 3 * i]);
    }
    p += 2 + length;
    if (marker != 0xDA) continue;
    // Start of scan: which components, which coefficients.
    if (n < 1 || n < 1 + size_t{2} * seg[0] + 3) return false;
    const int count = seg[0];
    const int first = seg[1 + 2 * count], last = seg[2 + 2 * count], high = seg[3 + 2 * count] >> 4;
    uint64_t bits = ~uint64_t{0};
    if (progressive) {
      bits = 0;
      if (high == 0 && first <= last && last <= 63)
        for (int k = first; k <= last; ++k) bits |= uint64_t{1} << k;
    }
    for (int i = 0; i < count; ++i) covered[seg[1 + 2 * i]] |= bits;
    // The scan's data runs to the next marker that is neither a stuffed zero
    // nor a restart.
    while (p + 1 < b.size() && !(b[p] == 0xFF && b[p + 1] != 0 && !(b[p + 1] >= 0xD0 && b[p + 1] <= 0xD7))) ++p;
  }
  if (components.empty()) return false;
  for (uint8_t id : components)
    if (covered[id] != ~uint64_t{0}) return false;
  return true;
}

}  // namespace

bool DecodeImage(std::span<const uint8_t> bytes, Image& image, std::string* error) {
  // The decoder takes an int length; anything that long is far over the limit.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    if (error) *error = "the picture file is larger than 2 GB";
    return false;
  }
  const auto* data = bytes.data();
  const int length = static_cast<int>(bytes.size());
  // The decoder also takes JPEGs with stray bytes before or between their
  // segments and PNGs led by Apple's CgBI chunk; the headless reader does not.
  int headerWidth = 0, headerHeight = 0;
  if (!ReadImageSize(bytes, &headerWidth, &headerHeight, error)) return false;
  // Before the size query too: it reads the tables that come before a JPEG's frame.
  if (!JpegHuffmanTablesFit(bytes)) {
    if (error) *error = "cannot decode the picture (a JPEG Huffman table holds more than 256 codes)";
    return false;
  }
  if (!JpegScansCoverEveryComponent(bytes)) {
    if (error) *error = "cannot decode the picture (a JPEG component is not described by any scan)";
    return false;
  }
  if (!PngChunksFit(bytes)) {
    if (error) *error = "cannot decode the picture (a PNG data chunk claims more bytes than the file holds)";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    if (error) *error = std::string("cannot read the picture's size (") + stbi_failure_reason() + ")";
    return false;
  }
  if (!CheckImageSize(w, h, error)) return false;
  if (w != headerWidth || h != headerHeight) {
    if (error)
      *error = "the picture's header says " + std::to_string(headerWidth) + " x " + std::to_string(headerHeight) +
               ", its decoder finds " + std::to_string(w) + " x " + std::to_string(h);
    return false;
  }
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
