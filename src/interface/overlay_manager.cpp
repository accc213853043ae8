#include "interface/overlay_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

// Bar figures at one world unit from the camera, before the modifiers: the
// width spans a build cell at 20 pixels per unit, times 20.
constexpr float kBarWidthPerCell = 20 * 20;
constexpr float kBarHeight = 30;
// Font pixels of a floating text when its size does not follow the distance.
constexpr int kFixedTextSize = 10;
constexpr float kTextSizeDistance = 12;
// Floating texts and progress bars draw above the 3D scene and below menus.
constexpr int kOverlayDepth = 100;
constexpr glm::vec4 kGainColor{0, 1, 1, 1};  // cyan
constexpr double kTextLifetime = 1;          // game seconds

Value WriteRect(const Rect& r) {
  Value v = Value::MakeArray();
  v.Push(r.x);
  v.Push(r.y);
  v.Push(r.w);
  v.Push(r.h);
  return v;
}

}  // namespace

Value WriteStatic(const OverlayManager::BarRects& rects, const WriteContext&) {
  Value out = Value::MakeArray();
  for (const Rect& r : rects) out.Push(WriteRect(r));
  return out;
}

Value WriteStatic(const OverlayManager::BarFlags& flags, const WriteContext&) {
  Value out = Value::MakeArray();
  for (bool b : flags) out.Push(Value(b));
  return out;
}

Value WriteStatic(const OverlayManager::TextList& texts, const WriteContext&) {
  Value out = Value::MakeArray();
  for (const OverlayText& t : texts) {
    Value v = Value::MakeArray();
    v.Push(t.text);
    v.Push(t.startT);
    out.Push(std::move(v));
  }
  return out;
}

RD_REGISTER_COMPONENT(OverlayManager)

RD_LEVEL_STATIC(OverlayManager::BarRects, OverlayManager::overlays);
RD_LEVEL_STATIC(OverlayManager::BarRects, OverlayManager::overlaysB);
RD_LEVEL_STATIC(OverlayManager::BarFlags, OverlayManager::inUseFlags);
RD_LEVEL_STATIC(Ref<OverlayManager>, OverlayManager::overlayManager);
RD_LEVEL_STATIC(Ref<Camera>, OverlayManager::camT);
RD_LEVEL_STATIC(OverlayManager::TextList, OverlayManager::overlayText);

void OverlayManager::Describe(Fields<OverlayManager>& f) {
  f.Add("enableOverlayText", &OverlayManager::enableOverlayText);
  f.Add("scaleTextSizeToDistance", &OverlayManager::scaleTextSizeToDistance);
  f.Add("overlayTextSizeMod", &OverlayManager::overlayTextSizeMod);
}

void OverlayManager::OnCreate() {
  // A second manager in a level leaves the bars to the first.
  if (overlayManager) return;
  overlayManager = this;
  Engine* engine = object().engine();
  camT = engine->MainCamera();
  for (int i = 0; i < kBarPairs; ++i) {
    overlays[i] = overlaysB[i] = Rect{};
    inUseFlags[i] = false;
  }
  auto load = [&](const char* resource) {
    std::string why;
    const Texture* t = engine->resources().LoadTexture(resource, &why);
    if (!t) Log::Write("overlay manager " + object().DebugName() + ": bar texture '" + resource + "': " + why);
    return t ? t->id : kNoTexture;
  };
  green_ = load("GreenBar");
  grey_ = load("GreyBar");
}

void OverlayManager::OnActivate() {
  if (overlayManager.get() != this) return;
  ListenWhileActive(UnitTower::onBuildStartedE, &OverlayManager::ListenBuildStarted);
  ListenWhileActive(UnitTower::onSellStartedE, &OverlayManager::ListenSellStarted);
  ListenWhileActive(UnitTower::onGainResourceE, &OverlayManager::ListenGain);
  ListenWhileActive(UnitCreep::onGainResourceE, &OverlayManager::ListenGain);
}

void OverlayManager::OnDestroyed() {
  if (overlayManager.get() == this) overlayManager = nullptr;
}

OverlayManager* OverlayManager::Instance() {
  if (OverlayManager* m = overlayManager.get()) return m;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  // The name keeps its old spelling: objects are found by name.
  engine->CreateObject("OverlayManger")->AddComponent<OverlayManager>();
  return overlayManager.get();
}

Camera* OverlayManager::Cam() {
  // A level whose camera appears after the manager still gets its bars.
  if (!camT) camT = object().engine()->MainCamera();
  return camT.get();
}

int OverlayManager::TakePair() {
  for (int i = 0; i < kBarPairs; ++i)
    if (!inUseFlags[i]) return i;
  return 0;
}

void OverlayManager::Building(UnitTower& tower) {
  if (OverlayManager* m = Instance()) m->StartBar(tower, false);
}

void OverlayManager::Unbuilding(UnitTower& tower) {
  if (OverlayManager* m = Instance()) m->StartBar(tower, true);
}

