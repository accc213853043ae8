// The desktop input backend: SDL's mouse, keyboard, wheel and touch events
// turned into the Input interface. It keeps the frame rules of the headless
// backend by feeding a HeadlessInput, so both agree on what a frame sees; this
// file only translates: window points to drawable pixels with y flipped to the
// bottom-left origin, SDL keys to the game's logical keys, SDL finger ids to
// small stable touch ids.
//
// The first finger drives the pointer because SDL turns touches into mouse
// events of its own (its default), which arrive here like any mouse; the
// fingers also arrive as touches. A lost window focus drops every held button,
// key and finger, as no release would reach the game otherwise.
//
// It owns no window: HandleEvent is registered with the desktop window by
// whoever builds both (the desktop loop), and the window must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "platform/input_headless.h"

union SDL_Event;

namespace rd {

class DesktopWindow;

class SdlInput final : public Input {
 public:
  explicit SdlInput(const DesktopWindow& window) : window_(window) {}

  void HandleEvent(const SDL_Event& event);

  void BeginFrame() override { frame_.BeginFrame(); }
  glm::vec2 PointerPosition() const override { return frame_.PointerPosition(); }
  bool ButtonHeld(PointerButton b) const override { return frame_.ButtonHeld(b); }
  bool ButtonDown(PointerButton b) const override { return frame_.ButtonDown(b); }
  bool ButtonUp(PointerButton b) const override { return frame_.ButtonUp(b); }
  glm::vec2 Scroll() const override { return frame_.Scroll(); }
  std::span<const Touch> Touches() const override { return frame_.Touches(); }
  bool KeyHeld(Key k) const override { return frame_.KeyHeld(k); }
  bool KeyDown(Key k) const override { return frame_.KeyDown(k); }
  bool KeyUp(Key k) const override { return frame_.KeyUp(k); }

 private:
  glm::vec2 FromWindow(float x, float y) const;
  void PhysicalKey(int scancode, Key key, bool down);
  int TouchId(int64_t finger, bool create);

  const DesktopWindow& window_;
  HeadlessInput frame_;
  // Physical keys held per logical key (both Shifts, Enter and keypad
  // Enter...): the logical key is released when the last one goes up.
  std::set<int> heldScancodes_;
  std::array<uint8_t, kKeyCount> heldCount_{};
  std::map<int64_t, int> touchIds_;  // SDL finger id -> the game's touch id
  int nextTouchId_ = 0;
};

// The game's key for an SDL key code (SDL_Keycode), Key::Unknown for keys
// the game does not read.
Key KeyFromSdl(int32_t keycode);

}  // namespace rd
