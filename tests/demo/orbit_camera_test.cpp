// The orbit camera driven through headless input: each gesture turns, zooms
// or pans the right way, the limits hold, presses that start on a GUI button
// are left alone, and keys turn by real time whatever the time scale.
#include "demo/orbit_camera.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/gui/gui.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"

namespace rd {

// Draws one button, so presses can start on a GUI control.
class OrbitTestButton final : public Component {
  RD_COMPONENT(OrbitTestButton)
 public:
  static void Describe(Fields<OrbitTestButton>&) {}

 protected:
  void OnGui() override { object().engine()->gui().Button(Rect{10, 10, 160, 34}, "Spawn"); }
};
RD_REGISTER_COMPONENT(OrbitTestButton)

namespace {

// On the button (the GUI's 800 x 480 screen; GUI y 10..44 from the top is
// screen y 436..470 from the bottom), and a point on open ground.
constexpr glm::vec2 kOnButton{60, 450};
constexpr glm::vec2 kOpen{400, 240};

struct Pose {
  float yaw, pitch, distance;
  glm::vec3 target;
  glm::vec3 right, ahead;  // the camera's, flattened onto the ground
};

// Public: the case tables below drive the fixture from lambdas.
class OrbitCameraTest : public testing::Test {
 public:
  OrbitCameraTest() {
    Object* o = engine.CreateObject("Main Camera");
    o->SetActive(false);
    o->AddComponent<Camera>()->main = true;
    orbit = o->AddComponent<OrbitCamera>();
    // Away from 0 and 360, so turning either way shows as a plain difference.
    orbit->yaw = 180;
    orbit->pitch = 45;
    orbit->distance = 20;
    orbit->target = {1, 0, 2};
    o->SetActive(true);
    engine.CreateObject("Panel")->AddComponent<OrbitTestButton>();
    engine.RunFrame();  // the GUI has drawn the button once
  }

  Pose Now() const {
    const Transform& t = orbit->transform();
    auto flat = [](glm::vec3 v) { return glm::normalize(glm::vec3(v.x, 0, v.z)); };
    return Pose{orbit->yaw, orbit->pitch, orbit->distance, orbit->target, flat(t.right()), flat(t.forward())};
  }

  // The object sits where the fields say: `distance` from the target,
  // looking straight at it.
  void ExpectPlaced() const {
    const Transform& t = orbit->transform();
    const glm::vec3 seen = t.position() + t.forward() * orbit->distance;
    EXPECT_NEAR(glm::distance(seen, orbit->target), 0, 1e-3f);
    EXPECT_NEAR(std::asin(-t.forward().y), glm::radians(orbit->pitch), 1e-4f);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  void Drag(PointerButton b, glm::vec2 from, glm::vec2 by) {
    input.MovePointer(from);
    input.PressButton(b);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
      input.MovePointer(from + by * (static_cast<float>(i) / 4));
      Frames(1);
    }
    input.ReleaseButton(b);
    Frames(1);
  }

  void FingerDrag(glm::vec2 from, glm::vec2 by) {
    input.Touch(0, from, TouchPhase::Began);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
      input.Touch(0, from + by * (static_cast<float>(i) / 4), TouchPhase::Moved);
      Frames(1);
    }
    input.Touch(0, from + by, TouchPhase::Ended);
    Frames(1);
  }

  // Two fingers from a and b, each moving by its own offset.
  void TwoFingers(glm::vec2 a, glm::vec2 b, glm::vec2 byA, glm::vec2 byB) {
    input.Touch(0, a, TouchPhase::Began);
    input.Touch(1, b, TouchPhase::Began);
    Frames(1);
    for (int i = 1; i <= 4; ++i) {
      const float s = static_cast<float>(i) / 4;
      input.Touch(0, a + byA * s, TouchPhase::Moved);
      input.Touch(1, b + byB * s, TouchPhase::Moved);
      Frames(1);
    }
    input.Touch(0, a + byA, TouchPhase::Ended);
    input.Touch(1, b + byB, TouchPhase::Ended);
    Frames(1);
  }

  void HoldKey(Key k, int frames) {
    input.PressKey(k);
    Frames(frames);
    input.ReleaseKey(k);
    Frames(1);
  }

