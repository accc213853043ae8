// The build manager on plain platforms: grid size, the shipped tower list and
// the level's availability, unlocking, platform fitting, tile snapping, tile
// statuses and markers, previews, refusals and what a placement pays and
// creates, tower ids, and drag-and-drop with the tower's own routine.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "building/build_test_support.h"
#include "paths/build_grid.h"
#include "platform/core/log.h"
#include "platform/input/input_headless.h"
#include "platform/render/mesh_renderer.h"
#include "units/tower_perk_events.h"

namespace rd::test {
namespace {

// A line counts only when it equals the whole text, so a message with anything added to it is
// missed. Lines logged earlier still match, which is why tests that look for a message after a
// certain step call Log::Clear first.
bool Logged(const std::string& line) {
  for (const std::string& l : Log::Lines())
    if (l == line) return true;
  return false;
}

// ---- creation and the tower list ----------------------------------------------

TEST_F(BuildTest, GridSizeIsRaisedToAQuarterAndPublished) {
  Manager([](BuildManager& m) { m.gridSize = 0.1f; });
  // The manager writes the raised value back into its own field, so the field, the published grid
  // and the static getter agree. Code that reads any of the three gets the same cell size.
  EXPECT_FLOAT_EQ(manager->gridSize, 0.25f);
  EXPECT_FLOAT_EQ(BuildGrid::GetGridSize(), 0.25f);
  EXPECT_FLOAT_EQ(BuildManager::GetGridSize(), 0.25f);
}

TEST_F(BuildTest, ShippedListOffersEveryTowerWithItsIndexAsId) {
  Manager();
  const std::vector<Ref<UnitTower>>& list = BuildManager::GetTowerList();
  // This count follows the shipped content. Adding or removing a tower there also changes the 11
  // offered with one tower switched off and the 12 switches expected on a fitted platform.
  ASSERT_EQ(list.size(), 12u);
  // Later tests lean on this match of index and id: they reach FrostTower, id 2, as
  // sampleTower[2].
  for (size_t i = 0; i < list.size(); ++i)
    EXPECT_EQ(list[i]->prefabID, static_cast<int>(i)) << list[i]->object().name();
  // One preview per offered tower, hidden, without colliders, priced in
  // the level's one resource kind.
  ASSERT_EQ(manager->sampleTower.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    UnitTower* s = manager->sampleTower[i].get();
    ASSERT_NE(s, nullptr);
    // The previews run parallel to the tower list, so one index picks both a tower and its
    // preview.
    EXPECT_EQ(s->prefabID, list[i]->prefabID);
    EXPECT_FALSE(s->object().activeSelf());
    EXPECT_EQ(s->object().GetComponentInChildren<Collider>(true), nullptr);
    EXPECT_EQ(list[i]->baseStat.costs.size(), 1u);
  }
  EXPECT_NE(TowerPlacementHooks::Current(), nullptr);
}

TEST_F(BuildTest, DisabledEntryLeavesTowerOutUntilUnlocked) {
  Manager([](BuildManager& m) { m.towerAvaiList = {TowerAvailability{10, false}}; });
  const size_t offered = BuildManager::GetTowerList().size();
  // One entry naming tower 10 takes away that tower alone: 12 shipped less 1 leaves 11. Towers
  // without an entry stay on offer.
  EXPECT_EQ(offered, 11u);
  // Template finds nothing for a tower the level does not offer, so a test has to unlock it before
  // fetching it by name.
  EXPECT_EQ(Template("Mine"), nullptr);

  EXPECT_TRUE(BuildManager::AddTower(10));
  ASSERT_EQ(BuildManager::GetTowerList().size(), offered + 1);
  // An unlocked tower goes to the end of the list, not back to its old place: index 11 now holds
  // id 10. After an unlock, index and id can no longer be taken for each other, and the new
  // preview must be appended in step.
  EXPECT_EQ(BuildManager::GetTowerList().back()->prefabID, 10);
  ASSERT_EQ(manager->sampleTower.size(), offered + 1);
  ASSERT_NE(manager->sampleTower.back().get(), nullptr);
  EXPECT_EQ(manager->sampleTower.back()->prefabID, 10);
  EXPECT_FALSE(manager->sampleTower.back()->object().activeSelf());
}

TEST_F(BuildTest, UnlockingAnOfferedTowerChangesNothing) {
  Manager();
  // This is a copy, not a reference. With a reference the comparison below would hold the list
  // against itself and pass whatever AddTower did.
  const std::vector<Ref<UnitTower>> before = BuildManager::GetTowerList();
  Log::Clear();
  EXPECT_FALSE(BuildManager::AddTower(0));
  EXPECT_TRUE(Logged("tower existed"));
  EXPECT_EQ(BuildManager::GetTowerList(), before);
  EXPECT_EQ(manager->sampleTower.size(), before.size());
  // An id that no shipped tower has gives the same false as one already offered; the log line is
  // what tells the two apart.
  EXPECT_FALSE(BuildManager::AddTower(99));
}

TEST_F(BuildTest, HooksGoWithTheManager) {
  Manager();
  EXPECT_NE(TowerPlacementHooks::Current(), nullptr);
  // The hooks lead to the manager, so they have to be withdrawn together with it, or a tower
  // dragged later would call into a destroyed object. The frame lets the engine finish the
  // destruction before both statics are read.
  engine.Destroy(&manager->object());
  engine.RunFrame();
  EXPECT_EQ(TowerPlacementHooks::Current(), nullptr);
  EXPECT_EQ(BuildManager::Instance(), nullptr);
}

// ---- fitting platforms ----------------------------------------------------------

struct FitCase {
  const char* name;
  float width;  // world units, before fitting
  float fitted;
};

class PlatformFit : public BuildTest, public ::testing::WithParamInterface<FitCase> {};

// The slab's depth is the same in each case: 1.6 / 1.5 is 1.07 cells, which rounds to 1 and gives
// 1.5. Only the width varies with the parameter.
TEST_P(PlatformFit, WholeCellsWithHalvesToEven) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(GetParam().width, 1.6f));
  slab->transform().SetEulerAngles(glm::vec3(10, 30, 5));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  const glm::vec3 s = slab->transform().lossyScale();
  EXPECT_NEAR(s.x, GetParam().fitted, 1e-4);
  EXPECT_NEAR(s.z, 1.5f, 1e-4);
  // Fitting levels the platform but keeps its heading: the tilts of 10 and 5 degrees go to 0 while
  // the yaw of 30 stays.
  const glm::vec3 e = slab->transform().eulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3);
  EXPECT_NEAR(e.y, 30, 1e-3);
  EXPECT_NEAR(e.z, 0, 1e-3);
  const MeshRenderer* r = slab->GetComponent<MeshRenderer>();
  // The texture repeats once per cell, so its scale is the number of cells: a fitted width of 4.5
  // gives 4.5 / 1.5 = 3.
  EXPECT_NEAR(r->textureScale.x, GetParam().fitted / 1.5f, 1e-4);
  EXPECT_EQ(r->textureOffset, glm::vec2(0.5f));
  ASSERT_EQ(manager->buildPlatforms.size(), 1u);
  EXPECT_EQ(manager->buildPlatforms[0]->towerAvaiList.size(), 12u);
}

