// What a tower needs from the level above it: whether the level runs (a
// resource tower pays only then), whether damage is worked out before the
// hit, the refund ratio, the resource facade (so every gain and spend is
// announced to the interface), the selected tower's indicator, and the id a
// tower standing in the scene from the start gets from the build manager.
//
// The level controller and the build manager sit on floors above the
// units, so each installs its part when it is created and takes it out when
// it goes. With nothing installed the answers are those of a bare scene (a
// unit test): the level is not started, damage is worked out on arrival,
// the refund ratio is 0.5, resources go straight to the resource manager,
// and pre-placed towers are numbered 1, 2, ... by a level static.
#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace rd {

class UnitTower;

// Every answer defaults to the bare scene's, so a stand-in overrides only
// what it changes.
class TowerLevelHooks {
 public:
  virtual ~TowerLevelHooks() = default;
  virtual bool IsStarted() const { return false; }
  virtual bool CalculateDmgBeforeHit() const { return false; }
  virtual float GetSellTowerRefundRatio() const { return 0.5f; }
  virtual void GainResource(const std::vector<int>& val);
  virtual void SpendResource(const std::vector<int>& cost);
  virtual bool HaveSufficientResource(const std::vector<int>& cost) const;
  // An upgrade finished: a selected tower's range indicator is redrawn.
  virtual void TowerUpgradeComplete(UnitTower&) {}
  virtual void ShowIndicator(UnitTower&) {}
  // The range indicator that follows a dragged preview (none for resource
  // towers), and taking any indicator away.
  virtual void DragNDropIndicator(UnitTower&) {}
  virtual void ClearIndicator() {}

  // The installed hooks, or the bare-scene answers.
  static TowerLevelHooks& Current();
  static bool IsInstalled() { return installed_ != nullptr; }
  static void Install(TowerLevelHooks* hooks) { installed_ = hooks; }
  // Takes the hooks out only when they are the installed ones.
  static void Uninstall(TowerLevelHooks* hooks) {
    if (installed_ == hooks) installed_ = nullptr;
  }

 private:
  // Process static (level_statics.h): the level controller, which takes
  // itself out when it is destroyed, so no scene sees another's.
  static TowerLevelHooks* installed_;
};

class TowerPlacementHooks {
 public:
  virtual ~TowerPlacementHooks() = default;
  // A tower already in the scene when the level loads: registers it (and
  // the platform cell under it) and returns its tower id.
  virtual int PrePlaceTower(UnitTower& tower) = 0;
  // A hidden preview of the build menus: never a tower of the level, so it
  // neither takes an id nor starts its attack when it first runs.
  virtual bool IsPreview(const UnitTower&) const { return false; }

  // The drag-and-drop placement a preview tower runs (screen positions in
  // pixels): whether `towerPrefabID` may go at the build point under the
  // pointer, that build point's snapped centre and the rotation of its
  // platform, the drop (the real tower placed there: "" or the refusal),
  // and the end of the drag.
  virtual bool CheckBuildPoint(glm::vec2, int, int) { return false; }
  virtual bool BuildPoint(glm::vec3&, glm::quat&) const { return false; }
  virtual std::string DragNDropBuilt(UnitTower&) { return "Invalid BuildPoint"; }
  virtual void DragNDropCompleted() {}
  virtual void ClearBuildPoint() {}

  // The installed hooks, or null.
  static TowerPlacementHooks* Current() { return installed_; }
  // Through the installed hooks; without them the next of 1, 2, ...
  static int PrePlace(UnitTower& tower);
  static void Install(TowerPlacementHooks* hooks) { installed_ = hooks; }
  static void Uninstall(TowerPlacementHooks* hooks) {
    if (installed_ == hooks) installed_ = nullptr;
  }

 private:
  // Process static (level_statics.h): the level's build manager.
  static TowerPlacementHooks* installed_;
  // Level static: the towers numbered without a build manager.
  static int bareCount_;
};

}  // namespace rd
