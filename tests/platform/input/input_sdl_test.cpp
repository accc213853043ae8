// The SDL input mapping, fed synthetic SDL events: window points to drawable
// pixels with y flipped, buttons and keys (the back key is Escape), typed
// text, real fingers, the mouse standing in for one finger, and Ctrl/Shift +
// wheel standing in for pinch and twist. No window is needed: the mapper is
// given the surface size directly, and one test goes through SDL's own event
// queue (SDL_PushEvent / SDL_PollEvent) with only its event subsystem.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/input/input_sdl.h"

namespace rd {
namespace {

constexpr int kW = 800, kH = 600;

SdlInputOptions Options(SdlInputOptions::MouseTouch mouse) {
  SdlInputOptions o;
  o.mouseTouch = mouse;
  o.gestureIdleFrames = 3;
  return o;
}

// A window of 400 x 300 points drawn at 800 x 600 pixels (a high-density
// display), so the point-to-pixel scale is tested everywhere.
SdlInput MakeInput(SdlInputOptions::MouseTouch mouse = SdlInputOptions::MouseTouch::Never) {
  return SdlInput([] { return SdlSurfaceSize{{kW, kH}, {kW / 2, kH / 2}}; }, Options(mouse));
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scan, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Wheel(float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = y;
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return e;
}

SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

float Distance(const Touch& a, const Touch& b) { return std::hypot(a.position.x - b.position.x, a.position.y - b.position.y); }
float Angle(const Touch& a, const Touch& b) { return std::atan2(a.position.y - b.position.y, a.position.x - b.position.x); }

TEST(SdlInputTest, MouseMapsToDrawablePixelsWithTheOriginBottomLeft) {
  SdlInput in = MakeInput();
  in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 50));
  in.BeginFrame();
  EXPECT_EQ(in.PointerPosition(), glm::vec2(200, kH - 100));
  EXPECT_TRUE(in.ButtonDown(PointerButton::Secondary));
  EXPECT_FALSE(in.ButtonHeld(PointerButton::Primary));

  in.HandleEvent(Motion(0, 0));
  in.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 0));
  in.BeginFrame();
  EXPECT_EQ(in.PointerPosition(), glm::vec2(0, kH));
  EXPECT_TRUE(in.ButtonUp(PointerButton::Secondary));
  EXPECT_TRUE(in.Touches().empty());  // no mouse finger when emulation is off
}

TEST(SdlInputTest, KeysMapToLogicalKeysAndTheBackKeyIsEscape) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scan;
    Key key;
  };
  const Case cases[] = {
      {SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, Key::Escape}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::Escape},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, Key::Enter}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, Key::Shift},
      {SDLK_F11, SDL_SCANCODE_F11, Key::F11},           {SDLK_q, SDL_SCANCODE_Q, Key::Q},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, Key::Minus},
  };
  for (const Case& c : cases) {
    SdlInput in = MakeInput();
    in.HandleEvent(KeyEvent(SDL_KEYDOWN, c.sym, c.scan));
    in.BeginFrame();
    EXPECT_TRUE(in.KeyDown(c.key)) << KeyName(c.key);
    in.HandleEvent(KeyEvent(SDL_KEYUP, c.sym, c.scan));
    in.BeginFrame();
    EXPECT_TRUE(in.KeyUp(c.key)) << KeyName(c.key);
  }

  // Both Shifts are one key: it goes up with the last of them.
  SdlInput in = MakeInput();
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT));
  in.HandleEvent(KeyEvent(SDL_KEYUP, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
  in.BeginFrame();
  EXPECT_TRUE(in.KeyHeld(Key::Shift));
  EXPECT_FALSE(in.KeyUp(Key::Shift));
}

TEST(SdlInputTest, TypedTextCarriesEditingKeysWithTheirRepeats) {
  SdlInput in = MakeInput();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "h\xC3\xA9");  // "hé"
  in.HandleEvent(text);
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE));
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true));
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
  in.BeginFrame();
  EXPECT_EQ(in.TypedText(), "h\xC3\xA9\b\b\n");
  EXPECT_TRUE(in.KeyDown(Key::Backspace));
  in.BeginFrame();
  EXPECT_EQ(in.TypedText(), "");
}

TEST(SdlInputTest, RealFingersGetSmallStableIdsAndDoNotCountTheMouseTwice) {
  SdlInput in = MakeInput(SdlInputOptions::MouseTouch::Always);
  in.HandleEvent(FingerEvent(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  in.HandleEvent(FingerEvent(SDL_FINGERDOWN, 7, 0.75f, 0.0f));
  // SDL's own mouse events for the first finger.
  in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 150, SDL_TOUCH_MOUSEID));
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].id, 0);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(200, 300));
  EXPECT_EQ(in.Touches()[1].id, 1);
  EXPECT_EQ(in.Touches()[1].position, glm::vec2(600, kH));
  EXPECT_TRUE(in.ButtonDown(PointerButton::Primary));

  in.HandleEvent(FingerEvent(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  in.BeginFrame();
  in.HandleEvent(FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  in.BeginFrame();
  // The freed id 0 is taken again, as phones number fingers.
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[1].id, 0);
}

TEST(SdlInputTest, TheMouseIsOneFingerWithoutATouchScreen) {
  SdlInput in = MakeInput(SdlInputOptions::MouseTouch::Always);
  in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(20, kH - 20));

  in.HandleEvent(Motion(30, 10));
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.Touches()[0].delta, glm::vec2(40, 0));

  in.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 10));
  in.BeginFrame();
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
  in.HandleEvent(Motion(50, 50));  // hovering is no touch
  in.BeginFrame();
  EXPECT_TRUE(in.Touches().empty());
}