// The two half cases are needed together. Rounding halves up would turn 2.5 into 3, and cutting
// off the fraction would turn 3.5 into 3; only rounding to the even count gives 2 and 4. Widths
// 3.75 and 5.25 are exact in binary, so these are true ties.
const FitCase kFits[] = {
    {"Wide4p4", 4.4f, 4.5f},    // 2.93 cells -> 3
    {"Wide3p7", 3.7f, 3.0f},    // 2.47 cells -> 2
    {"Half2p5", 3.75f, 3.0f},   // 2.5 cells -> 2, the even count
    {"Half3p5", 5.25f, 6.0f},   // 3.5 cells -> 4
    {"Thin", 0.3f, 1.5f},       // never less than one cell
};
// The name generator is required, since another test in the tree rejects a parameterised suite
// without one. The names must be valid test names, so a decimal point cannot stand in them.
INSTANTIATE_TEST_SUITE_P(Widths, PlatformFit, ::testing::ValuesIn(kFits),
                         [](const ::testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

TEST_F(BuildTest, DisabledCollidersOfAPlatformAreDropped) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(3, 3));
  Object* child = engine.CreateObject("Edge");
  child->transform().SetParent(&slab->transform(), false);
  // The switched-off collider sits on a child, so the clean-up has to look below the platform's
  // own object. The slab's enabled collider must survive, because taps find the platform through
  // it.
  child->AddComponent<BoxCollider>()->SetEnabled(false);
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  engine.RunFrame();
  EXPECT_EQ(child->GetComponent<Collider>(), nullptr);
  EXPECT_NE(slab->GetComponent<Collider>(), nullptr);
}

// Here the slab exists before the manager does. The opposite order, with platforms listed after
// the manager in a scene, is covered by LoadedLevel at the end.
TEST_F(BuildTest, PlatformsFoundByLayerUntilRemoved) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  engine.RunFrame();
  Manager([](BuildManager& m) { m.autoSearchForPlatform = true; });
  ASSERT_EQ(manager->buildPlatforms.size(), 1u);
  // Slab adds no PlatformTD of its own; the manager puts one on the object when it registers it.
  PlatformTD* platform = manager->buildPlatforms[0].get();
  EXPECT_EQ(&platform->object(), slab);
  const glm::vec2 tap = Screen(glm::vec3(0, 0.1f, 0));
  ASSERT_EQ(BuildManager::CheckBuildPoint(tap), _TileStatus::Available);
  EXPECT_TRUE(BuildManager::GetBuildInfo()->buildable);

  manager->RemovePlatform(platform);
  EXPECT_TRUE(manager->buildPlatforms.empty());
  // Removal takes the platform off the manager's list but leaves its collider in the scene. The
  // tap therefore still finds a free tile, and only buildable tells that nothing may be built
  // there. Callers have to check both.
  ASSERT_EQ(BuildManager::CheckBuildPoint(tap), _TileStatus::Available);
  EXPECT_FALSE(BuildManager::GetBuildInfo()->buildable);
}

