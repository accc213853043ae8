/*
 * Feeds SDL events into a HeadlessInput, frame_, which answers the game's queries. HandleEvent
 * converts each event's position or key and injects it at once; DoBeginFrame then makes the
 * collected batch visible and, after that, injects whatever a running wheel gesture needs for the
 * next frame. Real fingers, the mouse finger and the two gesture fingers share one path, Finger,
 * so they draw touch ids from one pool. Key state is counted per physical key, and those counts
 * also decide whether a wheel notch scrolls, pinches or twists.
 */
#include "platform/input/input_sdl.h"

#include <cmath>

#include <SDL.h>

#include "platform/render/desktop_window.h"

namespace rd {
namespace {

// Stand-in finger ids: SDL's are device-made 64-bit numbers, never negative
// in practice, so these cannot collide with a real finger.
constexpr int64_t kMouseFinger = -1;
constexpr int64_t kGestureFingerA = -2;
constexpr int64_t kGestureFingerB = -3;

}  // namespace

// Letters and digits map by offset, so Key::A onwards and Key::Digit0 onwards must stay contiguous
// and in order: SDLK_c is SDLK_a + 2 and gives Key::A + 2. Several codes may share one logical
// key; PhysicalKey does the counting that this needs.
Key KeyFromSdl(int32_t k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Ctrl;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F6: return Key::F6;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    case SDLK_F9: return Key::F9;
    case SDLK_F10: return Key::F10;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    default: return Key::Unknown;
  }
}

// The lambda keeps a reference to the window and reads its sizes at each call, so the window must
// outlive this object.
SdlInput::SdlInput(const DesktopWindow& window, SdlInputOptions options)
    : SdlInput([&window] { return SdlSurfaceSize{window.DrawableSize(), window.WindowSize()}; }, options) {}

SdlInput::SdlInput(SurfaceFn surface, SdlInputOptions options) : surface_(std::move(surface)), options_(options) {
  // Decided once: under Auto, a touch device that appears later does not turn the mouse finger
  // off.
  switch (options_.mouseTouch) {
    case SdlInputOptions::MouseTouch::Always: mouseTouch_ = true; break;
    case SdlInputOptions::MouseTouch::Never: mouseTouch_ = false; break;
    case SdlInputOptions::MouseTouch::Auto: mouseTouch_ = SDL_GetNumTouchDevices() == 0; break;
  }
}

// With a 1280x720 window on a 2560x1440 drawable, (100, 50) becomes (200, 1440 - 100) = (200,
// 1340). A window dimension of zero falls back to scale 1 instead of dividing by zero.
glm::vec2 SdlInput::FromWindow(float x, float y) const {
  const SdlSurfaceSize s = surface_();
  const glm::vec2 scale(s.window.x > 0 ? static_cast<float>(s.drawable.x) / static_cast<float>(s.window.x) : 1.0f,
                        s.window.y > 0 ? static_cast<float>(s.drawable.y) / static_cast<float>(s.window.y) : 1.0f);
  return {x * scale.x, static_cast<float>(s.drawable.y) - y * scale.y};
}

// The scancode set filters out a second down, or an up whose down was never counted, so the count
// stays true. Left Shift down, right Shift down, left Shift up takes it 1, 2, 1: one PressKey and
// no ReleaseKey until the right one rises.
void SdlInput::PhysicalKey(int scancode, Key key, bool down) {
  if (key == Key::Unknown) return;
  uint8_t& count = heldCount_[static_cast<int>(key)];
  if (down) {
    if (!heldScancodes_.insert(scancode).second) return;
    if (count++ == 0) frame_.PressKey(key);
  } else {
    if (heldScancodes_.erase(scancode) == 0) return;
    if (count > 0 && --count == 0) {
      frame_.ReleaseKey(key);
      const bool modifierUp = (key == Key::Ctrl && gesture_.kind == Gesture::Pinch) ||
                              (key == Key::Shift && gesture_.kind == Gesture::Twist);
      if (modifierUp) EndGesture();
    }
  }
}

