#include "platform/gui/gui_fonts.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include <imgui.h>
#include <stb_truetype.h>

#include "platform/core/file_bytes.h"
#include "platform/core/log.h"

namespace rd {
namespace {

constexpr float kBakedSizes[] = {14, 24, 40};  // pixels; sizes between scale the next larger bake down
// Drawn only, never measured: the common text sizes at twice the GUI scale,
// so a scaled GUI's text is not the 40 px bake shrunk (measuring with them
// would move the layouts of sizes they are nearer to).
constexpr float kSharpSizes[] = {28, 48};
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                      "DejaVuSans-BoldOblique.ttf"};
constexpr float kBuiltInSize = 13;  // ImGui's built-in font is baked at 13 px only
// Latin with its accents, typographic punctuation, the euro, arrows, stars
// and check marks. ImGui keeps the pointer until the atlas is built, hence
// static storage; it lives for the process.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC, 0x20AC,
                                    0x2190, 0x2193, 0x2605, 0x2606, 0x2713, 0x2714, 0};

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Whether the font's table directory, and every table it lists, lie inside
// the file: stb_truetype trusts the offsets it reads, so a cut file would
// have it read past the bytes.
bool TablesInside(const std::vector<uint8_t>& b, size_t font) {
  if (font + 12 > b.size()) return false;
  const size_t tables = BigEndian(b, font + 4, 2);
  if (font + 12 + 16 * tables > b.size()) return false;
  for (size_t t = 0; t < tables; ++t) {
    const size_t entry = font + 12 + 16 * t;
    const uint64_t start = BigEndian(b, entry + 8, 4), length = BigEndian(b, entry + 12, 4);
    if (start + length > b.size()) return false;
  }
  return true;
}

// Why `file` cannot be used, or empty when it can. ImGui stops the program
// on a file it cannot open or parse, so both are checked here first, with
// the same stb_truetype ImGui bakes with.
std::string Unusable(const std::filesystem::path& file, std::vector<uint8_t>& bytes) {
  if (!std::filesystem::is_regular_file(file)) return "missing";
  if (!ReadFileBytes(file, bytes, nullptr)) return "cannot be read";
  // 16 bytes hold a collection's header and its first font's offset.
  const int offset = bytes.size() >= 16 ? stbtt_GetFontOffsetForIndex(bytes.data(), 0) : -1;
  stbtt_fontinfo info;
  if (offset < 0 || !TablesInside(bytes, static_cast<size_t>(offset)) || !stbtt_InitFont(&info, bytes.data(), offset))
    return "not a TrueType font";
  return {};
}

}  // namespace

const GuiFonts& GuiFonts::Shared() {
  // Built on the first measurement or window, alive until the process ends;
  // headless runs that never measure never build it.
  static const GuiFonts fonts(kSystemDir);
  return fonts;
}

GuiFonts::GuiFonts(const std::filesystem::path& dir) : atlas_(std::make_unique<ImFontAtlas>()) {
  sizesPerStyle_ = static_cast<int>(std::size(kBakedSizes));
  std::string unusable;
  files_.reserve(std::size(kFontFiles));
  for (int style = 0; style < 4; ++style) {
    const std::filesystem::path file = dir / kFontFiles[style];
    std::vector<uint8_t> bytes;
    const std::string why = Unusable(file, bytes);
    if (!why.empty()) unusable += (unusable.empty() ? "" : ", ") + file.string() + " (" + why + ")";
    // Under the built-in font no style draws DejaVu, so bold text is never
    // drawn in another family than the normal text beside it.
    const bool present = why.empty() && !builtIn_;
    if (present) files_.push_back(std::move(bytes));
    for (int i = 0; i < sizesPerStyle_; ++i) {
      ImFont* f = nullptr;
      if (present) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;
        // Small text gets horizontal oversampling for sharper glyphs; the
        // advances, and so the measurements, do not depend on it.
        cfg.OversampleH = kBakedSizes[i] < 20 ? 2 : 1;
        cfg.OversampleV = 1;
        f = atlas_->AddFontFromMemoryTTF(files_.back().data(), static_cast<int>(files_.back().size()), kBakedSizes[i],
                                         &cfg, kGlyphRanges);
      }
      if (i == sizesPerStyle_ - 1)
        for (float sharp : kSharpSizes) {
          ImFont* extra = nullptr;
          if (present) {
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;
            cfg.OversampleH = 1;
            cfg.OversampleV = 1;
            extra = atlas_->AddFontFromMemoryTTF(files_.back().data(), static_cast<int>(files_.back().size()), sharp,
                                                 &cfg, kGlyphRanges);
          }
          sharp_.push_back(extra ? Face{extra, sharp} : Face{});
        }
      if (style == 0) {
        if (f) {
          faces_.push_back({f, kBakedSizes[i]});
        } else {
          builtIn_ = true;
          faces_.push_back({atlas_->Fonts.empty() ? atlas_->AddFontDefault() : atlas_->Fonts[0], kBuiltInSize});
        }
      } else {
        faces_.push_back(f ? Face{f, kBakedSizes[i]} : faces_[static_cast<size_t>(i)]);
      }
    }
  }
  atlas_->Build();
  if (!unusable.empty()) {
    Log::Write("GUI fonts: cannot use " + unusable + "; " +
               (builtIn_ ? "every style uses ImGui's built-in 13 px font"
                         : "those styles use DejaVu Sans normal"));
  }
}

