// Line and trail drawing through the render pass: segments per point pair,
// culling by the cameras' masks, local points, and a trail bounded by its time.
#include "platform/render/line_renderer.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render_headless.h"
#include "platform/render/trail_renderer.h"

namespace rd {
namespace {

using DrawKind = HeadlessRenderer::DrawKind;
// As a mask this layer is bit 9, 1u << 9 = 512.
constexpr int kOverlayLayer = 9;

// Sets up two cameras with complementary masks, so an object on any one layer is seen by exactly
// one of them. Tests read the main camera as index 0 and the overlay camera as index 1.
class LineRendererTest : public ::testing::Test {
 protected:
  LineRendererTest() {
    auto* main = engine.CreateObject("Main")->AddComponent<Camera>();
    main->main = true;
    main->cullingMask = ~(1u << kOverlayLayer);
    auto* overlay = engine.CreateObject("Overlay")->AddComponent<Camera>();
    overlay->depth = 1;
    overlay->cullingMask = 1u << kOverlayLayer;
    renderer = dynamic_cast<HeadlessRenderer*>(&engine.renderer());
  }
  // The returned line can still be adjusted before RunFrame. On the default layer 0 only the main
  // camera sees it.
  LineRenderer* MakeLine(std::vector<glm::vec3> points, int layer = 0) {
    Object* o = engine.CreateObject("Beam");
    o->SetLayer(layer);
    auto* l = o->AddComponent<LineRenderer>();
    l->points = std::move(points);
    return l;
  }
  const HeadlessRenderer::CameraRecord& Cam(int i) const { return renderer->LastFrame().cameras.at(i); }
  // Returns copies in draw order, so the result doesn't depend on the frame record staying alive.
  // Call it after RunFrame, since at() in Cam throws for a camera that was not recorded.
  std::vector<HeadlessRenderer::Draw> Lines(int camera) const {
    std::vector<HeadlessRenderer::Draw> out;
    for (const auto& d : Cam(camera).draws)
      if (d.kind == DrawKind::Line) out.push_back(d);
    return out;
  }

  Engine engine{EngineOptions{}};
  HeadlessRenderer* renderer = nullptr;
};

// Four points make three segments for the overlay camera and two points make one for the main
// camera; the frame's line count sums both, 3 + 1 = 4.
TEST_F(LineRendererTest, EachPointPairIsOneSegmentForTheCamerasThatSeeTheLayer) {
  MakeLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, kOverlayLayer);
  LineRenderer* ground = MakeLine({{0, 0, 0}, {0, 0, 5}});
  ground->width = 0.5f;
  ground->color = {1, 0, 0, 1};
  engine.RunFrame();

