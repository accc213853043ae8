// A unit's hit points and shield, and its HP and shield bars: the record every
// Unit carries as `HPAttribute`. It turns a final damage figure into shield
// and HP loss (shield first unless pierced), recharges the shield after a
// quiet spell, announces each damage number as a floating text, and keeps the
// bars' size, visibility and facing in step with the figures.
//
// It does not decide how much damage a hit does (armor, reductions and the
// global factors are the unit's, unit.h), whether the unit dies, or which
// status effects run. Its two routines (shield recharge, bar orientation) are
// hosted on the unit's component and die with the unit's object.
//
// Bars are designer objects under the unit (each with a MeshRenderer); they
// are shown and hidden by enabling their renderer, never by deactivating the
// object, because the bars are children of the plate and a hidden plate must
// not hide them. When only bars are given, the plate is a Plane primitive
// created here and kept hidden for good.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/field.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class MeshRenderer;
class Object;
class Transform;
class Unit;

struct UnitAttribute {
  // HP and shield. 0 <= HP <= fullHP after every damage.
  float fullHPDefault = 10;
  float fullHP = 10;
  float HP = 10;
  float fullShieldDefault = 0;
  float fullShield = 0;
  float shield = 10;  // overwritten by Init and Reset
  float shieldRechargeRate = 0.5f;  // shield points per game second
  float shieldStagger = 3;          // game seconds without a hit before it recharges
  float lastHitTime = 0;            // game time of the last damage or shield hit

  // Bars. Each is an object under the unit; the plate carries the bars.
  Ref<Object> overlayHP;
  Ref<Object> overlayShield;
  Ref<Object> overlayBase;
  bool alwaysShowOverlay = false;

  // Bar state, taken by Init.
  Ref<Object> cam;  // the main camera's object, or null in a scene without one
  bool overlayIsVisible = false;
  glm::vec3 overlayScaleH{1};
  glm::vec3 overlayScaleS{1};
  Ref<MeshRenderer> overlayRendererH;
  Ref<MeshRenderer> overlayRendererS;
  bool neverShowBase = false;
  Transform* rootTransform = nullptr;  // the unit's own transform; lives as long as the unit
  glm::vec3 offsetH{0};
  glm::vec3 offsetS{0};
  glm::vec3 offsetB{0};
  float scaleModifierH = 1;  // half of the HP bar's world width (its mesh's width times its scale)
  float scaleModifierS = 1;
  // Which bars and plate are shown; their renderers follow these.
  bool overlayShownH = false;
  bool overlayShownS = false;
  bool overlayShownB = false;

  static void Describe(Fields<UnitAttribute>& f);

  // Creation of the unit: full figures from the defaults and the subclass's
  // global factors, then the bars (and a plate when none is given).
  // `subClass` is Unit::_UnitSubClass as an int.
  void Init(Transform* root, int subClass);
  // Each life of the unit: full figures again, towers with their HP perks.
  void Reset(Unit& unit, int subClass);

  void GainHP(float val);
  void ApplyDamage(float dmg) { ApplyDamage(dmg, false); }
  // `dmg` is final: no armor or factor is applied here.
  void ApplyDamage(float dmg, bool shieldPierce);
  void ApplyShieldDamage(float dmg);
  void BreakShield();
  void UpdateOverlay();
  // Detaches the plate from the unit while a tower is dragged, and puts it
  // back at its recorded local position.
  void ClearParent();
  void RestoreParent();

  // Started by Unit::Init on the unit's component; `this` lives inside the
  // unit, which hosts them.
  Routine ShieldRoutine();
  Routine OverlayRoutine();

  bool HasBars() const { return overlayHP.get() != nullptr || overlayShield.get() != nullptr; }

 private:
  void ShowH(bool show);
  void ShowS(bool show);
  void ShowBase(bool show);
};

}  // namespace rd