int SdlInput::TouchId(int64_t finger, bool create) {
  if (auto it = touchIds_.find(finger); it != touchIds_.end()) return it->second;
  if (!create) return -1;
  // The lowest id no finger holds, as phones number them.
  int id = 0;
  // The map is ordered by finger, not by touch id, so each clash restarts the scan with the next
  // id. With ids 0 and 2 taken, 0 clashes and 1 passes.
  for (bool taken = true; taken; ) {
    taken = false;
    for (const auto& [f, used] : touchIds_)
      if (used == id) {
        taken = true;
        ++id;
        break;
      }
  }
  touchIds_[finger] = id;
  return id;
}

// Only Began may create an id; a move or lift of an unknown finger, such as one forgotten by
// DropEverything, is ignored. The id is freed after the final Touch call, which still needs it.
void SdlInput::Finger(int64_t finger, glm::vec2 position, TouchPhase phase) {
  const int id = TouchId(finger, phase == TouchPhase::Began);
  if (id < 0) return;
  frame_.Touch(id, position, phase);
  if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) touchIds_.erase(finger);
}

// ---- wheel gestures ----------------------------------------------------------

void SdlInput::PlaceGestureFingers(TouchPhase phase) {
  // The fingers sit opposite each other: centre (400, 300), angle 0 and radius 80 give (480, 300)
  // and (320, 300).
  const glm::vec2 offset(std::cos(gesture_.angle) * gesture_.radius, std::sin(gesture_.angle) * gesture_.radius);
  Finger(kGestureFingerA, gesture_.centre + offset, phase);
  Finger(kGestureFingerB, gesture_.centre - offset, phase);
}

void SdlInput::MoveGesture(float notches) {
  if (gesture_.kind == Gesture::Pinch) {
    // Scaling by a power makes opposite notches cancel and lets fractional ones work: at 1.1 per
    // notch, 80 becomes 88 after +1 and returns to 80 after -1. The floor of 1 pixel keeps the
    // fingers from meeting.
    gesture_.radius = std::max(1.0f, gesture_.radius * std::pow(options_.pinchScalePerNotch, notches));
  } else {
    gesture_.angle += notches * options_.twistDegreesPerNotch * 3.14159265f / 180.0f;
  }
  PlaceGestureFingers(TouchPhase::Moved);
}

void SdlInput::Wheel(glm::vec2 notches) {
  // Ctrl wins when both modifiers are held.
  const bool pinch = heldCount_[static_cast<int>(Key::Ctrl)] > 0;
  const bool twist = !pinch && heldCount_[static_cast<int>(Key::Shift)] > 0;
  if (!pinch && !twist) {
    frame_.Scroll(notches);
    return;
  }
  // Some systems report Shift+wheel as horizontal scrolling, so x stands in when y is zero.
  const float amount = notches.y != 0 ? notches.y : notches.x;
  if (amount == 0) return;
  const Gesture kind = pinch ? Gesture::Pinch : Gesture::Twist;
  if (gesture_.kind == Gesture::None) {
    gesture_ = GestureState{};
    gesture_.kind = kind;
    gesture_.centre = pointer_;  // the latest, not the one the current frame shows
    gesture_.radius = options_.pinchRadius;
    gesture_.carry = amount;
    gesture_.justBegan = true;
    PlaceGestureFingers(TouchPhase::Began);
    return;
  }
  // Pressing Ctrl during a twist turns it into a pinch without lifting the fingers; radius and
  // angle carry over, and from then on it is Ctrl's release that ends it.
  gesture_.kind = kind;
  gesture_.idleFrames = 0;
  // Further notches before the next DoBeginFrame add up in carry, so the touch-down frame shows no
  // movement.
  if (gesture_.justBegan) {
    gesture_.carry += amount;
    return;
  }
  MoveGesture(amount);
}

void SdlInput::EndGesture() {
  if (gesture_.kind == Gesture::None) return;
  PlaceGestureFingers(TouchPhase::Ended);
  gesture_ = GestureState{};
}

