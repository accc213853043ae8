// The GL renderer drawing real pixels: scenes built from Camera and
// MeshRenderer components, rendered through the engine into a small hidden
// window and read back. Runs wherever an OpenGL 3.3 core context can be had
// (a desktop, Xvfb, or Mesa's software rasteriser through SDL's offscreen
// driver); skipped elsewhere.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl_test_window.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/desktop_window.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {

using Rgb = std::array<int, 3>;

constexpr int kWidth = 64, kHeight = 48;

class DesktopRenderTest : public testing::Test {
 public:
  // One hidden window for the suite: opening one per test costs more than
  // the tests. It lives from the first test to the end of the suite.
  static void SetUpTestSuite() {
    window_ = test::OpenTestWindow(kWidth, kHeight, &openError_).release();
  }
  static void TearDownTestSuite() {
    test::CloseTestWindow(window_);
  }

  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no OpenGL 3.3 context here: " << openError_;
    FreshEngine();
  }

  void FreshEngine() {
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<Engine>();
    auto r = std::make_unique<GlRenderer>(*window_);
    gl_ = r.get();
    engine_->SetRenderer(std::move(r));
  }

  Camera* AddCamera(glm::vec3 position, glm::vec4 background) {
    Object* o = engine_->CreateObject("Camera");
    o->transform().SetPosition(position);
    auto* c = o->AddComponent<Camera>();
    c->main = true;
    c->clearFlags = ClearFlags::Color;
    c->backgroundColor = background;
    return c;
  }

  Object* AddCube(glm::vec4 color, int layer = 0) {
    Object* o = engine_->CreatePrimitive(PrimitiveKind::Cube);
    o->GetComponent<MeshRenderer>()->color = color;
    o->SetLayer(layer);
    return o;
  }

  // The pixel at a fraction of the drawable, from the bottom-left.
  Rgb PixelAt(float fx, float fy) const {
    const glm::ivec2 s = gl_->ScreenSize();
    const std::vector<uint8_t> p = gl_->ReadPixels(static_cast<int>(fx * s.x), static_cast<int>(fy * s.y), 1, 1);
    return {p[0], p[1], p[2]};
  }

  static DesktopWindow* window_;
  static std::string openError_;

 protected:
  std::unique_ptr<Engine> engine_;
  GlRenderer* gl_ = nullptr;
};

DesktopWindow* DesktopRenderTest::window_ = nullptr;
std::string DesktopRenderTest::openError_;

Rgb ToRgb(glm::vec3 c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

// How a face with this outward normal is shaded by the renderer's light.
glm::vec3 Lit(glm::vec3 color, glm::vec3 normal) { return color * GlRenderer::Brightness(normal); }

void ExpectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], 3) << where << " channel " << i << ": got (" << actual[0] << ", "
                                           << actual[1] << ", " << actual[2] << "), want (" << expected[0] << ", "
                                           << expected[1] << ", " << expected[2] << ")";
}

constexpr glm::vec4 kSky{0.2f, 0.3f, 0.5f, 1};
constexpr glm::vec3 kTowardsCamera{0, 0, -1};  // the cube face a camera on -z looks at

struct SceneCase {
  const char* name;
  std::function<void(DesktopRenderTest&)> build;
  int cameras;
  glm::vec3 centre;  // expected colour at the middle of the screen
};

TEST_F(DesktopRenderTest, CubeInFrontOfTheCameraShowsItsLitFaceOverTheClearColour) {
  // The camera sits on -z looking along +z, the Camera component's forward.
  const SceneCase cases[] = {
      {"a red cube straight ahead",
       [](DesktopRenderTest& t) {
         t.AddCamera({0, 0, -5}, kSky);
         t.AddCube({1, 0, 0, 1});
       },
       1, Lit({1, 0, 0}, kTowardsCamera)},
      {"a cube on a layer the camera does not show",
       [](DesktopRenderTest& t) {
         t.AddCamera({0, 0, -5}, kSky)->cullingMask = ~(1u << 9);
         t.AddCube({1, 0, 0, 1}, 9);
       },
       1, glm::vec3(kSky)},
      {"an overlay camera drawn later keeps the colour below and adds its own layer",
       [](DesktopRenderTest& t) {
         t.AddCamera({0, 0, -5}, kSky)->cullingMask = ~(1u << 25);
         Camera* overlay = t.AddCamera({0, 0, -5}, {0, 0, 0, 1});
         overlay->main = false;
         overlay->depth = 1;
         overlay->clearFlags = ClearFlags::DepthOnly;
         overlay->cullingMask = 1u << 25;
         t.AddCube({1, 0, 0, 1});
         // Behind the red cube: only the depth clear lets it show through.
         t.AddCube({0, 1, 0, 1}, 25)->transform().SetPosition({0, 0, 2});
       },
       2, Lit({0, 1, 0}, kTowardsCamera)},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshEngine();
    c.build(*this);
    engine_->RunFrame();
    EXPECT_EQ(gl_->LastFrameStats().cameras, c.cameras);
    ExpectNear(PixelAt(0.5f, 0.5f), ToRgb(c.centre), "centre");
    ExpectNear(PixelAt(0.02f, 0.02f), ToRgb(glm::vec3(kSky)), "corner");
  }
}

