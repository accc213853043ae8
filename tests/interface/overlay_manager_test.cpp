// The overlay manager over a headless engine: the construction and sale bars
// where a tower's screen point, its distance and the modifiers put them, the
// share of the bar filled, the three pairs and a fourth tower sharing the
// first, and the floating resource numbers rising, shrinking with distance
// and leaving after a second. The bars and texts are read back from the
// headless GUI's recording of the last frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/overlay_manager.h"
#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_headless.h"
#include "platform/render/camera.h"
#include "units/unit_creep.h"
#include "units/unit_test_support.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

using Kind = HeadlessGui::CallKind;

class OverlayManagerTest : public ::testing::Test {
 protected:
  OverlayManagerTest() : engine(EngineOptions{REDOUBT_CONTENT_DIR}) {
    LevelStatics::ResetAll();
    gui = &dynamic_cast<HeadlessGui&>(engine.gui());
    // Ten units in front of the origin, looking at it along +z: the origin
    // lands in the middle of the 800 x 480 screen.
    Object* c = engine.CreateObject("Camera");
    c->AddComponent<Camera>()->main = true;
    c->transform().SetPosition({0, 0, -10});
    manager = engine.CreateObject("Overlays")->AddComponent<OverlayManager>();
    // Past the level's first moments, so a tower made here does not build
    // itself as a scene's tower would.
    test::RunSeconds(engine, 0.3);
  }
  ~OverlayManagerTest() override { LevelStatics::ResetAll(); }

  // A tower standing at `pos` whose construction the test drives by hand.
  // A tower standing at `pos` whose construction the test drives by hand,
  // `remaining` of `duration` seconds from its end.
  UnitTower* TowerAt(glm::vec3 pos, float duration, float remaining) {
    UnitTower* t = test::MakeUnit<UnitTower>(engine, {}, "Tower");
    t->transform().SetPosition(pos);
    t->currentBuildDuration = duration;
    t->remainingBuildDuration = remaining;
    return t;
  }

  std::vector<const HeadlessGui::Call*> Bars() const { return gui->FindAll(Kind::Texture); }

  Engine engine;
  HeadlessGui* gui = nullptr;
  OverlayManager* manager = nullptr;
};

struct BarCase {
  const char* name;
  float grid, widthMod, heightMod, towerZ;
  Rect back;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarPlacementTest : public OverlayManagerTest, public ::testing::WithParamInterface<BarCase> {};

// Width 20 x grid x 20 / d, height 30 / d, both times the modifiers; the
// bar's lower edge on the tower's screen point, centred across it.
const BarCase kBarCases[] = {
    {"Designed", 1.5f, 1, 1, 0, {370, 237, 60, 3}},
    {"Modified", 1.5f, 2, 3, 0, {340, 231, 120, 9}},
    {"Farther", 1, 1, 1, 10, {390, 238.5f, 20, 1.5f}},
};

TEST_P(BarPlacementTest, TheBarSitsOnTheTowersScreenPointSizedByDistanceAndModifiers) {
  const BarCase& c = GetParam();
  BuildGrid::Publish(c.grid);
  OverlayManager::SetModifier(c.widthMod, c.heightMod);
  UnitTower* t = TowerAt({0, 0, c.towerZ}, 2, 1);
  OverlayManager::Building(*t);
  engine.RunFrame();
  const auto bars = Bars();
  ASSERT_EQ(bars.size(), 2u);  // background, then the fill over it
  const Rect& r = bars[0]->rect;
  EXPECT_NEAR(r.x, c.back.x, 1e-3);
  EXPECT_NEAR(r.y, c.back.y, 1e-3);
  EXPECT_NEAR(r.w, c.back.w, 1e-3);
  EXPECT_NEAR(r.h, c.back.h, 1e-3);
  EXPECT_EQ(bars[1]->rect.x, r.x);
  EXPECT_FLOAT_EQ(bars[1]->rect.w, r.w / 2);
  EXPECT_EQ(bars[1]->rect.h, r.h);
}

INSTANTIATE_TEST_SUITE_P(Bars, BarPlacementTest, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<BarCase>& i) { return std::string(i.param.name); });

TEST_F(OverlayManagerTest, TheOffsetMovesTheBarByItsScreenImage) {
  OverlayManager::SetOffset({0, 1, 0});
  UnitTower* t = TowerAt({0, 0, 0}, 2, 1);
  OverlayManager::Building(*t);
  engine.RunFrame();
  const auto bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  // One unit up at ten units away is above the middle; the size still
  // follows the tower's own distance.
  EXPECT_LT(bars[0]->rect.y, 237);
  EXPECT_FLOAT_EQ(bars[0]->rect.w, 60);
}