void SdlInput::DoBeginFrame() {
  frame_.BeginFrame();
  // What is injected from here on shows in the next frame.
  if (gesture_.kind == Gesture::None) return;
  // The BeginFrame above has just shown the touch-down, so the carried notches can now move the
  // fingers for the following frame. Notches that cancelled out to zero cause no move.
  if (gesture_.justBegan) {
    gesture_.justBegan = false;
    if (gesture_.carry != 0) MoveGesture(gesture_.carry);
    gesture_.carry = 0;
    gesture_.idleFrames = 0;
  } else if (++gesture_.idleFrames >= options_.gestureIdleFrames) {
    // At the default of 12, the twelfth call in a row without a notch lifts the fingers; the call
    // that handled justBegan is not counted.
    EndGesture();
  }
}

void SdlInput::DropEverything() {
  frame_.Reset();
  heldScancodes_.clear();
  heldCount_.fill(0);
  touchIds_.clear();
  mouseFingerDown_ = false;
  // Assigned directly, since EndGesture would inject Ended touches into the state just reset.
  gesture_ = GestureState{};
}

// ---- events ------------------------------------------------------------------

void SdlInput::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      const glm::vec2 p = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      pointer_ = p;
      frame_.MovePointer(p);
      if (mouseFingerDown_) Finger(kMouseFinger, p, TouchPhase::Moved);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerButton b;
      if (e.button.button == SDL_BUTTON_LEFT) b = PointerButton::Primary;
      else if (e.button.button == SDL_BUTTON_RIGHT) b = PointerButton::Secondary;
      else if (e.button.button == SDL_BUTTON_MIDDLE) b = PointerButton::Middle;
      else break;
      const glm::vec2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      pointer_ = p;
      // The pointer moves before the button changes, so the press or release belongs to the
      // event's own position even if no motion event came first.
      frame_.MovePointer(p);
      if (down) frame_.PressButton(b);
      else frame_.ReleaseButton(b);
      // A real finger's own mouse events are not a second finger.
      if (mouseTouch_ && b == PointerButton::Primary && e.button.which != SDL_TOUCH_MOUSEID) {
        // The flag pairs each Began with one Ended: a release whose press was dropped on focus
        // loss ends nothing.
        if (down && !mouseFingerDown_) {
          mouseFingerDown_ = true;
          Finger(kMouseFinger, p, TouchPhase::Began);
        } else if (!down && mouseFingerDown_) {
          mouseFingerDown_ = false;
          Finger(kMouseFinger, p, TouchPhase::Ended);
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL negates the amounts when the direction is flipped; multiplying by -1 restores the
      // usual sign.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      Wheel(glm::vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Key key = KeyFromSdl(e.key.keysym.sym);
      // SDL sends no text event for these keys, so their characters are typed here. This comes
      // before the repeat check so that holding Backspace keeps deleting, while the key itself is
      // pressed only once.
      if (e.type == SDL_KEYDOWN && key == Key::Backspace) frame_.TypeText("\b");
      if (e.type == SDL_KEYDOWN && key == Key::Enter) frame_.TypeText("\n");
      if (e.key.repeat) break;
      PhysicalKey(e.key.keysym.scancode, key, e.type == SDL_KEYDOWN);
      break;
    }
    case SDL_TEXTINPUT:
      frame_.TypeText(e.text.text);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // a mouse posing as a finger
      const glm::ivec2 size = surface_().drawable;
      // SDL gives finger positions as fractions of the window with y downwards, so they scale
      // straight to the drawable: (0.25, 0.25) on 1280x720 is (320, 540).
      const glm::vec2 pos(e.tfinger.x * static_cast<float>(size.x), (1 - e.tfinger.y) * static_cast<float>(size.y));
      const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      Finger(static_cast<int64_t>(e.tfinger.fingerId), pos, phase);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) DropEverything();
      break;
    default:
      break;
  }
}

}  // namespace rd
