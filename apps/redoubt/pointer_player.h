// A level player with a mouse and nothing else: every action it takes is a
// pointer event queued on the HeadlessInput (moves, presses, releases), aimed
// at what the last frame left on screen, so a run with it can be recorded as
// a plain input journal and replayed with no player at all. It clicks
// "Spawn", the time-scale button, a build point's place on screen and then
// the tower button of the menu that opens there, a tower on the field and
// then "Upgrade" on its panel.
//
// It reads the world (build platforms, towers, routes, creeps, resources)
// only to decide, never to act: it calls nothing that changes game state,
// not even the build manager's pointing test, and it holds no game state
// itself. Whether an action worked it reads back from the field a few
// frames later, as a person would. Its only randomness is its own stream,
// seeded from the run's seed; the level's stream is never drawn from.
//
// Spawning, building and upgrading follow the autoplay's taste (value for
// money: damage per second times the road in range, against the armour
// watched so far) without its maze probes or sales, which a pointer can
// only reach through the build test it must not call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/live_table.h"
#include "platform/core/random.h"
#include "platform/gui/gui_core.h"

namespace rd {

class Camera;
class Engine;
class HeadlessInput;
class PlatformTD;
class UnitTower;
struct TowerStat;

// Where a world point shows on the screen, physical pixels with the origin
// bottom-left (the pointer's frame); none when it lies behind the camera or
// off the screen, where no pointer can reach it.
std::optional<glm::vec2> ScreenPointOf(const Camera& camera, glm::vec3 world);

class PointerPlayer {
 public:
  // Frames between two decisions; an action under way is followed up on
  // every frame, since a menu opened by a click is read the frame after.
  static constexpr int kDecisionFrames = 15;

  // `report`: print a line for every build and upgrade it saw go through.
  PointerPlayer(Engine& engine, HeadlessInput& input, const CoreGui& gui, uint64_t seed, bool report);

  // After every frame, from what it left behind: queues the pointer events
  // of the next frame, if any.
  void AfterFrame();

  // Nothing it can pay for right now (it holds the next wave until then).
  bool DoneSpending() const { return doneSpending_; }
  // Towers standing on the field (built, building or pre-placed).
  int TowerCount() const;
  int Builds() const { return builds_; }
  int Upgrades() const { return upgrades_; }
  int Spawns() const { return spawns_; }

 private:
  // One action spans a few frames: a click, then a look at what it opened.
  enum class Step { Idle, MenuOpening, BuildClicked, PanelOpening, UpgradeClicked, Deselecting };

  struct Tile {
    Ref<PlatformTD> platform;
    glm::vec3 centre{0};
    float preference = 1;        // this run's own taste, from its stream
    Ref<UnitTower> tower;        // what stands here, once seen
    long long refusedUntil = 0;  // frame; a refused tile is tried again later
    bool offerKnown = false;
    std::vector<int> offered;    // prefab ids the menu showed here
  };
  struct Option {
    int tile = -1;               // a build
    Ref<UnitTower> upgrade;      // or an upgrade of this tower
    UnitTower* tmpl = nullptr;
    float value = 0, price = 0;
    std::vector<int> cost;
  };

  void FindTiles();
  void WatchRoutes();
  void WatchCreeps();
  void SeeBuilds();
  void Decide();
  bool Act(const Option& o);
  void FollowUp();
  bool SpawnWhenDue();

  // Clicks a world point where a press reaches the field; when a panel or
  // menu covers it, clicks somewhere free first to close them.
  enum class Reach { Clicked, Clearing, Unreachable };
  Reach ClickWorld(glm::vec3 world);
  bool CoveredByInterface(glm::vec2 guiPoint) const;
  std::optional<glm::vec2> FreePoint() const;
  glm::vec2 ToGui(glm::vec2 screen) const;
  glm::vec2 ToScreen(glm::vec2 guiPoint) const;
  // The open build menu's tower buttons in the last frame (their tooltips
  // are tower list indexes); empty when no menu is shown.
  std::vector<const CoreGui::Call*> MenuButtons() const;

  float Coverage(glm::vec3 p, float range) const;
  float Strength(const UnitTower& t, const TowerStat& s) const;
  float Effectiveness(const UnitTower& t) const;
  float Value(const UnitTower& t, const TowerStat& s, glm::vec3 at) const;
  void Say(const std::string& line) const;

  Engine& engine_;
  HeadlessInput& input_;
  const CoreGui& gui_;
  bool report_;
  Rng rng_;
  long long frame_ = 0;
  bool tilesFound_ = false;
  bool doneSpending_ = false;
  bool spawnedOnce_ = false;
  long long speedClickedAt_ = -10;
  Step step_ = Step::Idle;
  long long stepSince_ = 0;
  int stepTile_ = -1;
  int stepTowerIndex_ = -1;     // the wanted tower's index in the tower list
  Ref<UnitTower> stepTower_;
  int stepLevel_ = 0;
  std::vector<int> stepCost_;   // what the clicked upgrade asked for
  std::vector<Tile> tiles_;
  std::map<const UnitTower*, long long> upgradeRefusedUntil_;
  std::vector<glm::vec3> routeSamples_;
  std::map<int, double> armourSeen_;
  double flyingSeen_ = 0, groundSeen_ = 0;
  int builds_ = 0, upgrades_ = 0, spawns_ = 0;
};

}  // namespace rd
