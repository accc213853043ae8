// The selected-tower panel of the default interface: name, level, figures,
// description, the targeting controls, Upgrade and Sell with their costs.
// Declared in ui.h. The panel keeps nothing between passes: priority and
// direction go straight to the tower, and the figures are whatever the
// tower's getters answer in this pass (buffs and perks included).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "interface/label_style.h"
#include "interface/ui.h"
#include "level/control/game_control.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/render.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

using Type = UnitTower::_TowerType;
using Area = UnitTower::_TargetingArea;
using Priority = UnitTower::_TargetPriority;

constexpr glm::vec4 kYellow{1, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

// The tooltips the two buttons carry, so the pass can tell which is hovered.
// Width of the figures and description text, pixels.
constexpr float kFiguresWidth = 200;
// The resource bar's top stands this far above the screen's bottom.
constexpr float kResourceBarHeight = 25;
constexpr const char* kUpgradeTip = "1";
constexpr const char* kSellTip = "2";

// "f1" / "f0": printf's fixed notation in the C locale (the game never
// changes the locale, so the decimal point is always '.').
std::string Fixed(float v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}
std::string F1(float v) { return Fixed(v, 1); }
std::string F0(float v) { return Fixed(v, 0); }

// A number's default text: at most six significant digits, trailing zeros
// dropped (0.25 -> "0.25", 1.5 -> "1.5", 2 -> "2"). Six is what a float
// holds for sure: a chance shown as a percentage is a product of floats, and
// the shortest text that reads back the same float would show 0.15 x 100 as
// "15.000001".
std::string NumberText(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  return buf;
}


std::string CriticalLines(const UnitTower& tower) {
  const float chance = tower.GetCriticalChance();
  const float mod = tower.GetCriticalModifier();
  const float bonus = tower.GetCriticalBonus();
  if (chance <= 0 || (mod <= 1 && bonus <= 0)) return {};
  std::string s = "critical chance: " + NumberText(chance * 100) + "%\n" + "critical bonus: ";
  // A modifier above 1 multiplies the hit, so it reads as a percentage; a
  // bonus alone is a flat amount added to it.
  if (bonus <= 0) s += NumberText(mod * 100) + "%\n";
  else if (mod > 1) s += NumberText((mod + bonus) * 100) + "%\n";
  else s += NumberText(bonus) + "\n";
  return s;
}

std::string DamageLine(const UnitTower& t) {
  if (t.GetDamageMax() <= 0) return {};
  const float lo = t.GetDamageMin();
  const float hi = t.GetDamageMax();
  if (lo != hi) return "Damage: " + F1(lo) + "-" + F1(hi) + "\n";
  return "Damage: " + F1(lo) + "\n";
}

std::string StunLine(const UnitTower& t) {
  const Stun& stun = t.GetStun();
  if (!(stun.chance > 0 && stun.duration > 0)) return {};
  return F0(stun.chance * 100) + "% chance to stun target for " + F1(stun.duration) + "sec\n";
}

// The effect lines every attacking tower ends with, in the panel's order.
std::string EffectLines(const UnitTower& t) {
  std::string s = CriticalLines(t);
  const Dot& dot = t.GetDot();
  if (const float total = dot.GetTotalDamage(); total > 0)
    s += "Cause " + F1(total) + " damage over the next " + NumberText(dot.duration) + " sec\n";
  const Slow& slow = t.GetSlow();
  if (slow.duration > 0) s += "Slow target by " + F1(slow.slowFactor * 100) + "% for " + F1(slow.duration) + "sec\n";
  const InstantKill& kill = t.GetInstantKill();
  if (kill.IsOn()) {
    const std::string c = F1(kill.chance * 100);
    if (kill.HPThreshold < 1)
      s += c + "% chance to instantly kill target with " + F1(kill.HPThreshold * 100) + "% or lower HP\n";
    else
      s += c + "% chance to kill target\n";
  }
  // The three shield lines end without a newline, as the game has always
  // shown them: a second one runs on in the same line.
  if (t.GetDamageShieldOnly()) s += "damage effective against shield only";
  if (const float v = t.GetShieldBreaker(); v > 0) s += F1(v * 100) + "% chance chance to disable target's shield regeneration";
  if (const float v = t.GetShieldPiercing(); v > 0) s += F1(v * 100) + "% chance to bypass target's shield";
  return s;
}

// Cost or refund rows above the buttons; `sign` is "- " or "+ ".
void CostRows(Gui& gui, const std::vector<int>& amounts, float x, float K, const char* sign) {
  int shown = 0;
  for (int a : amounts)
    if (a > 0) ++shown;
  const std::vector<Resource>& kinds = GameControl::GetResourceList();
  float y = K - (25.0f * static_cast<float>(shown) + 1);
  for (size_t i = 0; i < amounts.size(); ++i) {
    if (amounts[i] <= 0) continue;
    const Resource* kind = i < kinds.size() ? &kinds[i] : nullptr;
    const std::string amount = std::to_string(amounts[i]);
    if (kind && kind->icon) {
      gui.DrawTexture(Rect{x, y, 25, 25}, kind->icon->id, ScaleMode::ScaleToFit);
      gui.Label(Rect{x + 25, y + 3, 150, 25}, sign + amount);
    } else {
      gui.Label(Rect{x, y, 150, 25}, std::string(" ") + sign + amount + (kind ? kind->name : std::string()));
    }
    y += 20;
  }
}

}  // namespace

