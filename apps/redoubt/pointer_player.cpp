#include "apps/redoubt/pointer_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "apps/redoubt/platform_cells.h"
#include "apps/redoubt/player_text.h"
#include "apps/redoubt/tower_worth.h"
#include "building/build_manager.h"
#include "level/control/game_control.h"
#include "level/services/damage_table.h"
#include "level/services/resource_manager.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/gui/gui_driver.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

using TowerType = UnitTower::_TowerType;
using CallKind = CoreGui::CallKind;

// A gem counts as this much gold when options are compared by price (the
// autoplay's weighting, so both players rank alike).
constexpr float kScarceKindWeight = 25;
constexpr float kSampleStep = 0.5f;  // world units between route samples
// How long a refused tile or upgrade is left alone, frames.
constexpr long long kRefusalFrames = 300;
// Frames a click's result is awaited before it counts as refused: the GUI
// answers in the next frame, the field within a few.
constexpr long long kAnswerFrames = 10;
// Spacing of the points tried for a click on nothing, GUI pixels.
constexpr float kFreeGrid = 40;

float Horizontal(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

bool Affordable(const std::vector<int>& cost) {
  const std::vector<int> have = GameControl::GetAllResourceVal();
  for (size_t i = 0; i < cost.size(); ++i)
    if (cost[i] > (i < have.size() ? have[i] : 0)) return false;
  return true;
}

float Price(const std::vector<int>& cost) {
  float p = 0;
  for (size_t i = 0; i < cost.size(); ++i) p += cost[i] * (i == 0 ? 1 : kScarceKindWeight);
  return std::max(1.0f, p);
}

// The tower list index a build button's tooltip holds; -1 for any other
// tooltip (the panel's "1" and "2" are told apart by the caller's step).
int TooltipIndex(const std::string& tip) {
  int v = -1;
  const auto [end, ec] = std::from_chars(tip.data(), tip.data() + tip.size(), v);
  return ec == std::errc() && end == tip.data() + tip.size() && !tip.empty() ? v : -1;
}

int TowerListIndex(int prefabID) {
  const std::vector<Ref<UnitTower>>& list = BuildManager::GetTowerList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->prefabID == prefabID) return static_cast<int>(i);
  return -1;
}

bool FieldClear() {
  for (const UnitCreep* c : GameControl::GetAllCreep())
    if (!c->IsDead() && !c->scored) return false;
  return true;
}

}  // namespace

std::optional<glm::vec2> ScreenPointOf(const Camera& camera, glm::vec3 world) {
  const glm::vec3 s = camera.WorldToScreenPoint(world);
  const glm::vec2 size = camera.ScreenSize();
  if (!(s.z > 0) || s.x < 0 || s.y < 0 || s.x >= size.x || s.y >= size.y) return std::nullopt;
  return glm::vec2(s.x, s.y);
}

PointerPlayer::PointerPlayer(Engine& engine, HeadlessInput& input, const CoreGui& gui, uint64_t seed, bool report)
    : engine_(engine), input_(input), gui_(gui), report_(report), rng_(seed * 0x9E3779B97F4A7C15ull + 0x9017ull) {}

void PointerPlayer::Say(const std::string& line) const {
  if (report_) std::fprintf(stderr, "%s\n", line.c_str());
}

int PointerPlayer::TowerCount() const {
  int n = 0;
  for (const UnitTower* t : engine_.FindComponents<UnitTower>())
    if (t->GetLevel() >= 1 && !t->IsDead()) ++n;
  return n;
}

glm::vec2 PointerPlayer::ToGui(glm::vec2 screen) const {
  const float scale = gui_.Scale();
  return {screen.x / scale, gui_.ScreenHeight() - screen.y / scale};
}

glm::vec2 PointerPlayer::ToScreen(glm::vec2 guiPoint) const {
  const float scale = gui_.Scale();
  return {guiPoint.x * scale, (gui_.ScreenHeight() - guiPoint.y) * scale};
}

