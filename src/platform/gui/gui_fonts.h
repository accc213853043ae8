// The fonts GUI text is measured and drawn with, one set for every backend:
// DejaVu Sans in four styles (normal, bold, oblique, bold oblique) from the
// system's fonts folder, each baked at a few pixel sizes into one Dear ImGui
// font atlas. The atlas is built in memory on the CPU, with no window and no
// GL context, so the headless GUI measures with exactly the glyph advances
// the window draws with, and a layout placed by measured text (CalcSize,
// CalcHeight) lands on the same rectangles in both; a journal recorded in the
// window then clicks the same controls when replayed headless. The window's
// ImGui context borrows the atlas (gui_imgui.h) and only adds its texture id.
//
// A style whose file is missing uses the normal style's faces; without the
// normal file every style and size is ImGui's built-in 13 px font, on both
// sides alike, and the set says so in one log line when it is built.
// Measuring is pure arithmetic on the baked advances: no clock, no GPU, the
// same figures on every run. This file owns no GUI state and draws nothing;
// the controls' rules are gui_core.h's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/gui/gui.h"

struct ImFont;
struct ImFontAtlas;

namespace rd {

class GuiFonts {
 public:
  static constexpr const char* kSystemDir = "/usr/share/fonts/truetype/dejavu";

  // The set the GUIs use, built from kSystemDir on first use and alive for
  // the process (it is read-only once built, so every GUI may share it).
  static const GuiFonts& Shared();

  // Builds the atlas from the DejaVu Sans files in `dir`; missing files fall
  // back as above and are named in the one log line.
  explicit GuiFonts(const std::filesystem::path& dir);
  ~GuiFonts();
  GuiFonts(const GuiFonts&) = delete;
  GuiFonts& operator=(const GuiFonts&) = delete;

  // True when the normal style's file was missing and the built-in font
  // stands in for every style.
  bool BuiltIn() const { return builtIn_; }

  // Text pixels of a style: its fontSize, 12 when that is 0 or less.
  static float PixelSize(const GuiStyle& style);
  // The baked face a style draws with (the smallest bake at least its size,
  // else the largest), scaled to PixelSize when drawn or measured.
  ImFont* FaceFor(const GuiStyle& style) const;
  // The face to draw a style's text with at `pixels` drawable pixels (its
  // size times the GUI scale): the bake nearest above, among FaceFor's and
  // extra bakes used only for drawing, so scaled text is rasterised near
  // the size it shows at. Layout and measurement stay with FaceFor.
  ImFont* DrawFace(const GuiStyle& style, float pixels) const;

  // Width of one line (no newlines) in pixels.
  float LineWidth(std::string_view line, const GuiStyle& style) const;
  // The lines `text` shows: split at '\n', and when `wrapWidth` > 0 broken
  // at blanks so each fits (inside a word only when the word alone is
  // wider), trailing blanks of a broken line dropped. Views into `text`.
  std::vector<std::string_view> Lines(std::string_view text, const GuiStyle& style, float wrapWidth) const;
  // Widest line by lines x PixelSize; (0, 0) for empty text.
  glm::vec2 TextSize(std::string_view text, const GuiStyle& style, float wrapWidth) const;

  // For the window's ImGui context, which stores its font texture's id in
  // it; nothing touches the glyphs after construction.
  ImFontAtlas* Atlas() const { return atlas_.get(); }

 private:
  struct Face {
    ImFont* font = nullptr;  // owned by atlas_
    float baked = 0;         // pixel size it was baked at
  };

  std::unique_ptr<ImFontAtlas> atlas_;
  std::vector<std::vector<uint8_t>> files_;  // the TTF bytes the atlas reads from; kept for its life
  std::vector<Face> faces_;                  // [style * sizesPerStyle_ + size index]
  int sizesPerStyle_ = 1;
  std::vector<Face> sharp_;  // drawing-only bakes, [style * count + size index]; null font where a style is missing
  bool builtIn_ = false;
};

}  // namespace rd
