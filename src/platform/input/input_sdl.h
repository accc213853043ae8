// The desktop input backend: SDL's mouse, keyboard, text, wheel and touch
// events turned into the Input interface. It keeps the frame rules of the
// headless backend by feeding a HeadlessInput, so both agree on what a frame
// sees; this file only translates: window points to drawable pixels with y
// flipped to the bottom-left origin, SDL keys to the game's logical keys
// (the phone's back key and Escape are one key), SDL finger ids to small
// stable touch ids, and the desktop stand-ins for a touch screen:
//
//   - one finger from the mouse: without a touch device (or when asked), the
//     primary button held down is finger 0 too, Began on the press, Moved
//     while dragged, Ended on the release;
//   - two-finger gestures from the wheel: Ctrl+wheel is a pinch (two fingers
//     either side of the pointer, moving apart on wheel-up and together on
//     wheel-down), Shift+wheel a twist (the two fingers turning about the
//     pointer, anticlockwise on wheel-up). The fingers touch down at the
//     first notch, move from the next frame on (so a gesture always has a
//     frame where both are down and still), and lift when the modifier goes
//     up or the wheel rests for `gestureIdleFrames` frames. While Ctrl or
//     Shift is held the wheel does not scroll.
//
// When a real touch screen exists SDL also turns its first finger into mouse
// events of its own; those drive the pointer but are not emulated again. A
// lost window focus drops every held button, key and finger, as no release
// would reach the game otherwise.
//
// It owns no window: HandleEvent is registered with the desktop window by
// whoever builds both (the desktop loop). The surface callback gives the
// drawable and window sizes at each event, so tests can feed SDL_Event
// structs without opening a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "platform/input/input_headless.h"

union SDL_Event;

namespace rd {

class DesktopWindow;

struct SdlSurfaceSize {
  glm::ivec2 drawable{1, 1};  // pixels
  glm::ivec2 window{1, 1};    // the points SDL reports mouse events in
};

struct SdlInputOptions {
  enum class MouseTouch : uint8_t { Auto, Always, Never };
  MouseTouch mouseTouch = MouseTouch::Auto;  // Auto: when SDL reports no touch device
  float pinchRadius = 80;        // pixels from the pointer to each finger at the first notch
  float pinchScalePerNotch = 1.1f;
  float twistDegreesPerNotch = 10;
  int gestureIdleFrames = 12;    // frames without a notch before the fingers lift
};

class SdlInput final : public Input {
 public:
  using SurfaceFn = std::function<SdlSurfaceSize()>;

  explicit SdlInput(const DesktopWindow& window, SdlInputOptions options = {});
  explicit SdlInput(SurfaceFn surface, SdlInputOptions options = {});

  void HandleEvent(const SDL_Event& event);

  glm::vec2 PointerPosition() const override { return frame_.PointerPosition(); }
  bool ButtonHeld(PointerButton b) const override { return frame_.ButtonHeld(b); }
  bool KeyHeld(Key k) const override { return frame_.KeyHeld(k); }

  bool emulatesMouseTouch() const { return mouseTouch_; }

 protected:
  void DoBeginFrame() override;
  bool DoButtonDown(PointerButton b) const override { return frame_.ButtonDown(b); }
  bool DoButtonUp(PointerButton b) const override { return frame_.ButtonUp(b); }
  glm::vec2 DoScroll() const override { return frame_.Scroll(); }
  std::span<const Touch> DoTouches() const override { return frame_.Touches(); }
  bool DoKeyDown(Key k) const override { return frame_.KeyDown(k); }
  bool DoKeyUp(Key k) const override { return frame_.KeyUp(k); }
  std::string_view DoTypedText() const override { return frame_.TypedText(); }

 private:
  enum class Gesture : uint8_t { None, Pinch, Twist };

  glm::vec2 FromWindow(float x, float y) const;
  void PhysicalKey(int scancode, Key key, bool down);
  int TouchId(int64_t finger, bool create);
  void Finger(int64_t finger, glm::vec2 position, TouchPhase phase);
  void Wheel(glm::vec2 notches);
  void MoveGesture(float notches);
  void PlaceGestureFingers(TouchPhase phase);
  void EndGesture();
  void DropEverything();

  SurfaceFn surface_;
  SdlInputOptions options_;
  bool mouseTouch_ = false;
  HeadlessInput frame_;
  // Physical keys held per logical key (both Shifts, Enter and keypad
  // Enter...): the logical key is released when the last one goes up.
  std::set<int> heldScancodes_;
  std::array<uint8_t, kKeyCount> heldCount_{};
  std::map<int64_t, int> touchIds_;  // SDL finger id (or a stand-in's) -> the game's touch id
  bool mouseFingerDown_ = false;
  glm::vec2 pointer_{0.0f};  // where the latest mouse event put the pointer

  struct GestureState {
    Gesture kind = Gesture::None;
    glm::vec2 centre{0.0f};
    float radius = 0;
    float angle = 0;         // radians, finger A's direction from the centre
    float carry = 0;         // notches that wait for the frame after touch-down
    bool justBegan = false;  // the fingers touched down in the batch being collected
    int idleFrames = 0;
  } gesture_;
};

// The game's key for an SDL key code (SDL_Keycode), Key::Unknown for keys
// the game does not read.
Key KeyFromSdl(int32_t keycode);

}  // namespace rd