void PointerPlayer::AfterFrame() {
  ++frame_;
  // After the end the screen offers only the way out of the level.
  if (!GameControl::gameControl || GameControl::gameState == _GameState::Ended) return;
  // A level with nowhere to build is still played: spawns and speed.
  const bool canBuild = BuildManager::Instance() != nullptr;
  if (canBuild && !tilesFound_) FindTiles();
  if (step_ != Step::Idle) {
    FollowUp();
    return;
  }
  GuiDriver driver(gui_, input_);
  // The time-scale button names the speed it would set: anything but
  // "Timex1" means the game runs at its normal speed now.
  // The button is drawn before it acts, so the frame of a click still shows
  // the old label: the next frame's is the first to read.
  if (frame_ > speedClickedAt_ + 1)
    for (const CoreGui::Call& c : gui_.LastFrame().calls)
      if (c.kind == CallKind::Button && c.text.rfind("Timex", 0) == 0 && c.text != "Timex1" && driver.Click(&c)) {
        speedClickedAt_ = frame_;
        return;
      }
  if (frame_ % kDecisionFrames != 0) return;
  if (canBuild) {
    WatchRoutes();
    WatchCreeps();
    SeeBuilds();
    Decide();
  } else {
    doneSpending_ = true;
  }
  if (step_ == Step::Idle) SpawnWhenDue();
}

// Every cell of every build platform (platform_cells.h).
void PointerPlayer::FindTiles() {
  tilesFound_ = true;
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms) {
    if (!p) continue;
    for (const glm::vec3& centre : PlatformCellCentres(*p)) {
      Tile tile;
      tile.platform = p;
      tile.centre = centre;
      tile.preference = rng_.Range(0.92f, 1.08f);
      tiles_.push_back(std::move(tile));
    }
  }
}

void PointerPlayer::WatchRoutes() {
  routeSamples_.clear();
  for (const PathTD* path : engine_.FindComponents<PathTD>()) {
    std::vector<glm::vec3> line;
    for (const PathSection& s : path->GetPath()) {
      if (s.IsPlatform()) {
        const std::vector<glm::vec3>& r = s.GetSectionPath();
        line.insert(line.end(), r.begin(), r.end());
      } else {
        line.push_back(s.pos);
      }
    }
    for (size_t i = 1; i < line.size(); ++i) {
      const int steps = std::max(1, static_cast<int>(Horizontal(line[i - 1], line[i]) / kSampleStep));
      for (int k = 0; k < steps; ++k) routeSamples_.push_back(glm::mix(line[i - 1], line[i], k / float(steps)));
    }
    if (!line.empty()) routeSamples_.push_back(line.back());
  }
}

void PointerPlayer::WatchCreeps() {
  for (const UnitCreep* c : GameControl::GetAllCreep()) {
    if (c->IsDead() || c->scored) continue;
    armourSeen_[c->armorType] += 1;
    (c->flying ? flyingSeen_ : groundSeen_) += 1;
  }
}

// What stands on each tile: a tower that went up there, or the one an
// upgrade put in its place.
void PointerPlayer::SeeBuilds() {
  const float half = BuildManager::GetGridSize() * 0.5f;
  for (Tile& tile : tiles_) {
    if (tile.tower && !tile.tower->IsDead()) continue;
    tile.tower = Ref<UnitTower>();
    for (UnitTower* t : engine_.FindComponents<UnitTower>())
      if (t->GetLevel() >= 1 && !t->IsDead() && Horizontal(t->transform().position(), tile.centre) < half) {
        tile.tower = Ref<UnitTower>(t);
        break;
      }
  }
}

float PointerPlayer::Coverage(glm::vec3 p, float range) const {
  if (range <= 0) return 0;
  int n = 0;
  for (const glm::vec3& s : routeSamples_)
    if (Horizontal(s, p) <= range) ++n;
  return n * kSampleStep;
}

float PointerPlayer::Effectiveness(const UnitTower& t) const {
  return TowerEffectiveness(t, armourSeen_, flyingSeen_, groundSeen_);
}

float PointerPlayer::Strength(const UnitTower& t, const TowerStat& s) const { return TowerStrength(t, s); }