void OverlayManager::StartBar(UnitTower& tower, bool selling) {
  const int pair = TakePair();
  inUseFlags[pair] = true;
  StartRoutine(BarRoutine(pair, Ref<UnitTower>(&tower), selling), "OverlayBar");
}

void OverlayManager::BarRectsFor(glm::vec2 screen, float distance, float fill, float screenHeight, Rect& back,
                                 Rect& front) {
  const float w = WidthModifier() * kBarWidthPerCell * BuildGrid::GetGridSize() / distance;
  const float h = HeightModifier() * kBarHeight / distance;
  // The screen point is the bar's lower edge (screen y grows upwards); GUI
  // rectangles count from the top.
  const float top = screenHeight - screen.y - h;
  back = Rect{screen.x - w / 2, top, w, h};
  front = Rect{screen.x - w / 2, top, fill * w, h};
}

Routine OverlayManager::BarRoutine(int pair, Ref<UnitTower> tower, bool selling) {
  // A construction announces itself before it sets its durations, so the
  // total is read from the next step on; a sale has set them already, and
  // its first step is drawn full all the same.
  if (!selling) co_await NextFrame();
  const float total = tower ? tower->currentBuildDuration : 0;
  auto going = [&] {
    const UnitTower* t = tower.get();
    if (!t || !t->object().activeInHierarchy() || total <= 0) return false;
    return selling ? t->remainingBuildDuration < total : t->remainingBuildDuration > 0;
  };
  while (going()) {
    Camera* cam = Cam();
    if (cam) {
      const glm::vec3 at = tower->transform().position();
      const glm::vec3 s = cam->WorldToScreenPoint(at + Offset());
      const float d = glm::distance(cam->transform().position(), at);
      const float fill = std::clamp(1 - tower->remainingBuildDuration / total, 0.0f, 1.0f);
      if (d > 0) BarRectsFor(glm::vec2(s), d, fill, cam->ScreenSize().y, overlaysB[pair], overlays[pair]);
    }
    co_await NextFrame();
  }
  overlays[pair] = overlaysB[pair] = Rect{};
  inUseFlags[pair] = false;
}

void OverlayManager::DisplayOverlayText(const std::string& text, glm::vec3 pos, glm::vec4 col, bool setToBold) {
  // Only a level that has a manager shows floating texts; unlike a bar,
  // a text does not make one.
  OverlayManager* m = overlayManager.get();
  if (!m || !m->enableOverlayText) return;
  overlayText.push_back(OverlayText{text, col, pos, Time::time(), setToBold});
  m->StartRoutine(m->RemoveOldestText(), "OverlayText");
}

Routine OverlayManager::RemoveOldestText() {
  co_await WaitSeconds(kTextLifetime);
  if (!overlayText.empty()) overlayText.erase(overlayText.begin());
}

void OverlayManager::OnGainResource(const GainResourcePos& grp) {
  for (int v : grp.value)
    if (v > 0) DisplayOverlayText(std::to_string(v), grp.pos, kGainColor, true);
}

void OverlayManager::OnGui() {
  if (overlayManager.get() != this) return;
  Gui& gui = object().engine()->gui();
  // The depth stays set for whatever draws next in the pass; the HUD drawn
  // after the overlays must keep its own.
  const int depth = gui.Depth();
  gui.SetDepth(kOverlayDepth);
  DrawBars(gui);
  DrawTexts(gui);
  gui.SetDepth(depth);
}

void OverlayManager::DrawBars(Gui& gui) const {
  for (int i = 0; i < kBarPairs; ++i) {
    if (!inUseFlags[i] || overlaysB[i].w <= 0) continue;
    if (grey_ != kNoTexture) gui.DrawTexture(overlaysB[i], grey_);
    if (green_ != kNoTexture && overlays[i].w > 0) gui.DrawTexture(overlays[i], green_);
  }
}

void OverlayManager::DrawTexts(Gui& gui) {
  Camera* cam = Cam();
  if (!cam || overlayText.empty()) return;
  GuiStyle style;
  style.name = "overlayText";
  style.fontStyle = FontStyle::Bold;
  style.alignment = TextAnchor::MiddleCenter;
  style.wordWrap = false;
  const float sw = gui.ScreenWidth(), sh = gui.ScreenHeight();
  const double now = Time::time();
  const glm::vec3 camPos = cam->transform().position();
  for (const OverlayText& t : overlayText) {
    // One world unit upwards per second since it appeared.
    const glm::vec3 p = t.pos + glm::vec3(0, static_cast<float>(now - t.startT), 0);
    const glm::vec3 s = cam->WorldToScreenPoint(p);
    if (s.z <= 0) continue;  // behind the camera
    const float d = glm::distance(camPos, p);
    int size = kFixedTextSize;
    if (scaleTextSizeToDistance) size = d > 0 ? static_cast<int>(overlayTextSizeMod * kTextSizeDistance / d) : 0;
    if (size <= 0) continue;
    style.fontSize = size;
    style.textColor = t.color;
    gui.Label(Rect{s.x - sw / 2, (sh - s.y) - sh / 2, sw, sh}, t.text, &style);
  }
}

}  // namespace rd
