// The headless GUI: the shared control logic (gui_core.h) with nothing
// drawn. Every call of a frame is recorded (kind, rectangles, text, tooltip,
// style, colours, depth, the state it answered with), so tests can find "the
// button labelled Spawn" or "the label that reads Life: 20". Controls answer
// the engine's input exactly as in the window; tests click, drag and type
// through a HeadlessInput, with gui_driver.h to aim at a control of the last
// frame.
//
// The screen is whatever SetScreenSize set (800 x 480 until then, the size
// the tests lay out on); the runner gives it --size or the journal's screen
// (the window's default size when neither names one), so a journal recorded
// in the window lands on the same controls.
//
// Text metrics are a fixed-advance font, so tests can predict layouts: each
// character (UTF-8 code point) is 0.5 x fontSize wide and a line is 1.25 x
// fontSize high; wrapping breaks at spaces, and inside a word only when the
// word alone is wider than the line. Pictures take no room in measurements.
// Layouts that measure text therefore differ from the window's, which uses
// the real fonts: a layout that places controls by CalcSize would put them
// elsewhere headless, and a window's clicks on them would miss. No game code
// does so today; one that must should measure with the window's fonts here
// too rather than lay out by the fixed advance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gui_core.h"

namespace rd {

class HeadlessGui final : public CoreGui {
 public:
  float ScreenWidth() const override { return width_; }
  float ScreenHeight() const override { return height_; }
  void SetScreenSize(float width, float height) {
    width_ = width;
    height_ = height;
  }

  glm::vec2 CalcSize(const GuiContent& c, const GuiStyle& style) const override;
  float CalcHeight(const GuiContent& c, const GuiStyle& style, float width) const override;

 private:
  float width_ = 800;
  float height_ = 480;
};

}  // namespace rd