TEST_F(DesktopRenderTest, OneBatchDrawsManyCubesEachInItsOwnColour) {
  // Instances carry their own tint and transform: one draw call for the
  // four plain cubes, one more for the mirrored one, whose front faces must
  // still be the ones that show.
  AddCamera({0, 0, -6}, kSky);
  const glm::vec3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  const float xs[] = {-2.4f, -1.2f, 0.0f, 1.2f};
  for (int i = 0; i < 4; ++i) {
    Object* c = AddCube(glm::vec4(colours[i], 1));
    c->transform().SetPosition({xs[i], 0, 0});
    c->transform().SetLocalScale(glm::vec3(0.8f));
  }
  Object* mirrored = AddCube({1, 0, 1, 1});
  mirrored->transform().SetPosition({2.4f, 0, 0});
  mirrored->transform().SetLocalScale({-0.8f, 0.8f, 0.8f});
  engine_->RunFrame();

  EXPECT_EQ(gl_->LastFrameStats().drawCalls, 2);
  EXPECT_EQ(gl_->LastFrameStats().triangles, 5 * 12);
  Camera* cam = engine_->MainCamera();
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 p = cam->WorldToScreenPoint({xs[i], 0, -0.4f});
    const std::vector<uint8_t> px = gl_->ReadPixels(static_cast<int>(p.x), static_cast<int>(p.y), 1, 1);
    ExpectNear({px[0], px[1], px[2]}, ToRgb(Lit(colours[i], kTowardsCamera)), "cube " + std::to_string(i));
  }
  const glm::vec3 p = cam->WorldToScreenPoint({2.4f, 0, -0.4f});
  const std::vector<uint8_t> px = gl_->ReadPixels(static_cast<int>(p.x), static_cast<int>(p.y), 1, 1);
  ExpectNear({px[0], px[1], px[2]}, ToRgb(Lit({1, 0, 1}, kTowardsCamera)), "mirrored cube");
}

TEST_F(DesktopRenderTest, BlendedMeshesDrawFarToNearOverTheOpaqueOnes) {
  // Half-transparent panes: the near one is submitted first, so only the
  // far-to-near sort gives near-over-far-over-sky.
  AddCamera({0, 0, -5}, kSky);
  const glm::vec3 nearColour{0, 0, 1}, farColour{1, 0, 0};
  Object* nearPane = AddCube(glm::vec4(nearColour, 0.5f));
  nearPane->transform().SetLocalScale({3, 3, 0.05f});
  nearPane->GetComponent<MeshRenderer>()->blend = BlendMode::AlphaBlend;
  Object* farPane = AddCube(glm::vec4(farColour, 0.5f));
  farPane->transform().SetPosition({0, 0, 1});
  farPane->transform().SetLocalScale({3, 3, 0.05f});
  farPane->GetComponent<MeshRenderer>()->blend = BlendMode::AlphaBlend;
  // An additive glow to the side adds its light to the sky.
  Object* glow = AddCube({0.5f, 0.5f, 0, 1});
  glow->transform().SetPosition({-2.6f, 0, 0});
  glow->GetComponent<MeshRenderer>()->blend = BlendMode::Additive;
  engine_->RunFrame();

  const glm::vec3 sky(kSky);
  const glm::vec3 overFar = Lit(farColour, kTowardsCamera) * 0.5f + sky * 0.5f;
  const glm::vec3 expected = Lit(nearColour, kTowardsCamera) * 0.5f + overFar * 0.5f;
  ExpectNear(PixelAt(0.5f, 0.5f), ToRgb(expected), "both panes");
  const glm::vec3 g = engine_->MainCamera()->WorldToScreenPoint({-2.6f, 0, -0.5f});
  const std::vector<uint8_t> px = gl_->ReadPixels(static_cast<int>(g.x), static_cast<int>(g.y), 1, 1);
  ExpectNear({px[0], px[1], px[2]}, ToRgb(glm::min(sky + Lit({0.5f, 0.5f, 0}, kTowardsCamera), glm::vec3(1))),
             "additive glow");
}

