#include "apps/redoubt/autoplay_player.h"

#include <algorithm>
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
#include "platform/render/camera.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

using TowerType = UnitTower::_TowerType;

// A second resource kind (gems) is scarce: a gem counts as this much gold
// when options are compared by price.
constexpr float kScarceKindWeight = 25;
// Route samples are this far apart, world units.
constexpr float kSampleStep = 0.5f;
// How long a refused tile is left alone, frames (a creep may have stood on
// it, or a route ran through it).
constexpr long long kRefusalFrames = 300;
// A tower is replaced only by one worth this many times more on its tile.
constexpr float kReplaceGain = 2.5f;
// A shooting tower on a maze cell is worth this much more per cell of
// detour it forces (a cell is the grid size), as the creeps walk the
// detour under its fire and the others'.
constexpr float kDetourWorthPerCell = 0.15f;

float RouteLength(const std::vector<glm::vec3>& r) {
  float len = 0;
  for (size_t i = 1; i < r.size(); ++i) len += glm::distance(r[i - 1], r[i]);
  return len;
}

float Horizontal(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Read off the resource counts the interface shows: the level's own check
// writes a line to the log for every refusal, and a player who can read
// the counter does not press a button that would be refused.
bool Affordable(const std::vector<int>& cost) {
  const std::vector<int> have = GameControl::GetAllResourceVal();
  for (size_t i = 0; i < cost.size(); ++i)
    if (cost[i] > (i < have.size() ? have[i] : 0)) return false;
  return true;
}

bool Offered(const std::vector<TowerAvailability>& list, int id) {
  for (const TowerAvailability& a : list)
    if (a.ID == id) return a.enabledInLvl;
  return false;
}

}  // namespace

AutoplayPlayer::AutoplayPlayer(Engine& engine, uint64_t seed, bool report)
    : engine_(engine), report_(report), rng_(seed * 0x9E3779B97F4A7C15ull + 0x5A17ull) {}

void AutoplayPlayer::Say(const std::string& line) const {
  if (report_) std::fprintf(stderr, "%s\n", line.c_str());
}

int AutoplayPlayer::TowerCount() const {
  int n = 0;
  for (const UnitTower* t : engine_.FindComponents<UnitTower>())
    if (t->GetLevel() >= 1 && !t->IsDead()) ++n;
  return n;
}

void AutoplayPlayer::AfterFrame() {
  ++frame_;
  if (!GameControl::gameControl || GameControl::gameState == _GameState::Ended) return;
  if (frame_ % kDecisionFrames != 0) return;
  if (!BuildManager::Instance()) {
    doneSpending_ = true;
    return;
  }
  if (!tilesFound_) FindTiles();
  WatchRoutes();
  WatchCreeps();
  Decide();
}

// Every cell of every registered platform (platform_cells.h).
void AutoplayPlayer::FindTiles() {
  tilesFound_ = true;
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms) {
    if (!p) continue;
    for (const glm::vec3& centre : PlatformCellCentres(*p)) {
      Tile tile;
      tile.platform = p;
      tile.centre = centre;
      tile.walkable = p->IsWalkable();
      tile.preference = rng_.Range(0.92f, 1.08f);
      tiles_.push_back(std::move(tile));
    }
  }
}

