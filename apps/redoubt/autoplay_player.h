// The building half of the autoplay: a player that spends the level's
// resources on towers the way a person at the build menu would. It finds
// build points by pointing at them (tile centres of the platforms it can
// see, projected through the main camera to pixels, then
// BuildManager::CheckBuildPoint), builds only what GetBuildInfo offers
// there, pays through BuildTowerPointNBuild, upgrades through
// UnitTower::Upgrade (line 0) and sells only to put something better on the
// same tile. It owns no wave presses and no progress lines (level_autoplay.h
// does both) and never touches game state except through those calls.
//
// Its choices come from what the screen shows: the drawn routes (a
// platform's route included, so a maze cell that lengthens the route is
// worth its price), the towers' published figures, the resources, and the
// creeps it has watched go by (their armour and whether they fly). It
// decides between frames, every kDecisionFrames, from that alone; its only
// randomness is its own stream, seeded from the run's seed, never the
// level's, so the same seed plays the same game and the level draws the
// same numbers whether or not it watches.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/live_table.h"
#include "platform/core/random.h"

namespace rd {

class Engine;
class PlatformTD;
class UnitTower;
struct TowerStat;

class AutoplayPlayer {
 public:
  // Frames between two looks at the field: a quarter of a game second is
  // quicker than any player's hand and keeps the scoring cheap.
  static constexpr int kDecisionFrames = 15;

  // `report`: print a line for every build, upgrade, sale and route change.
  AutoplayPlayer(Engine& engine, uint64_t seed, bool report);

  void AfterFrame();

  // The player has nothing it can pay for right now: the runner holds the
  // first wave (and early starts) until then, as a player finishes building
  // before pressing the button.
  bool DoneSpending() const { return doneSpending_; }

  // Towers standing on the field (built, building or pre-placed).
  int TowerCount() const;
  int Builds() const { return builds_; }
  int Upgrades() const { return upgrades_; }
  int Sales() const { return sales_; }
  // Towers this player placed on walkable platforms (maze cells).
  int MazeBuilds() const { return mazeBuilds_; }
  // Route lengths that changed since the start, over all platform sections.
  int RouteChanges() const { return routeChanges_; }

 private:
  struct Tile {
    Ref<PlatformTD> platform;
    glm::vec3 centre{0};
    bool walkable = false;
    float preference = 1;       // this run's own taste, from its stream
    int occupiedBy = -1;        // index in towers_, or -1
    long long refusedUntil = 0; // frame; a refused tile is asked again later
    bool offerKnown = false;
    std::vector<int> offered;   // prefab ids the build menu offered here
    // What the route preview showed for a maze cell here, at look
    // `probedAt` (kept until the routes or the towers change): the world
    // units the platform's routes would grow by, summed, or Blocked.
    long long probedAt = -1;
    bool blocked = false;
    float detour = 0;
  };
  struct Placed {
    Ref<UnitTower> tower;
    int tile = -1;
  };
  struct Option {
    enum Kind { Build, Upgrade } kind = Build;
    int tile = -1;
    int placed = -1;  // index in towers_, for Upgrade
    UnitTower* tmpl = nullptr;
    float value = 0;
    float price = 0;  // weighted sum over resource kinds
    std::vector<int> cost;
  };

  void FindTiles();
  void WatchRoutes();
  void WatchCreeps();
  void Decide();
  bool Try(const Option& o);
  bool BuildAt(int tile, UnitTower& tmpl);
  // Points at a walkable tile without building and reads the detours the
  // build test prepared; false when the cell would seal a route or cannot
  // be pointed at.
  bool Probe(int tile);

  const std::vector<float>& Distances(glm::vec3 p) const;
  // Path length (world units) within `range` of `p`, over every route.
  float Coverage(glm::vec3 p, float range) const;
  // Whether a route point lies within half a cell of `p`.
  bool OnRoute(glm::vec3 p) const;
  // What the creeps seen so far would take from a tower with this stat.
  float Strength(const UnitTower& t, const TowerStat& s) const;
  float Effectiveness(const UnitTower& t) const;
  float Price(const std::vector<int>& cost) const;
  // `detour`: world units a tower here adds to the routes (a maze cell).
  float TowerValue(const UnitTower& t, const TowerStat& s, glm::vec3 at, float detour) const;
  void Say(const std::string& line) const;

  Engine& engine_;
  bool report_;
  Rng rng_;
  long long frame_ = 0;
  bool tilesFound_ = false;
  bool doneSpending_ = false;
  std::vector<Tile> tiles_;
  std::vector<Placed> towers_;
  int pendingReplaceTile_ = -1;
  // Bumped whenever a probe may be stale: the routes were redrawn, or a
  // tower went up or was sold (it changes the detours around it).
  long long probeEpoch_ = 0;
  int towersSeen_ = -1;
  Ref<UnitTower> pendingReplaceTmpl_;
  std::vector<glm::vec3> routeSamples_;  // every half unit along every route
  // Sorted distances to the samples, by position in tenths of a unit.
  mutable std::map<std::pair<long, long>, std::vector<float>> distances_;
  std::map<std::string, float> routeLength_;
  std::map<int, double> armourSeen_;  // armour type id -> creep sightings
  double flyingSeen_ = 0, groundSeen_ = 0;
  int builds_ = 0, upgrades_ = 0, sales_ = 0, mazeBuilds_ = 0, routeChanges_ = 0;
};

}  // namespace rd