// ---- tiles ----------------------------------------------------------------------

struct TileCase {
  const char* name;
  float width;     // cells x grid size, already whole
  float yaw;       // degrees
  glm::vec3 hit;   // relative to the platform's centre
  glm::vec3 tile;  // expected, relative to the centre
};

class TileSnap : public BuildTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(TileSnap, CentreOfTheCellUnderTheHit) {
  const TileCase& c = GetParam();
  // The centre is not a whole number of cells from the origin (10 / 1.5 is 6.67), so snapping to a
  // world grid instead of the platform's own would fail here.
  const glm::vec3 at(10, 0, -4);
  Object* slab = Slab(at, glm::vec2(c.width, 3.0f), c.yaw);
  // No manager is created in this test, so the cell size is published by hand; GetTilePos is
  // static and takes it from there.
  BuildGrid::Publish(1.5f);
  const glm::vec3 tile = BuildManager::GetTilePos(slab->transform(), at + c.hit);
  EXPECT_NEAR(tile.x, at.x + c.tile.x, 1e-4);
  // The height comes from the platform's centre and not from the hit, which lies 0.1 higher in the
  // first case.
  EXPECT_NEAR(tile.y, at.y, 1e-4);
  EXPECT_NEAR(tile.z, at.z + c.tile.z, 1e-4);
}

// An odd count of cells has a cell centred on the platform, an even count has an edge there. Width
// 4.5 is 3 cells with centres at -1.5, 0 and 1.5, so 0.3 snaps to 0 and 1.2 to 1.5. Width 3.0 is 2
// cells with centres at -0.75 and 0.75, so 0.05 and 1.45 both snap to 0.75.
const TileCase kTiles[] = {
    {"OddMiddle", 4.5f, 0, {0.3f, 0.1f, -0.2f}, {0, 0, -0.75f}},  // 2 cells deep: z is even
    {"OddRight", 4.5f, 0, {1.2f, 0, 0.2f}, {1.5f, 0, 0.75f}},
    {"EvenRight", 3.0f, 0, {0.05f, 0, 0.2f}, {0.75f, 0, 0.75f}},
    {"EvenLeft", 3.0f, 0, {-0.05f, 0, -0.2f}, {-0.75f, 0, -0.75f}},
    {"EvenEdge", 3.0f, 0, {1.45f, 0, 1.4f}, {0.75f, 0, 0.75f}},
    // Turned a quarter: the platform's x runs along the world's -z.
    {"Turned", 3.0f, 90, {0.2f, 0, -0.05f}, {0.75f, 0, -0.75f}},
};
INSTANTIATE_TEST_SUITE_P(Cells, TileSnap, ::testing::ValuesIn(kTiles),
                         [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

TEST_F(BuildTest, TapJustRightOfTheCentreLineSnapsRight) {
  // The width of 3.7 is fitted to 3.0, two cells, so the centre line is an edge between them. Two
  // taps only 0.1 apart then land on tiles 1.5 apart. The depth is one cell, which keeps z at 0.
  Object* slab = Slab(glm::vec3(0), glm::vec2(3.7f, 1.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0.05f, 0.1f, 0))), _TileStatus::Available);
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->buildable);
  EXPECT_NEAR(info->position.x, 0.75f, 1e-3);
  EXPECT_NEAR(info->position.z, 0, 1e-3);
  EXPECT_EQ(info->platform.get(), manager->buildPlatforms[0].get());
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(-0.05f, 0.1f, 0))), _TileStatus::Available);
  EXPECT_NEAR(BuildManager::GetBuildInfo()->position.x, -0.75f, 1e-3);
}

