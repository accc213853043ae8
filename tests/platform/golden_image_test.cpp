// Whole frames against committed pictures: the demo scene, a small scene of
// materials and cameras, and the first level in the middle of its waves,
// rendered by the GL renderer into a hidden
// 320 x 180 window (the level's 640 x 360, where a creep is a few pixels) (Mesa's software rasteriser without a display) and
// compared with tests/platform/data/golden/NAME.png. The GUI is not part of
// these frames: font rasterising differs between machines far more than the
// 3D path does.
//
// The comparison (golden_compare.h): a pixel differs when a colour channel
// is more than 16 off, and a frame matches when at most 0.4 % of its pixels
// differ, which absorbs rasteriser rounding along edges but not a wrong
// colour, a missing object or a moved camera. A failed comparison writes
// NAME-actual.png and NAME-diff.png under golden-out/ in the test's working
// folder (the build tree) and names them in the failure.
//
// To accept a deliberate change of the picture, regenerate the goldens:
//   REDOUBT_UPDATE_GOLDENS=1 ./platform_tests --gtest_filter='GoldenImage*'
// and look at the new PNGs before committing them.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl_test_window.h"
#include "platform/golden_compare.h"

#include "level/services/object_pool_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/image_file.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_gl.h"
#include "platform/render/render_headless.h"
#include "units/shoot_object.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

constexpr int kWidth = 320, kHeight = 180;
using test::ExpectMatchesGolden;

class GoldenImageTest : public testing::Test {
 public:
  // One hidden window for the suite, from its first test to its end.
  static void SetUpTestSuite() { window_ = test::OpenTestWindow(kWidth, kHeight, &openError_).release(); }
  static void TearDownTestSuite() { test::CloseTestWindow(window_); }

  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no OpenGL context can be made here: " << openError_;
  }
  void TearDown() override { engine_.reset(); }

  void StartEngine(std::filesystem::path content = REDOUBT_CONTENT_DIR) {
    engine_.reset();  // one engine at a time
    EngineOptions o;
    o.contentRoot = std::move(content);
    engine_ = std::make_unique<Engine>(o);
    auto r = std::make_unique<GlRenderer>(*window_);
    gl_ = r.get();
    engine_->SetRenderer(std::move(r));
  }

  // The frame the last RunFrame rendered, top row first, opaque.
  Image Frame() const { return test::ReadFrame(*gl_); }

  Object* Mesh(const char* name, MeshKind kind, glm::vec3 position, glm::vec3 scale, glm::vec4 color, int layer = 0) {
    Object* o = engine_->CreateObject(name);
    o->transform().SetPosition(position);
    o->transform().SetLocalScale(scale);
    o->SetLayer(layer);
    auto* m = o->AddComponent<MeshRenderer>();
    m->mesh = kind;
    m->color = color;
    return o;
  }

  static DesktopWindow* window_;
  static std::string openError_;

 protected:
  std::unique_ptr<Engine> engine_;
  GlRenderer* gl_ = nullptr;
};

DesktopWindow* GoldenImageTest::window_ = nullptr;
std::string GoldenImageTest::openError_;

// The same comparison in a larger window of its own, opened after the small
// one is closed (suites run one after another).
class LevelGoldenImageTest : public GoldenImageTest {
 public:
  static void SetUpTestSuite() { window_ = test::OpenTestWindow(640, 360, &openError_).release(); }
};

TEST_F(GoldenImageTest, DemoSceneAfterTwoSeconds) {
  StartEngine();
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneNow("Demo", &error)) << error;
  for (int f = 0; f < 120; ++f) engine_->RunFrame();
  // Main, overlay and mini-map cameras, and the frame has its models, the
  // first shots and an HP bar.
  EXPECT_EQ(gl_->LastFrameStats().cameras, 3);
  ExpectMatchesGolden(Frame(), "demo_frame120");
}

