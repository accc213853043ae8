/*
 * HandleEvent takes in each SDL event and routes it by type: mouse positions go through
 * FromWindow, keys through KeyFromSdl and PhysicalKey, fingers through TouchId, and the results
 * are fed to frame_. Between events the class remembers which scancodes are down, how many hold
 * each logical key, and which touch id each finger has. These records must stay in step with
 * frame_, so a focus loss clears them together.
 */
#include "platform/input_sdl.h"

#include <SDL.h>

#include "platform/desktop_window.h"

namespace rd {

Key KeyFromSdl(int32_t k) {
  // Needs Key::A to Key::Z to be contiguous and in order, as SDL's letter codes are: SDLK_c is
  // SDLK_a + 2 and gives Key::A + 2.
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
    // SDL key codes ignore Shift, so on a US layout the plus key arrives as SDLK_EQUALS.
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    default: return Key::Unknown;
  }
}

// SDL measures y down from the top in window points. With a scale of 2 and a drawable 1200 pixels
// high, y = 100 becomes 1200 - 200 = 1000.
glm::vec2 SdlInput::FromWindow(float x, float y) const {
  const glm::vec2 scale = window_.PixelScale();
  const float height = static_cast<float>(window_.DrawableSize().y);
  return {x * scale.x, height - y * scale.y};
}

// With both Shifts pressed the count is 2; letting one go leaves 1 and the key stays held, and the
// second release reaches 0 and calls ReleaseKey. A press of a scancode already in the set is
// ignored, so it cannot raise the count twice.
void SdlInput::PhysicalKey(int scancode, Key key, bool down) {
  if (key == Key::Unknown) return;
  uint8_t& count = heldCount_[static_cast<int>(key)];
  if (down) {
    if (!heldScancodes_.insert(scancode).second) return;
    if (count++ == 0) frame_.PressKey(key);
  } else {
    // A release whose press is not on record, such as one that follows a focus loss, must not
    // lower the count.
    if (heldScancodes_.erase(scancode) == 0) return;
    if (count > 0 && --count == 0) frame_.ReleaseKey(key);
  }
}

int SdlInput::TouchId(int64_t finger, bool create) {
  if (auto it = touchIds_.find(finger); it != touchIds_.end()) return it->second;
  if (!create) return -1;
  // The lowest id no finger holds, as phones number them.
  int id = 0;
  // The map is ordered by finger, not by touch id, so the scan restarts after each increment. If
  // it yields ids 1 then 0, id 0 is taken, the rescan finds 1 taken, and the result is 2.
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

void SdlInput::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      frame_.MovePointer(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      PointerButton b;
      if (e.button.button == SDL_BUTTON_LEFT) b = PointerButton::Primary;
      else if (e.button.button == SDL_BUTTON_RIGHT) b = PointerButton::Secondary;
      else if (e.button.button == SDL_BUTTON_MIDDLE) b = PointerButton::Middle;
      else break;
      // The pointer moves first, so the button change happens at the position the click itself
      // carries.
      frame_.MovePointer(FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      if (e.type == SDL_MOUSEBUTTONDOWN) frame_.PressButton(b);
      else frame_.ReleaseButton(b);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // With flipped scrolling SDL reports the values reversed; multiplying by -1 restores the
      // usual sign.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      frame_.Scroll(glm::vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (e.key.repeat) break;
      PhysicalKey(e.key.keysym.scancode, KeyFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // a mouse posing as a finger
      const glm::ivec2 size = window_.DrawableSize();
      // Finger positions are fractions of the window, so they scale straight to drawable pixels: y
      // = 0.25 at a height of 800 gives 600 from the bottom.
      const glm::vec2 pos(e.tfinger.x * static_cast<float>(size.x), (1 - e.tfinger.y) * static_cast<float>(size.y));
      // Only a finger going down may claim an id; a move or lift of an unknown finger gets -1 and
      // is dropped.
      const int id = TouchId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      const TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      frame_.Touch(id, pos, phase);
      // Freed after the Ended touch is passed on, so the next finger down can take the number.
      if (phase == TouchPhase::Ended) touchIds_.erase(e.tfinger.fingerId);
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        frame_.Reset();
        // A scancode left here would make the next press of that key look like a duplicate and be
        // ignored.
        heldScancodes_.clear();
        heldCount_.fill(0);
        touchIds_.clear();
      }
      break;
    default:
      break;
  }
}

}  // namespace rd
