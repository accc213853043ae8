/*
 * Each accepted announcement becomes an entry in effectOverlayList with a Fade routine of its own.
 * That routine raises and dims the entry and finally erases it, while OnGui only reads the list
 * and draws each text where the camera projects its point. The list is all the two sides share.
 */
#include "interface/ui_overlay.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/gui/gui.h"

namespace rd {

namespace {

// World units per second an effect text rises, and the share of its life
// that passes per second (so it lives 1 / 1.5 s).
constexpr float kRiseSpeed = 1.5f;
constexpr float kFadeSpeed = 1.5f;
constexpr int kFontSize = 16;
// The text's rectangle, centred over the point, and its shadow's offset.
constexpr float kTextWidth = 100;
constexpr float kTextHeight = 40;
constexpr float kShadowOffset = 2;

}  // namespace

RD_REGISTER_COMPONENT(UIOverlay)

void UIOverlay::Describe(Fields<UIOverlay>& f) {
  f.Add("enableDamageOverlay", &UIOverlay::enableDamageOverlay);
  f.Add("enableRscGainOverlay", &UIOverlay::enableRscGainOverlay);
  f.Add("defaultOverlayColor", &UIOverlay::defaultOverlayColor);
}

void UIOverlay::OnActivate() { ListenWhileActive(EffectOverlay::onEffectOverlayE, &UIOverlay::OnEffectOverlay); }

void UIOverlay::OnFirstFrame() { cam = object().engine()->MainCamera(); }

void UIOverlay::OnEffectOverlay(const EffectOverlay& e) {
  if (e.type == EffectOverlay::kDamage && !enableDamageOverlay) return;
  if (e.type == EffectOverlay::kResourceGain && !enableRscGainOverlay) return;
  Shown s{e, 1, nextSerial_++};
  // Settled on arrival, so a later change of defaultOverlayColor leaves texts already showing as
  // they are.
  if (!s.overlay.useColor) s.overlay.color = defaultOverlayColor;
  effectOverlayList.push_back(std::move(s));
  StartRoutine(Fade(effectOverlayList.back().serial), "EffectOverlay");
}

Routine UIOverlay::Fade(uint64_t serial) {
  auto find = [this, serial] {
    return std::find_if(effectOverlayList.begin(), effectOverlayList.end(),
                        [serial](const Shown& s) { return s.serial == serial; });
  };
  float t = 0;
  while (t < 1) {
    // Looked up again after every wait: other texts added or erased meanwhile can move the
    // vector's elements, so no iterator may be kept across co_await.
    auto it = find();
    if (it == effectOverlayList.end()) co_return;
    const float dt = Time::deltaTime();
    it->overlay.pos.y += kRiseSpeed * dt;
    // Set before t advances, so the first step is fully opaque and alpha stays above 0. With steps
    // of 0.1 s, t grows by 0.15: seven passes, the last at alpha 0.1.
    it->alpha = 1 - t;
    t += kFadeSpeed * dt;
    co_await NextFrame();
  }
  if (auto it = find(); it != effectOverlayList.end()) effectOverlayList.erase(it);
}

void UIOverlay::OnGui() {
  Camera* c = cam.get();
  // Without a camera nothing is drawn, yet the routines still age and remove their entries.
  if (!c || effectOverlayList.empty()) return;
  Gui& gui = object().engine()->gui();
  GuiStyle style;
  style.name = "effectOverlay";
  style.fontSize = kFontSize;
  style.fontStyle = FontStyle::Bold;
  style.alignment = TextAnchor::UpperCenter;
  const float sh = gui.ScreenHeight();
  for (const Shown& s : effectOverlayList) {
    const glm::vec3 p = c->WorldToScreenPoint(s.overlay.pos);
    if (p.z <= 0) continue;  // behind the camera
    const float x = p.x - kTextWidth / 2, y = sh - p.y;
    style.textColor = glm::vec4(0, 0, 0, s.alpha);
    gui.Label(Rect{x + kShadowOffset, y + kShadowOffset, kTextWidth, kTextHeight}, s.overlay.msg, &style);
    // The colour's own alpha scales the fade: 0.5 at fade 0.4 draws at 0.2.
    style.textColor = glm::vec4(glm::vec3(s.overlay.color), s.overlay.color.a * s.alpha);
    gui.Label(Rect{x, y, kTextWidth, kTextHeight}, s.overlay.msg, &style);
  }
}

}  // namespace rd