float PointerPlayer::Value(const UnitTower& t, const TowerStat& s, glm::vec3 at) const {
  switch (t.type) {
    case TowerType::TurretTower:
    case TowerType::AOETower:
    case TowerType::DirectionalAOETower:
      return Strength(t, s) * Effectiveness(t) *
             Coverage(at, s.range) * (t.type == TowerType::DirectionalAOETower ? 0.5f : 1.0f);
    default:
      // Barricades, support, resource towers and mines: it keeps to towers
      // that shoot, as the autoplay does off the maze.
      return 0;
  }
}

void PointerPlayer::Decide() {
  std::vector<Option> options;
  const std::vector<Ref<UnitTower>>& offer = BuildManager::GetAvailableTowerList();
  for (size_t ti = 0; ti < tiles_.size(); ++ti) {
    const Tile& tile = tiles_[ti];
    if (tile.tower || tile.refusedUntil > frame_) continue;
    for (const Ref<UnitTower>& ref : offer) {
      UnitTower* t = ref.get();
      if (!t || TowerListIndex(t->prefabID) < 0) continue;
      if (tile.offerKnown && std::find(tile.offered.begin(), tile.offered.end(), t->prefabID) == tile.offered.end())
        continue;
      int same = 0;
      for (const Tile& other : tiles_)
        if (other.tower && other.tower->prefabID == t->prefabID) ++same;
      Option o;
      o.tile = static_cast<int>(ti);
      o.tmpl = t;
      o.cost = t->GetCost();
      o.price = Price(o.cost);
      o.value = Value(*t, t->GetBaseStat(), tile.centre) * tile.preference / (1 + 0.2f * same);
      if (o.value > 0) options.push_back(std::move(o));
    }
  }
  for (size_t ti = 0; ti < tiles_.size(); ++ti) {
    UnitTower* tw = tiles_[ti].tower.get();
    if (!tw || tw->IsDead() || !tw->IsBuilt() || tw->IsLevelCapped()) continue;
    if (tw->GetLevel() - 1 >= static_cast<int>(tw->upgradeStat.size())) continue;
    if (auto it = upgradeRefusedUntil_.find(tw); it != upgradeRefusedUntil_.end() && it->second > frame_) continue;
    const glm::vec3 at = tw->transform().position();
    const float gain = Value(*tw, tw->upgradeStat[tw->GetLevel() - 1], at) - Value(*tw, tw->GetCurrentStat(), at);
    if (gain <= 0) continue;
    Option o;
    o.tile = static_cast<int>(ti);
    o.upgrade = Ref<UnitTower>(tw);
    o.cost = tw->GetCost();
    o.price = Price(o.cost);
    o.value = gain;
    options.push_back(std::move(o));
  }
  std::stable_sort(options.begin(), options.end(),
                   [](const Option& a, const Option& b) { return a.value / a.price > b.value / b.price; });
  // The best value for money first; out of reach, it saves for it rather
  // than buy something worse, but an unreachable tile moves on.
  constexpr int kTriesPerLook = 4;
  int tries = 0;
  for (const Option& o : options) {
    if (!Affordable(o.cost)) break;
    if (Act(o)) {
      doneSpending_ = false;
      return;
    }
    if (++tries >= kTriesPerLook) break;
  }
  doneSpending_ = true;
}

bool PointerPlayer::Act(const Option& o) {
  Tile& tile = tiles_[o.tile];
  const glm::vec3 target = o.upgrade ? o.upgrade->transform().position() : tile.centre;
  switch (ClickWorld(target)) {
    case Reach::Unreachable:
      if (o.upgrade) upgradeRefusedUntil_[o.upgrade.get()] = frame_ + kRefusalFrames;
      else tile.refusedUntil = frame_ + kRefusalFrames;
      return false;
    case Reach::Clearing:
      return true;
    case Reach::Clicked:
      break;
  }
  stepSince_ = frame_;
  stepTile_ = o.tile;
  if (o.upgrade) {
    step_ = Step::PanelOpening;
    stepTower_ = o.upgrade;
    stepLevel_ = o.upgrade->GetLevel();
  } else {
    step_ = Step::MenuOpening;
    stepTowerIndex_ = TowerListIndex(o.tmpl->prefabID);
  }
  return true;
}