// The routes as drawn: point sections and the routes across platforms, in
// walking order, sampled evenly. A platform route that changes length is
// reported, as a player would notice the creeps' new detour.
void AutoplayPlayer::WatchRoutes() {
  std::vector<glm::vec3> previous = std::move(routeSamples_);
  routeSamples_.clear();
  for (const PathTD* path : engine_.FindComponents<PathTD>()) {
    std::vector<glm::vec3> line;
    int index = 0;
    for (const PathSection& s : path->GetPath()) {
      if (s.IsPlatform()) {
        const std::vector<glm::vec3>& r = s.GetSectionPath();
        const float len = RouteLength(r);
        const std::string key = path->object().name() + " section " + std::to_string(index);
        auto [it, fresh] = routeLength_.emplace(key, len);
        if (!fresh && std::fabs(it->second - len) > 0.01f) {
          ++routeChanges_;
          char buf[160];
          std::snprintf(buf, sizeof buf, "route of %s across %s: %.1f -> %.1f", path->object().name().c_str(),
                        s.platform->object().name().c_str(), it->second, len);
          Say(buf);
          it->second = len;
        }
        line.insert(line.end(), r.begin(), r.end());
      } else {
        line.push_back(s.pos);
      }
      ++index;
    }
    for (size_t i = 1; i < line.size(); ++i) {
      const float len = Horizontal(line[i - 1], line[i]);
      const int steps = std::max(1, static_cast<int>(len / kSampleStep));
      for (int k = 0; k < steps; ++k) routeSamples_.push_back(glm::mix(line[i - 1], line[i], k / float(steps)));
    }
    if (!line.empty()) routeSamples_.push_back(line.back());
  }
  if (routeSamples_ != previous) {
    distances_.clear();
    ++probeEpoch_;
  }
}

void AutoplayPlayer::WatchCreeps() {
  for (const UnitCreep* c : GameControl::GetAllCreep()) {
    if (c->IsDead() || c->scored) continue;
    armourSeen_[c->armorType] += 1;
    (c->flying ? flyingSeen_ : groundSeen_) += 1;
  }
}

// The distances from `p` to every route sample, nearest first, kept until
// the routes change: a look scores every tile against every tower, and the
// tiles stay where they are.
const std::vector<float>& AutoplayPlayer::Distances(glm::vec3 p) const {
  const std::pair<long, long> key(std::lround(p.x * 10), std::lround(p.z * 10));
  auto it = distances_.find(key);
  if (it != distances_.end()) return it->second;
  std::vector<float> d;
  d.reserve(routeSamples_.size());
  for (const glm::vec3& s : routeSamples_) d.push_back(Horizontal(s, p));
  std::sort(d.begin(), d.end());
  return distances_.emplace(key, std::move(d)).first->second;
}

float AutoplayPlayer::Coverage(glm::vec3 p, float range) const {
  if (range <= 0) return 0;
  const std::vector<float>& d = Distances(p);
  return static_cast<float>(std::upper_bound(d.begin(), d.end(), range) - d.begin()) * kSampleStep;
}

bool AutoplayPlayer::OnRoute(glm::vec3 p) const {
  const std::vector<float>& d = Distances(p);
  return !d.empty() && d.front() < BuildManager::GetGridSize() * 0.5f;
}

float AutoplayPlayer::Effectiveness(const UnitTower& t) const {
  return TowerEffectiveness(t, armourSeen_, flyingSeen_, groundSeen_);
}

float AutoplayPlayer::Strength(const UnitTower& t, const TowerStat& s) const { return TowerStrength(t, s); }

float AutoplayPlayer::Price(const std::vector<int>& cost) const {
  float p = 0;
  for (size_t i = 0; i < cost.size(); ++i) p += cost[i] * (i == 0 ? 1 : kScarceKindWeight);
  return p;
}

float AutoplayPlayer::TowerValue(const UnitTower& t, const TowerStat& s, glm::vec3 at, float detour) const {
  const float cells = detour / BuildManager::GetGridSize();
  switch (t.type) {
    case TowerType::TurretTower:
    case TowerType::AOETower:
    case TowerType::DirectionalAOETower: {
      // Directional towers face one way: half the ring they could reach.
      const float reach = Coverage(at, s.range) * (t.type == TowerType::DirectionalAOETower ? 0.5f : 1.0f);
      float v = Strength(t, s) * Effectiveness(t) * reach;
      // A tower on the route is a maze cell as well.
      if (cells > 0) v *= 1 + kDetourWorthPerCell * cells;
      return v;
    }
    case TowerType::Block: {
      // Worth the detour it forces times the fire the creeps take while
      // walking it; a cell the creeps can walk round at no cost is worth
      // nothing.
      if (detour <= 0) return 0;
      float fire = 0;
      for (const Placed& p : towers_) {
        const UnitTower* tw = p.tower.get();
        if (!tw || tw->type == TowerType::Block) continue;
        if (Horizontal(tw->transform().position(), at) <= tw->GetRange())
          fire += Strength(*tw, tw->GetCurrentStat()) * Effectiveness(*tw);
      }
      return fire * detour;
    }
    default:
      // Support, resource and mine towers: the player keeps to towers that
      // shoot; a resource tower would be refused before the start anyway.
      return 0;
  }
}