TEST_F(OverlayManagerTest, AConstructionBarFillsFromLeftToRightAndGoesWhenBuilt) {
  UnitTower* t = TowerAt({0, 0, 0}, 2, 2);
  OverlayManager::Building(*t);
  engine.RunFrame();
  // Nothing built yet: the background alone.
  ASSERT_EQ(Bars().size(), 1u);
  for (float remaining : {1.5f, 0.5f}) {
    t->remainingBuildDuration = remaining;
    engine.RunFrame();
    const auto bars = Bars();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->image, manager->object().engine()->resources().LoadTexture("GreyBar", nullptr)->id);
    EXPECT_NEAR(bars[1]->rect.w / bars[0]->rect.w, 1 - remaining / 2, 1e-4) << remaining;
    EXPECT_EQ(bars[0]->depth, 100);
    EXPECT_EQ(gui->Depth(), 0);  // handed back for whatever draws next
  }
  t->remainingBuildDuration = 0;
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_TRUE(Bars().empty());
  EXPECT_EQ(OverlayManager::inUseFlags, (OverlayManager::BarFlags{false, false, false}));
}

TEST_F(OverlayManagerTest, ASaleBarEmptiesFromFullToNothing) {
  UnitTower* t = TowerAt({0, 0, 0}, 2, 0);  // built
  OverlayManager::Unbuilding(*t);
  engine.RunFrame();
  auto bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_FLOAT_EQ(bars[1]->rect.w, bars[0]->rect.w);
  t->remainingBuildDuration = 1.5f;
  engine.RunFrame();
  bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_NEAR(bars[1]->rect.w / bars[0]->rect.w, 0.25f, 1e-4);
  t->remainingBuildDuration = 2;
  engine.RunFrame();
  EXPECT_TRUE(Bars().empty());
}

TEST_F(OverlayManagerTest, ThreePairsServeThreeTowersAndAFourthSharesTheFirst) {
  std::vector<UnitTower*> towers;
  for (float x : {-4.0f, -2.0f, 2.0f, 4.0f}) towers.push_back(TowerAt({x, 0, 0}, 2, 1));
  for (int i = 0; i < 3; ++i) OverlayManager::Building(*towers[i]);
  EXPECT_EQ(OverlayManager::inUseFlags, (OverlayManager::BarFlags{true, true, true}));
  engine.RunFrame();
  EXPECT_EQ(Bars().size(), 6u);
  OverlayManager::Building(*towers[3]);
  engine.RunFrame();
  // Never more than three bars; the fourth tower's routine and the first's
  // both write pair 0, so it shows one of the two and no fourth bar appears.
  EXPECT_EQ(Bars().size(), 6u);
  // The second tower is done: its pair frees and the next request takes it.
  towers[1]->remainingBuildDuration = 0;
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_FALSE(OverlayManager::inUseFlags[1]);
  EXPECT_EQ(Bars().size(), 4u);
}

TEST_F(OverlayManagerTest, ATowerGoneMidwayTakesItsBarWithIt) {
  UnitTower* t = TowerAt({0, 0, 0}, 2, 1);
  OverlayManager::Building(*t);
  engine.RunFrame();
  ASSERT_EQ(Bars().size(), 2u);
  engine.Destroy(&t->object());
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_TRUE(Bars().empty());
  EXPECT_FALSE(OverlayManager::inUseFlags[0]);
}

TEST_F(OverlayManagerTest, ATowersOwnBuildAndSaleDriveTheBarsThroughTheirEvents) {
  UnitTower* t = TowerAt({0, 0, 0}, 0, 0);
  t->Building(1, false);
  test::RunSeconds(engine, 0.5);
  ASSERT_EQ(Bars().size(), 2u);
  EXPECT_NEAR(Bars()[1]->rect.w / Bars()[0]->rect.w, 0.5f, 0.05f);
  test::RunSeconds(engine, 1.1);
  EXPECT_TRUE(Bars().empty());
  ASSERT_TRUE(t->IsBuilt());
  t->Sell();
  engine.RunFrame();
  const auto bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_GT(bars[1]->rect.w, 0.9f * bars[0]->rect.w);
}

// ---- floating resource numbers ----

TEST_F(OverlayManagerTest, AGainShowsOneCyanNumberPerResourceAboveZero) {
  OverlayManager::OnGainResource(GainResourcePos{glm::vec3(0), {5, 0, -2, 7}});
  engine.RunFrame();
  const auto labels = gui->FindAll(Kind::Label);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->text, "5");
  EXPECT_EQ(labels[1]->text, "7");
  EXPECT_EQ(labels[0]->style.textColor, glm::vec4(0, 1, 1, 1));
  EXPECT_EQ(labels[0]->style.fontStyle, FontStyle::Bold);
  EXPECT_EQ(labels[0]->depth, 100);
}

