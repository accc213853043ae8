/*
 * Turns final damage, healing and recharge into shield and HP figures, and makes the bars follow
 * them. Init must run first: it records the root, the plate and each bar's full-size scale and
 * offset, which later calls measure from. Each change of the figures ends in UpdateOverlay, which
 * decides what is shown and scales the shown bars. The two routines then run frame by frame, one
 * refilling the shield from the time of the last hit, the other turning the plate to the camera
 * and shifting the shrunken bars while overlayIsVisible is set.
 */
#include "units/unit_attribute.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "level/services/effect_overlay.h"
#include "level/services/interface_settings.h"
#include "level/services/global_stats_modifier.h"
#include "level/services/layer_manager.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/tower_perk_lookup.h"
#include "units/unit.h"

namespace rd {

namespace {

// Width along x, in the mesh's own units, of what a bar draws: the built-in
// plane spans 10 units (mesh_builtin.cpp), the other built-ins 1. A content
// mesh is taken as 1 wide; bars are planes or cubes, and reading a content
// mesh's extent here would mean loading it for every unit created.
float MeshWidth(const MeshRenderer* r) {
  if (!r || !r->meshAsset.empty()) return 1;
  return r->mesh == MeshKind::Plane ? 10.0f : 1.0f;
}

// The header only forward-declares Unit, so the subclass travels as an int and is compared with
// these.
constexpr int kSubClassCreep = static_cast<int>(Unit::_UnitSubClass::Creep);
constexpr int kSubClassTower = static_cast<int>(Unit::_UnitSubClass::Tower);

// The factor is read at the moment of Init or Reset; a later change of it leaves the figures of a
// living unit as they are until its next Reset.
float HPFactor(int subClass) {
  if (subClass == kSubClassTower) return GlobalStatsModifier::TowerHP;
  if (subClass == kSubClassCreep) return GlobalStatsModifier::CreepHP;
  return 1;
}

float ShieldFactor(int subClass) {
  if (subClass == kSubClassTower) return GlobalStatsModifier::TowerShield;
  if (subClass == kSubClassCreep) return GlobalStatsModifier::CreepShield;
  return 1;
}

// A float's default text: up to seven significant digits, no trailing zeros,
// exponent form below 1e-4 and from 1e7 ("30", "2.5", "0.3333333", "1E+07").
std::string DamageText(float d) {
  // Seven digits with sign, point and exponent need far fewer than 32 characters, so the text is
  // never cut.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(d));
  std::string s(buf);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

// A created primitive can carry a collider; the plate is mere decoration and must not be met by
// physics queries.
void StripColliders(Object& o) {
  for (Collider* c : o.GetComponents<Collider>()) o.DestroyComponent(c);
}

// A full value of 0 gives an empty bar instead of a division by zero.
float Fraction(float current, float full) { return full > 0 ? current / full : 0; }

}  // namespace

// The camera, the root and the two renderers are left out; Init sets them at run time.
void UnitAttribute::Describe(Fields<UnitAttribute>& f) {
  f.Add("fullHPDefault", &UnitAttribute::fullHPDefault);
  f.Add("fullHP", &UnitAttribute::fullHP);
  f.Add("HP", &UnitAttribute::HP);
  f.Add("fullShieldDefault", &UnitAttribute::fullShieldDefault);
  f.Add("fullShield", &UnitAttribute::fullShield);
  f.Add("shield", &UnitAttribute::shield);
  f.Add("shieldRechargeRate", &UnitAttribute::shieldRechargeRate);
  f.Add("shieldStagger", &UnitAttribute::shieldStagger);
  f.Add("lastHitTime", &UnitAttribute::lastHitTime);
  f.Add("overlayHP", &UnitAttribute::overlayHP);
  f.Add("overlayShield", &UnitAttribute::overlayShield);
  f.Add("overlayBase", &UnitAttribute::overlayBase);
  f.Add("alwaysShowOverlay", &UnitAttribute::alwaysShowOverlay);
  f.Add("overlayIsVisible", &UnitAttribute::overlayIsVisible);
  f.Add("overlayScaleH", &UnitAttribute::overlayScaleH);
  f.Add("overlayScaleS", &UnitAttribute::overlayScaleS);
  f.Add("neverShowBase", &UnitAttribute::neverShowBase);
  f.Add("offsetH", &UnitAttribute::offsetH);
  f.Add("offsetS", &UnitAttribute::offsetS);
  f.Add("offsetB", &UnitAttribute::offsetB);
  f.Add("scaleModifierH", &UnitAttribute::scaleModifierH);
  f.Add("scaleModifierS", &UnitAttribute::scaleModifierS);
  f.Add("overlayShownH", &UnitAttribute::overlayShownH);
  f.Add("overlayShownS", &UnitAttribute::overlayShownS);
  f.Add("overlayShownB", &UnitAttribute::overlayShownB);
}

void UnitAttribute::Init(Transform* root, int subClass) {
  // Negative defaults are clamped in the fields themselves, so a later Reset starts from the
  // clamped values too.
  fullHPDefault = std::max(0.0f, fullHPDefault);
  fullShieldDefault = std::max(0.0f, fullShieldDefault);
  fullShield = shield = ShieldFactor(subClass) * fullShieldDefault;
  fullHP = HP = HPFactor(subClass) * fullHPDefault;

  // Set before the early return below, because ApplyDamage places its floating text here even for
  // a unit without bars.
  rootTransform = root;
  Engine* engine = Engine::CurrentOrNull();
  Camera* mainCam = engine ? engine->MainCamera() : nullptr;
  cam = mainCam ? &mainCam->object() : nullptr;

  Object* hpBar = overlayHP.get();
  Object* shieldBar = overlayShield.get();
  if (!hpBar && !shieldBar) return;
  // The plate starts at the pose of the HP bar, or of the shield bar if that is the only one.
  // Without an engine no plate is made, and OverlayRoutine then leaves the bars alone.
  if (!overlayBase && engine) {
    Object* from = hpBar ? hpBar : shieldBar;
    Object* plate = engine->CreatePrimitive(PrimitiveKind::Plane, "overlayBase");
    plate->transform().SetPositionAndRotation(from->transform().position(), from->transform().rotation());
    StripColliders(*plate);
    if (root) plate->transform().SetParent(root);
    overlayBase = plate;
    neverShowBase = true;
    ShowBase(false);
  }
  Object* plate = overlayBase.get();
  if (plate) offsetB = plate->transform().localPosition();

  auto prepare = [&](Object* bar, float& scaleModifier, Ref<MeshRenderer>& renderer, glm::vec3& scale,
                     glm::vec3& offset) {
    renderer = bar->GetComponent<MeshRenderer>();
    // Half the bar's width in the world, measured before the bar changes parent. A plane with
    // world scale 0.1 along x gives 0.5 * 0.1 * 10 = 0.5.
    scaleModifier = 0.5f * bar->transform().lossyScale().x * MeshWidth(renderer.get());
    bar->SetLayer(LayerManager::LayerOverlay());
    if (plate) bar->transform().SetParent(&plate->transform());
    // Scale and offset are read after the move under the plate, since they are later written back
    // relative to that parent.
    scale = bar->transform().localScale();
    offset = bar->transform().localPosition();
  };
  if (hpBar) {
    prepare(hpBar, scaleModifierH, overlayRendererH, overlayScaleH, offsetH);
    ShowH(alwaysShowOverlay);
  }
  if (shieldBar) {
    prepare(shieldBar, scaleModifierS, overlayRendererS, overlayScaleS, offsetS);
    ShowS(alwaysShowOverlay);
  }
  // UpdateOverlay skips its visibility part for such units, so without this OverlayRoutine would
  // never turn their bars.
  if (alwaysShowOverlay) overlayIsVisible = true;
}

void UnitAttribute::Reset(Unit& unit, int subClass) {
  float baseHP = fullHPDefault;
  const int prefabID = unit.GetTowerPrefabID();
  if (prefabID >= 0) {
    const TowerPerkLookup& perks = TowerPerkLookup::Current();
    // Flat perks are added after the percentage ones, which scale the default alone. With default
    // 100, flat 20 and 10, modifiers 0.1 and 0.2: 30 + 1.3 * 100 = 160, before the global factor.
    baseHP = perks.AllTowerHPBuffValue() + perks.TowerBuffHPVal(prefabID) +
             (perks.AllTowerHPBuffModifier() + 1 + perks.TowerBuffHPMod(prefabID)) * fullHPDefault;
  }
  fullHP = HP = HPFactor(subClass) * baseHP;
  // Rebuilt from the default, so a shield removed by BreakShield is back in the next life.
  fullShield = shield = ShieldFactor(subClass) * fullShieldDefault;
  UpdateOverlay();
}

void UnitAttribute::GainHP(float val) {
  HP = std::min(fullHP, HP + val);
  UpdateOverlay();
}

void UnitAttribute::ApplyDamage(float dmg, bool shieldPierce) {
  // Restarts the recharge delay in ShieldRoutine, even when the hit pierces the shield.
  lastHitTime = static_cast<float>(Time::time());
  const glm::vec3 at = rootTransform ? rootTransform->position() : glm::vec3(0);
  // The text shows the whole figure, before the shield's share and before HP is clamped.
  const EffectOverlay announced(at, DamageText(dmg), EffectOverlay::kDamage);  // raises on construction

  if (shieldPierce) {
    HP -= dmg;
  } else if (shield > 0) {
    // The excess passes on to HP: 30 damage on shield 20 and HP 50 leaves shield 0 and HP 40.
    // Damage equal to the shield empties it and leaves HP untouched.
    if (dmg > shield) {
      HP -= dmg - shield;
      shield = 0;
    } else {
      shield -= dmg;
    }
  } else {
    HP -= dmg;
  }
  // Overkill ends at exactly 0. The inner max keeps the upper bound from falling below the lower
  // one, which std::clamp requires.
  HP = std::clamp(HP, 0.0f, std::max(0.0f, fullHP));
  UpdateOverlay();
}

void UnitAttribute::ApplyShieldDamage(float dmg) {
  lastHitTime = static_cast<float>(Time::time());
  // Damage beyond the shield is lost, not passed on to HP.
  shield = std::max(0.0f, shield - dmg);
  UpdateOverlay();
}

void UnitAttribute::BreakShield() {
  lastHitTime = static_cast<float>(Time::time());
  // With the full value at 0, ShieldRoutine leaves its loop at its next step, so nothing
  // recharges.
  fullShield = shield = 0;
  UpdateOverlay();
}

void UnitAttribute::ShowH(bool show) {
  // The flag is kept even when there is no renderer, because scaling and placing go by the flag.
  overlayShownH = show;
  if (MeshRenderer* r = overlayRendererH.get()) r->SetEnabled(show);
}

void UnitAttribute::ShowS(bool show) {
  overlayShownS = show;
  if (MeshRenderer* r = overlayRendererS.get()) r->SetEnabled(show);
}

void UnitAttribute::ShowBase(bool show) {
  overlayShownB = show;
  if (Object* plate = overlayBase.get())
    if (auto* r = plate->GetComponent<MeshRenderer>()) r->SetEnabled(show);
}

void UnitAttribute::UpdateOverlay() {
  Object* hpBar = overlayHP.get();
  Object* shieldBar = overlayShield.get();
  if (!hpBar && !shieldBar) return;

  if (!alwaysShowOverlay) {
    // Tests the default rather than fullShield, so the bar of a broken shield can still be hidden
    // once HP is full.
    if (shieldBar && fullShieldDefault > 0) {
      if (shield < fullShield) ShowS(shield > 0);
      else if (!hpBar || HP >= fullHP) ShowS(false);
    }
    if (hpBar) {
      // A damaged shield brings up the HP bar as well, even at full HP, so the two are seen
      // together.
      if (shieldBar && fullShield > 0 && shield < fullShield) ShowH(true);
      else ShowH(HP > 0 && HP < fullHP);
    }
    const bool anyShown = (hpBar && overlayShownH) || (shieldBar && overlayShownS);
    if (!neverShowBase) {
      if (anyShown) ShowBase(true);
      else if (HP >= fullHP) ShowBase(false);
    }
    overlayIsVisible = anyShown;
  }

  // Comes after the visibility part, so a bar that has just appeared gets its right length in the
  // same call. HP 25 of 100 with a full x scale of 0.4 gives 0.1.
  if (hpBar && overlayShownH) {
    glm::vec3 s = overlayScaleH;
    s.x = Fraction(HP, fullHP) * overlayScaleH.x;
    hpBar->transform().SetLocalScale(s);
  }
  if (shieldBar && overlayShownS) {
    glm::vec3 s = overlayScaleS;
    s.x = Fraction(shield, fullShield) * overlayScaleS.x;
    shieldBar->transform().SetLocalScale(s);
  }
}

void UnitAttribute::ClearParent() {
  if (Object* plate = overlayBase.get()) plate->transform().SetParent(nullptr);
}

void UnitAttribute::RestoreParent() {
  Object* plate = overlayBase.get();
  if (!plate || !rootTransform) return;
  // Parent first, since offsetB is relative to the unit. Rotation is not restored here;
  // OverlayRoutine sets it while the bars are visible.
  plate->transform().SetParent(rootTransform);
  plate->transform().SetLocalPosition(offsetB);
}

Routine UnitAttribute::ShieldRoutine() {
  if (fullShield <= 0) co_return;
  while (fullShield > 0) {
    // Once the delay has passed, the shield grows by rate times frame time up to its full value:
    // at 0.5 per second, 5 missing points take 10 seconds. A new hit makes it wait again.
    if (static_cast<float>(Time::time()) - lastHitTime >= shieldStagger && shield < fullShield) {
      shield = std::min(fullShield, shield + Time::deltaTime() * shieldRechargeRate);
      UpdateOverlay();
    }
    co_await NextFrame();
  }
}

Routine UnitAttribute::OverlayRoutine() {
  if (!HasBars()) co_return;
  // Has no end of its own; it stops with the object that hosts it.
  while (true) {
    Object* plate = overlayBase.get();
    if (overlayIsVisible && plate) {
      // A unit created before the scene's camera finds it once there is one.
      if (!cam)
        if (Camera* mainCam = Engine::Current().MainCamera()) cam = &mainCam->object();
      if (Object* c = cam.get())
        plate->transform().SetRotation(c->transform().rotation() * QuatFromEuler(glm::vec3(-90, 0, 0)));
      // Read after the plate has been turned, so that left fits its new facing.
      const glm::vec3 left = -plate->transform().right();
      // Each bar keeps its left end where it was at full size: its centre
      // moves left by half its width times the share it has lost.
      auto place = [&](Object* bar, glm::vec3 offset, float scaleModifier, float current, float full) {
        // Rotation and offset are put back each frame before the shift; otherwise the shifts would
        // add up and the bar would drift away. With half width 0.5 and HP 25 of 100, the centre
        // moves left by 0.5 * 0.75 = 0.375.
        Transform& t = bar->transform();
        t.SetLocalRotation(glm::quat(1, 0, 0, 0));
        t.SetLocalPosition(offset);
        t.Translate(left * (scaleModifier * (full > 0 ? (full - current) / full : 1)));
      };
      // The palette is read every frame the bars show, so an options change
      // recolours them at once.
      if (MeshRenderer* r = overlayRendererH.get()) r->color = InterfaceSettings::HpBarColor();
      if (MeshRenderer* r = overlayRendererS.get()) r->color = InterfaceSettings::ShieldBarColor();
      if (Object* bar = overlayHP.get(); bar && overlayShownH) place(bar, offsetH, scaleModifierH, HP, fullHP);
      if (Object* bar = overlayShield.get(); bar && overlayShownS)
        place(bar, offsetS, scaleModifierS, shield, fullShield);
    }
    co_await NextFrame();
  }
}

}  // namespace rd