void AutoplayPlayer::Decide() {
  std::vector<Option> options;
  const std::vector<Ref<UnitTower>>& offer = BuildManager::GetAvailableTowerList();
  const bool started = GameControl::gameState == _GameState::Started;

  // Forget towers that are gone (sold, destroyed, replaced by an upgrade).
  for (Placed& p : towers_)
    if (p.tower.get() == nullptr || p.tower->IsDead()) {
      if (p.tile >= 0 && tiles_[p.tile].occupiedBy >= 0) tiles_[p.tile].occupiedBy = -1;
      p.tile = -1;
    }

  // A tower that went up or came down elsewhere changes the detours
  // around it, as the preview would show.
  const int standing = TowerCount();
  if (standing != towersSeen_) {
    towersSeen_ = standing;
    ++probeEpoch_;
  }

  for (size_t ti = 0; ti < tiles_.size(); ++ti) {
    Tile& tile = tiles_[ti];
    if (tile.occupiedBy >= 0 || tile.refusedUntil > frame_) continue;
    if (pendingReplaceTile_ >= 0 && static_cast<int>(ti) != pendingReplaceTile_) continue;
    // Only a cell on a route can make it longer; off the route the creeps
    // keep the route they have.
    float detour = 0;
    if (tile.walkable && OnRoute(tile.centre)) {
      if (tile.probedAt != probeEpoch_ && !Probe(static_cast<int>(ti))) continue;
      if (tile.blocked) continue;
      detour = tile.detour;
    }
    for (const Ref<UnitTower>& ref : offer) {
      UnitTower* t = ref.get();
      if (!t) continue;
      if (tile.offerKnown && std::find(tile.offered.begin(), tile.offered.end(), t->prefabID) == tile.offered.end())
        continue;
      if (t->type == TowerType::ResourceTower && !started) continue;
      if (pendingReplaceTmpl_ && t != pendingReplaceTmpl_.get()) continue;
      Option o;
      o.kind = Option::Build;
      o.tile = static_cast<int>(ti);
      o.tmpl = t;
      o.cost = t->GetCost();
      o.price = std::max(1.0f, Price(o.cost));
      int same = 0;
      for (const Placed& p : towers_)
        if (p.tower && p.tower->prefabID == t->prefabID) ++same;
      // A mix of towers: each copy of one kind is worth a little less, so
      // the damage types spread over the creeps' armour.
      o.value = TowerValue(*t, t->GetBaseStat(), tile.centre, detour) * tile.preference / (1 + 0.2f * same);
      if (o.value > 0) options.push_back(std::move(o));
    }
  }
  for (size_t pi = 0; pi < towers_.size(); ++pi) {
    UnitTower* tw = towers_[pi].tower.get();
    if (!tw || tw->IsDead() || !tw->IsBuilt() || tw->IsLevelCapped()) continue;
    if (tw->GetLevel() - 1 >= static_cast<int>(tw->upgradeStat.size())) continue;
    const TowerStat& next = tw->upgradeStat[tw->GetLevel() - 1];
    // The detour is already paid for: an upgrade only adds fire.
    const glm::vec3 at = tw->transform().position();
    const float gain = TowerValue(*tw, next, at, 0) - TowerValue(*tw, tw->GetCurrentStat(), at, 0);
    if (gain <= 0) continue;
    Option o;
    o.kind = Option::Upgrade;
    o.placed = static_cast<int>(pi);
    o.cost = tw->GetCost();
    o.price = std::max(1.0f, Price(o.cost));
    o.value = gain;
    options.push_back(std::move(o));
  }

  std::stable_sort(options.begin(), options.end(),
                   [](const Option& a, const Option& b) { return a.value / a.price > b.value / b.price; });

  // With every tile taken, the weakest tower may make room for a far better
  // one: sell it, and build the better one on its tile once it is gone.
  const bool anyOpenTile = std::any_of(tiles_.begin(), tiles_.end(),
                                      [&](const Tile& t) { return t.occupiedBy < 0 && t.refusedUntil <= frame_; });
  if (!anyOpenTile && pendingReplaceTile_ < 0 && started) {
    int worst = -1;
    float bestGain = 0;
    UnitTower* bestTmpl = nullptr;
    for (size_t pi = 0; pi < towers_.size(); ++pi) {
      UnitTower* tw = towers_[pi].tower.get();
      if (!tw || !tw->IsBuilt() || tw->GetLevel() != 1 || towers_[pi].tile < 0) continue;
      // A barricade stands for the detour it forces, which no tower on its
      // cell would add again.
      if (tw->type == TowerType::Block) continue;
      const Tile& tile = tiles_[towers_[pi].tile];
      // The cell stays a maze cell whichever tower stands on it.
      const float have = TowerValue(*tw, tw->GetCurrentStat(), tile.centre, 0);
      for (const Ref<UnitTower>& ref : offer) {
        UnitTower* t = ref.get();
        if (!t || t->prefabID == tw->prefabID) continue;
        const float could = TowerValue(*t, t->GetBaseStat(), tile.centre, 0);
        if (could > kReplaceGain * std::max(have, 1.0f) && could - have > bestGain) {
          bestGain = could - have;
          worst = static_cast<int>(pi);
          bestTmpl = t;
        }
      }
    }
    // Out of reach yet: the player saves for it rather than spend the
    // money on upgrading the very tower it means to sell.
    if (worst >= 0 && bestTmpl && !Affordable(bestTmpl->GetCost())) {
      doneSpending_ = true;
      return;
    }
    if (worst >= 0 && bestTmpl) {
      UnitTower* tw = towers_[worst].tower.get();
      Say("selling " + tw->unitName + " at " + PlaceText(tw->transform().position()) + " to put a " + bestTmpl->unitName +
          " there");
      pendingReplaceTile_ = towers_[worst].tile;
      pendingReplaceTmpl_ = Ref<UnitTower>(bestTmpl);
      tiles_[pendingReplaceTile_].refusedUntil = 0;
      // The menu seen when the tile was built may predate the better
      // tower (a perk unlocks towers): the tile's offer is read afresh.
      tiles_[pendingReplaceTile_].offerKnown = false;
      tw->Sell();
      ++sales_;
      doneSpending_ = false;
      return;
    }
  }

  // The best value for money first; when it is out of reach the player
  // saves for it rather than spending on something worse, but a refused
  // tile only moves on to the next option.
  constexpr int kTriesPerLook = 4;
  int tries = 0;
  for (const Option& o : options) {
    if (!Affordable(o.cost)) {
      doneSpending_ = true;
      return;
    }
    if (Try(o)) {
      doneSpending_ = false;
      return;
    }
    if (++tries >= kTriesPerLook) break;
  }
  doneSpending_ = true;
}

