/*
 * Feeds a scripted input source and checks what a game would see frame by frame. Presses, moves,
 * touches and text are queued as they are called and show up at the next BeginFrame, which also
 * ends the one-frame signals of the frame before, so the order of queueing, BeginFrame and reading
 * is the heart of these tests. Keys and buttons are compared as a triple of held, down and up,
 * while fingers carry a phase and a delta and may need several frames to play out one batch. The
 * last test checks the mapping from characters to keys and the key names.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/input_headless.h"

namespace rd {
namespace {

using B = PointerButton;

// Groups the three answers about one key or button, so a single comparison checks them all and a
// failure shows the whole state.
struct Edges {
  bool held, down, up;
  bool operator==(const Edges&) const = default;
};
// GoogleTest prints a mismatch through this operator, which it finds because it sits in the same
// namespace as the type.
std::ostream& operator<<(std::ostream& os, const Edges& e) {
  return os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}
Edges Of(const Input& in, B b) { return {in.ButtonHeld(b), in.ButtonDown(b), in.ButtonUp(b)}; }
Edges Of(const Input& in, Key k) { return {in.KeyHeld(k), in.KeyDown(k), in.KeyUp(k)}; }

TEST(HeadlessInputTest, ButtonEdgesLastOneFrameAndShowOnlyAfterBeginFrame) {
  HeadlessInput in;
  in.PressButton(B::Primary);
  EXPECT_EQ(Of(in, B::Primary), (Edges{false, false, false})) << "visible before BeginFrame";
  in.BeginFrame();
  EXPECT_EQ(Of(in, B::Primary), (Edges{true, true, false}));
  in.BeginFrame();
  EXPECT_EQ(Of(in, B::Primary), (Edges{true, false, false}));
  in.ReleaseButton(B::Primary);
  in.BeginFrame();
  // On the release frame held is already false, just as it is already true on the press frame.
  EXPECT_EQ(Of(in, B::Primary), (Edges{false, false, true}));
  in.BeginFrame();
  EXPECT_EQ(Of(in, B::Primary), (Edges{false, false, false}));
  EXPECT_EQ(Of(in, B::Secondary), (Edges{false, false, false}));
}

// A click that starts and ends between two frames must not get lost: held shows the final state,
// false, while down and up both report that something happened.
TEST(HeadlessInputTest, PressAndReleaseInOneBatchAreBothEdgesOfOneFrame) {
  HeadlessInput in;
  in.Click({30, 40}, B::Secondary);
  in.BeginFrame();
  EXPECT_EQ(Of(in, B::Secondary), (Edges{false, true, true}));
  EXPECT_EQ(in.PointerPosition(), glm::vec2(30, 40));
  in.BeginFrame();
  EXPECT_EQ(Of(in, B::Secondary), (Edges{false, false, false}));

  in.TapKey(Key::Escape);
  in.BeginFrame();
  EXPECT_EQ(Of(in, Key::Escape), (Edges{false, true, true}));
  in.BeginFrame();
  EXPECT_EQ(Of(in, Key::Escape), (Edges{false, false, false}));
}

TEST(HeadlessInputTest, RepeatedPressesOfAHeldKeyMakeNoNewEdge) {
  HeadlessInput in;
  in.PressKey(Key::W);
  in.BeginFrame();
  // The key is held already, so the repeat changes nothing and down stays false.
  in.PressKey(Key::W);  // key repeat from the keyboard
  in.BeginFrame();
  EXPECT_EQ(Of(in, Key::W), (Edges{true, false, false}));
  // The second release finds the key up and does nothing. The press then leaves it held, so this
  // one frame shows held, down and up together.
  in.ReleaseKey(Key::W);
  in.ReleaseKey(Key::W);
  in.PressKey(Key::W);
  in.BeginFrame();
  EXPECT_EQ(Of(in, Key::W), (Edges{true, true, true}));
  EXPECT_EQ(Of(in, Key::S), (Edges{false, false, false}));
}

// Moves replace each other, so {1, 2} is never seen, while scroll steps add up, 1 + 2 = 3. In the
// next frame the pointer keeps its place and the scroll returns to zero.
TEST(HeadlessInputTest, PointerTakesTheLastMoveAndScrollAddsUpForOneFrame) {
  HeadlessInput in;
  in.MovePointer({1, 2});
  in.MovePointer({100, 50});
  in.Scroll({0, 1});
  in.Scroll({0, 2});
  in.BeginFrame();
  EXPECT_EQ(in.PointerPosition(), glm::vec2(100, 50));
  EXPECT_EQ(in.Scroll(), glm::vec2(0, 3));
  in.BeginFrame();
  EXPECT_EQ(in.PointerPosition(), glm::vec2(100, 50));
  EXPECT_EQ(in.Scroll(), glm::vec2(0, 0));
}

// A delta is measured from the position of the previous frame, not from the last report. Going
// from {10, 10} over {15, 10} to {18, 14} within one batch gives {8, 4}.
TEST(HeadlessInputTest, AFingerGoesThroughItsPhasesWithDeltasPerFrame) {
  HeadlessInput in;
  in.Touch(7, {10, 10}, TouchPhase::Began);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].id, 7);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(0, 0));

  in.Touch(7, {15, 10}, TouchPhase::Moved);
  in.Touch(7, {18, 14}, TouchPhase::Moved);
  in.BeginFrame();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(18, 14));
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(8, 4));

  in.BeginFrame();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(0, 0));

  in.Touch(7, {18, 14}, TouchPhase::Moved);  // reported but not moved
  in.BeginFrame();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Stationary);

  // The lifting position still counts as movement, 20 - 18 = 2. The finger stays listed for this
  // one frame with phase Ended and is gone in the next.
  in.Touch(7, {20, 14}, TouchPhase::Ended);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(2, 0));
  in.BeginFrame();
  EXPECT_TRUE(in.Touches().empty());
}

// A finger has one phase per frame, so Began and Ended from the same batch can't show together.
// The Ended waits for the following frame without a further call, and the tap stays visible to
// code that looks for Began.
TEST(HeadlessInputTest, ATapWithinOneBatchShowsBeganThenEnded) {
  HeadlessInput in;
  in.Touch(1, {5, 5}, TouchPhase::Began);
  in.Touch(1, {6, 5}, TouchPhase::Ended);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(6, 5));
  in.BeginFrame();
  EXPECT_TRUE(in.Touches().empty());
}

// The same id is used twice here. The old touch shows its Ended first, and the new one waits a
// frame and begins with a zero delta although it lies 50 units away on both axes.
TEST(HeadlessInputTest, LiftingAndTouchingAgainInOneBatchStartsAFreshTouchNextFrame) {
  HeadlessInput in;
  in.Touch(3, {0, 0}, TouchPhase::Began);
  in.BeginFrame();
  in.Touch(3, {0, 0}, TouchPhase::Ended);
  in.Touch(3, {50, 50}, TouchPhase::Began);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(50, 50));
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(0, 0));  // no jump from the old finger
}

// The list follows the order of touching down, 9 before 2, and is not sorted by id. A move for a
// finger that isn't down creates no entry.
TEST(HeadlessInputTest, TwoFingersKeepTheOrderTheyTouchedDownIn) {
  HeadlessInput in;
  in.Touch(9, {100, 0}, TouchPhase::Began);
  in.Touch(2, {0, 0}, TouchPhase::Began);
  in.Touch(4, {1, 1}, TouchPhase::Moved);  // not down: ignored
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].id, 9);
  EXPECT_EQ(in.Touches()[1].id, 2);

  in.Touch(9, {100, 0}, TouchPhase::Canceled);
  in.Touch(2, {0, 10}, TouchPhase::Moved);
  in.BeginFrame();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Moved);
  // A canceled finger leaves the list after one frame, as an ended one does, and the remaining
  // finger moves up to index 0.
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].id, 2);
}

// Shift and the finger are already in the visible state while the button press is still queued, so
// Reset has to clear both places. Shift vanishes without an up edge.
TEST(HeadlessInputTest, ResetForgetsHeldStateAndQueuedEvents) {
  HeadlessInput in;
  in.PressKey(Key::Shift);
  in.Touch(1, {1, 1}, TouchPhase::Began);
  in.BeginFrame();
  in.PressButton(B::Primary);
  in.Reset();
  in.BeginFrame();
  EXPECT_EQ(Of(in, Key::Shift), (Edges{false, false, false}));
  EXPECT_EQ(Of(in, B::Primary), (Edges{false, false, false}));
  EXPECT_TRUE(in.Touches().empty());
}

// Text from separate calls is joined even with a key press between them, and the backspace stays
// in it as an ordinary character.
TEST(HeadlessInputTest, TypedTextJoinsInOrderForOneFrame) {
  HeadlessInput in;
  in.TypeText("ab");
  in.PressKey(Key::Shift);
  in.TypeText("C\b");
  EXPECT_EQ(in.TypedText(), "");
  in.BeginFrame();
  EXPECT_EQ(in.TypedText(), "abC\b");
  EXPECT_FALSE(in.KeyDown(Key::C));  // text brings no key edges
  in.BeginFrame();
  EXPECT_EQ(in.TypedText(), "");
}

TEST(HeadlessInputTest, HiddenEdgesLeaveHeldStateAndFingersThatAreStillDown) {
  HeadlessInput in;
  in.Touch(0, {5, 5}, TouchPhase::Began);
  in.BeginFrame();
  in.Touch(1, {50, 50}, TouchPhase::Began);
  in.Touch(0, {9, 5}, TouchPhase::Moved);
  in.PressButton(B::Primary);
  in.PressKey(Key::Space);
  in.Scroll({0, 1});
  in.TypeText("q");
  in.BeginFrame();
  // Queued but not yet visible. It must stay out of the hidden view and appear only after the next
  // BeginFrame.
  in.Touch(0, {9, 5}, TouchPhase::Ended);
  in.HideEdges();
  EXPECT_EQ(Of(in, B::Primary), (Edges{true, false, false}));
  EXPECT_EQ(Of(in, Key::Space), (Edges{true, false, false}));
  EXPECT_EQ(in.Scroll(), glm::vec2(0.0f));
  EXPECT_EQ(in.TypedText(), "");
  ASSERT_EQ(in.Touches().size(), 2u);
  // Finger 0 moved and finger 1 began in this frame, but while edges are hidden both look like
  // fingers resting in place. Their positions stay current.
  for (const Touch& t : in.Touches()) {
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.delta, glm::vec2(0.0f));
  }
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(9, 5));

  // Hiding only masks the edges of the frame: showing them again brings back the same down edge
  // and phase.
  in.ShowEdges();
  EXPECT_EQ(Of(in, B::Primary), (Edges{true, true, false}));
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
  // The next frame shows its own edges, even if the last one ended hidden.
  in.HideEdges();
  // BeginFrame switches hiding off by itself. Finger 0 now shows the Ended queued earlier, and
  // finger 1, with no new report, is Stationary.
  in.BeginFrame();
  EXPECT_FALSE(in.EdgesHidden());
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Stationary);
}

TEST(KeyTest, CharactersReachLettersDigitsAndSigns) {
  struct Case {
    char c;
    Key key;
  };
  // Upper and lower case letters reach the same kind of key, '+' and '=' share one, and a
  // character without a key gives Unknown.
  const Case cases[] = {{'a', Key::A}, {'W', Key::W}, {'z', Key::Z}, {'0', Key::Digit0}, {'9', Key::Digit9},
                        {' ', Key::Space}, {'+', Key::Plus}, {'=', Key::Plus}, {'-', Key::Minus}, {'#', Key::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(KeyForChar(c.c), c.key) << c.c;
  EXPECT_STREQ(KeyName(Key::Escape), "Escape");
  EXPECT_STREQ(KeyName(Key::Digit3), "Digit3");
  EXPECT_STREQ(KeyName(Key::Z), "Z");
  EXPECT_STREQ(KeyName(Key::F11), "F11");
  EXPECT_STREQ(KeyName(Key::End), "End");
}

}  // namespace
}  // namespace rd