TEST_F(BuildTest, StatusOfTheTileUnderTheTap) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  // A tap that hits no platform leaves no build point at all, unlike one on an unregistered
  // platform, which leaves a point marked as not buildable.
  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(9, 0, 9))), _TileStatus::NoPlatform);
  EXPECT_EQ(BuildManager::GetBuildInfo(), nullptr);

  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, 0))), _TileStatus::Available);
  Object* indicator = Marker("indicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->activeSelf());
  EXPECT_NEAR(indicator->transform().position().x, 1.5f, 1e-3);

  // Anything standing on the tile takes it, and the last good point stays.
  Object* crate = engine.CreateObject("Crate");
  crate->AddComponent<SphereCollider>();
  crate->transform().SetPosition(glm::vec3(-1.5f, 0.3f, 0));
  engine.RunFrame();
  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(-1.4f, 0.1f, 0.2f))), _TileStatus::Unavailable);
  // A caller must go by the returned status. GetBuildInfo still answers after a refused tap, but
  // for the earlier tile at 1.5, not for the occupied one at -1.5.
  ASSERT_NE(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_NEAR(BuildManager::GetBuildInfo()->position.x, 1.5f, 1e-3);

  BuildManager::ClearBuildPoint();
  EXPECT_EQ(BuildManager::GetBuildInfo(), nullptr);
  // Clearing hides the marker and keeps its object, so the pointer fetched earlier can still be
  // used here.
  EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(BuildTest, UnregisteredPlatformSelectsNothingToBuild) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  // The slab is neither listed nor searched for, so the manager does not know it although a tap
  // can hit it.
  Manager();
  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  ASSERT_NE(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_FALSE(BuildManager::GetBuildInfo()->buildable);
  EXPECT_TRUE(BuildManager::GetBuildInfo()->towerAvaiList.empty());
  // A point that is not buildable is refused with the same message as no point at all, before the
  // level's start or the price is looked at.
  EXPECT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "Select a Build Point First");
  (void)slab;
}

TEST_F(BuildTest, PerTowerCheckFollowsThePlatformsList) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  // The platform keeps its own switches apart from the level's list.
  PlatformTD* own = slab->AddComponent<PlatformTD>();
  // The level still offers tower 1; it is switched off for this platform alone. The manager has to
  // keep an existing PlatformTD and its entries when it registers the slab.
  own->towerAvaiList = {TowerAvailability{1, false}};
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  const glm::vec2 tap = Screen(glm::vec3(0, 0.1f, 0));
  EXPECT_TRUE(BuildManager::CheckBuildPoint(tap, 0, 0));
  EXPECT_FALSE(BuildManager::CheckBuildPoint(tap, 0, 1));  // listed, switched off here
  EXPECT_FALSE(BuildManager::CheckBuildPoint(tap, 0, 42));
  // In this form buildable answers for the tower last asked about, not for the tile. The tile is
  // free and tower 0 was accepted on it, yet the check for the unknown id 42 leaves it false.
  EXPECT_FALSE(BuildManager::GetBuildInfo()->buildable);
  EXPECT_FALSE(BuildManager::CheckBuildPoint(tap, 0, -1));
  EXPECT_FALSE(BuildManager::CheckBuildPoint(Screen(glm::vec3(9, 0, 9)), 0, 0));
}

// ---- placement ------------------------------------------------------------------

TEST_F(BuildTest, RefusalsSpendNothing) {
  SwitchLevel level;
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  UnitTower& mint = *Template("Mint");
  UnitTower& lance = *Template("LanceTower");

  // The refusals come in a fixed order: no build point, then the level not started, then the
  // price. Each step below removes one cause so that the next one shows.
  EXPECT_EQ(BuildManager::BuildTowerPointNBuild(mint), "Select a Build Point First");
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  EXPECT_EQ(BuildManager::BuildTowerPointNBuild(mint), "Cant Build Tower before spawn start");
  // This is exactly the price of Mint, as the purchase below ends at 0, so having just enough must
  // be accepted. LanceTower costs more, and is refused for its price although the level has not
  // started: the start rule does not hold for it.
  resources->resources->at(0).value = 100;
  EXPECT_EQ(BuildManager::BuildTowerPointNBuild(lance), "Insufficient Resource");
  EXPECT_EQ(Gold(), 100);
  EXPECT_EQ(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_NE(BuildManager::GetBuildInfo(), nullptr);  // still selected

  // No new tap is made here. The build below uses the point that the refusals left selected.
  level.started = true;
  EXPECT_EQ(BuildManager::BuildTowerPointNBuild(mint), "");
  EXPECT_EQ(Gold(), 0);
  ASSERT_NE(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_EQ(BuildManager::LastBuiltTower()->prefabID, mint.prefabID);
}

TEST_F(BuildTest, OtherTowersBuildBeforeTheStart) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  // The slab is 3 by 3 cells with centres at -1.5, 0 and 1.5, so this tap picks the corner tile at
  // (1.5, -1.5).
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, -1.4f))), _TileStatus::Available);
  UnitTower& cannon = *Template("Cannon");
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(cannon), "");

  UnitTower* built = BuildManager::LastBuiltTower();
  ASSERT_NE(built, nullptr);
  // The template is copied, not moved onto the tile, so the same one can be built again further
  // down.
  EXPECT_NE(built, &cannon);
  EXPECT_EQ(Gold(), 200 - cannon.GetCost()[0]);
  EXPECT_EQ(built->GetTowerID(), 1);
  EXPECT_EQ(built->GetLevel(), 1);
  EXPECT_TRUE(built->object().activeInHierarchy());
  EXPECT_NEAR(built->transform().position().x, 1.5f, 1e-3);
  EXPECT_NEAR(built->transform().position().z, -1.5f, 1e-3);
  // A successful build uses up the selected point, so the second tower needs a CheckBuildPoint of
  // its own. A refusal keeps the point.
  EXPECT_EQ(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_EQ(BuildManager::GetTowerCount(), 1);

  // The tower now stands on its tile.
  engine.RunFrame();
  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, -1.4f))), _TileStatus::Unavailable);
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(cannon), "");
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetTowerID(), 2);
  // Ids start at 1 and rise by one per tower, so the newest id equals the count.
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetTowerID(), BuildManager::GetTowerCount());
}