bool AutoplayPlayer::Try(const Option& o) {
  if (o.kind == Option::Upgrade) {
    UnitTower* tw = towers_[o.placed].tower.get();
    const std::vector<int> cost = tw->GetCost();
    const std::string refusal = tw->Upgrade(0);
    if (!refusal.empty()) return false;
    ++upgrades_;
    Say("upgraded " + tw->unitName + " at " + PlaceText(tw->transform().position()) + " to level " +
        std::to_string(tw->GetLevel() + 1) + " for " + CostsText(cost));
    return true;
  }
  if (BuildAt(o.tile, *o.tmpl)) return true;
  // The tile that was cleared for a better tower turned it down: the
  // player goes back to building anywhere rather than wait on it.
  if (o.tile == pendingReplaceTile_) {
    pendingReplaceTile_ = -1;
    pendingReplaceTmpl_ = Ref<UnitTower>();
  }
  return false;
}

// Points at the cell as a player does before choosing: the build test
// marks a cell that would seal a route Blocked and prepares, for each
// route across the platform, the detour a tower there would put in force
// (what the route preview draws). The detour is measured against the
// route in force on the same object, so smoothing or none, like is
// compared with like. The pointer is taken off again; nothing is built.
bool AutoplayPlayer::Probe(int ti) {
  Tile& tile = tiles_[ti];
  tile.probedAt = probeEpoch_;
  tile.blocked = false;
  tile.detour = 0;
  const Camera* cam = engine_.MainCamera();
  if (!cam) return false;
  const glm::vec3 screen = cam->WorldToScreenPoint(tile.centre);
  const glm::vec2 size = cam->ScreenSize();
  if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x >= size.x || screen.y >= size.y) return false;
  const _TileStatus status = BuildManager::CheckBuildPoint(glm::vec2(screen.x, screen.y));
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  if (status == _TileStatus::Blocked) {
    tile.blocked = true;
  } else if (status == _TileStatus::Available && info && info->platform.get() == tile.platform.get()) {
    for (const PathOnPlatform& c : tile.platform->pathObjects) {
      if (!c.path || c.altPath.empty()) continue;
      tile.detour += std::max(0.0f, RouteLength(c.altPath) - RouteLength(c.currentPath));
    }
  }
  BuildManager::ClearBuildPoint();
  return status == _TileStatus::Available || status == _TileStatus::Blocked;
}