TEST(SdlInputTest, CtrlWheelPinchesAndShiftWheelTwistsTwoFingersAboutThePointer) {
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode scan;
    bool pinch;
  };
  for (const Case c : {Case{SDLK_LCTRL, SDL_SCANCODE_LCTRL, true}, Case{SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false}}) {
    SCOPED_TRACE(c.pinch ? "pinch" : "twist");
    SdlInput in = MakeInput();
    in.HandleEvent(Motion(200, 150));  // pixel (400, 300)
    in.HandleEvent(KeyEvent(SDL_KEYDOWN, c.sym, c.scan));
    in.HandleEvent(Wheel(1));
    in.BeginFrame();
    EXPECT_EQ(in.Scroll(), glm::vec2(0.0f));  // the wheel went to the gesture
    ASSERT_EQ(in.Touches().size(), 2u);
    EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Began);
    const glm::vec2 mid = (in.Touches()[0].position + in.Touches()[1].position) * 0.5f;
    EXPECT_NEAR(mid.x, 400, 1e-3);
    EXPECT_NEAR(mid.y, 300, 1e-3);
    const float d0 = Distance(in.Touches()[0], in.Touches()[1]);
    const float a0 = Angle(in.Touches()[0], in.Touches()[1]);

    // The first notch's movement shows in the next frame, both fingers moving.
    in.BeginFrame();
    ASSERT_EQ(in.Touches().size(), 2u);
    EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Moved);
    const float d1 = Distance(in.Touches()[0], in.Touches()[1]);
    const float a1 = Angle(in.Touches()[0], in.Touches()[1]);
    if (c.pinch) {
      EXPECT_GT(d1, d0);  // wheel up spreads the fingers
      EXPECT_NEAR(a1, a0, 1e-4);
    } else {
      EXPECT_NEAR(d1, d0, 1e-3);
      EXPECT_GT(a1, a0);  // anticlockwise
    }

    in.HandleEvent(Wheel(-2));
    in.BeginFrame();
    const float d2 = Distance(in.Touches()[0], in.Touches()[1]);
    const float a2 = Angle(in.Touches()[0], in.Touches()[1]);
    if (c.pinch) EXPECT_LT(d2, d0);
    else EXPECT_LT(a2, a0);

    // Letting go of the modifier lifts both fingers.
    in.HandleEvent(KeyEvent(SDL_KEYUP, c.sym, c.scan));
    in.BeginFrame();
    ASSERT_EQ(in.Touches().size(), 2u);
    EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Ended);
    in.BeginFrame();
    EXPECT_TRUE(in.Touches().empty());

    // Without a modifier the wheel scrolls again.
    in.HandleEvent(Wheel(1));
    in.BeginFrame();
    EXPECT_EQ(in.Scroll(), glm::vec2(0, 1));
  }
}

TEST(SdlInputTest, AGestureLiftsWhenTheWheelRests) {
  SdlInput in = MakeInput();
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL));
  in.HandleEvent(Wheel(1));
  int framesDown = 0;
  for (int i = 0; i < 10; ++i) {
    in.BeginFrame();
    if (in.Touches().empty()) break;
    if (in.Touches()[0].phase != TouchPhase::Ended) ++framesDown;
  }
  // Began, the first notch's move, then the idle frames (3 in these options).
  EXPECT_EQ(framesDown, 4);
  EXPECT_TRUE(in.KeyHeld(Key::Ctrl));
}

TEST(SdlInputTest, FocusLossDropsEverythingHeld) {
  SdlInput in = MakeInput(SdlInputOptions::MouseTouch::Always);
  in.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
  in.BeginFrame();
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  in.HandleEvent(lost);
  in.BeginFrame();
  EXPECT_FALSE(in.ButtonHeld(PointerButton::Primary));
  EXPECT_FALSE(in.KeyHeld(Key::A));
  EXPECT_TRUE(in.Touches().empty());
  // A key pressed again after the loss is a fresh press.
  in.HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
  in.BeginFrame();
  EXPECT_TRUE(in.KeyDown(Key::A));
}

TEST(SdlInputTest, EventsPushedThroughSdlsQueueArriveMapped) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SdlInput in = MakeInput();
  SDL_Event down = KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  SDL_Event click = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 30);
  ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
  ASSERT_EQ(SDL_PushEvent(&click), 1) << SDL_GetError();
  SDL_Event e;
  while (SDL_PollEvent(&e)) in.HandleEvent(e);
  in.BeginFrame();
  EXPECT_TRUE(in.KeyDown(Key::Escape));
  EXPECT_TRUE(in.ButtonDown(PointerButton::Primary));
  EXPECT_EQ(in.PointerPosition(), glm::vec2(80, kH - 60));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace rd