// Every material look and camera kind in one frame: a ground retiled by
// texture scale and shifted by offset, lit opaque primitives, a mirrored
// cube, a faceted content mesh, alpha-blended panes overlapping at two
// depths, an additive glow, lines and particles; an overlay camera that draws
// an HP bar over a cube that stands in front of it, and an orthographic
// mini-map camera in a corner viewport.
TEST_F(GoldenImageTest, MaterialsAndCameras) {
  StartEngine();
  // A 2 x 2 checker, written as a PNG and loaded as content would be.
  Image checker;
  checker.width = checker.height = 2;
  checker.rgba = {230, 230, 230, 255, 90, 110, 140, 255, 90, 110, 140, 255, 230, 230, 230, 255};
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "redoubt-golden-checker.png";
  std::string error;
  ASSERT_TRUE(WritePng(file, checker, &error)) << error;
  const Texture* tex = gl_->LoadTexture(file, "checker", &error);
  ASSERT_NE(tex, nullptr) << error;

  constexpr int kOverlay = 25, kMiniMap = 20;
  Object* camera = engine_->CreateObject("Camera");
  camera->transform().SetPosition({0, 6, -9});
  camera->transform().SetEulerAngles({30, 0, 0});
  auto* main = camera->AddComponent<Camera>();
  main->main = true;
  main->fieldOfView = 55;
  main->backgroundColor = {0.45f, 0.62f, 0.85f, 1};
  main->cullingMask = ~((1u << kOverlay) | (1u << kMiniMap));
  auto* overlay = engine_->CreateObject("Overlay")->AddComponent<Camera>();
  overlay->transform().SetParent(&camera->transform(), false);
  overlay->fieldOfView = 55;
  overlay->depth = 1;
  overlay->clearFlags = ClearFlags::DepthOnly;
  overlay->cullingMask = 1u << kOverlay;
  Object* mapObject = engine_->CreateObject("MiniMap");
  mapObject->transform().SetPosition({0, 20, 0});
  mapObject->transform().SetEulerAngles({90, 0, 0});
  auto* map = mapObject->AddComponent<Camera>();
  map->orthographic = true;
  map->orthographicSize = 6;
  map->depth = 2;
  map->clearFlags = ClearFlags::Color;
  map->backgroundColor = {0.05f, 0.05f, 0.08f, 1};
  map->cullingMask = 1u << kMiniMap;
  map->rect = {0.72f, 0.62f, 0.25f, 0.34f};

  Object* ground = Mesh("Ground", MeshKind::Plane, {0, 0, 0}, {1.2f, 1, 1.2f}, {1, 1, 1, 1});
  auto* gm = ground->GetComponent<MeshRenderer>();
  gm->texture = tex;
  gm->textureScale = {6, 6};
  gm->textureOffset = {0.25f, 0};
  Mesh("Red cube", MeshKind::Cube, {-3, 0.5f, 0}, glm::vec3(1), {0.9f, 0.2f, 0.2f, 1});
  Mesh("Mirrored cube", MeshKind::Cube, {-1.5f, 0.5f, 1.5f}, {-1, 1, 1}, {0.2f, 0.8f, 0.3f, 1});
  Mesh("Sphere", MeshKind::Sphere, {0, 0.75f, 1}, glm::vec3(1.5f), {0.95f, 0.8f, 0.3f, 1});
  Mesh("Cylinder", MeshKind::Cylinder, {3, 1, 1}, {1, 1, 1}, {0.3f, 0.5f, 0.95f, 1});
  Mesh("Capsule", MeshKind::Capsule, {1.6f, 0.5f, -1.6f}, {0.6f, 0.5f, 0.6f}, {0.8f, 0.4f, 0.9f, 1});
  Object* cone = Mesh("Cone", MeshKind::Cube, {-3, 1, 0}, glm::vec3(0.9f), {0.4f, 0.3f, 0.25f, 1});
  cone->GetComponent<MeshRenderer>()->meshAsset = "models/meshes/cone";
  // Two panes, the far one submitted last: only a far-to-near sort blends them right.
  Object* nearPane = Mesh("Near pane", MeshKind::Cube, {-0.5f, 1.2f, -3}, {1.6f, 1.2f, 0.05f}, {0.2f, 0.4f, 1, 0.5f});
  Object* farPane = Mesh("Far pane", MeshKind::Cube, {0.3f, 1.5f, -2}, {1.6f, 1.2f, 0.05f}, {1, 0.3f, 0.2f, 0.5f});
  nearPane->GetComponent<MeshRenderer>()->blend = BlendMode::AlphaBlend;
  farPane->GetComponent<MeshRenderer>()->blend = BlendMode::AlphaBlend;
  Object* glow = Mesh("Glow", MeshKind::Sphere, {3, 2.4f, 1}, glm::vec3(0.9f), {0.9f, 0.6f, 0.1f, 1});
  glow->GetComponent<MeshRenderer>()->blend = BlendMode::Additive;

  // An HP bar behind the red cube from the camera's view, on the overlay layer.
  Object* bar = Mesh("HP plate", MeshKind::Plane, {-3, 1.2f, 1.5f}, {0.16f, 1, 0.03f}, {0.05f, 0.05f, 0.05f, 1}, kOverlay);
  bar->transform().SetRotation(camera->transform().rotation() * QuatFromEuler({-90, 0, 0}));
  Object* fill = Mesh("HP fill", MeshKind::Plane, {0, 0.02f, 0}, {0.1f, 1, 0.6f}, {0.3f, 0.95f, 0.3f, 1}, kOverlay);
  fill->transform().SetParent(&bar->transform(), false);
  fill->transform().SetLocalPosition({-1.5f, 0.02f, 0});
  fill->transform().SetLocalScale({0.6f, 1, 0.6f});

  for (glm::vec3 p : {glm::vec3(-3, 0, 0), glm::vec3(0, 0, 1), glm::vec3(3, 0, 1)})
    Mesh("Blip", MeshKind::Plane, p, {0.08f, 0, 0.08f}, {1, 0.4f, 0.3f, 0.9f}, kMiniMap)
        ->GetComponent<MeshRenderer>()->blend = BlendMode::AlphaBlend;

  auto* line = engine_->CreateObject("Beam")->AddComponent<LineRenderer>();
  line->points = {{3, 2, 1}, {0, 0.75f, 1}, {-3, 1, 0}};
  line->width = 0.08f;
  line->color = {1, 1, 0.6f, 0.9f};
  Object* puff = engine_->CreateObject("Puff");
  puff->transform().SetPosition({1.5f, 1.5f, -1});
  auto* emitter = puff->AddComponent<ParticleEmitter>();
  emitter->playOnAwake = false;
  emitter->startSpeed = 1.5f;
  emitter->startSize = 0.35f;
  emitter->spreadAngle = 180;
  emitter->startRotation = 0.6f;
  emitter->startColor = {0.6f, 1, 0.9f, 0.9f};
  emitter->SetSeed(3);

  engine_->RunFrame();
  emitter->Emit(24);
  for (int f = 0; f < 20; ++f) engine_->RunFrame();

  const RenderStats s = gl_->LastFrameStats();
  EXPECT_EQ(s.cameras, 3);
  ExpectMatchesGolden(Frame(), "materials_cameras");
}