TEST_F(OverlayManagerTest, TowerAndCreepGainEventsReachTheManagerWhileItIsActive) {
  UnitTower::onGainResourceE.Raise(GainResourcePos{glm::vec3(0), {3}});
  UnitCreep::onGainResourceE.Raise(GainResourcePos{glm::vec3(0), {0, 4}});
  engine.RunFrame();
  EXPECT_EQ(gui->Texts(Kind::Label), (std::vector<std::string>{"3", "4"}));
  manager->object().SetActive(false);
  UnitTower::onGainResourceE.Raise(GainResourcePos{glm::vec3(0), {9}});
  EXPECT_EQ(OverlayManager::overlayText.size(), 2u);
}

TEST_F(OverlayManagerTest, NoFloatingNumberWhileOverlayTextIsOff) {
  manager->enableOverlayText = false;
  OverlayManager::OnGainResource(GainResourcePos{glm::vec3(0), {5}});
  engine.RunFrame();
  EXPECT_TRUE(gui->FindAll(Kind::Label).empty());
  EXPECT_TRUE(OverlayManager::overlayText.empty());
}

TEST_F(OverlayManagerTest, AFloatingNumberRisesShrinksWithDistanceAndLeavesAfterASecond) {
  OverlayManager::DisplayOverlayText("12", glm::vec3(0), glm::vec4(1), false);
  engine.RunFrame();
  const HeadlessGui::Call* first = gui->FindLabel("12");
  ASSERT_NE(first, nullptr);
  // Screen-sized and centred on the point: the middle of the screen at first.
  EXPECT_FLOAT_EQ(first->rect.w, 800);
  EXPECT_FLOAT_EQ(first->rect.h, 480);
  EXPECT_NEAR(first->rect.x, 0, 1e-3);
  EXPECT_NEAR(first->rect.y, 0, 1);
  // 25 x 12 / d, d a frame's rise past 10: the integer part of 29.99.
  EXPECT_EQ(first->style.fontSize, 29);
  EXPECT_EQ(first->style.fontStyle, FontStyle::Bold);  // bold whatever was asked
  const float y0 = first->rect.y;
  const int size0 = first->style.fontSize;

  test::RunSeconds(engine, 0.5);
  const HeadlessGui::Call* later = gui->FindLabel("12");
  ASSERT_NE(later, nullptr);
  EXPECT_LT(later->rect.y, y0 - 10);               // half a unit up
  EXPECT_LE(later->style.fontSize, size0);          // a little farther away

  test::RunSeconds(engine, 0.55);
  EXPECT_EQ(gui->FindLabel("12"), nullptr);
  EXPECT_TRUE(OverlayManager::overlayText.empty());
}

TEST_F(OverlayManagerTest, TextsLeaveOldestFirstOnePerSecond) {
  OverlayManager::DisplayOverlayText("a", glm::vec3(0), glm::vec4(1), true);
  test::RunSeconds(engine, 0.5);
  OverlayManager::DisplayOverlayText("b", glm::vec3(0), glm::vec4(1), true);
  test::RunSeconds(engine, 0.55);
  EXPECT_EQ(gui->Texts(Kind::Label), (std::vector<std::string>{"b"}));
  test::RunSeconds(engine, 0.5);
  EXPECT_TRUE(gui->Texts(Kind::Label).empty());
}

TEST_F(OverlayManagerTest, TextSizeFixedOrTooSmallToDraw) {
  manager->scaleTextSizeToDistance = false;
  OverlayManager::DisplayOverlayText("fixed", glm::vec3(0), glm::vec4(1), true);
  engine.RunFrame();
  ASSERT_NE(gui->FindLabel("fixed"), nullptr);
  EXPECT_EQ(gui->FindLabel("fixed")->style.fontSize, 10);

  manager->scaleTextSizeToDistance = true;
  manager->overlayTextSizeMod = 0.5f;  // 0.5 x 12 / 10 rounds down to nothing
  engine.RunFrame();
  EXPECT_EQ(gui->FindLabel("fixed"), nullptr);
}

TEST(OverlayManagerCreation, ABarRequestWithoutAManagerMakesOneAndATextDoesNot) {
  LevelStatics::ResetAll();
  Engine engine(EngineOptions{REDOUBT_CONTENT_DIR});
  OverlayManager::DisplayOverlayText("5", glm::vec3(0), glm::vec4(1), true);
  EXPECT_EQ(OverlayManager::overlayManager.get(), nullptr);
  UnitTower* t = test::MakeUnit<UnitTower>(engine, {}, "Tower");
  t->currentBuildDuration = t->remainingBuildDuration = 1;
  OverlayManager::Building(*t);
  ASSERT_NE(OverlayManager::overlayManager.get(), nullptr);
  EXPECT_EQ(OverlayManager::overlayManager->object().name(), "OverlayManger");
  EXPECT_TRUE(OverlayManager::inUseFlags[0]);
  LevelStatics::ResetAll();
}

}  // namespace
}  // namespace rd