  Engine engine{EngineOptions{}};
  HeadlessInput& input = dynamic_cast<HeadlessInput&>(engine.input());
  OrbitCamera* orbit = nullptr;
};

int Sign(float v, float eps = 1e-4f) { return v > eps ? 1 : v < -eps ? -1 : 0; }

TEST_F(OrbitCameraTest, EachGestureMovesTheViewItsWay) {
  struct Case {
    const char* name;
    std::function<void(OrbitCameraTest&)> act;
    int yaw, pitch, distance, panRight, panAhead;  // expected signs of the change
  };
  const glm::vec2 right{120, 0}, up{0, 80};
  const std::vector<Case> cases = {
      {"primary drag right", [&](auto& t) { t.Drag(PointerButton::Primary, kOpen, right); }, 1, 0, 0, 0, 0},
      {"primary drag up", [&](auto& t) { t.Drag(PointerButton::Primary, kOpen, up); }, 0, -1, 0, 0, 0},
      {"secondary drag right", [&](auto& t) { t.Drag(PointerButton::Secondary, kOpen, right); }, 0, 0, 0, -1, 0},
      {"secondary drag up", [&](auto& t) { t.Drag(PointerButton::Secondary, kOpen, up); }, 0, 0, 0, 0, -1},
      {"wheel up", [](auto& t) { t.input.Scroll({0, 2}); t.Frames(2); }, 0, 0, -1, 0, 0},
      {"wheel down", [](auto& t) { t.input.Scroll({0, -2}); t.Frames(2); }, 0, 0, 1, 0, 0},
      {"Left", [](auto& t) { t.HoldKey(Key::Left, 10); }, 1, 0, 0, 0, 0},
      {"A", [](auto& t) { t.HoldKey(Key::A, 10); }, 1, 0, 0, 0, 0},
      {"D", [](auto& t) { t.HoldKey(Key::D, 10); }, -1, 0, 0, 0, 0},
      {"W", [](auto& t) { t.HoldKey(Key::W, 10); }, 0, 1, 0, 0, 0},
      {"Down", [](auto& t) { t.HoldKey(Key::Down, 10); }, 0, -1, 0, 0, 0},
      {"one finger right", [&](auto& t) { t.FingerDrag(kOpen, right); }, 1, 0, 0, 0, 0},
      {"one finger up", [&](auto& t) { t.FingerDrag(kOpen, up); }, 0, -1, 0, 0, 0},
      {"two fingers spread", [](auto& t) { t.TwoFingers({350, 240}, {450, 240}, {-50, 0}, {50, 0}); }, 0, 0, -1, 0, 0},
      {"two fingers pinch", [](auto& t) { t.TwoFingers({300, 240}, {500, 240}, {60, 0}, {-60, 0}); }, 0, 0, 1, 0, 0},
      {"two fingers right together", [&](auto& t) { t.TwoFingers({350, 240}, {450, 240}, right, right); }, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orbit->yaw = 180;
    orbit->pitch = 45;
    orbit->distance = 20;
    orbit->target = {1, 0, 2};
    orbit->Apply();
    const Pose before = Now();
    c.act(*this);
    const Pose after = Now();
    EXPECT_EQ(Sign(after.yaw - before.yaw), c.yaw);
    EXPECT_EQ(Sign(after.pitch - before.pitch), c.pitch);
    EXPECT_EQ(Sign(after.distance - before.distance), c.distance);
    const glm::vec3 moved = after.target - before.target;
    EXPECT_EQ(Sign(glm::dot(moved, before.right)), c.panRight);
    EXPECT_EQ(Sign(glm::dot(moved, before.ahead)), c.panAhead);
    EXPECT_FLOAT_EQ(after.target.y, before.target.y) << "panning stays on the ground plane";
    ExpectPlaced();
  }
}

TEST_F(OrbitCameraTest, DragTurnsByItsLengthNotByWhereThePointerCameFrom) {
  // The pointer jumps to the press point in the same batch as the press;
  // that jump is not part of the drag.
  input.MovePointer({700, 50});
  Frames(1);
  Drag(PointerButton::Primary, kOpen, {100, -40});
  EXPECT_NEAR(orbit->yaw, 180 + 100 * orbit->orbitSpeed, 1e-3f);
  EXPECT_NEAR(orbit->pitch, 45 + 40 * orbit->orbitSpeed, 1e-3f);
}

TEST_F(OrbitCameraTest, LimitsHold) {
  struct Case {
    const char* name;
    std::function<void(OrbitCameraTest&)> act;
    std::function<void(const OrbitCamera&)> check;
  };
  const std::vector<Case> cases = {
      {"drag far up", [](auto& t) { t.Drag(PointerButton::Primary, kOpen, {0, 3000}); },
       [](const OrbitCamera& o) { EXPECT_FLOAT_EQ(o.pitch, o.minPitch); }},
      {"drag far down", [](auto& t) { t.Drag(PointerButton::Primary, kOpen, {0, -3000}); },
       [](const OrbitCamera& o) { EXPECT_FLOAT_EQ(o.pitch, o.maxPitch); }},
      {"hold Up", [](auto& t) { t.HoldKey(Key::Up, 120); },
       [](const OrbitCamera& o) { EXPECT_FLOAT_EQ(o.pitch, o.maxPitch); }},
      {"wheel far up", [](auto& t) { t.input.Scroll({0, 60}); t.Frames(2); },
       [](const OrbitCamera& o) { EXPECT_FLOAT_EQ(o.distance, o.minDistance); }},
      {"wheel far down", [](auto& t) { t.input.Scroll({0, -60}); t.Frames(2); },
       [](const OrbitCamera& o) { EXPECT_FLOAT_EQ(o.distance, o.maxDistance); }},
      {"pan far", [](auto& t) { t.Drag(PointerButton::Secondary, kOpen, {0, 30000}); },
       [](const OrbitCamera& o) {
         EXPECT_NEAR(glm::length(glm::vec2(o.target.x, o.target.z)), o.targetRadius, 1e-3f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orbit->pitch = 45;
    orbit->distance = 20;
    orbit->target = {1, 0, 2};
    orbit->Apply();
    c.act(*this);
    c.check(*orbit);
    ExpectPlaced();
  }
}

TEST_F(OrbitCameraTest, PressesThatStartOnAGuiControlDoNotMoveTheView) {
  ASSERT_TRUE(orbit->OverGui(kOnButton));
  ASSERT_FALSE(orbit->OverGui(kOpen));
  struct Case {
    const char* name;
    std::function<void(OrbitCameraTest&, glm::vec2 start)> act;
  };
  const std::vector<Case> cases = {
      // Dragged well off the button: what counts is where the press began.
      {"primary drag", [](auto& t, glm::vec2 s) { t.Drag(PointerButton::Primary, s, {200, -150}); }},
      {"secondary drag", [](auto& t, glm::vec2 s) { t.Drag(PointerButton::Secondary, s, {200, -150}); }},
      {"finger drag", [](auto& t, glm::vec2 s) { t.FingerDrag(s, {200, -150}); }},
      {"wheel", [](auto& t, glm::vec2 s) { t.input.MovePointer(s); t.Frames(1); t.input.Scroll({0, 3}); t.Frames(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orbit->yaw = 180;
    orbit->pitch = 45;
    orbit->distance = 20;
    orbit->target = {1, 0, 2};
    orbit->Apply();
    const glm::vec3 placed = orbit->transform().position();
    c.act(*this, kOnButton);
    EXPECT_EQ(orbit->transform().position(), placed) << "started on the button";
    c.act(*this, kOpen);
    EXPECT_NE(orbit->transform().position(), placed) << "the same gesture on open ground";
  }
}

TEST_F(OrbitCameraTest, KeysTurnByRealTimeAtAnyTimeScale) {
  for (float scale : {0.0f, 1.0f, 4.0f}) {
    SCOPED_TRACE(scale);
    engine.SetTimeScale(scale);
    Frames(1);
    orbit->yaw = 100;
    orbit->Apply();
    input.PressKey(Key::Left);
    Frames(30);  // half a second of real time; the press shows from the first
    input.ReleaseKey(Key::Left);
    Frames(1);
    EXPECT_NEAR(orbit->yaw, 100 + orbit->keySpeed * 0.5f, 1e-2f);
  }
}

}  // namespace
}  // namespace rd