TEST_F(BuildTest, PrePlacedTowerTakesTheNextId) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  Log::Clear();
  // Standing in the scene from the load on: numbered before its first frame.
  Object* standing = engine.Instantiate(Template("Cannon")->object(), glm::vec3(0), glm::quat(1, 0, 0, 0));
  engine.RunFrame();
  EXPECT_EQ(standing->GetComponent<UnitTower>()->GetTowerID(), 1);
  // The tower stands over the registered slab, so the search beneath it succeeds quietly. This has
  // to be read before the next tower is made, since that one logs the very same message.
  EXPECT_FALSE(Logged("nothing is detected, tower is not placed on a platform"));

  Object* off = engine.Instantiate(Template("Cannon")->object(), glm::vec3(20, 0, 0), glm::quat(1, 0, 0, 0));
  engine.RunFrame();
  // Standing off every platform only logs a line; the tower is still numbered. Built and
  // pre-placed towers share one counter, so the one built below gets 3.
  EXPECT_EQ(off->GetComponent<UnitTower>()->GetTowerID(), 2);
  EXPECT_TRUE(Logged("nothing is detected, tower is not placed on a platform"));

  PastLoad();
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, 1.4f))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "");
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetTowerID(), 3);
}

TEST_F(BuildTest, TowerBuiltRightAfterTheLoadIsCountedOnce) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  // PastLoad is not called, so the tower is built while a tower that starts up still takes itself
  // for a pre-placed one. It could then be numbered twice, by its placement and by its first
  // frame, which would show as id or count 2.
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "");
  engine.RunFrame();
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetTowerID(), 1);
  EXPECT_EQ(BuildManager::GetTowerCount(), 1);
  // Initialised once, by its placement: still under its half-second
  // construction, not restarted as a designer's tower that builds at once.
  EXPECT_FALSE(BuildManager::LastBuiltTower()->IsBuilt());
}

TEST_F(BuildTest, SecondDragWhileOneRunsDoesNothing) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  EXPECT_EQ(BuildManager::BuildTowerDragNDrop(*Template("Cannon")), "");
  EXPECT_TRUE(manager->DnDInProgress);
  EXPECT_TRUE(manager->sampleTower[0]->object().activeSelf());
  engine.RunFrame();
  EXPECT_EQ(BuildManager::GetTowerCount(), 0) << "a preview takes no tower id";
  EXPECT_EQ(manager->sampleTower[0]->GetLevel(), 0) << "a preview is never set up as a fighting tower";
  // A collider on the visible preview would occupy the very tile it hovers over, and the drop
  // would find it taken.
  EXPECT_EQ(manager->sampleTower[0]->object().GetComponentInChildren<Collider>(true), nullptr);

  resources->resources->at(0).value = 0;
  // The running drag is checked before the price: with no gold left the answer is still empty
  // instead of a refusal. An empty string therefore does not prove that this tower's drag began;
  // the hidden preview shows that it did not.
  EXPECT_EQ(BuildManager::BuildTowerDragNDrop(*Template("FrostTower")), "");
  EXPECT_FALSE(manager->sampleTower[2]->object().activeSelf());
  EXPECT_TRUE(manager->DnDInProgress);
  EXPECT_EQ(Gold(), 0);

  BuildManager::DragNDropCompleted();
  EXPECT_FALSE(manager->DnDInProgress);
  EXPECT_EQ(BuildManager::BuildTowerDragNDrop(*Template("FrostTower")), "Insufficient Resource");
  // The gold is still 0, so this message shows that the start rule comes before the price for a
  // drag too.
  EXPECT_EQ(BuildManager::BuildTowerDragNDrop(*Template("Mint")), "Cant Build Tower before spawn start");
  // A refused drag must leave the flag down. If it stayed set, later drags would be ignored
  // without a message.
  EXPECT_FALSE(manager->DnDInProgress);
}