// The first level 45 game seconds in, played as the autoplayer plays it (the
// spawn button pressed whenever the level is clear for it): five waves out on
// the winding road from the portal (north-west) towards the keep
// (south-east), red grunts, yellow runners, grey armoured creeps and the
// first flyers hovering over the road, the mini-map in the top-right corner.
// Nothing shoots yet, so every third creep is hit for half its HP a second
// before the picture, as a tower's shot would, to show the HP bars over them.
// Only the last frame is drawn: simulation alone is the same game (Render
// changes no state) at a fraction of the cost.
TEST_F(LevelGoldenImageTest, LinearLevelMidWave) {
  StartEngine();
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneNow("ExLinearSinglePathUI", &error)) << error;
  constexpr int kFrames = 2700, kHitAt = kFrames - 60;
  for (int f = 1; f < kFrames; ++f) {
    engine_->Simulate();
    if (SpawnManager::IsClearForSpawning()) SpawnManager::Spawn();
    if (f == kHitAt) {
      int i = 0;
      for (UnitCreep* c : engine_->FindComponents<UnitCreep>())
        if (!c->IsDead() && !c->scored && i++ % 3 == 0) c->ApplyDamage(c->GetFullHP() / 2);
    }
  }
  engine_->RunFrame();
  EXPECT_GE(SpawnManager::GetCurrentWaveID(), 5);
  ExpectMatchesGolden(Frame(), "linear_level_frame2700");
}

// The tower trial 74 game seconds in, in its last wave, played as the
// autoplayer plays it: the towers that stand by the road from the start
// fight without help. A knot of red grunts and pale skimmers with their HP
// bars is caught at the second bend; the lance tower's magenta beam reaches
// them from the south, missiles with white trails and a frost shard fly in,
// and the portal (north-west), the towers along the road and the keep's
// edge (south-east) frame it. The frame is late in the level because the
// earlier waves die within seconds of leaving the portal.
TEST_F(LevelGoldenImageTest, TowerTrialMidBattle) {
  StartEngine();
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneNow("ExTowerTrial", &error)) << error;
  constexpr int kFrames = 4440;
  for (int f = 1; f < kFrames; ++f) {
    engine_->Simulate();
    if (SpawnManager::IsClearForSpawning()) SpawnManager::Spawn();
  }
  engine_->RunFrame();
  EXPECT_EQ(SpawnManager::GetCurrentWaveID(), SpawnManager::GetTotalWaveCount()) << "the last wave";
  EXPECT_GE(engine_->FindComponents<ShootObject>().size(), 3u) << "the picture is meant to show towers firing";
  ExpectMatchesGolden(Frame(), "tower_trial_frame4440");
}

// The renderer is presentation only: the same ticks give the same game
// whether frames are drawn by GL or recorded headless.
TEST_F(GoldenImageTest, RenderedAndHeadlessRunsReachTheSameState) {
  auto run = [&](bool rendered) {
    engine_.reset();
    if (rendered) {
      StartEngine();
    } else {
      EngineOptions o;
      o.contentRoot = REDOUBT_CONTENT_DIR;
      engine_ = std::make_unique<Engine>(o);
    }
    std::string error;
    EXPECT_TRUE(engine_->LoadSceneNow("Demo", &error)) << error;
    for (int f = 0; f < 240; ++f) engine_->RunFrame();
    const uint64_t hash = engine_->StateHash();
    engine_.reset();
    return hash;
  };
  const uint64_t gl = run(true), headless = run(false);
  EXPECT_EQ(gl, headless);
}

}  // namespace
}  // namespace rd
