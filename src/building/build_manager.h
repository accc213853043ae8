// The level's one building authority: which tower templates the level
// offers, the registered build platforms (fitted to whole cells of the
// build grid), the grid-snapped build point under a tap or a drag with its
// tile status, the hidden preview towers, tower ids, and the placement
// itself (price, spend, create, initialise, tell the platform, which blocks
// cells and re-routes creeps). Every refusal returns the game's own text.
//
// It decides nothing about menus or which scheme a level uses (the
// interface does), and never walks or searches routes (the platforms and
// the path finder do). Towers reach it from below through
// units/tower_level_hooks.h (TowerPlacementHooks), which it installs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "building/buildable_info.h"
#include "paths/tower_availability.h"
#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"

namespace rd {

class Object;
class PlatformTD;
class Transform;
class UnitTower;
struct TowerPerkChange;

enum class _TileIndicatorMode : int32_t { All = 0, ValidOnly = 1, None = 2 };

class BuildManager final : public Component {
  RD_COMPONENT(BuildManager)
 public:
  // ---- designer fields ----
  std::vector<TowerAvailability> towerAvaiList;
  float gridSize = 1.5f;  // world units per cell; at least 0.25
  std::vector<Ref<Object>> platforms;
  bool AutoAdjustTextureToGrid = true;
  _TileIndicatorMode tileIndicatorMode = _TileIndicatorMode::All;
  bool retainPrefabShaderForSamples = false;
  bool autoSearchForPlatform = false;

  // ---- state ----
  std::vector<Ref<UnitTower>> towers;           // every template of the tower list
  std::vector<Ref<UnitTower>> availableTowers;  // those the level offers, list order
  std::vector<Ref<PlatformTD>> buildPlatforms;  // parallel to platforms
  bool DnDInProgress = false;
  std::vector<Ref<UnitTower>> sampleTower;  // one preview per available tower, same index
  int currentSampleID = -1;

  static void Describe(Fields<BuildManager>& f);

  // ---- the published manager and what it answers ----
  // Level static (level_statics.h): the running scene's manager; the rest
  // read its members, so a scene without one answers as empty.
  static Ref<BuildManager> buildManager;
  static BuildManager* Instance() { return buildManager.get(); }
  static float GetGridSize();
  static int GetTowerCount();
  // The last checked build point, or null.
  static const BuildableInfo* GetBuildInfo();

  // ---- the tower list ----
  static const std::vector<Ref<UnitTower>>& GetTowerList();
  static const std::vector<Ref<UnitTower>>& GetAvailableTowerList();
  UnitTower* GetTower(int ID) const;
  // A perk unlocked a tower: false when it is already offered or unknown.
  static bool AddTower(int towerID);

  // ---- platforms ----
  void AddPlatform(Transform& platformT);
  void RemovePlatform(PlatformTD* platform);
  // The snapped tile centre under `hitPos` on `basePlane`.
  static glm::vec3 GetTilePos(const Transform& basePlane, glm::vec3 hitPos);

  // ---- build points (screen positions in pixels, origin bottom-left) ----
  // The block test of a walkable platform asks whether a tower of the given
  // footprint would cut a route: the one-argument form tests the tile's own
  // cell alone (footprint -1), the two-argument form the footprint of the
  // tower the interface is about to offer, and the per-tower form the
  // footprint of the template with that id (the given one when the id names
  // no template), so a large tower is never let in where it seals a route.
  static _TileStatus CheckBuildPoint(glm::vec2 pointer);
  static _TileStatus CheckBuildPoint(glm::vec2 pointer, int footprint);
  static bool CheckBuildPoint(glm::vec2 pointer, int footprint, int ID);
  static void ClearBuildPoint();
  static void ClearIndicator();
  static void SetIndicator(glm::vec2 pointer);

  // ---- placement; "" on success, else the refusal ----
  static std::string BuildTowerPointNBuild(UnitTower& tower);
  static std::string BuildTowerPointNBuild(UnitTower& tower, glm::vec3 pos, PlatformTD* platform);
  static std::string BuildTowerDragNDrop(UnitTower& tower);
  static std::string DragNDropBuilt(UnitTower& preview);
  static void DragNDropCompleted();
  static void ShowSampleTower(int ID);
  static void ClearSampleTower();
  // One of this manager's hidden previews.
  bool IsSample(const UnitTower& tower) const;
  // A tower standing in the level at load: registers its cell, returns its id.
  static int PrePlaceTower(UnitTower& tower);

  // The tower the last placement created (null before the first); for
  // callers that go on to select or upgrade it.
  static UnitTower* LastBuiltTower();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

  // ---- private state (build_manager.cpp) ----
 private:
  void InitTower();
  void InitPlatform();

  // The build state lives on the manager, not in level statics: every level
  // static reaches the state hash of every scene, and these mean nothing
  // without a manager. The static accessors read the published instance.
  int towerCount_ = 0;  // ids handed out so far
  std::optional<BuildableInfo> currentBuildInfo_;  // the last checked build point
  Ref<Object> indicator_, indicator2_;             // the tile markers (none with mode None)
  Ref<UnitTower> lastBuilt_;

  _TileStatus Check(glm::vec2 pointer, int footprint);
  // The registered platform on `o` or its nearest ancestor that is one, or null.
  PlatformTD* Registered(const Object& o) const;
  bool IsMine(int prefabID) const;
  // The preview tower of availableTowers[index], made the way every preview is.
  void MakeSample(size_t index);
  // Shows a preview (its creation runs the first time).
  void Reveal(UnitTower& preview);
  void OnPerkBuffTowerRange(const TowerPerkChange& perk);
};

}  // namespace rd

RD_ENUM_NAMES(rd::_TileIndicatorMode, "All", "ValidOnly", "None")
