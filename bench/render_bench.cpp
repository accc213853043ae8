// A level's worth of drawing: 2,000 creep models walking, 300 tower models,
// 1,000 shots with trails, and an HP bar (plate and fill) on every creep and
// tower, seen by a main camera, an overlay camera for the bars and a mini-map
// camera in a corner. One benchmark iteration is one engine frame: moving
// every creep and shot, the render pass, and the GPU finishing the frame.
// Target: at most 60 draw calls per frame (the benchmark fails with an error
// above that); the frame time is reported, not held to a figure.
//
//   cmake --build BUILD --target render_bench && BUILD/bench/render_bench
//
// Without a display it renders through SDL's offscreen video driver (Mesa's
// software rasteriser), so the frame time there is mostly the rasteriser's;
// `BM_RenderArmy_Headless` runs the same scene with the headless renderer to
// show what the engine side (transforms, draw submission, batching) costs on
// its own. Counters: draw_calls, triangles and meshes of the last frame.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/desktop_window.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_gl.h"

namespace rd {
namespace {

constexpr int kCreeps = 2000, kTowers = 300, kShots = 1000;
constexpr int kOverlay = 25, kMiniMap = 20;
constexpr int kMaxDrawCalls = 60;

std::filesystem::path ContentRoot() { return std::filesystem::path(__FILE__).parent_path().parent_path() / "content"; }

struct Army {
  std::vector<Transform*> creeps;
  std::vector<Transform*> shots;
};

void AddHpBar(Engine& engine, Transform& unit, float height) {
  Object* bar = engine.CreateObject("HPBar");
  bar->SetLayer(kOverlay);
  bar->transform().SetParent(&unit, false);
  bar->transform().SetLocalPosition({0, height, 0});
  bar->transform().SetLocalEulerAngles({-42, 0, 0});
  for (bool fill : {false, true}) {
    Object* o = engine.CreateObject(fill ? "Fill" : "Plate");
    o->SetLayer(kOverlay);
    o->transform().SetParent(&bar->transform(), false);
    o->transform().SetLocalPosition({fill ? -0.1f : 0, fill ? 0.02f : 0, 0});
    o->transform().SetLocalScale(fill ? glm::vec3(0.1f, 1, 0.016f) : glm::vec3(0.13f, 1, 0.024f));
    auto* m = o->AddComponent<MeshRenderer>();
    m->mesh = MeshKind::Plane;
    m->color = fill ? glm::vec4(0.3f, 0.95f, 0.35f, 1) : glm::vec4(0.08f, 0.08f, 0.1f, 1);
  }
}

void AddCamera(Engine& engine, glm::vec3 position, glm::vec3 euler, uint32_t mask, float depth, ClearFlags clear,
               glm::vec4 rect, bool ortho) {
  Object* o = engine.CreateObject("Camera");
  o->transform().SetPosition(position);
  o->transform().SetEulerAngles(euler);
  auto* c = o->AddComponent<Camera>();
  c->main = depth == 0;
  c->cullingMask = mask;
  c->depth = depth;
  c->clearFlags = clear;
  c->rect = rect;
  c->orthographic = ortho;
  c->orthographicSize = 60;
  c->fieldOfView = 55;
}

// Creeps and towers on a 100 x 100 field; the scene is built once per run.
bool BuildArmy(Engine& engine, Army& army, std::string& error) {
  Resources& res = engine.resources();
  Object* creep = res.LoadTemplate("models/Creep", &error);
  Object* tower = creep ? res.LoadTemplate("models/Tower", &error) : nullptr;
  Object* shot = tower ? res.LoadTemplate("models/Shot", &error) : nullptr;
  if (!shot) return false;
  const uint32_t all = 0xFFFFFFFFu;
  AddCamera(engine, {0, 70, -75}, {45, 0, 0}, all & ~(1u << kOverlay) & ~(1u << kMiniMap), 0, ClearFlags::Skybox,
            {0, 0, 1, 1}, false);
  AddCamera(engine, {0, 70, -75}, {45, 0, 0}, 1u << kOverlay, 1, ClearFlags::DepthOnly, {0, 0, 1, 1}, false);
  AddCamera(engine, {0, 80, 0}, {90, 0, 0}, 1u << kMiniMap, 2, ClearFlags::Color, {0.78f, 0.62f, 0.2f, 0.35f},
            true);
  Object* ground = engine.CreatePrimitive(PrimitiveKind::Plane, "Ground");
  ground->transform().SetLocalScale({12, 1, 12});
  for (int i = 0; i < kTowers; ++i) {
    const glm::vec3 p(-45.0f + (i % 20) * 4.7f, 0, -45.0f + (i / 20) * 6.0f);
    Object* t = engine.Instantiate(*tower, p, glm::quat(1, 0, 0, 0));
    AddHpBar(engine, t->transform(), 3.2f);
  }
  for (int i = 0; i < kCreeps; ++i) {
    const glm::vec3 p(-48.0f + (i % 50) * 1.95f, 0, -48.0f + (i / 50) * 2.4f);
    Object* c = engine.Instantiate(*creep, p, glm::quat(1, 0, 0, 0));
    AddHpBar(engine, c->transform(), 1.2f);
    Object* blip = engine.CreatePrimitive(PrimitiveKind::Plane, "Blip");
    blip->SetLayer(kMiniMap);
    blip->transform().SetParent(&c->transform(), false);
    blip->transform().SetLocalScale({0.15f, 0, 0.15f});
    army.creeps.push_back(&c->transform());
  }
  for (int i = 0; i < kShots; ++i) {
    const glm::vec3 p(-40.0f + (i % 40) * 2.0f, 2.5f, -40.0f + (i / 40) * 3.2f);
    army.shots.push_back(&engine.Instantiate(*shot, p, glm::quat(1, 0, 0, 0))->transform());
  }
  return true;
}

void Move(Army& army, int frame) {
  const float step = 0.05f, wobble = (frame % 40 < 20) ? 0.03f : -0.03f;
  for (Transform* t : army.creeps) {
    glm::vec3 p = t->position();
    p.z = p.z > 48 ? -48 : p.z + step;
    p.x += wobble;
    t->SetPosition(p);
  }
  for (Transform* t : army.shots) {
    glm::vec3 p = t->position();
    p.x = p.x > 45 ? -45 : p.x + 0.4f;
    t->SetPosition(p);
  }
}

void Report(benchmark::State& state, const RenderStats& s) {
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["meshes"] = s.meshes;
  if (s.drawCalls > kMaxDrawCalls)
    state.SkipWithError(("a frame took " + std::to_string(s.drawCalls) + " draw calls, more than " +
                         std::to_string(kMaxDrawCalls))
                            .c_str());
}

void BM_RenderArmy_Gl(benchmark::State& state) {
  if (!DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowSettings ws;
  ws.visible = false;
  ws.vsync = false;
  ws.resizable = false;
  std::string error;
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(ws, &error);
  if (!window) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  {
    EngineOptions o;
    o.contentRoot = ContentRoot();
    Engine engine(o);
    auto renderer = std::make_unique<GlRenderer>(*window);
    GlRenderer* gl = renderer.get();
    engine.SetRenderer(std::move(renderer));
    Army army;
    if (!BuildArmy(engine, army, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    int frame = 0;
    for (auto _ : state) {
      Move(army, frame++);
      engine.RunFrame();
      // Reading a pixel waits for the GPU, so the time covers the whole frame.
      benchmark::DoNotOptimize(gl->ReadPixels(0, 0, 1, 1));
    }
    Report(state, gl->LastFrameStats());
  }
}
BENCHMARK(BM_RenderArmy_Gl)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RenderArmy_Headless(benchmark::State& state) {
  EngineOptions o;
  o.contentRoot = ContentRoot();
  Engine engine(o);
  Army army;
  std::string error;
  if (!BuildArmy(engine, army, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    Move(army, frame++);
    engine.RunFrame();
  }
  Report(state, engine.renderer().LastFrameStats());
}
BENCHMARK(BM_RenderArmy_Headless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