  ASSERT_EQ(Lines(0).size(), 1u);
  EXPECT_EQ(Lines(0)[0].b, glm::vec3(0, 0, 5));
  EXPECT_FLOAT_EQ(Lines(0)[0].width, 0.5f);
  EXPECT_EQ(Lines(0)[0].color, glm::vec4(1, 0, 0, 1));
  auto overlay = Lines(1);
  ASSERT_EQ(overlay.size(), 3u);
  // The second segment starts where the first ended: the points form an open chain, with no
  // segment from the last point back to the first.
  EXPECT_EQ(overlay[1].a, glm::vec3(1, 0, 0));
  EXPECT_EQ(overlay[1].b, glm::vec3(1, 1, 0));
  EXPECT_EQ(renderer->LastFrame().stats.lines, 4);
}

// With world space off, the object's position is added to each point: (1, 0, 0) on an object at
// (5, 0, 2) is drawn at (6, 0, 2).
TEST_F(LineRendererTest, LocalPointsFollowTheObject) {
  LineRenderer* l = MakeLine({{0, 0, 0}, {1, 0, 0}});
  l->useWorldSpace = false;
  l->transform().SetPosition({5, 0, 2});
  engine.RunFrame();
  ASSERT_EQ(Lines(0).size(), 1u);
  EXPECT_EQ(Lines(0)[0].a, glm::vec3(5, 0, 2));
  EXPECT_EQ(Lines(0)[0].b, glm::vec3(6, 0, 2));
}

TEST_F(LineRendererTest, NothingIsDrawnBelowTwoPointsOrWhenSwitchedOff) {
  LineRenderer* l = MakeLine({{0, 0, 0}});
  engine.RunFrame();
  EXPECT_EQ(renderer->LastFrame().stats.lines, 0);

  // Grows the line from one point to three. Index 1 is never set here, yet it still counts as a
  // point, so two segments are drawn.
  l->SetPositionCount(3);
  l->SetPosition(2, {0, 0, 4});
  l->SetPosition(3, {9, 9, 9});  // out of range: ignored
  engine.RunFrame();
  EXPECT_EQ(renderer->LastFrame().stats.lines, 2);
  EXPECT_EQ(l->WorldPoint(2), glm::vec3(0, 0, 4));

  l->SetEnabled(false);
  engine.RunFrame();
  EXPECT_EQ(renderer->LastFrame().stats.lines, 0);
}

class TrailRendererTest : public LineRendererTest {
 protected:
  // The minimum vertex distance of 0.05 is below the 0.1 that Fly moves per frame, so every step
  // is long enough to record a point. Width runs from 0.2 to 0 and alpha from 1 to 0 along the
  // trail.
  TrailRenderer* MakeTrail() {
    Object* o = engine.CreateObject("Missile");
    auto* t = o->AddComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.05f;
    t->width = 0.2f;
    t->endWidth = 0;
    t->color = {1, 1, 1, 1};
    t->endColor = {1, 1, 1, 0};
    return t;
  }
  // Moves the trail's object 0.1 units along x per frame: 6 units per game second.
  void Fly(TrailRenderer* t, int frames) {
    for (int i = 0; i < frames; ++i) {
      // Moves before running the frame, so that frame records the new position and the newest
      // point matches the object when Fly returns.
      t->transform().Translate({0.1f, 0, 0});
      engine.RunFrame();
    }
  }
};

// 120 frames are two seconds and 12 units of flight, of which only about 0.5 x 6 = 3 units may
// remain.
TEST_F(TrailRendererTest, TheTrailIsBoundedByItsTime) {
  TrailRenderer* t = MakeTrail();
  Fly(t, 120);
  // 0.5 s at 6 units per second, give or take the one step a point lingers.
  EXPECT_GE(t->Length(), 2.9f);
  EXPECT_LE(t->Length(), 3.1f + 1e-3f);
  // At 0.1 units per segment, 3.1 units are 31 segments, which have 32 points.
  EXPECT_LE(t->points().size(), 32u);
  // The newest point is where the object is now, so the draws are the
  // segments between recorded points, and they add up to the length.
  auto lines = Lines(0);
  EXPECT_EQ(lines.size(), t->points().size() - 1);
  float drawn = 0;
  for (const auto& l : lines) drawn += glm::distance(l.a, l.b);
  EXPECT_NEAR(drawn, t->Length(), 1e-4);
}

TEST_F(TrailRendererTest, SegmentsNarrowAndFadeTowardsTheTail) {
  TrailRenderer* t = MakeTrail();
  // One second of flight is twice the trail's time, so the trail has reached full length and its
  // tail is close to the end width.
  Fly(t, 60);
  auto lines = Lines(0);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines.front().a, t->transform().position());
  EXPECT_NEAR(lines.front().width, 0.2f, 0.01f);
  EXPECT_LT(lines.back().width, 0.02f);
  // Segments run from newest to oldest, so each must be strictly narrower and fainter than the one
  // before it.
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LT(lines[i].width, lines[i - 1].width) << i;
    EXPECT_LT(lines[i].color.a, lines[i - 1].color.a) << i;
  }
}

// At rest the object never moves the minimum distance, so 30 frames leave a single point, and one
// point makes no segment.
TEST_F(TrailRendererTest, ARestingObjectLeavesNoTrailAndReactivationStartsAfresh) {
  TrailRenderer* t = MakeTrail();
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_EQ(t->points().size(), 1u);
  EXPECT_EQ(renderer->LastFrame().stats.lines, 0);

  Fly(t, 10);
  // Makes sure there is a trail to lose, or the empty check below would prove nothing.
  ASSERT_GT(t->points().size(), 5u);
  t->object().SetActive(false);
  // No frame runs between the switches or before the checks, so the points must be dropped by the
  // switching itself, not by ageing out.
  t->object().SetActive(true);
  EXPECT_TRUE(t->points().empty());
  EXPECT_FLOAT_EQ(t->Length(), 0);
}

}  // namespace
}  // namespace rd