std::string UI::AddCriticalLabel() const {
  const UnitTower* tower = currentSelectedTower.get();
  return tower ? CriticalLines(*tower) : std::string();
}

std::string UI::TowerFigures(UnitTower& tower) const {
  std::string s;
  switch (tower.type) {
    case Type::TurretTower:
    case Type::AOETower:
    case Type::DirectionalAOETower:
      s += DamageLine(tower);
      if (tower.GetCooldown() > 0) s += "Cooldown: " + F1(tower.GetCooldown()) + "sec\n";
      if (tower.type == Type::TurretTower && tower.GetAoeRadius() > 0) s += "AOE Radius: " + F1(tower.GetAoeRadius()) + "\n";
      s += StunLine(tower);
      s += EffectLines(tower);
      break;
    case Type::Mine:
      s += DamageLine(tower) + StunLine(tower) + EffectLines(tower);
      break;
    case Type::SupportTower: {
      const BuffStat& b = tower.GetBuff();
      if (b.damageBuff != 0) s += "Buff damage by " + F1(b.damageBuff * 100) + "%\n";
      if (b.rangeBuff != 0) s += "Buff range by " + F1(b.rangeBuff * 100) + "%\n";
      if (b.cooldownBuff != 0) s += "Reduce CD by " + F1(b.cooldownBuff * 100) + "%\n";
      if (b.regenHP != 0) s += "Renegerate HP by " + F1(b.regenHP) + " per seconds\n";
      break;
    }
    case Type::ResourceTower: {
      const std::vector<Resource>& kinds = GameControl::GetResourceList();
      const std::vector<int>& incomes = tower.GetIncomes();
      // Every index, a zero income too: the line shows what the tower could give.
      for (size_t i = 0; i < incomes.size(); ++i)
        s += "Increase " + (i < kinds.size() ? kinds[i].name : std::string()) + " by " + std::to_string(incomes[i]) +
             " for every " + F1(tower.GetCooldown()) + "sec\n";
      break;
    }
    default:
      break;
  }
  return s;
}

int UI::NextTargetPriority(int current) {
  switch (static_cast<Priority>(current)) {
    case Priority::Nearest: return static_cast<int>(Priority::Weakest);
    case Priority::Weakest: return static_cast<int>(Priority::Toughest);
    case Priority::Toughest: return static_cast<int>(Priority::Random);
    case Priority::Random: return static_cast<int>(Priority::Nearest);
    default: return current;  // First is content's choice; the switch leaves it
  }
}

UnitTower* UI::PanelTower() const {
  if (GameControl::gameState == _GameState::Ended) return nullptr;
  return currentSelectedTower.get();
}

bool UI::OffersUpgrade(const UnitTower& tower) { return tower.IsBuilt() && !tower.IsLevelCapped(); }
bool UI::OffersSell(const UnitTower& tower) { return tower.IsBuilt(); }

bool UI::OffersPriority(const UnitTower& tower) const {
  const bool aims = tower.type == Type::TurretTower || tower.type == Type::DirectionalAOETower;
  return aims && enableTargetPrioritySwitch && tower.targetingArea != Area::StraightLine;
}

void UI::PressUpgrade(UnitTower& tower) {
  const std::string refusal = tower.Upgrade();
  if (!refusal.empty()) DisplayMessage(refusal);
}

