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
// Text is measured with the window's own fonts (gui_fonts.h, baked in memory
// without any GL), so CalcSize and CalcHeight give the window's figures and
// a layout placed by measured text puts its controls where the window does.
// Content pictures take no room in measurements here: there are no textures
// to ask, so a layout that sizes by a picture must give the size itself.
// Frame pictures are recorded as ids (Call::frame), the one the control's
// state chose, so tests see the hover and pressed looks without pixels.
// The GUI scale divides the screen and the pointer as in the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gui_core.h"

namespace rd {

class HeadlessGui final : public CoreGui {
 public:
  // The logical screen: the physical size divided by the GUI scale.
  float ScreenWidth() const override { return width_ / Scale(); }
  float ScreenHeight() const override { return height_ / Scale(); }
  // The physical screen, pixels (a window's drawable size).
  void SetScreenSize(float width, float height) {
    width_ = width;
    height_ = height;
  }

 private:
  float width_ = 800;
  float height_ = 480;
};

}  // namespace rd
