// Drives a GUI the way a player does: it finds a control in the GUI's last
// finished frame, moves the pointer over it and presses and releases through
// a HeadlessInput, so tests and journal replays reach controls by the same
// path as the mouse, hit tests, depth and clipping included. It owns nothing;
// the GUI and the input are borrowed for the driver's life.
//
// Events are queued on the input and act in the next frame (input_headless.h).
// A click is a tap, press and release between the same two frames, which
// clicks in that frame. Aim: the middle of the control's visible part or, when
// something of a lower depth covers the middle, the first point of a grid
// over it where a press would go to this control. A control no point reaches
// is not clicked and the call returns false, so a test that clicks a button
// the interface no longer draws, or that a window covers, fails visibly.
// Aims are in GUI pixels of the logical screen; the events it queues are in
// physical pixels, multiplied by the GUI's scale as a real pointer's are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/gui_core.h"

namespace rd {

class HeadlessInput;

class GuiDriver {
 public:
  using Call = CoreGui::Call;

  GuiDriver(const CoreGui& gui, HeadlessInput& input) : gui_(gui), input_(input) {}

  // The first button, repeat button, toggle or text field of the last frame
  // that shows `text` / was named `name` (Gui::NameNext).
  const Call* FindControl(std::string_view text) const;
  const Call* FindNamedControl(std::string_view name) const;
  // The `ordinal`-th control of `kind` in draw order, from 0.
  const Call* Nth(CoreGui::CallKind kind, int ordinal) const;

  bool Click(std::string_view text);
  bool ClickNamed(std::string_view name);
  bool Click(const Call* control);
  void ClickAt(glm::vec2 guiPoint);

  // Press and hold until Release: repeat buttons, drags.
  bool Press(std::string_view text);
  bool Press(const Call* control);
  void PressAt(glm::vec2 guiPoint);
  void MoveTo(glm::vec2 guiPoint);
  void Release();

  // Taps the slider where it gives `value` (clamped to its range).
  bool SetSlider(const Call* slider, float value);
  bool SetSlider(int ordinal, float value) { return SetSlider(Nth(CoreGui::CallKind::Slider, ordinal), value); }
  // Clicks the field and, in the same frame, types `text` over what it holds.
  bool Type(const Call* field, std::string_view text);
  bool TypeNamed(std::string_view name, std::string_view text) { return Type(gui_.FindNamed(name), text); }
  bool Type(int ordinal, std::string_view text) { return Type(Nth(CoreGui::CallKind::TextField, ordinal), text); }

  // Where a press on `control` lands, GUI coordinates; none when nothing of
  // it can be reached.
  std::optional<glm::vec2> Aim(const Call& control) const;
  // A GUI point as the input's screen position (physical pixels, bottom-left
  // origin): the inverse of Gui::PointerToGui at the GUI's scale.
  glm::vec2 ToScreen(glm::vec2 guiPoint) const {
    return glm::vec2(guiPoint.x, gui_.ScreenHeight() - guiPoint.y) * gui_.Scale();
  }

 private:
  bool Reaches(const Call& control, glm::vec2 p) const;

  const CoreGui& gui_;
  HeadlessInput& input_;
};

}  // namespace rd