// The menu's tower buttons come just before its "X": the ability bar's
// buttons (drawn later) carry numbers as tooltips too, and so do the tower
// panel's Upgrade and Sell.
std::vector<const CoreGui::Call*> PointerPlayer::MenuButtons() const {
  std::vector<const CoreGui::Call*> buttons;
  for (const CoreGui::Call& c : gui_.LastFrame().calls) {
    if (c.kind != CallKind::Button) continue;
    if (c.text == "X") return buttons;
    if (TooltipIndex(c.tooltip) >= 0) buttons.push_back(&c);
  }
  return {};
}

void PointerPlayer::FollowUp() {
  GuiDriver driver(gui_, input_);
  Tile& tile = tiles_[std::max(0, stepTile_)];
  const long long waited = frame_ - stepSince_;
  switch (step_) {
    case Step::Idle:
      return;
    case Step::Deselecting:
      step_ = Step::Idle;
      return;
    case Step::MenuOpening: {
      // The menu's tower buttons carry their tower list index as tooltip.
      const std::vector<Ref<UnitTower>>& list = BuildManager::GetTowerList();
      std::vector<int> offered;
      const CoreGui::Call* button = nullptr;
      for (const CoreGui::Call* c : MenuButtons()) {
        const int i = TooltipIndex(c->tooltip);
        if (i < static_cast<int>(list.size()) && list[i]) offered.push_back(list[i]->prefabID);
        if (i == stepTowerIndex_) button = c;
      }
      const CoreGui::Call* close = driver.FindControl("X");
      if (!close) {
        // No menu: the tile is not free (a creep on it, or a tower went up).
        if (waited < 2) return;
        tile.refusedUntil = frame_ + kRefusalFrames;
        step_ = Step::Idle;
        return;
      }
      tile.offerKnown = true;
      tile.offered = offered;
      const UnitTower* tmpl = stepTowerIndex_ >= 0 && stepTowerIndex_ < static_cast<int>(list.size())
                                  ? list[stepTowerIndex_].get()
                                  : nullptr;
      if (button && tmpl && Affordable(tmpl->GetCost()) && driver.Click(button)) {
        step_ = Step::BuildClicked;
        stepSince_ = frame_;
        return;
      }
      driver.Click(close);
      step_ = Step::Idle;
      return;
    }
    case Step::BuildClicked: {
      SeeBuilds();
      if (tile.tower) {
        ++builds_;
        const std::vector<Ref<UnitTower>>& list = BuildManager::GetTowerList();
        const UnitTower* tmpl = list[stepTowerIndex_].get();
        Say("built " + tile.tower->unitName + " at " + PlaceText(tile.tower->transform().position()) + " on " +
            tile.platform->object().name() + " for " + CostsText(tmpl ? tmpl->GetCost() : std::vector<int>{}));
        step_ = Step::Idle;
      } else if (waited >= kAnswerFrames) {
        tile.refusedUntil = frame_ + kRefusalFrames;
        step_ = Step::Idle;
      }
      return;
    }
    case Step::PanelOpening: {
      const CoreGui::Call* up = driver.FindControl("Upgrade");
      if (up && stepTower_ && !stepTower_->IsDead()) {
        const std::vector<int> cost = stepTower_->GetCost();
        if (Affordable(cost) && driver.Click(up)) {
          stepCost_ = cost;
          step_ = Step::UpgradeClicked;
          stepSince_ = frame_;
          return;
        }
      }
      if (waited < 2) return;
      if (stepTower_) upgradeRefusedUntil_[stepTower_.get()] = frame_ + kRefusalFrames;
      step_ = Step::Idle;
      return;
    }
    case Step::UpgradeClicked: {
      // An upgrade goes back under construction (the level rises when it
      // is done), or puts a new tower in the old one's place.
      SeeBuilds();
      UnitTower* now = tile.tower.get();
      if (now && (now->GetLevel() > stepLevel_ || !now->IsBuilt())) {
        ++upgrades_;
        Say("upgraded " + now->unitName + " at " + PlaceText(now->transform().position()) + " to level " +
            std::to_string(stepLevel_ + 1) + " for " + CostsText(stepCost_));
        step_ = Step::Idle;
      } else if (waited >= kAnswerFrames) {
        if (stepTower_) upgradeRefusedUntil_[stepTower_.get()] = frame_ + kRefusalFrames;
        step_ = Step::Idle;
      }
      return;
    }
  }
}