GuiFonts::~GuiFonts() = default;

float GuiFonts::PixelSize(const GuiStyle& style) {
  return static_cast<float>(style.fontSize > 0 ? style.fontSize : 12);
}

ImFont* GuiFonts::FaceFor(const GuiStyle& style) const {
  const float size = PixelSize(style);
  int i = 0;
  while (i + 1 < sizesPerStyle_ && faces_[static_cast<size_t>(i)].baked < size) ++i;
  const int s = std::clamp(static_cast<int>(style.fontStyle), 0, 3);
  return faces_[static_cast<size_t>(s * sizesPerStyle_ + i)].font;
}

ImFont* GuiFonts::DrawFace(const GuiStyle& style, float pixels) const {
  if (builtIn_) return FaceFor(style);
  const size_t s = static_cast<size_t>(std::clamp(static_cast<int>(style.fontStyle), 0, 3));
  const size_t perStyle = std::size(kSharpSizes);
  // The smallest bake at least `pixels`, else the largest.
  const Face* best = nullptr;
  auto consider = [&](const Face& f) {
    if (!f.font) return;
    const bool fits = f.baked >= pixels, bestFits = best && best->baked >= pixels;
    if (!best || (fits && (!bestFits || f.baked < best->baked)) || (!fits && !bestFits && f.baked > best->baked))
      best = &f;
  };
  for (int i = 0; i < sizesPerStyle_; ++i) consider(faces_[s * static_cast<size_t>(sizesPerStyle_) + static_cast<size_t>(i)]);
  for (size_t i = 0; i < perStyle; ++i) consider(sharp_[s * perStyle + i]);
  return best ? best->font : FaceFor(style);
}

float GuiFonts::LineWidth(std::string_view line, const GuiStyle& style) const {
  return FaceFor(style)->CalcTextSizeA(PixelSize(style), FLT_MAX, 0, line.data(), line.data() + line.size()).x;
}

std::vector<std::string_view> GuiFonts::Lines(std::string_view text, const GuiStyle& style, float wrapWidth) const {
  std::vector<std::string_view> lines;
  const ImFont* font = FaceFor(style);
  const float scale = PixelSize(style) / font->FontSize;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (wrapWidth <= 0 || para.empty()) {
      lines.push_back(para);
    } else {
      const char* s = para.data();
      const char* end = para.data() + para.size();
      while (s < end) {
        const char* brk = font->CalcWordWrapPositionA(scale, s, end, wrapWidth);
        if (brk == s) {
          // A glyph wider than the line still takes one, whole.
          brk = s + 1;
          while (brk < end && (static_cast<unsigned char>(*brk) & 0xC0) == 0x80) ++brk;
        }
        // Trailing blanks of a wrapped line take no room.
        const char* lineEnd = brk;
        while (lineEnd > s && (lineEnd[-1] == ' ' || lineEnd[-1] == '\t')) --lineEnd;
        lines.emplace_back(s, static_cast<size_t>(lineEnd - s));
        s = brk;
        while (s < end && (*s == ' ' || *s == '\t')) ++s;
      }
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

glm::vec2 GuiFonts::TextSize(std::string_view text, const GuiStyle& style, float wrapWidth) const {
  if (text.empty()) return glm::vec2(0.0f);
  const std::vector<std::string_view> lines = Lines(text, style, wrapWidth);
  float width = 0;
  for (std::string_view l : lines) width = std::max(width, LineWidth(l, style));
  return {width, static_cast<float>(lines.size()) * PixelSize(style)};
}

}  // namespace rd
