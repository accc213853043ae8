// Pointer, touch and key input as the game reads it once per frame. Game code
// (the interface's clicks, camera gestures, the drag-and-drop build, path
// switches, the escape key) sees only Input; the desktop backend fills it from
// window events, the headless one (input_headless.h) from injected events.
//
// Frames: BeginFrame, called by the frame loop before any update, makes the
// events that arrived since the previous BeginFrame visible and clears the
// edges (down / up / scroll / touch phases) of the frame before. Everything
// read during a frame is therefore stable for that frame, however many events
// arrive meanwhile.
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
  F1, F2, F3, F4,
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

  virtual void BeginFrame() = 0;

  virtual glm::vec2 PointerPosition() const = 0;
  // Held: down at the end of the frame's events. Down / Up: a press / release
  // happened among them. A press and release that arrive between the same two
  // frames show as both Down and Up in one frame, with Held false.
  virtual bool ButtonHeld(PointerButton button) const = 0;
  virtual bool ButtonDown(PointerButton button) const = 0;
  virtual bool ButtonUp(PointerButton button) const = 0;
  // Wheel movement in this frame, in notches; +y scrolls up (away from the user).
  virtual glm::vec2 Scroll() const = 0;

  // Fingers on the screen in this frame, in the order they touched down.
  // Valid until the next BeginFrame.
  virtual std::span<const Touch> Touches() const = 0;

  virtual bool KeyHeld(Key key) const = 0;
  virtual bool KeyDown(Key key) const = 0;
  virtual bool KeyUp(Key key) const = 0;
};

std::unique_ptr<Input> CreateHeadlessInput();

}  // namespace rd
