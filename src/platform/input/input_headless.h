// Input fed by injected events: the headless backend that tests drive, and the
// frame rules in one place. The desktop backend can feed its window events
// through these same calls (after turning y to bottom-left), so both backends
// agree on what a frame sees.
//
// Rule: an injected event is queued and becomes visible at the next
// BeginFrame, never in the frame that is running. So a test does
//   input.PressButton(Primary); input.BeginFrame();  // ButtonDown is true now
//   input.BeginFrame();                               // Down is false, Held true
// Events between two BeginFrames are applied in the order they were injected:
//   - the pointer takes the last position moved to;
//   - pressing a held button or key, or releasing a free one, changes nothing;
//   - scroll amounts add up, and typed text joins in order;
//   - a finger that begins and ends in the same batch shows Began in that
//     frame and Ended (or Canceled) in the next, so a gesture always sees
//     where a tap started; its later events wait with it;
//   - a Moved or Stationary event for a finger that is not down is ignored, as
//     is a Began for one that is (it counts as a move);
//   - a finger's phase is Moved when its position differs from the previous
//     frame's, else Stationary; delta is that difference (zero when Began).
// Touches do not drive the pointer here: tests inject pointer events
// themselves when they want clicks.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace rd {

class HeadlessInput final : public Input {
 public:
  // The injection overloads below share names with the readers.
  using Input::Scroll;

  glm::vec2 PointerPosition() const override { return pointer_; }
  bool ButtonHeld(PointerButton b) const override { return buttons_[Index(b)].held; }
  bool KeyHeld(Key k) const override { return keys_[Index(k)].held; }

  // Injection; each takes effect at the next BeginFrame.
  void MovePointer(glm::vec2 screenPosition);
  void PressButton(PointerButton button);
  void ReleaseButton(PointerButton button);
  // MovePointer, PressButton and ReleaseButton in one batch.
  void Click(glm::vec2 screenPosition, PointerButton button = PointerButton::Primary);
  void Scroll(glm::vec2 notches);
  void PressKey(Key key);
  void ReleaseKey(Key key);
  // Press and release: Down and Up in the same frame.
  void TapKey(Key key);
  // `phase` is the finger's event: Began, Moved, Stationary, Ended or Canceled.
  void Touch(int id, glm::vec2 screenPosition, TouchPhase phase);
  // UTF-8 text as a keyboard types it ('\b' erases, '\n' is Enter; see
  // Input::TypedText). No key edges come with it.
  void TypeText(std::string_view utf8);

  // Drops the queue, the held buttons and keys and the fingers, as after a
  // focus loss. The pointer stays where it is.
  void Reset();

 protected:
  void DoBeginFrame() override;
  bool DoButtonDown(PointerButton b) const override { return buttons_[Index(b)].down; }
  bool DoButtonUp(PointerButton b) const override { return buttons_[Index(b)].up; }
  glm::vec2 DoScroll() const override { return scroll_; }
  std::span<const rd::Touch> DoTouches() const override { return touches_; }
  bool DoKeyDown(Key k) const override { return keys_[Index(k)].down; }
  bool DoKeyUp(Key k) const override { return keys_[Index(k)].up; }
  std::string_view DoTypedText() const override { return text_; }

 private:
  struct Edge {
    bool held = false;
    bool down = false;
    bool up = false;
  };
  enum class Kind : uint8_t { Move, Press, Release, KeyPress, KeyRelease, Scroll, Touch, Text };
  struct Pending {
    Kind kind;
    int code = 0;  // button, key or finger id; for Text, the index into queuedText_
    glm::vec2 value{0.0f};
    TouchPhase phase = TouchPhase::Began;
  };

  // Out-of-range values read as the Primary button / Unknown key; injection
  // drops them, so the Unknown slot is never pressed.
  static int Index(PointerButton b) {
    const int i = static_cast<int>(b);
    return i < kPointerButtonCount ? i : 0;
  }
  static int Index(Key k) {
    const int i = static_cast<int>(k);
    return i < kKeyCount ? i : 0;
  }
  static void Apply(Edge& e, bool press);
  void ApplyTouch(const Pending& p, std::vector<glm::vec2>& startPositions,
                  std::vector<Pending>& deferred);

  std::vector<Pending> queue_;
  std::vector<std::string> queuedText_;  // Text events' strings, in queue order
  glm::vec2 pointer_{0.0f};
  glm::vec2 scroll_{0.0f};
  std::string text_;
  std::array<Edge, kPointerButtonCount> buttons_{};
  std::array<Edge, kKeyCount> keys_{};
  std::vector<rd::Touch> touches_;
};

}  // namespace rd