bool PointerPlayer::SpawnWhenDue() {
  // As the autoplay: the first wave waits for the first towers, and a wave
  // is started early only once the last one is off the field.
  if (!doneSpending_ || (spawnedOnce_ && !FieldClear())) return false;
  GuiDriver driver(gui_, input_);
  if (!driver.Click("Spawn")) return false;
  spawnedOnce_ = true;
  ++spawns_;
  return true;
}

bool PointerPlayer::CoveredByInterface(glm::vec2 p) const {
  for (const CoreGui::Call& c : gui_.LastFrame().calls)
    if ((c.kind == CallKind::Box || CoreGui::IsControl(c.kind)) && c.visible.Contains(p)) return true;
  return false;
}

// A point on the screen that no panel covers and that lies well away from
// every build tile and tower: a press there selects nothing and opens no
// menu, so it closes what is open.
std::optional<glm::vec2> PointerPlayer::FreePoint() const {
  const Camera* cam = engine_.MainCamera();
  if (!cam) return std::nullopt;
  std::vector<glm::vec2> taken;
  float cellPixels = 0;
  for (const Tile& t : tiles_)
    if (auto p = ScreenPointOf(*cam, t.centre)) {
      taken.push_back(ToGui(*p));
      if (auto q = ScreenPointOf(*cam, t.centre + glm::vec3(BuildManager::GetGridSize(), 0, 0)))
        cellPixels = std::max(cellPixels, glm::distance(ToGui(*p), ToGui(*q)));
    }
  for (const UnitTower* t : engine_.FindComponents<UnitTower>())
    if (auto p = ScreenPointOf(*cam, t->transform().position())) taken.push_back(ToGui(*p));
  const float keepOff = std::max(2 * kFreeGrid, 2 * cellPixels);
  for (float y = kFreeGrid; y < gui_.ScreenHeight() - kFreeGrid; y += kFreeGrid)
    for (float x = kFreeGrid; x < gui_.ScreenWidth() - kFreeGrid; x += kFreeGrid) {
      const glm::vec2 p(x, y);
      if (CoveredByInterface(p)) continue;
      if (std::none_of(taken.begin(), taken.end(), [&](glm::vec2 q) { return glm::distance(p, q) < keepOff; }))
        return p;
    }
  return std::nullopt;
}

PointerPlayer::Reach PointerPlayer::ClickWorld(glm::vec3 world) {
  const Camera* cam = engine_.MainCamera();
  const std::optional<glm::vec2> screen = cam ? ScreenPointOf(*cam, world) : std::nullopt;
  if (!screen) return Reach::Unreachable;
  if (!CoveredByInterface(ToGui(*screen))) {
    input_.Click(*screen);
    return Reach::Clicked;
  }
  // A menu closes with its own button; a tower's panel with a click on
  // nothing. Anything else in the way stays there.
  GuiDriver driver(gui_, input_);
  const bool panelOpen = static_cast<bool>(GameControl::selectedTower);
  if (driver.FindControl("X") && driver.Click("X")) {
    step_ = Step::Deselecting;
    return Reach::Clearing;
  }
  if (panelOpen)
    if (const std::optional<glm::vec2> free = FreePoint()) {
      input_.Click(ToScreen(*free));
      step_ = Step::Deselecting;
      return Reach::Clearing;
    }
  return Reach::Unreachable;
}

}  // namespace rd
