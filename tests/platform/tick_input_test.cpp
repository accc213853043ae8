// The tick rule for input: a frame may run several simulation steps, and an
// input edge (press, release, key, wheel, text, touch begin/end) must be seen
// by exactly one of them, while held state stays visible to all; the GUI
// pass, once per frame, sees the frame's edges. At time scale 0 the single
// zero-length step sees them, so the interface works while paused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input_headless.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

// What one hook saw of the input.
struct Seen {
  std::string hook;
  bool down = false, up = false, held = false;
  bool keyDown = false, keyHeld = false;
  float scroll = 0;
  std::string text;
  std::vector<TouchPhase> phases;
  float touchDeltaX = 0;
};

class TickInputTest : public EngineTest {
 protected:
  TickInputTest() {
    auto owned = std::make_unique<HeadlessInput>();
    input = owned.get();
    engine.SetInput(std::move(owned));
    HookRecorder::OnHook() = [this](HookRecorder&, std::string_view hook) {
      if (hook != "OnFrame" && hook != "OnGui") return;
      const Input& in = engine.input();
      Seen s;
      s.hook = std::string(hook);
      s.down = in.ButtonDown(PointerButton::Primary);
      s.up = in.ButtonUp(PointerButton::Primary);
      s.held = in.ButtonHeld(PointerButton::Primary);
      s.keyDown = in.KeyDown(Key::Space);
      s.keyHeld = in.KeyHeld(Key::Space);
      s.scroll = in.Scroll().y;
      s.text = std::string(in.TypedText());
      for (const Touch& t : in.Touches()) {
        s.phases.push_back(t.phase);
        s.touchDeltaX += t.delta.x;
      }
      seen.push_back(s);
    };
    engine.CreateObject("Watcher")->AddComponent<HookRecorder>();
    engine.RunFrame();  // the watcher's first frame
    seen.clear();
  }

  std::vector<Seen> Steps() const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.hook == "OnFrame") out.push_back(s);
    return out;
  }
  const Seen& GuiPass() const { return seen.back(); }

  HeadlessInput* input = nullptr;
  std::vector<Seen> seen;
};

TEST_F(TickInputTest, AtTimeScaleThreeEachEdgeReachesOnlyTheFirstStepButHeldStateReachesAll) {
  engine.SetTimeScale(3);
  input->MovePointer({10, 10});
  input->PressButton(PointerButton::Primary);
  input->PressKey(Key::Space);
  input->Scroll({0, 2});
  input->TypeText("ab");
  engine.RunFrame();

  const std::vector<Seen> steps = Steps();
  ASSERT_EQ(steps.size(), 3u);
  int downs = 0, keyDowns = 0;
  for (const Seen& s : steps) {
    downs += s.down;
    keyDowns += s.keyDown;
    EXPECT_TRUE(s.held);
    EXPECT_TRUE(s.keyHeld);
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(keyDowns, 1);
  EXPECT_TRUE(steps[0].down);
  EXPECT_EQ(steps[0].scroll, 2);
  EXPECT_EQ(steps[1].scroll, 0);
  EXPECT_EQ(steps[0].text, "ab");
  EXPECT_EQ(steps[2].text, "");

  // The GUI pass sees the frame's edges whatever the steps did.
  EXPECT_EQ(GuiPass().hook, "OnGui");
  EXPECT_TRUE(GuiPass().down);
  EXPECT_TRUE(GuiPass().keyDown);
  EXPECT_EQ(GuiPass().text, "ab");
  // So do readers after the frame (the desktop loop's quit key, the recorder).
  EXPECT_TRUE(engine.input().ButtonDown(PointerButton::Primary));

  // The release is an edge of its own frame, again seen once.
  seen.clear();
  input->ReleaseButton(PointerButton::Primary);
  engine.RunFrame();
  int ups = 0;
  for (const Seen& s : Steps()) ups += s.up;
  EXPECT_EQ(ups, 1);
  EXPECT_FALSE(Steps()[1].held);
}

TEST_F(TickInputTest, TouchBeginAndEndAreSeenOnceAndTheFingerStaysForLaterSteps) {
  engine.SetTimeScale(2);
  input->Touch(0, {100, 100}, TouchPhase::Began);
  engine.RunFrame();
  std::vector<Seen> steps = Steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].phases, std::vector<TouchPhase>{TouchPhase::Began});
  EXPECT_EQ(steps[1].phases, std::vector<TouchPhase>{TouchPhase::Stationary});
  EXPECT_EQ(GuiPass().phases, std::vector<TouchPhase>{TouchPhase::Began});

  // Movement is an edge too: a drag pans once, not once per step.
  seen.clear();
  input->Touch(0, {130, 100}, TouchPhase::Moved);
  engine.RunFrame();
  steps = Steps();
  EXPECT_EQ(steps[0].phases, std::vector<TouchPhase>{TouchPhase::Moved});
  EXPECT_EQ(steps[0].touchDeltaX, 30);
  EXPECT_EQ(steps[1].phases, std::vector<TouchPhase>{TouchPhase::Stationary});
  EXPECT_EQ(steps[1].touchDeltaX, 0);

  seen.clear();
  input->Touch(0, {130, 100}, TouchPhase::Ended);
  engine.RunFrame();
  steps = Steps();
  EXPECT_EQ(steps[0].phases, std::vector<TouchPhase>{TouchPhase::Ended});
  EXPECT_TRUE(steps[1].phases.empty());
}

TEST_F(TickInputTest, WhilePausedTheOneZeroStepSeesTheEdges) {
  engine.SetTimeScale(0);
  input->Click({5, 5});
  engine.RunFrame();
  const std::vector<Seen> steps = Steps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_TRUE(steps[0].down);
  EXPECT_TRUE(steps[0].up);
  EXPECT_TRUE(GuiPass().down);
}

}  // namespace
}  // namespace rd::test