TEST_F(BuildTest, DropPlacesTheTemplateOfThePreview) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  UnitTower& frost = *Template("FrostTower");
  // The hooks are how a tower's own drag routine reaches the manager, so the drop is played here
  // by the same calls without any pointer input.
  TowerPlacementHooks* hooks = TowerPlacementHooks::Current();
  ASSERT_NE(hooks, nullptr);
  ASSERT_TRUE(hooks->CheckBuildPoint(Screen(glm::vec3(-1.4f, 0.1f, 0)), 0, frost.prefabID));
  glm::vec3 at;
  glm::quat rot;
  // The out values are read only after this has returned true. Once the tower is built no point is
  // left, and the last line of the test expects false.
  ASSERT_TRUE(hooks->BuildPoint(at, rot));
  EXPECT_NEAR(at.x, -1.5f, 1e-3);

  UnitTower& preview = *manager->sampleTower[2];
  ASSERT_EQ(preview.prefabID, frost.prefabID);
  // The hooks are given the preview, but the tower is created from the offered template with the
  // same prefabID. The preview has no colliders and stays in sampleTower for the next drag.
  EXPECT_EQ(hooks->DragNDropBuilt(preview), "");
  ASSERT_NE(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_EQ(BuildManager::LastBuiltTower()->prefabID, frost.prefabID);
  EXPECT_NE(BuildManager::LastBuiltTower(), &preview);
  EXPECT_EQ(Gold(), 200 - frost.GetCost()[0]);
  EXPECT_FALSE(hooks->BuildPoint(at, rot));
}

TEST_F(BuildTest, PreviewShowsOnTheSelectedTile) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) {
    m.platforms = {slab};
    // With tower 1 left out, slot 1 of sampleTower no longer holds tower 1. The numbers given to
    // ShowSampleTower below are slots, not tower ids.
    m.towerAvaiList = {TowerAvailability{1, false}, TowerAvailability{10, true}};
  });
  BuildManager::ShowSampleTower(0);
  // Without a selected tile the call does nothing, and -1 stands for no preview shown.
  EXPECT_EQ(manager->currentSampleID, -1);  // nothing selected yet

  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, 0))), _TileStatus::Available);
  BuildManager::ShowSampleTower(0);
  UnitTower& first = *manager->sampleTower[0];
  EXPECT_TRUE(first.object().activeSelf());
  EXPECT_NEAR(first.transform().position().x, 1.5f, 1e-3);
  const MeshRenderer* look = first.object().GetComponentInChildren<MeshRenderer>(true);
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->blend, BlendMode::Additive);
  EXPECT_EQ(glm::vec3(look->color), glm::vec3(0, 1, 0));

  BuildManager::ShowSampleTower(1);
  // One preview shows at a time: asking for another hides the one before it.
  EXPECT_FALSE(first.object().activeSelf());
  EXPECT_EQ(manager->currentSampleID, 1);
  BuildManager::ClearSampleTower();
  EXPECT_FALSE(manager->sampleTower[1]->object().activeSelf());
  EXPECT_EQ(manager->currentSampleID, -1);
}

TEST_F(BuildTest, APreviewShownAtTheStartNeverBecomesATower) {
  // Shown in the level's first moments, when a tower that starts up takes
  // itself for one the designer placed: the preview must still stay a
  // preview, with no id, no construction and no attack.
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  BuildManager::ShowSampleTower(0);
  UnitTower& preview = *manager->sampleTower[0];
  ASSERT_TRUE(preview.object().activeSelf());
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_FALSE(preview.IsBuilt());
  // Real ids start at 1, so 0 and negative values both mean that none was given.
  EXPECT_LE(preview.GetTowerID(), 0) << "a preview holds no tower id";
  EXPECT_EQ(BuildManager::GetTowerCount(), 0);
}


// ---- the hover marker -----------------------------------------------------------

struct HoverCase {
  const char* name;
  _TileIndicatorMode mode;
  bool occupied;
  bool shown;
  // Not compared when shown is false, so the hidden case leaves it empty.
  glm::vec3 tint;
};

class HoverMarker : public BuildTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverMarker, ShowsWhetherTheTileIsFree) {
  const HoverCase& c = GetParam();
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) {
    m.platforms = {slab};
    m.tileIndicatorMode = c.mode;
  });
  if (c.occupied) {
    Object* crate = engine.CreateObject("Crate");
    crate->AddComponent<SphereCollider>();
    crate->transform().SetPosition(glm::vec3(1.5f, 0.3f, 0));
    engine.RunFrame();
  }
  // The pointer is off the tile's centre: (1.2, 0.3) falls in the cell centred at (1.5, 0), where
  // the crate stands in the occupied cases.
  BuildManager::SetIndicator(Screen(glm::vec3(1.2f, 0.1f, 0.3f)));
  Object* marker = Marker("indicator2");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->activeSelf(), c.shown);
  // The position is checked for the hidden case as well, so the marker is moved to the tile before
  // it is decided whether to show it.
  EXPECT_NEAR(marker->transform().position().x, 1.5f, 1e-3);
  if (c.shown) {
    EXPECT_EQ(glm::vec3(marker->GetComponent<MeshRenderer>()->color), c.tint);
  }
  BuildManager::SetIndicator(Screen(glm::vec3(9, 0, 9)));
  EXPECT_FALSE(marker->activeSelf());
}

