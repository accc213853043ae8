/*
 * Turns a control recorded in the GUI's last finished frame into queued pointer and text events.
 * The lookups return pointers into that frame's record, so use them before another frame finishes.
 * Aim, or the slider mapping, picks a point and checks it against the same layout the GUI uses to
 * assign presses; if the check fails, nothing is queued.
 */
#include "platform/gui/gui_driver.h"

#include <algorithm>

#include "platform/input/input_headless.h"

namespace rd {

const GuiDriver::Call* GuiDriver::FindControl(std::string_view text) const {
  for (const Call& c : gui_.LastFrame().calls)
    if (CoreGui::IsControl(c.kind) && c.kind != CoreGui::CallKind::Slider && c.text == text) return &c;
  return nullptr;
}

// Unnamed calls have an empty name, so the emptiness test keeps an empty `name` from matching one.
// Sliders are not skipped here, unlike in FindControl.
const GuiDriver::Call* GuiDriver::FindNamedControl(std::string_view name) const {
  for (const Call& c : gui_.LastFrame().calls)
    if (CoreGui::IsControl(c.kind) && !c.name.empty() && c.name == name) return &c;
  return nullptr;
}

// `ordinal` drops only on calls of the right kind: 1 passes over the first match and returns the
// second.
const GuiDriver::Call* GuiDriver::Nth(CoreGui::CallKind kind, int ordinal) const {
  for (const Call& c : gui_.LastFrame().calls)
    if (c.kind == kind && ordinal-- == 0) return &c;
  return nullptr;
}

// Compares ids, not addresses. A point on a scroll bar has no call and so counts as unreachable.
bool GuiDriver::Reaches(const Call& control, glm::vec2 p) const {
  const Call* top = gui_.TopControlAt(p);
  return top && top->id == control.id;
}

std::optional<glm::vec2> GuiDriver::Aim(const Call& control) const {
  const Rect& v = control.visible;
  if (v.w <= 0 || v.h <= 0) return std::nullopt;
  const glm::vec2 middle(v.x + v.w * 0.5f, v.y + v.h * 0.5f);
  if (Reaches(control, middle)) return middle;
  constexpr int kSteps = 8;  // a grid of cell centres; enough to find the uncovered corner of a button
  for (int j = 0; j < kSteps; ++j)
    for (int i = 0; i < kSteps; ++i) {
      // Cell centres stay off the edges: for a width of 80 they run from 5 to 75 in steps of 10.
      const glm::vec2 p(v.x + v.w * (static_cast<float>(i) + 0.5f) / kSteps,
                        v.y + v.h * (static_cast<float>(j) + 0.5f) / kSteps);
      if (Reaches(control, p)) return p;
    }
  return std::nullopt;
}

bool GuiDriver::Click(std::string_view text) { return Click(FindControl(text)); }
bool GuiDriver::ClickNamed(std::string_view name) { return Click(FindNamedControl(name)); }

bool GuiDriver::Click(const Call* control) {
  const std::optional<glm::vec2> at = control ? Aim(*control) : std::nullopt;
  if (!at) return false;
  ClickAt(*at);
  return true;
}

void GuiDriver::ClickAt(glm::vec2 guiPoint) { input_.Click(ToScreen(guiPoint), PointerButton::Primary); }

bool GuiDriver::Press(std::string_view text) { return Press(FindControl(text)); }

bool GuiDriver::Press(const Call* control) {
  const std::optional<glm::vec2> at = control ? Aim(*control) : std::nullopt;
  if (!at) return false;
  PressAt(*at);
  return true;
}

void GuiDriver::PressAt(glm::vec2 guiPoint) {
  // The move goes first so that the press lands at the new position.
  input_.MovePointer(ToScreen(guiPoint));
  input_.PressButton(PointerButton::Primary);
}

void GuiDriver::MoveTo(glm::vec2 guiPoint) { input_.MovePointer(ToScreen(guiPoint)); }

void GuiDriver::Release() { input_.ReleaseButton(PointerButton::Primary); }

bool GuiDriver::SetSlider(const Call* slider, float value) {
  if (!slider || slider->kind != CoreGui::CallKind::Slider) return false;
  const Rect& s = slider->screen;
  // A slider may run backwards, and std::clamp needs ordered bounds. The fraction below keeps the
  // direction: from 10 to 0, value 7 gives 0.3.
  const float lo = std::min(slider->min, slider->max), hi = std::max(slider->min, slider->max);
  const float v = std::clamp(value, lo, hi);
  const float t = slider->max != slider->min ? (v - slider->min) / (slider->max - slider->min) : 0.0f;
  // The inverse of the core's pointer-to-value mapping (gui_core.cpp).
  const float length = slider->vertical ? s.h : s.w;
  const float thumb = std::min(CoreGui::kSliderThumb, length);
  // With x 100, width 112 and range 0 to 10, value 5 gives 6 + 0.5 * 100 = 56, so the tap is at x
  // 156.
  const float along = thumb * 0.5f + t * std::max(1.0f, length - thumb);
  const glm::vec2 p = slider->vertical ? glm::vec2(s.x + s.w * 0.5f, s.y + along) : glm::vec2(s.x + along, s.y + s.h * 0.5f);
  // There is no search for another point as in Aim, since another point along the track would set
  // another value.
  if (!Reaches(*slider, p)) return false;
  ClickAt(p);
  return true;
}

bool GuiDriver::Type(const Call* field, std::string_view text) {
  if (!field || field->kind != CoreGui::CallKind::TextField || !Click(field)) return false;
  // Counts code points by skipping UTF-8 continuation bytes, one backspace each: "né" is three
  // bytes but two backspaces.
  const auto codePoints = std::count_if(field->text.begin(), field->text.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  input_.TypeText(std::string(static_cast<size_t>(codePoints), '\b') + std::string(text));
  return true;
}

}  // namespace rd