void UI::PressPriority(UnitTower& tower) {
  const int current = static_cast<int>(tower.targetPriority);
  const int next = NextTargetPriority(current);
  if (next == current) return;
  // The tower's switch counts Nearest, Weakest, Toughest, Random as 0-3.
  const int slot = next == static_cast<int>(Priority::Random) ? 3 : next;
  tower.SetTargetPriority(slot);
}

void UI::SelectedTowerUI() {
  UnitTower* selected = currentSelectedTower.get();
  if (!selected) return;
  UnitTower& tower = *selected;
  Gui& gui = object().engine()->gui();
  const float W = gui.ScreenWidth();
  const float H = gui.ScreenHeight();
  // The panel was laid out on an 800 x 480 screen and grows with it; the
  // targeting rows and buttons keep their size and only follow its top.
  const float sx = W / 800;
  const float sy = H / 480;
  // A build button's tooltip is its tower index; "1" must not read as Upgrade.
  gui.SetTooltip({});

  // Laid out for tall screens, the buttons would stand below a screen under
  // about 536 pixels high (at 90H/480 + 405 with 30 of height): there the
  // rows and buttons rise until the buttons end above the resource bar, and
  // the panel ends with them, so Upgrade and Sell stay within reach.
  const float bottom = H - kResourceBarHeight - 3;
  const float lift = std::max(0.0f, 90 * sy + 405 + 30 + 5 - bottom);
  towerUIRect = Rect{W - 260 * sx, 90 * sy, 250 * sx, lift > 0 ? bottom - 90 * sy : 450 * sy};
  for (int i = 0; i < 3; ++i) gui.Box(towerUIRect, GuiContent());

  const float F = W - 240 * sx;
  const float w = 290 * sx;
  const float hl = 20 * sy;
  const float L = 110 * sy;
  const GuiStyle name = LabelStyle(gui, 16, FontStyle::Bold, kYellow);
  gui.Label(Rect{F, L, w, hl}, tower.unitName, &name);
  const GuiStyle level = LabelStyle(gui, 13, FontStyle::Bold, kRed);
  gui.Label(Rect{F, L + hl, w, hl}, "Level: " + std::to_string(tower.GetLevel()), &level);
  const std::string text = TowerFigures(tower) + "\n\n" + tower.description;
  const GuiStyle& label = gui.Skin().label;
  // Wrapped at the width its height is measured at: the text column is
  // wider than the panel (it runs 50 pixels past the screen's right edge on
  // an 800-pixel screen), and words wrapped at that width were cut off.
  gui.Label(Rect{F, L + hl + 30, kFiguresWidth, gui.CalcHeight(GuiContent(text), label, kFiguresWidth)}, text, &label);

  if (tower.type == Type::TurretTower || tower.type == Type::DirectionalAOETower) {
    float Z = 90 * sy + 275 - lift;
    if (OffersPriority(tower)) {
      gui.Label(Rect{F, Z, 120, 30}, "Targeting Priority:");
      const auto& names = EnumNames<Priority>::names;
      const size_t p = static_cast<size_t>(tower.targetPriority);
      if (gui.Button(Rect{F + 120, Z - 3, 100, 30}, p < names.size() ? names[p] : "")) PressPriority(tower);
      Z += 30;
    }
    if (enableTargetDirectionSwitch && tower.targetingArea != Area::AllAround) {
      gui.Label(Rect{F, Z, 120, 30}, "Targeting Direction:");
      // Every pass, moved or not: the tower re-aims its scan and indicator.
      tower.SetTargetingDirection(gui.HorizontalSlider(Rect{F + 120, Z + 4, 100, 30}, tower.targetingDirection, 0, 359));
    }
  }

  const float K = 90 * sy + 405 - lift;
  if (OffersUpgrade(tower) && gui.Button(Rect{F, K, 100, 30}, GuiContent("Upgrade", kUpgradeTip))) PressUpgrade(tower);
  if (OffersSell(tower) && gui.Button(Rect{F + 110, K, 100, 30}, GuiContent("Sell", kSellTip))) tower.Sell();

  if (gui.Tooltip() == kUpgradeTip) CostRows(gui, tower.GetCost(), F + 10, K, "- ");
  else if (gui.Tooltip() == kSellTip) CostRows(gui, tower.GetTowerSellValue(), F + 120, K, "+ ");
  gui.SetTooltip({});
}

}  // namespace rd