// The modes differ only on an occupied tile: All shows it in red, ValidOnly hides the marker. A
// free tile is green in both.
const HoverCase kHovers[] = {
    {"AllFree", _TileIndicatorMode::All, false, true, {0, 1, 0}},
    {"AllTaken", _TileIndicatorMode::All, true, true, {1, 0, 0}},
    {"ValidOnlyFree", _TileIndicatorMode::ValidOnly, false, true, {0, 1, 0}},
    {"ValidOnlyTaken", _TileIndicatorMode::ValidOnly, true, false, {}},
};
INSTANTIATE_TEST_SUITE_P(Modes, HoverMarker, ::testing::ValuesIn(kHovers),
                         [](const ::testing::TestParamInfo<HoverCase>& i) { return std::string(i.param.name); });

TEST_F(BuildTest, NoMarkersInModeNone) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) {
    m.platforms = {slab};
    m.tileIndicatorMode = _TileIndicatorMode::None;
  });
  // Choosing a tile must work without markers. In this mode they are not created at all, so code
  // that moves or hides them has to allow for their absence.
  EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(0, 0.1f, 0))), _TileStatus::Available);
  BuildManager::SetIndicator(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_EQ(Marker("indicator"), nullptr);
  EXPECT_EQ(Marker("indicator2"), nullptr);
}

TEST_F(BuildTest, RangePerkReachesOnlyThatTowersPreview) {
  Manager();
  PastLoad();
  ASSERT_EQ(BuildManager::BuildTowerDragNDrop(*Template("FrostTower")), "");
  ASSERT_EQ(manager->sampleTower[2]->prefabID, 2);
  TowerPerkChange perk;
  perk.towerID = 2;
  perk.value = {3};
  TowerPerkEvents::onBuffTowerRangeE.Raise(perk);
  // The perk names tower 2, so the preview with that id gains 3 and the others stay at 0.
  for (const Ref<UnitTower>& s : manager->sampleTower)
    EXPECT_FLOAT_EQ(s->rangeBuffVal, s->prefabID == 2 ? 3 : 0) << s->object().name();
  // Hidden again after the drag, the preview still hears range perks, once.
  BuildManager::DragNDropCompleted();
  manager->sampleTower[2]->object().SetActive(false);
  TowerPerkEvents::onBuffTowerRangeE.Raise(perk);
  // The second perk adds to the first: 3 + 3 = 6. A preview that stopped listening when hidden
  // would stay at 3, and one that had subscribed twice would reach 9.
  EXPECT_FLOAT_EQ(manager->sampleTower[2]->rangeBuffVal, 6);
}

TEST_F(BuildTest, PrePlacementOffTheListNamesWhatItHit) {
  Object* listed = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f), 0, "Listed");
  Object* unlisted = Slab(glm::vec3(10, 0, 0), glm::vec2(4.5f, 4.5f), 0, "Unlisted");
  unlisted->AddComponent<PlatformTD>();
  Slab(glm::vec3(-10, 0, 0), glm::vec2(4.5f, 4.5f), 0, "Bare");
  // Only the first slab is registered. The second carries a PlatformTD the manager does not know
  // and the third carries none, so each leads to its own message below.
  Manager([&](BuildManager& m) { m.platforms = {listed}; });
  Log::Clear();
  const UnitTower& cannon = *Template("Cannon");
  for (float x : {10.0f, -10.0f}) engine.Instantiate(cannon.object(), glm::vec3(x, 0, 0), glm::quat(1, 0, 0, 0));
  engine.RunFrame();
  EXPECT_TRUE(Logged("collider detected is not a platform in BuildManager platform list"));
  EXPECT_TRUE(Logged("collider detected is not even a platform object"));
  // Both towers are numbered although neither stands on a registered platform; the messages do not
  // stop the placement.
  EXPECT_EQ(BuildManager::GetTowerCount(), 2);

  // The search beneath a tower needs the main camera. Without it even a tower over the listed slab
  // gets a message, yet it still takes the next id.
  camera->object().SetActive(false);
  Log::Clear();
  Object* t = engine.Instantiate(cannon.object(), glm::vec3(0), glm::quat(1, 0, 0, 0));
  engine.RunFrame();
  EXPECT_TRUE(Logged("main camera not found"));
  EXPECT_EQ(t->GetComponent<UnitTower>()->GetTowerID(), 3);
}

// ---- drag-and-drop end to end -----------------------------------------------------

struct DropCase {
  const char* name;
  glm::vec3 pointer;  // world point under the pointer
  // Empty for a successful drop, as with the build calls; otherwise the reason for the refusal.
  const char* message;
  bool placed;
};

class DragDrop : public BuildTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DragDrop, ThePressEndsTheDrag) {
  const DropCase& c = GetParam();
  auto owned = std::make_unique<HeadlessInput>();
  // The engine takes ownership on the next line, so the plain pointer has to be taken before the
  // move. It is good only while the engine keeps this input.
  HeadlessInput* input = owned.get();
  engine.SetInput(std::move(owned));
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  std::vector<std::string> messages;
  Subscription sub = UnitTower::onDragNDropE.Subscribe([&](std::string m) { messages.push_back(std::move(m)); });