// Points at the tile as a player taps it, reads what the build menu offers
// there and presses the tower's button.
bool AutoplayPlayer::BuildAt(int ti, UnitTower& tmpl) {
  Tile& tile = tiles_[ti];
  const Camera* cam = engine_.MainCamera();
  if (!cam) return false;
  const glm::vec3 screen = cam->WorldToScreenPoint(tile.centre);
  const glm::vec2 size = cam->ScreenSize();
  if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x >= size.x || screen.y >= size.y) {
    tile.refusedUntil = frame_ + 1000000000LL;  // off screen: out of the player's reach
    return false;
  }
  const _TileStatus status = BuildManager::CheckBuildPoint(glm::vec2(screen.x, screen.y));
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  if (status != _TileStatus::Available || !info || !info->buildable) {
    // Blocked is the game's refusal of a cell that would seal the route.
    tile.refusedUntil = frame_ + kRefusalFrames;
    BuildManager::ClearBuildPoint();
    return false;
  }
  tile.offerKnown = true;
  tile.offered.clear();
  for (const TowerAvailability& a : info->towerAvaiList)
    if (a.enabledInLvl) tile.offered.push_back(a.ID);
  if (!Offered(info->towerAvaiList, tmpl.prefabID)) {
    BuildManager::ClearBuildPoint();
    return false;
  }
  const std::vector<int> cost = tmpl.GetCost();
  const glm::vec3 where = info->position;
  const std::string refusal = BuildManager::BuildTowerPointNBuild(tmpl);
  if (!refusal.empty()) {
    tile.refusedUntil = frame_ + kRefusalFrames;
    BuildManager::ClearBuildPoint();
    return false;
  }
  UnitTower* built = BuildManager::LastBuiltTower();
  towers_.push_back(Placed{Ref<UnitTower>(built), ti});
  tile.occupiedBy = static_cast<int>(towers_.size()) - 1;
  ++builds_;
  if (tile.walkable && tmpl.type != TowerType::Mine) ++mazeBuilds_;
  if (ti == pendingReplaceTile_) {
    pendingReplaceTile_ = -1;
    pendingReplaceTmpl_ = Ref<UnitTower>();
  }
  Say("built " + tmpl.unitName + " at " + PlaceText(where) + (tile.walkable ? " on the walkable " : " on ") +
      tile.platform->object().name() + " for " + CostsText(cost));
  return true;
}

}  // namespace rd
