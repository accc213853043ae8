// Pointer, touch and key input as the game reads it once per frame. Game code
// (the interface's clicks, camera gestures, the drag-and-drop build, path
// switches, the escape key) sees only Input; the desktop backend fills it from
// window events, the headless one (input_headless.h) from injected events.
//
// Frames: BeginFrame, called by the frame loop before any update, makes the
// events that arrived since the previous BeginFrame visible and clears the
// edges (down / up / scroll / typed text / touch phases and movement) of the
// frame before. Everything read during a frame is therefore stable for that
// frame, however many events arrive meanwhile.
//
// Ticks: a frame may run several simulation steps (fast-forward), and an edge
// must act once, not once per step, or a click at time scale 3 would be seen
// three times. The engine calls HideEdges after the frame's first step and
// ShowEdges before the GUI pass: while hidden, Down / Up / Scroll / TypedText
// read as nothing, fingers that began show as Stationary, fingers that ended
// are gone, and touch deltas are zero; held buttons, keys, fingers and the
// pointer stay visible to every step. BeginFrame shows the edges again. The
// backends implement the Do* hooks; the edge rule lives here, once.
//
// Coordinates are screen pixels with the origin at the bottom-left corner and
// y growing upwards (the game's screen convention; GUI rectangles are top-left,
// see gui.h). On a touch screen the first finger also drives the pointer and
// its primary button, as phones report it, so click handling works unchanged.
//
// This file owns no scene state and knows nothing of the GUI.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace rd {

enum class PointerButton : uint8_t { Primary, Secondary, Middle };
inline constexpr int kPointerButtonCount = 3;

// A finger's phase in the current frame. Began and Ended/Canceled each last
// exactly one frame; in between a finger is Moved or Stationary.
enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int id = 0;                   // stable while the finger is down
  glm::vec2 position{0.0f};     // screen pixels, bottom-left origin
  glm::vec2 delta{0.0f};        // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// The keys the game and its debug tools use. Letters and digits are contiguous
// so KeyForChar can reach any of them. Logical keys: Shift, Ctrl and Alt stand
// for either side; the phone's back button arrives as Escape; Plus and Minus
// include their keypad twins (and Plus the unshifted '=' key).
enum class Key : uint8_t {
  Unknown,
  Escape, Space, Enter, Tab, Backspace,
  Left, Right, Up, Down,
  Shift, Ctrl, Alt,
  Plus, Minus,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Delete, Home, End,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Count
};
inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// 'a'..'z' and 'A'..'Z' give the letter keys, '0'..'9' the digits, ' ' Space,
// '+' and '=' Plus, '-' Minus; anything else Key::Unknown.
constexpr Key KeyForChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
  if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
  if (c == ' ') return Key::Space;
  if (c == '+' || c == '=') return Key::Plus;
  if (c == '-') return Key::Minus;
  return Key::Unknown;
}

// "Escape", "A", "Digit3"... for logs and test messages.
const char* KeyName(Key key);

class Input {
 public:
  virtual ~Input() = default;

  void BeginFrame() {
    edgesHidden_ = false;
    DoBeginFrame();
  }

  virtual glm::vec2 PointerPosition() const = 0;
  // Held: down at the end of the frame's events. Down / Up: a press / release
  // happened among them. A press and release that arrive between the same two
  // frames show as both Down and Up in one frame, with Held false.
  virtual bool ButtonHeld(PointerButton button) const = 0;
  bool ButtonDown(PointerButton button) const { return !edgesHidden_ && DoButtonDown(button); }
  bool ButtonUp(PointerButton button) const { return !edgesHidden_ && DoButtonUp(button); }
  // Wheel movement in this frame, in notches; +y scrolls up (away from the user).
  glm::vec2 Scroll() const { return edgesHidden_ ? glm::vec2(0.0f) : DoScroll(); }

  // Fingers on the screen in this frame, in the order they touched down.
  // Valid until the next BeginFrame or HideEdges.
  std::span<const Touch> Touches() const {
    return edgesHidden_ ? std::span<const Touch>(heldTouches_) : DoTouches();
  }

  virtual bool KeyHeld(Key key) const = 0;
  bool KeyDown(Key key) const { return !edgesHidden_ && DoKeyDown(key); }
  bool KeyUp(Key key) const { return !edgesHidden_ && DoKeyUp(key); }

  // Text typed in this frame, UTF-8, for text fields. Editing keys arrive
  // inside it as characters, key repeats included, so a held Backspace keeps
  // erasing: '\b' per Backspace, '\n' per Enter. Valid until the next
  // BeginFrame or HideEdges.
  std::string_view TypedText() const { return edgesHidden_ ? std::string_view() : DoTypedText(); }

  // The tick rule (see the header comment).
  void HideEdges();
  void ShowEdges() { edgesHidden_ = false; }
  bool EdgesHidden() const { return edgesHidden_; }

 protected:
  virtual void DoBeginFrame() = 0;
  virtual bool DoButtonDown(PointerButton button) const = 0;
  virtual bool DoButtonUp(PointerButton button) const = 0;
  virtual glm::vec2 DoScroll() const = 0;
  virtual std::span<const Touch> DoTouches() const = 0;
  virtual bool DoKeyDown(Key key) const = 0;
  virtual bool DoKeyUp(Key key) const = 0;
  virtual std::string_view DoTypedText() const = 0;

 private:
  bool edgesHidden_ = false;
  std::vector<Touch> heldTouches_;  // what Touches shows while hidden
};

std::unique_ptr<Input> CreateHeadlessInput();

}  // namespace rd