  UnitTower& frost = *Template("FrostTower");
  // The pointer is in place before the drag begins, so its first frame already looks at the
  // intended tile.
  input->MovePointer(Screen(c.pointer));
  ASSERT_EQ(BuildManager::BuildTowerDragNDrop(frost), "");
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  // The press gets a frame before the release, because input is looked at once per frame and a
  // press released in between could go unseen.
  input->PressButton(PointerButton::Primary);
  engine.RunFrame();
  input->ReleaseButton(PointerButton::Primary);
  engine.RunFrame();

  // Exactly one message is expected for the whole drag: the frames before the press must report
  // nothing, and neither may the frame after the release.
  EXPECT_EQ(messages, std::vector<std::string>{c.message});
  EXPECT_FALSE(manager->DnDInProgress);
  EXPECT_FALSE(manager->sampleTower[2]->object().activeSelf());
  EXPECT_EQ(Gold(), c.placed ? 200 - frost.GetCost()[0] : 200);
  // Asserted rather than expected, since the lines below follow the pointer when a tower should
  // have been placed.
  ASSERT_EQ(BuildManager::LastBuiltTower() != nullptr, c.placed);
  if (c.placed) {
    EXPECT_EQ(BuildManager::LastBuiltTower()->prefabID, frost.prefabID);
    EXPECT_NEAR(BuildManager::LastBuiltTower()->transform().position().x, 1.5f, 1e-3);
  }
  // The event is static while its handler writes to a vector local to this test, so no handler may
  // stay on it once the test ends.
  UnitTower::onDragNDropE.Clear();
}

// The first pointer falls in the cell centred at (1.5, 0) and pays for the tower. The second hits
// no platform, so the drag ends with a message and the full 200 gold.
const DropCase kDrops[] = {
    {"OnATile", {1.3f, 0.1f, 0.2f}, "", true},
    {"OffThePlatforms", {9, 0, 9}, "Invalid BuildPoint", false},
};
INSTANTIATE_TEST_SUITE_P(Ends, DragDrop, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

// ---- a level as content lists it ------------------------------------------------

// The shipped content with one scene of its own: the manager first, the
// platforms after it, as a designer writes a level.
class LoadedLevel : public ::testing::Test {
 protected:
  LoadedLevel() {
    // The level's state is static and outlives each test, so it is reset before and after; a
    // manager left from another test would otherwise still be the current one.
    LevelStatics::ResetAll();
    const std::filesystem::path shipped = REDOUBT_CONTENT_DIR;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
    // Everything but the scenes folder is linked, which leaves the shipped content uncopied.
    // Linking scenes too would make Scene write its file into the shipped folder. Removing the
    // tree later deletes the links and not what they point to.
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
      if (entry.path().filename() != "scenes")
        std::filesystem::create_symlink(entry.path(), root_ / entry.path().filename());
  }
  ~LoadedLevel() override {
    LevelStatics::ResetAll();
    // With an error code the removal does not throw on a file system failure, which would end the
    // program from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The temporary stream closes at the end of the statement, so the whole text is on disk before a
  // test loads the scene.
  void Scene(const std::string& text) { std::ofstream(root_ / "scenes" / "Built.json") << text; }

  // The process id keeps test processes that run at the same time out of each other's folder. As a
  // member it is set before the constructor's body uses it.
  const std::filesystem::path root_ =
      std::filesystem::temp_directory_path() / ("redoubt-build-test-" + std::to_string(::getpid()));
};

TEST_F(LoadedLevel, SearchFindsPlatformsListedAfterTheManager) {
  Scene(R"({"objects": [
    {"name": "BuildManager", "components": {"BuildManager": {"autoSearchForPlatform": true}}},
    {"name": "West", "layer": 28, "position": [-5, 0, 0], "scale": [3, 1, 3], "components": {"BoxCollider": {}}},
    {"name": "East", "layer": 28, "position": [5, 0, 0], "scale": [4.4, 1, 3], "components": {"BoxCollider": {}}},
    {"name": "Rock", "position": [0, 0, 5], "components": {"BoxCollider": {}}}
  ]})");
  Engine engine{EngineOptions{root_}};
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Built", &error)) << error;
  BuildManager* m = BuildManager::Instance();
  ASSERT_NE(m, nullptr);
  // West and East carry the searched layer; Rock has a collider but not the layer and is left out.
  // The search must wait until the whole scene exists, because the manager is created before
  // either platform.
  ASSERT_EQ(m->buildPlatforms.size(), 2u);
  EXPECT_EQ(m->buildPlatforms[0]->object().name(), "West");
  EXPECT_EQ(m->buildPlatforms[1]->object().name(), "East");
  // Platforms found by the search are fitted like listed ones: 4.4 / 1.5 is 2.93 cells, which
  // rounds to 3 and gives 4.5.
  EXPECT_NEAR(m->buildPlatforms[1]->transform().lossyScale().x, 4.5f, 1e-4);
}

}  // namespace
}  // namespace rd::test
