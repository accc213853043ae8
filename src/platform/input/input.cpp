/*
 * Gives keys their printable names and builds the list of fingers that Touches returns while edges
 * are hidden.
 */
#include "platform/input/input.h"

namespace rd {

const char* KeyName(Key key) {
  static constexpr const char* kNames[] = {
      "Unknown", "Escape", "Space", "Enter", "Tab", "Backspace", "Left", "Right", "Up", "Down",
      "Shift", "Ctrl", "Alt", "Plus", "Minus", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
      "F9", "F10", "F11", "F12", "Delete", "Home", "End",
      "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
      "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
      "T", "U", "V", "W", "X", "Y", "Z"};
  // The names are indexed by Key, so they must follow the enum's order; this catches a missing
  // name, not two swapped ones.
  static_assert(sizeof kNames / sizeof kNames[0] == kKeyCount);
  const int i = static_cast<int>(key);
  return i >= 0 && i < kKeyCount ? kNames[i] : "Unknown";
}

void Input::HideEdges() {
  // A repeated call keeps the first list, so spans already handed out stay valid.
  if (edgesHidden_) return;
  heldTouches_.clear();
  for (const Touch& t : DoTouches()) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    heldTouches_.push_back(Touch{t.id, t.position, glm::vec2(0.0f), TouchPhase::Stationary});
  }
  edgesHidden_ = true;
}

}  // namespace rd