TEST_F(DesktopRenderTest, ACornerViewportCameraAgreesWithItsScreenPointsAndRays) {
  // A second camera draws into the top-right quarter; its world-to-screen
  // point and its screen ray must land where GL put the cube.
  AddCamera({0, 0, -5}, kSky)->cullingMask = ~(1u << 20);
  Camera* corner = AddCamera({0, 10, 0}, {0, 0, 0, 1});
  corner->main = false;
  corner->depth = 1;
  corner->orthographic = true;
  corner->orthographicSize = 3;
  corner->cullingMask = 1u << 20;
  corner->rect = {0.5f, 0.5f, 0.5f, 0.5f};
  corner->transform().SetEulerAngles({90, 0, 0});
  const glm::vec3 spot{1.5f, 0, 1.0f};
  Object* blip = AddCube({1, 1, 1, 1}, 20);
  blip->transform().SetPosition(spot);
  blip->transform().SetLocalScale(glm::vec3(0.6f));
  engine_->RunFrame();

  const glm::vec3 s = corner->WorldToScreenPoint(spot + glm::vec3(0, 0.3f, 0));
  EXPECT_GT(s.x, kWidth * 0.5f);
  EXPECT_GT(s.y, kHeight * 0.5f);
  const std::vector<uint8_t> px = gl_->ReadPixels(static_cast<int>(s.x), static_cast<int>(s.y), 1, 1);
  ExpectNear({px[0], px[1], px[2]}, ToRgb(Lit({1, 1, 1}, {0, 1, 0})), "blip under its screen point");
  ExpectNear(PixelAt(0.55f, 0.55f), {0, 0, 0}, "corner camera's own clear colour");
  ExpectNear(PixelAt(0.25f, 0.25f), ToRgb(glm::vec3(kSky)), "main camera outside the corner");

  glm::vec3 origin, direction;
  corner->ScreenPointToRay(glm::vec2(s), origin, direction);
  const glm::vec3 top = spot + glm::vec3(0, 0.3f, 0);
  EXPECT_LT(glm::length(glm::cross(top - origin, direction)), 0.02f) << "the ray misses the point it came from";
}

TEST_F(DesktopRenderTest, TheSkyboxClearIsAGradientAndColourIsFlat) {
  Camera* cam = AddCamera({0, 0, -5}, kSky);
  cam->clearFlags = ClearFlags::Skybox;
  engine_->RunFrame();
  ExpectNear(PixelAt(0.5f, 0.99f), ToRgb(GlRenderer::SkyTop(kSky)), "top");
  ExpectNear(PixelAt(0.5f, 0.01f), ToRgb(GlRenderer::SkyBottom(kSky)), "bottom");
  cam->clearFlags = ClearFlags::Color;
  engine_->RunFrame();
  ExpectNear(PixelAt(0.5f, 0.99f), ToRgb(glm::vec3(kSky)), "flat top");
}

// A PNG written out by hand (stored deflate block), so the test needs no
// image encoder: `rows` top to bottom, each pixel RGB.
std::vector<uint8_t> Png(int width, const std::vector<std::vector<Rgb>>& rows) {
  auto crc = [](const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
  };
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc(body.data(), body.size()));
  };
  std::vector<uint8_t> ihdr;
  be32(ihdr, static_cast<uint32_t>(width));
  be32(ihdr, static_cast<uint32_t>(rows.size()));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk("IHDR", ihdr);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(0);  // no filter
    for (const Rgb& p : row)
      for (int c : p) raw.push_back(static_cast<uint8_t>(c));
  }
  std::vector<uint8_t> z = {0x78, 0x01, 0x01};  // zlib header, final stored block
  const uint16_t len = static_cast<uint16_t>(raw.size());
  z.insert(z.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(~len),
                     static_cast<uint8_t>(~len >> 8)});
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  for (uint8_t x : raw) {
    a = (a + x) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

TEST_F(DesktopRenderTest, TextureShowsTheRightWayUpOnACubeFace) {
  const Rgb green{0, 255, 0}, red{255, 0, 0};
  const std::vector<uint8_t> png = Png(1, {{green}, {red}});  // green on top
  std::string error;
  const Texture* t = gl_->LoadTextureFromMemory(png, "two_rows", &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->width, 1);
  EXPECT_EQ(t->height, 2);

  // Close enough for the cube's face to fill most of the screen.
  AddCamera({0, 0, -1.5f}, kSky);
  Object* cube = AddCube({1, 1, 1, 1});
  cube->GetComponent<MeshRenderer>()->texture = t;
  engine_->RunFrame();

  ExpectNear(PixelAt(0.5f, 0.72f), ToRgb(Lit({0, 1, 0}, kTowardsCamera)), "upper half of the face");
  ExpectNear(PixelAt(0.5f, 0.28f), ToRgb(Lit({1, 0, 0}, kTowardsCamera)), "lower half of the face");
  ExpectNear(PixelAt(0.02f, 0.5f), ToRgb(glm::vec3(kSky)), "beside the cube");
}

}  // namespace
}  // namespace rd
