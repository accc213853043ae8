// The build menus, the drag-and-drop bar and the build tooltip, driven the
// way a player drives them: a level built in code on the shipped towers
// (one resource kind or two), an orthographic main camera looking straight
// down, one-cell build platforms placed where a test wants the build point
// on screen, and the build manager. The interface's own pass is not run
// here: a small pass component calls the build step, or the operation
// under test, with the interface's fields set by hand, and clicks reach the
// buttons through GuiDriver at the rectangles the last frame recorded.
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "building/build_manager.h"
#include "interface/ui.h"
#include "interface/ui_test_support.h"
#include "level/control/game_control.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"
#include "platform/render/render_headless.h"
#include "support/level_resources.h"
#include "units/unit_tower.h"

namespace rd {

// Runs the build step of the interface's pass, or whatever a test puts in
// its place, in every GUI pass.
class BuildMenuPass final : public Component {
  // The class sits outside the unnamed namespace and is registered below, so that the engine can
  // create it by type through AddComponent like a component of the game itself.
  RD_COMPONENT(BuildMenuPass)
 public:
  UI* ui = nullptr;
  // An empty function means the real build step runs. Setting one replaces the step entirely
  // rather than adding to it, so TooltipTest can draw the tooltip with no menu around it.
  std::function<void(UI&)> body;

 protected:
  void OnGui() override {
    // The fixture adds this component first and hands it the interface afterwards, so a pass that
    // came in between would find null here and draw nothing.
    if (!ui) return;
    if (body)
      body(*ui);
    else
      ui->BuildMenuStep();
  }
};
RD_REGISTER_COMPONENT(BuildMenuPass)

namespace {

using Call = CoreGui::Call;

// Fixture for the build side of the interface. Its constructor leaves a level with 200 Gold, a
// camera, a build manager and a switched-off interface, but no platform, so nothing can be built
// until a test calls Platform or Open. Tests then either call the interface's operations directly
// or click recorded buttons and let the pass react in the next frame.
class BuildMenuTest : public ::testing::Test {
 protected:
  BuildMenuTest() {
    // The build manager, the interface and the resources are reached through statics that outlive
    // an engine. Resetting them before anything is created keeps the previous test's objects out
    // of this one, and LastBuiltTower can be expected to be null until a test builds.
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    Object* level = engine.CreateObject("Level");
    // Gold must stay the first kind and start at 200: Gold() reads index 0, and the build tests
    // expect 200 minus the price.
    resources = test::AddLevelResources(*level, {{"Gold", 200}});

    // 48 px to the world unit at 480 px high.
    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition(glm::vec3(0, 40, 0));
    // The up vector is +z because the camera looks along -y. The usual +y up would be parallel to
    // the view direction and leave the camera's roll undefined.
    cam->transform().LookAt(glm::vec3(0), glm::vec3(0, 0, 1));
    camera = cam->AddComponent<Camera>();
    camera->main = true;
    camera->orthographic = true;
    // The orthographic size is half the visible height, so 10 world units fill the 480 pixels,
    // which gives 480 / 10 = 48 pixels to the unit.
    camera->orthographicSize = 5;

    Object* m = engine.CreateObject("BuildManager");
    manager = m->AddComponent<BuildManager>();

    // The interface's own hooks (its pointer handling and pass) stay off:
    // these tests call the build side alone.
    Object* u = engine.CreateObject("Interface");
    ui = u->AddComponent<UI>();
    ui->SetEnabled(false);
    UI::ui = ui;
    pass = u->AddComponent<BuildMenuPass>();
    pass->ui = ui;
    engine.RunFrame();
    const float W = gui().ScreenWidth(), H = gui().ScreenHeight();
    // On the 800 x 480 screen this is {-3, 455, 806, 28}, hanging 3 pixels over the left, right
    // and lower edges. The layouts below keep clear of its height of 28, as in the lowest box
    // position 480 - 106 - 28 = 346. It is worked out once, so a test that changes the screen size
    // has to set it again.
    ui->bottomPanelRect = Rect{-3, H - 25, W + 6, 28};
  }
  // The destructor body runs before the members are destroyed, so the statics are reset while the
  // engine and its objects still exist.
  ~BuildMenuTest() override { LevelStatics::ResetAll(); }

  // The cast is to a reference, so an engine without the headless GUI would throw std::bad_cast
  // here instead of handing back null.
  HeadlessGui& gui() { return dynamic_cast<HeadlessGui&>(engine.gui()); }
  HeadlessInput& input() { return dynamic_cast<HeadlessInput&>(engine.input()); }

  // Drops the depth and keeps pixels counted from the bottom-left corner. Recorded GUI rectangles
  // count y from the top, so comparing the two needs 480 - y at the default size.
  glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }
  // The ground point shown at screen point `s` (origin bottom-left).
  glm::vec3 Ground(glm::vec2 s) const {
    // An orthographic camera maps the ground plane to the screen by an affine map, so the images
    // of the origin and of the two unit axes describe it completely. Under a perspective camera
    // three samples would not be enough and this inverse would be wrong.
    const glm::vec2 o = Screen(glm::vec3(0)), ax = Screen(glm::vec3(1, 0, 0)) - o, az = Screen(glm::vec3(0, 0, 1)) - o;
    const glm::vec2 d = s - o;
    // Cramer's rule for d = x * ax + z * az. The two axes are 48 pixels long and at right angles
    // on screen, so the determinant is 2304 in size and the division is well defined. For the
    // point (520, 300), d is (120, 60), which gives a ground point 2.5 units along x and 1.25
    // along z, with the signs the camera's orientation implies.
    const float det = ax.x * az.y - ax.y * az.x;
    return glm::vec3((d.x * az.y - d.y * az.x) / det, 0, (ax.x * d.y - ax.y * d.x) / det);
  }

  // A one-cell build platform at the ground point under screen point `s`,
  // offering `offer` (every tower when empty); the tile is its centre.
  PlatformTD* Platform(glm::vec2 s, std::vector<TowerAvailability> offer = {}) {
    Object* o = engine.CreatePrimitive(PrimitiveKind::Cube, "Platform");
    o->SetLayer(LayerManager::LayerPlatform());
    // The cube is one unit high, so lowering its centre by half a unit puts its top face at y 0,
    // the plane that Ground solves for. The tile centre then projects back onto `s`.
    o->transform().SetPosition(Ground(s) - glm::vec3(0, 0.5f, 0));
    // 1.5 units are 72 pixels on the 480-pixel screen, so a press up to about 36 pixels from the
    // centre still hits the tile.
    o->transform().SetLocalScale(glm::vec3(1.5f, 1, 1.5f));
    manager->AddPlatform(o->transform());
    // Nothing here adds a PlatformTD to the cube; the component is looked up after AddPlatform and
    // would not be found before that call.
    PlatformTD* p = o->GetComponent<PlatformTD>();
    // An empty offer leaves the platform's list as it is, which offers every tower. To offer none,
    // a test has to pass entries that are switched off, as LayoutTest does.
    if (!offer.empty()) p->towerAvaiList = std::move(offer);
    engine.RunFrame();
    return p;
  }

  // A click on the build point as the interface takes it: the build point
  // checked, the offer rebuilt, the fixed bar's area set, the menu open;
  // then a frame to draw it and one more for its buttons to take presses.
  void Open(glm::vec2 s, std::vector<TowerAvailability> offer = {}) {
    Platform(s, std::move(offer));
    // A failed ASSERT leaves this helper but not the test that called it. The test then goes on
    // with a closed menu, and its own check on the number of buttons stops it.
    ASSERT_EQ(BuildManager::CheckBuildPoint(s), _TileStatus::Available);
    // The order matters: the list is built from the build point that the check has just set, and
    // the area is sized from the length of that list.
    ui->UpdateBuildList();
    ui->InitBuildListRect();
    ui->buildMenu = true;
    engine.RunFrame();
    engine.RunFrame();
  }

  // The menu's tower buttons (no text; the tooltip is the index), in draw order.
  std::vector<const Call*> TowerButtons() {
    // The pointers lead into the recording of the last frame. Once another frame has run, tests
    // fetch the buttons again or work from a Rect copied beforehand.
    std::vector<const Call*> out;
    for (const Call* c : gui().FindAll(CoreGui::CallKind::Button))
      if (c->text.empty()) out.push_back(c);
    return out;
  }
  // False means the button was not there or the driver could not click it. True says just that the
  // press was delivered and a frame ran to act on it; whether something was built is for the test
  // to check.
  bool Click(const Call* control) {
    if (!control || !driver.Click(control)) return false;
    engine.RunFrame();
    return true;
  }

  // Returns the listed tower itself, not a copy, so a change through the reference, such as the
  // costs set in TooltipTest, reaches whatever the interface reads from the list. The index is not
  // range-checked.
  UnitTower& Tower(int index) { return *BuildManager::GetTowerList()[static_cast<size_t>(index)]; }
  int Gold() const { return ResourceManager::GetResourceVal(0); }

  // Members are initialised in declaration order, and the driver takes references out of the
  // engine, so the engine has to be declared above it.
  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  GuiDriver driver{dynamic_cast<HeadlessGui&>(engine.gui()), dynamic_cast<HeadlessInput&>(engine.input())};
  ResourceManager* resources = nullptr;
  Camera* camera = nullptr;
  BuildManager* manager = nullptr;
  UI* ui = nullptr;
  BuildMenuPass* pass = nullptr;
};

// Half of 480 is 240 from either edge, so this point has the same y in screen and GUI pixels. A
// test that should notice a missing flip of y needs another point.
constexpr glm::vec2 kMiddle{400, 240};

// Half a pixel of slack absorbs rounding in the layout. The four checks are not fatal, so one run
// reports every side that is off.
void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.5f) << what;
  EXPECT_NEAR(got.y, want.y, 0.5f) << what;
  EXPECT_NEAR(got.w, want.w, 0.5f) << what;
  EXPECT_NEAR(got.h, want.h, 0.5f) << what;
}

// ---- what is offered ------------------------------------------------------------

struct OfferCase {
  const char* name;
  // The platform's own list, in an order that may differ from the tower list and with ids that may
  // repeat or match no tower.
  std::vector<TowerAvailability> entries;
  std::vector<int> offered;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class OfferTest : public BuildMenuTest, public ::testing::WithParamInterface<OfferCase> {};

// In "FirstEntryWins" tower 4 is listed off and then on, and tower 6 on and then off. The first
// entry of each id decides, so 4 is left out and {6} remains. In "ListOrder" the entries 5, 2, 0
// come out as 0, 2, 5, because the result follows the tower list and not the platform's list.
TEST_P(OfferTest, FollowsTheTowerListOrderAndTheFirstEntry) {
  Platform(kMiddle, GetParam().entries);
  ASSERT_EQ(BuildManager::CheckBuildPoint(kMiddle), _TileStatus::Available);
  // A leftover that fits no case: it has to be gone afterwards, which shows that the list is
  // rebuilt and not appended to.
  ui->currentBuildList = {99};
  ui->UpdateBuildList();
  EXPECT_EQ(ui->currentBuildList, GetParam().offered);
}

// The shipped list holds towers 0..11 with their index as prefabID.
INSTANTIATE_TEST_SUITE_P(
    BuildPoint, OfferTest,
    ::testing::Values(OfferCase{"ListOrder", {{5, true}, {2, true}, {0, true}}, {0, 2, 5}},
                      OfferCase{"Disabled", {{1, false}, {3, true}}, {3}},
                      OfferCase{"FirstEntryWins", {{4, false}, {4, true}, {6, true}, {6, false}}, {6}},
                      OfferCase{"MissingEntries", {{8, true}, {40, true}}, {8}},
                      OfferCase{"NoneEnabled", {{0, false}, {7, false}}, {}}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

// No platform is made and no point is checked, so there is no build point. The old entries must be
// dropped rather than kept from the last menu.
TEST_F(BuildMenuTest, NoBuildPointOffersNothing) {
  ui->currentBuildList = {1, 2};
  ui->UpdateBuildList();
  EXPECT_TRUE(ui->currentBuildList.empty());
}

class LayoutTest : public BuildMenuTest, public ::testing::WithParamInterface<_BuildMenuType> {};

// The menu opens even with nothing to offer, so the player needs a way out of it. Closing has to
// forget the build point and empty both kinds of area, because a leftover area would go on
// catching presses meant for the ground.
TEST_P(LayoutTest, PointWithNoEnabledTowerOffersOnlyTheCloseButton) {
  ui->buildMenuType = GetParam();
  Open(kMiddle, {{0, false}, {3, false}});
  const std::vector<const Call*> buttons = gui().FindAll(CoreGui::CallKind::Button);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->text, "X");
  ASSERT_TRUE(Click(buttons[0]));
  EXPECT_FALSE(ui->buildMenu);
  EXPECT_EQ(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_EQ(ui->buildListRect, Rect{});
  EXPECT_TRUE(ui->scatteredRectList.empty());
  // The click's own frame may have recorded the button before acting on it, so the check that
  // nothing is drawn waits for one more frame.
  engine.RunFrame();
  EXPECT_TRUE(gui().FindAll(CoreGui::CallKind::Button).empty());
}

INSTANTIATE_TEST_SUITE_P(Menus, LayoutTest,
                         ::testing::Values(_BuildMenuType::Pie, _BuildMenuType::Fixed, _BuildMenuType::Box),
                         [](const ::testing::TestParamInfo<_BuildMenuType>& info) {
                           // The enum's value indexes its table of names, so a failing case is
                           // reported by menu type. gtest needs these names to be unique and made
                           // of letters, digits and underscores.
                           return std::string(EnumNames<_BuildMenuType>::names[static_cast<size_t>(info.param)]);
                         });

// ---- box ------------------------------------------------------------------------

struct BoxCase {
  const char* name;
  // In screen pixels with y counted from the bottom, while `first` counts y from the top.
  glm::vec2 point;  // the build point on screen
  glm::vec2 first;  // the first button's corner, GUI pixels
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class BoxTest : public BuildMenuTest, public ::testing::WithParamInterface<BoxCase> {};

// Three towers and the "X" fill two rows: 53 * 2 + 4 high, 109 wide.
TEST_P(BoxTest, TwoColumnsBesideThePointClampedToTheScreen) {
  ui->buildMenuType = _BuildMenuType::Box;
  Open(GetParam().point, {{0, true}, {1, true}, {2, true}});
  // The unclamped corner is x = point.x - 50 and y = 480 - point.y + 3 - 53. "LeftEdge" gives 20 -
  // 50 = -30, raised to 0; "RightEdge" gives 740, lowered to 700. "TopEdge" gives -40, raised to
  // 29, and "BottomEdge" gives 420, lowered to 346.
  const glm::vec2 f = GetParam().first;
  // The area starts 3 pixels outside the first button. Its width holds two buttons and three gaps:
  // 3 + 50 + 3 + 50 + 3 = 109. Cells fill from left to right and then downwards, and the "X" takes
  // the one after the last tower.
  ExpectRect(ui->buildListRect, Rect{f.x - 3, f.y - 3, 109, 110}, "area");
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 3u);
  ExpectRect(towers[0]->rect, Rect{f.x, f.y, 50, 50}, "first");
  ExpectRect(towers[1]->rect, Rect{f.x + 53, f.y, 50, 50}, "second");
  ExpectRect(towers[2]->rect, Rect{f.x, f.y + 53, 50, 50}, "third");
  EXPECT_EQ(towers[2]->tooltip, "2");
  const Call* close = gui().FindButton("X");
  ASSERT_NE(close, nullptr);
  ExpectRect(close->rect, Rect{f.x + 53, f.y + 53, 50, 50}, "X");
}

// Middle: x = 400 - 50, y = 480 - 240 + 3 - 53. Edges: x in [0, 700],
// y in [29, 480 - 106 - 28].
INSTANTIATE_TEST_SUITE_P(Layout, BoxTest,
                         ::testing::Values(BoxCase{"Middle", {400, 240}, {350, 190}},
                                           BoxCase{"LeftEdge", {20, 240}, {0, 190}},
                                           BoxCase{"RightEdge", {790, 240}, {700, 190}},
                                           BoxCase{"TopEdge", {400, 470}, {350, 29}},
                                           BoxCase{"BottomEdge", {400, 10}, {350, 346}}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// ---- pie ------------------------------------------------------------------------

TEST_F(BuildMenuTest, PieCentresRunFromTheRightOverTheTopToTheLeft) {
  // Screen pixels with y upwards, so the single centre at y 260 lies 20 above the point. One
  // button gets this fixed place instead of a place on a circle.
  const glm::vec3 at(400, 240, 0);
  const std::vector<glm::vec2> one = ui->GetPieMenuPos(1, at, 50);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], glm::vec2(400, 260));

  const std::vector<glm::vec2> three = ui->GetPieMenuPos(3, at, 50);
  ASSERT_EQ(three.size(), 3u);
  // The radius is 3 * 50 * 2.1 / 2 pi = 50.13, so the circle grows with the number of buttons.
  // Measured from straight down and turning through the right, the centres stand at 80, 180 and
  // 280 degrees, a spread of 200 degrees in two equal steps. The open part at the bottom is where
  // the "X" goes.
  const glm::vec2 want3[] = {{49.37f, -8.71f}, {0, 50.13f}, {-49.37f, -8.71f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(glm::length(three[i] - glm::vec2(at)), 50.13f, 0.01f) << i;
    EXPECT_NEAR(three[i].x - at.x, want3[i].x, 0.02f) << i;
    EXPECT_NEAR(three[i].y - at.y, want3[i].y, 0.02f) << i;
  }

  // 200 / 3 truncates to 66 degrees.
  const std::vector<glm::vec2> four = ui->GetPieMenuPos(4, at, 50);
  ASSERT_EQ(four.size(), 4u);
  // With the truncated step the four centres cover 3 * 66 = 198 degrees, from 82.5 to 280.5. An
  // exact step of 66.67 would miss the tolerance of 0.01 pixels.
  const float angles[] = {82.5f, 148.5f, 214.5f, 280.5f};
  for (size_t i = 0; i < 4; ++i) {
    const glm::vec2 d = four[i] - glm::vec2(at);
    const float r = 4 * 50 * 2.1f / 6.2831855f;
    const float a = angles[i] * 3.14159265f / 180;
    // An angle of 0 points straight down and 90 to the right, hence sine for x and minus cosine
    // for y.
    EXPECT_NEAR(d.x, r * std::sin(a), 0.01f) << i;
    EXPECT_NEAR(d.y, -r * std::cos(a), 0.01f) << i;
  }
  EXPECT_TRUE(ui->GetPieMenuPos(0, at, 50).empty());
}

TEST_F(BuildMenuTest, PieWithOneTowerStandsAboveThePointAndCloseBelow) {
  Open(kMiddle, {{4, true}});
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 1u);
  // The button's foot 20 px above the point, which is at GUI y 240.
  ExpectRect(towers[0]->rect, Rect{375, 170, 50, 50}, "tower");
  EXPECT_EQ(towers[0]->tooltip, "4");
  const Call* close = gui().FindButton("X");
  ASSERT_NE(close, nullptr);
  // The "X" starts 25 pixels below the point, at 240 + 25 = 265, and is centred on it across: 400
  // - 25 = 375.
  ExpectRect(close->rect, Rect{375, 265, 50, 50}, "X");
  // A pie has gaps between its buttons, so it records one area per button, towers first and "X"
  // last, and presses between them are not taken for presses on the menu.
  ASSERT_EQ(ui->scatteredRectList.size(), 2u);
  ExpectRect(ui->scatteredRectList[0], towers[0]->rect, "area of the tower");
  ExpectRect(ui->scatteredRectList[1], close->rect, "area of X");
}

struct ShiftCase {
  const char* name;
  std::vector<glm::vec2> points;
  glm::vec2 shift;
};
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class ShiftTest : public BuildMenuTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftTest, KeepsEveryButtonOnTheScreen) {
  // One shift moves the whole pie, so the point farthest out decides it. "Left": the smallest x is
  // 10 and must be 25, so +15. "Right": 790 must be 775, so -15. "Bottom": 60 must be 50 + 35 =
  // 85, so +25. "Top": 470 must be 480 - 50 = 430, so -40.
  const glm::vec2 s = ui->CheckShiftPiePos(GetParam().points, 50, 50);
  EXPECT_NEAR(s.x, GetParam().shift.x, 1e-3f);
  EXPECT_NEAR(s.y, GetParam().shift.y, 1e-3f);
}

// Half a button from the sides, the button's height from the top and 35 px
// more from the bottom (the resource bar).
INSTANTIATE_TEST_SUITE_P(
    Pie, ShiftTest,
    ::testing::Values(ShiftCase{"Inside", {{100, 100}, {700, 400}}, {0, 0}},
                      ShiftCase{"Left", {{60, 200}, {10, 200}}, {15, 0}},
                      ShiftCase{"Right", {{790, 200}, {780, 200}}, {-15, 0}},
                      ShiftCase{"Bottom", {{300, 80}, {300, 60}}, {0, 25}},
                      ShiftCase{"Top", {{300, 470}, {300, 440}}, {0, -40}}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST_F(BuildMenuTest, PieAtTheLeftEdgeMovesRightUntilItsLeftmostCentreIs25In) {
  Open(glm::vec2(30, 240), {{0, true}, {1, true}, {2, true}});
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 3u);
  // The third centre is 49.37 left of the point: shifted to x 25, its
  // button starts at the edge, and the rest (and the "X") follow.
  EXPECT_NEAR(towers[2]->rect.x, 0, 0.05f);
  // 30 - 49.37 = -19.37 is where the leftmost centre would be, so the shift is 44.37. The middle
  // tower and the "X" both centre on the point's x, so they start at 30 + 44.37 - 25 = 49.37.
  const float shift = 25 - (30 - 49.37f);
  EXPECT_NEAR(towers[1]->rect.x, 30 + shift - 25, 0.05f);
  const Call* close = gui().FindButton("X");
  ASSERT_NE(close, nullptr);
  EXPECT_NEAR(close->rect.x, 30 + shift - 25, 0.05f);
}

// ---- building --------------------------------------------------------------------

class BuildClickTest : public BuildMenuTest, public ::testing::WithParamInterface<_BuildMenuType> {};

TEST_P(BuildClickTest, PressedButtonBuildsAtThePointAndCloses) {
  ui->buildMenuType = GetParam();
  // Away from the middle on both axes, so that a mirrored y or a tower placed at the screen's
  // centre would fail the position checks.
  const glm::vec2 point(520, 300);
  Open(point, {{0, true}, {2, true}});
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 2u);
  const int price = Tower(2).GetCost()[0];
  // With a free tower the check on the remaining Gold would hold even if nothing were charged.
  ASSERT_GT(price, 0);

  // The second button stands for tower 2, not 1. A build by button position instead of by tower
  // index would show up in the prefabID below.
  ASSERT_TRUE(Click(towers[1]));
  EXPECT_EQ(Gold(), 200 - price);
  UnitTower* built = BuildManager::LastBuiltTower();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->prefabID, 2);
  EXPECT_FALSE(built->IsBuilt());  // under construction
  const glm::vec2 at = Screen(built->transform().position());
  EXPECT_NEAR(at.x, point.x, 1);
  EXPECT_NEAR(at.y, point.y, 1);
  EXPECT_FALSE(ui->buildMenu);
  EXPECT_EQ(ui->buildListRect, Rect{});
  EXPECT_TRUE(ui->scatteredRectList.empty());
  engine.RunFrame();
  EXPECT_TRUE(TowerButtons().empty());
}

TEST_P(BuildClickTest, RefusedBuildKeepsTheMenuOpen) {
  ui->buildMenuType = GetParam();
  Open(kMiddle, {{0, true}, {2, true}});
  // The Gold is taken away after the menu has opened, so the refusal comes from the build itself
  // and not from what the menu offers.
  resources->resources->at(0).value = 0;
  const Rect areaBefore = ui->buildListRect;
  const size_t piecesBefore = ui->scatteredRectList.size();
  ASSERT_TRUE(Click(TowerButtons()[0]));
  EXPECT_EQ(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_TRUE(ui->buildMenu);
  // The build point has to survive a refusal, or the menu that stays open would have nowhere to
  // build at the next press.
  EXPECT_NE(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_EQ(ui->buildListRect, areaBefore);
  EXPECT_EQ(ui->scatteredRectList.size(), piecesBefore);
  EXPECT_EQ(TowerButtons().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Menus, BuildClickTest,
                         ::testing::Values(_BuildMenuType::Pie, _BuildMenuType::Fixed, _BuildMenuType::Box),
                         [](const ::testing::TestParamInfo<_BuildMenuType>& info) {
                           return std::string(EnumNames<_BuildMenuType>::names[static_cast<size_t>(info.param)]);
                         });

// ---- fixed bar ----------------------------------------------------------------------

struct FixedCase {
  const char* name;
  glm::vec2 screen;
};
void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedBarTest : public BuildMenuTest, public ::testing::WithParamInterface<FixedCase> {};

// A scene sets the bar "as low as it goes" (y 10000): it comes up to the
// area's row over the resource bar, so every button lies in the area that
// makes presses count as presses on the interface.
TEST_P(FixedBarTest, ButtonsLieInsideTheAreaAndBuild) {
  // The size is changed before anything is laid out, and the resource bar is set again because the
  // fixture measured it for the default screen.
  const glm::vec2 size = GetParam().screen;
  gui().SetScreenSize(size.x, size.y);
  ui->bottomPanelRect = Rect{-3, size.y - 25, size.x + 6, 28};
  ui->buildMenuType = _BuildMenuType::Fixed;
  ui->buildPanelPos.x = 0;
  ui->buildPanelPos.y = 10000;
  Open(glm::vec2(size.x / 2, size.y / 2), {{0, true}, {1, true}, {2, true}});

  // The row is 50 pixels of button with 3 above and below, resting on the 28-pixel resource bar:
  // 480 - 84 = 396, or 720 - 84 = 636. Three towers and the "X" make the area 3 + 4 * 53 = 215
  // wide, the same as 53 * 3 + 56.
  const float row = size.y - 28 - 56;
  ExpectRect(ui->buildListRect, Rect{0, row, 53 * 3 + 56, 56}, "area");
  // The corrected height is written back to the panel's position, so the buttons, which are drawn
  // from it, end up in the same row as the area.
  EXPECT_EQ(ui->buildPanelPos.y, static_cast<int>(row));
  std::vector<const Call*> buttons = TowerButtons();
  ASSERT_EQ(buttons.size(), 3u);
  buttons.push_back(gui().FindButton("X"));
  ASSERT_NE(buttons.back(), nullptr);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Rect& r = buttons[i]->rect;
    EXPECT_EQ(r.y, row + 3) << i;
    EXPECT_EQ(r.x, 3 + 53 * static_cast<float>(i)) << i;
    // The last pixel of a button is one less than its width and height from its corner, hence the
    // - 1 on both axes.
    EXPECT_TRUE(ui->buildListRect.Contains({r.x, r.y}) && ui->buildListRect.Contains({r.x + r.w - 1, r.y + r.h - 1}))
        << i;
  }
  ASSERT_TRUE(Click(buttons[1]));
  ASSERT_NE(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_EQ(BuildManager::LastBuiltTower()->prefabID, 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, FixedBarTest,
                         ::testing::Values(FixedCase{"At800x480", {800, 480}}, FixedCase{"At1280x720", {1280, 720}}),
                         [](const ::testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

TEST_F(BuildMenuTest, FixedBarFollowsItsOrientationFromItsCorner) {
  ui->buildMenuType = _BuildMenuType::Fixed;
  // Upwards, the step is the button's height plus the gap: 300 + 3 = 303, then 303 - 33 = 270,
  // then 237 for the "X". The buttons take the panel's 40 x 30 here instead of 50 x 50.
  ui->buildPanelPos = PanelPosInfo{_Orientation::Up, 100, 300, 40, 30};
  Open(kMiddle, {{0, true}, {1, true}});
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 2u);
  ExpectRect(towers[0]->rect, Rect{103, 303, 40, 30}, "first");
  ExpectRect(towers[1]->rect, Rect{103, 270, 40, 30}, "second");
  ExpectRect(gui().FindButton("X")->rect, Rect{103, 237, 40, 30}, "X");
}

// ---- drag and drop ------------------------------------------------------------------

struct BarCase {
  const char* name;
  _Orientation orientation;
  int y;
  Rect area;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class DragBarTest : public BuildMenuTest, public ::testing::WithParamInterface<BarCase> {};

// Twelve towers of 40 x 30 at x 100: L = 12 * 43 = 516; the lowest y at
// 480 px is 480 - 30 - 35 = 415.
TEST_P(DragBarTest, AreaFollowsTheOrientation) {
  ui->buildMode = _BuildMode::DragNDrop;
  ui->buildPanelPos = PanelPosInfo{GetParam().orientation, 100, GetParam().y, 40, 30};
  // The expected lengths are computed for twelve towers, so a change in the shipped list stops the
  // test here and not in puzzling rectangles.
  ASSERT_EQ(BuildManager::GetTowerList().size(), 12u);
  ui->UpdateBuildListRect();
  EXPECT_EQ(ui->buildPanelPos.y, std::min(GetParam().y, 415));
  // Towards the left and upwards, the far end moves while the first button's end stays put. "Left"
  // starts at 100 - 516 + 3 + 40 = -373 and is 519 wide, so it ends at 146, the right end of a
  // first cell of 40 + 2 * 3 at x 100. "Up" runs from -83 to 436 in the same way.
  ExpectRect(ui->buildListRect, GetParam().area, "area");
}

INSTANTIATE_TEST_SUITE_P(
    Bar, DragBarTest,
    ::testing::Values(BarCase{"Right", _Orientation::Right, 200, {100, 200, 519, 36}},
                      BarCase{"RightPulledUp", _Orientation::Right, 10000, {100, 415, 519, 36}},
                      BarCase{"Left", _Orientation::Left, 200, {100 - 516 + 3 + 40, 200, 519, 36}},
                      BarCase{"Up", _Orientation::Up, 400, {100, 400 - 516 + 3 + 30, 46, 519}},
                      BarCase{"Down", _Orientation::Down, 10, {100, 10, 46, 519}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// The build mode keeps its default here. In that mode the update must not touch the configured
// height, which the fixed bar corrects for itself when a menu opens.
TEST_F(BuildMenuTest, PointAndBuildLeavesTheDragBarAreaAlone) {
  ui->buildPanelPos.y = 10000;
  ui->UpdateBuildListRect();
  EXPECT_EQ(ui->buildPanelPos.y, 10000);
  EXPECT_EQ(ui->buildListRect, Rect{});
}

TEST_F(BuildMenuTest, DragBarOffersEveryTowerAndStartsADragUnlessThePerkWindowIsOpen) {
  ui->buildMode = _BuildMode::DragNDrop;
  ui->buildPanelPos = PanelPosInfo{_Orientation::Right, 10, 10000, 50, 50};
  ui->UpdateBuildListRect();
  engine.RunFrame();
  engine.RunFrame();
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), BuildManager::GetTowerList().size());
  // The drag bar stands there permanently and belongs to no build point, so there is nothing for
  // an "X" to close.
  EXPECT_EQ(gui().FindButton("X"), nullptr);
  EXPECT_EQ(towers[0]->rect, (Rect{13, 395 + 3, 50, 50}));
  EXPECT_EQ(towers[1]->rect.x, 66);

  // The press still reaches the button, as the true result of Click shows, but the bar must ignore
  // it while the perk window is open.
  ui->perkWindow = true;
  ASSERT_TRUE(Click(towers[0]));
  EXPECT_FALSE(manager->DnDInProgress);
  ui->perkWindow = false;
  ASSERT_TRUE(Click(TowerButtons()[0]));
  EXPECT_TRUE(manager->DnDInProgress);
  EXPECT_TRUE(manager->sampleTower[0]->object().activeSelf());
}

// ---- tooltip and sample -----------------------------------------------------------------

struct TipCase {
  const char* name;
  _OrientationD orientation;
  glm::vec2 corner;  // the box's corner relative to the pointer (GUI), times (160, height)
};
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class TooltipTest : public BuildMenuTest, public ::testing::WithParamInterface<TipCase> {
 protected:
  // gtest calls this after the fixture's constructor, so Gold already exists at index 0 and Gem
  // becomes index 1, matching the order of the costs below.
  void SetUp() override {
    Resource gem;
    gem.name = "Gem";
    gem.value = 50;
    // The id is just a mark to find the picture by among the recorded textures; no image is loaded
    // for it.
    coin.id = 77;
    resources->resources->at(0).icon = &coin;
    resources->resources->push_back(gem);
  }
  Texture coin;
};

// Gold has a picture, Gem has none; a free resource keeps its row's slot.
TEST_P(TooltipTest, BoxAtThePointersCornerWithARowPerPricedResource) {
  UnitTower& cannon = Tower(0);
  ui->buildTooltipOrientation = GetParam().orientation;
  for (const std::vector<int>& cost : {std::vector<int>{20, 4}, std::vector<int>{0, 4}}) {
    cannon.baseStat.costs = cost;
    // From here on the pass draws the tooltip of tower 0 and nothing of the menu, so the labels
    // and boxes found below belong to the tooltip.
    pass->body = [](UI& u) { u.ShowToolTip(0); };
    input().MovePointer(glm::vec2(300, 200));
    engine.RunFrame();
    engine.RunFrame();

    const GuiStyle& label = gui().Skin().Get("Label");
    const Call* name = gui().FindLabel(cannon.unitName);
    ASSERT_NE(name, nullptr);
    const float hn = name->rect.h;
    EXPECT_EQ(name->rect, (Rect{5, 5, 150, hn}));
    EXPECT_EQ(name->style.fontSize, 16);
    EXPECT_EQ(name->style.fontStyle, FontStyle::Bold);
    EXPECT_EQ(glm::vec3(name->style.textColor), glm::vec3(1, 1, 0));
    // Priced resources add 25 pixels each to the height: 2 * 25 with both priced, 25 with Gem
    // alone.
    const float c = cost[0] > 0 ? 50.0f : 25.0f;
    const float hd = gui().CalcHeight(GuiContent(cannon.GetDescription()), label, 150);
    const float height = hn + c + hd + 10;

    const glm::vec2 p = ui->GuiPointer();
    // 480 - p.y turns the pointer into GUI pixels, and a corner of -1 moves the box back by its
    // full width or height. With p at (300, 200), "TopLeft" starts at (140, 280 - height) and
    // "BottomRight" at (300, 280).
    const Rect box{p.x + GetParam().corner.x * 160, 480 - p.y + GetParam().corner.y * height, 160, height};
    const std::vector<const Call*> boxes = gui().FindAll(CoreGui::CallKind::Box);
    ASSERT_EQ(boxes.size(), 4u);
    ExpectRect(boxes[0]->rect, box, "box");

    const Call* icon = nullptr;
    for (const Call* t : gui().FindAll(CoreGui::CallKind::Texture))
      if (t->image == coin.id) icon = t;
    // Without a picture the resource's name follows the amount in one label. With a picture the
    // amount stands alone, 25 pixels further right, beside the icon.
    const Call* gem = gui().FindLabel(" - 4Gem");
    ASSERT_NE(gem, nullptr);
    ExpectRect(gem->rect, Rect{5, hn + 25, 150, 25}, "gem row");
    if (cost[0] > 0) {
      ASSERT_NE(icon, nullptr);
      ExpectRect(icon->rect, Rect{5, hn + 5, 25, 25}, "gold icon");
      ASSERT_NE(gui().FindLabel("- 20"), nullptr);
      ExpectRect(gui().FindLabel("- 20")->rect, Rect{30, hn + 7, 150, 25}, "gold row");
    } else {
      EXPECT_EQ(icon, nullptr);
      EXPECT_EQ(gui().FindTextContaining("- 0"), nullptr);
    }
    const Call* desc = gui().FindLabel(cannon.GetDescription());
    ASSERT_NE(desc, nullptr);
    ExpectRect(desc->rect, Rect{5, hn + c + 5, 150, hd}, "description");
    // Labels are laid out relative to the box, so `rect` is the local place and `screen` is that
    // place moved by the box's corner.
    ExpectRect(desc->screen, Rect{box.x + 5, box.y + hn + c + 5, 150, hd}, "description on screen");
  }
}

INSTANTIATE_TEST_SUITE_P(Corners, TooltipTest,
                         ::testing::Values(TipCase{"TopLeft", _OrientationD::TopLeft, {-1, -1}},
                                           TipCase{"TopRight", _OrientationD::TopRight, {0, -1}},
                                           TipCase{"BottomLeft", _OrientationD::BottomLeft, {-1, 0}},
                                           TipCase{"BottomRight", _OrientationD::BottomRight, {0, 0}}),
                         [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

TEST_F(BuildMenuTest, HoveringAButtonShowsTheSampleAndLeavingItClearsItInThatPass) {
  ui->buildMenuType = _BuildMenuType::Box;
  Open(kMiddle, {{0, true}, {3, true}});
  const std::vector<const Call*> towers = TowerButtons();
  ASSERT_EQ(towers.size(), 2u);
  // Copied because the next frame records new calls and the pointers would no longer describe this
  // one. The driver takes GUI pixels, so the rectangle can be used without a flip.
  const Rect second = towers[1]->rect;
  driver.MoveTo(glm::vec2(second.x + 25, second.y + 25));
  engine.RunFrame();
  // The sample is known by the tower's index, 3, although the tower's button is the second in the
  // menu.
  ASSERT_EQ(manager->currentSampleID, 3);
  UnitTower& sample = *manager->sampleTower[3];
  EXPECT_TRUE(sample.object().activeSelf());
  EXPECT_NE(gui().FindLabel(Tower(3).unitName), nullptr);  // its tooltip
  EXPECT_EQ(gui().Tooltip(), "");                          // taken by the step

  driver.MoveTo(glm::vec2(20, 20));
  // A single frame must be enough: the sample goes in the same pass in which the pointer is found
  // to be off the button.
  engine.RunFrame();
  EXPECT_EQ(manager->currentSampleID, -1);
  EXPECT_FALSE(sample.object().activeSelf());
  EXPECT_EQ(gui().FindLabel(Tower(3).unitName), nullptr);
}

// A tap lands where it lands: the box opened by a tap just left of a tile's
// centre has its first button under the finger, which hovered the same
// tower's button at the last point a frame ago.
TEST_F(BuildMenuTest, SampleFollowsTheMenuToANewPointUnderTheSameButton) {
  ui->buildMenuType = _BuildMenuType::Box;
  const glm::vec2 a(300, 240), b(560, 200);
  Open(a, {{0, true}});
  const Rect first = TowerButtons().at(0)->rect;
  driver.MoveTo(glm::vec2(first.x + 25, first.y + 25));
  engine.RunFrame();
  ASSERT_EQ(manager->currentSampleID, 0);
  UnitTower& sample = *manager->sampleTower[0];
  ASSERT_NEAR(Screen(sample.transform().position()).x, a.x, 1);

  Platform(b, {{0, true}});
  // Ten pixels off the centre is still on the 72-pixel tile. The new box's first button spans x
  // 510 to 560, so the tap at x 550 lies under it.
  const glm::vec2 tap = b - glm::vec2(10, 0);
  input().MovePointer(tap);
  ASSERT_EQ(BuildManager::CheckBuildPoint(tap), _TileStatus::Available);
  // The menu is still open from the first point, so this repeats what a click on the new point
  // does without closing it in between.
  ui->UpdateBuildList();
  ui->InitBuildListRect();
  engine.RunFrame();
  ASSERT_EQ(gui().TopControlAt(glm::vec2(tap.x, 480 - tap.y)), TowerButtons().at(0));  // under the finger
  // The hovered tower has the same index before and after, so a change of index cannot be what
  // moves the sample. It has to follow the build point, and to the tile's centre at `b`, not to
  // the tap.
  EXPECT_EQ(manager->currentSampleID, 0);
  EXPECT_TRUE(sample.object().activeSelf());
  const glm::vec2 shown = Screen(sample.transform().position());
  EXPECT_NEAR(shown.x, b.x, 1);
  EXPECT_NEAR(shown.y, b.y, 1);
}

TEST_F(BuildMenuTest, NoSampleWhenTheSceneTurnsItOff) {
  ui->buildMenuType = _BuildMenuType::Box;
  ui->showBuildSample = false;
  Open(kMiddle, {{0, true}});
  const Rect first = TowerButtons().at(0)->rect;
  driver.MoveTo(glm::vec2(first.x + 25, first.y + 25));
  engine.RunFrame();
  // -1 stands for no sample. The tooltip does not depend on this switch and still appears.
  EXPECT_EQ(manager->currentSampleID, -1);
  EXPECT_NE(gui().FindLabel(Tower(0).unitName), nullptr);
}


// ---- in a whole level, through the interface's own pass and pointer ------------

using test::UITest;

// A platform wide enough that the ground under the menu's buttons is build
// ground too: 15 x 15 at the origin. No ability bar, so the only buttons
// without text are towers. The level offers the towers `offer` names (by
// prefabID) and lists the others switched off, since a tower it does not
// list at all it offers.
test::UiLevelSetup WideGround(std::vector<int> offer) {
  test::UiLevelSetup level;
  level.abilities = nullptr;
  // The offer is captured by value because the function is called when the level is set up, after
  // this one has returned and its parameter is gone.
  level.builder = [offer](BuildManager& b) {
    for (int id = 0; id < 12; ++id)
      b.towerAvaiList.push_back(TowerAvailability{id, std::find(offer.begin(), offer.end(), id) != offer.end()});
    b.platforms[0]->transform().SetLocalScale(glm::vec3(15, 0.2f, 15));
  };
  return level;
}

glm::vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

TEST_F(UITest, ClosedPieLeavesNothingThatTakesClicks) {
  Start(WideGround({0}));
  ClickScreen(Screen(glm::vec3(0)));
  Frames(1);
  ASSERT_TRUE(ui->buildMenu);
  ASSERT_EQ(ui->scatteredRectList.size(), 2u);
  const Call* close = gui().FindButton("X");
  ASSERT_NE(close, nullptr);
  const glm::vec2 where = Centre(close->rect);
  // Checked while the menu is open, so that the opposite answer after closing is due to the
  // closing and not to a badly chosen point.
  EXPECT_TRUE(UI::IsCursorOnUI(glm::vec3(driver.ToScreen(where), 0)));

  ASSERT_TRUE(Click(close));
  EXPECT_FALSE(ui->buildMenu);
  EXPECT_TRUE(ui->scatteredRectList.empty());
  EXPECT_EQ(BuildManager::GetBuildInfo(), nullptr);
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(driver.ToScreen(where), 0)));
  Frames(1);
  // Where the "X" stood is build ground again: a click there opens a menu.
  ClickGui(where);
  EXPECT_TRUE(ui->buildMenu);
  EXPECT_NE(BuildManager::GetBuildInfo(), nullptr);
}

TEST_F(UITest, RefusedBuildPostsTheManagersTextAndStaysOpen) {
  Start(WideGround({0}));
  GameControl::GetResourceList()[0].value = 0;
  ClickScreen(Screen(glm::vec3(0)));
  Frames(1);
  // Finds the first button without text. That is the tower's because this level has no ability bar
  // and offers a single tower.
  const Call* cannon = gui().Find(Kind::Button, "");
  ASSERT_NE(cannon, nullptr);
  ASSERT_TRUE(Click(cannon));
  // Compares the whole list, so a message posted twice for one press would fail too.
  EXPECT_EQ(ui->msgList, std::vector<std::string>{"Insufficient Resource"});
  EXPECT_TRUE(ui->buildMenu);
  EXPECT_EQ(BuildManager::LastBuiltTower(), nullptr);
  Frames(1);
  EXPECT_NE(gui().FindTextContaining("Insufficient Resource"), nullptr);
}

struct TrialScreen {
  const char* name;
  glm::ivec2 size;
};
void PrintTo(const TrialScreen& c, std::ostream* os) { *os << c.name; }

class FixedTrialTest : public UITest, public ::testing::WithParamInterface<TrialScreen> {};

// The ability trial's bar: Fixed, at x 0 and y 10000, "as low as it goes".
TEST_P(FixedTrialTest, BarOpensOverTheResourceBarAndBuilds) {
  const glm::ivec2 size = GetParam().size;
  // The GUI and the renderer keep separate screen sizes. Both are set before the level starts, so
  // that the layout and the points computed from the camera refer to the same screen.
  gui().SetScreenSize(static_cast<float>(size.x), static_cast<float>(size.y));
  dynamic_cast<HeadlessRenderer&>(engine.renderer()).SetScreenSize(size);
  Start(WideGround({0, 2}), [](UI& u) {
    u.buildMenuType = _BuildMenuType::Fixed;
    u.buildPanelPos.orientation = _Orientation::Right;
    u.buildPanelPos.x = 0;
    u.buildPanelPos.y = 10000;
  });
  // The 15-unit platform holds ten cells of 1.5 across, an even number, so a cell corner lies at
  // the origin and the centres are at odd multiples of 0.75.
  const glm::vec3 tile(0.75f, 0, 0.75f);
  ClickScreen(Screen(tile));
  Frames(1);
  ASSERT_TRUE(ui->buildMenu);
  const float h = static_cast<float>(size.y);
  EXPECT_EQ(ui->buildListRect, (Rect{0, h - 28 - 56, 53 * 2 + 56, 56}));
  std::vector<const Call*> buttons;
  for (const Call* c : gui().FindAll(Kind::Button))
    if (c->text.empty() || c->text == "X") buttons.push_back(c);
  ASSERT_EQ(buttons.size(), 3u);
  for (const Call* b : buttons)
    EXPECT_TRUE(UI::IsCursorOnUI(glm::vec3(driver.ToScreen(Centre(b->rect)), 0))) << b->tooltip;

  // In this level the tower list holds just the offered towers, so index 1 is the tower with
  // prefabID 2. In the fixture above, index and prefabID are the same.
  const int price = BuildManager::GetTowerList()[1]->GetCost()[0];
  ASSERT_TRUE(Click(buttons[1]));
  UnitTower* built = BuildManager::LastBuiltTower();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->prefabID, 2);
  EXPECT_FALSE(built->IsBuilt());
  // The factor (1, 0, 1) removes the height, so the check is about the tile alone and not about
  // how high the platform's surface is.
  EXPECT_NEAR(glm::distance(built->transform().position() * glm::vec3(1, 0, 1), tile), 0, 1e-3f);
  EXPECT_EQ(GameControl::GetResourceList()[0].value, 200 - price);
  EXPECT_FALSE(ui->buildMenu);
  EXPECT_EQ(ui->buildListRect, Rect{});
}

INSTANTIATE_TEST_SUITE_P(Trial, FixedTrialTest,
                         ::testing::Values(TrialScreen{"At800x480", {800, 480}},
                                           TrialScreen{"At1280x720", {1280, 720}}),
                         [](const ::testing::TestParamInfo<TrialScreen>& info) { return std::string(info.param.name); });

TEST_F(UITest, DragBarConfiguredBelowTheScreenComesUpAtTheStart) {
  test::UiLevelSetup level;
  level.abilities = nullptr;
  Start(level, [](UI& u) {
    u.buildMode = _BuildMode::DragNDrop;
    u.buildPanelPos = PanelPosInfo{_Orientation::Right, 10, 10000, 50, 50};
  });
  EXPECT_EQ(ui->buildPanelPos.y, 480 - 50 - 35);
  // Twelve towers of 50 plus 3 give 636, and the leading gap makes it 639. The height is 50 + 2 *
  // 3 = 56, and the first button sits 3 pixels inside, at (13, 398).
  EXPECT_EQ(ui->buildListRect, (Rect{10, 395, 12 * 53 + 3, 56}));
  const Call* first = gui().Find(Kind::Button, "");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->rect, (Rect{13, 398, 50, 50}));
}


// The ability trial as shipped: its fixed bar is set "as low as it goes";
// at both window sizes a tap on free build ground opens it over the
// resource bar and its first tower button builds there.
class TrialSceneTest : public ::testing::TestWithParam<TrialScreen> {};

TEST_P(TrialSceneTest, ShippedFixedBarBuildsAtBothSizes) {
  LevelStatics::ResetAll();
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  o.seed = 1;
  Engine engine(o);
  const glm::ivec2 size = GetParam().size;
  auto& gui = dynamic_cast<HeadlessGui&>(engine.gui());
  auto& input = dynamic_cast<HeadlessInput&>(engine.input());
  gui.SetScreenSize(static_cast<float>(size.x), static_cast<float>(size.y));
  dynamic_cast<HeadlessRenderer&>(engine.renderer()).SetScreenSize(size);
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("ExAbilityPerkTrial", &error)) << error;
  engine.RunFrame();
  engine.RunFrame();
  UI* ui = UI::ui.get();
  ASSERT_NE(ui, nullptr);
  ASSERT_EQ(ui->buildMenuType, _BuildMenuType::Fixed);
  const Camera* camera = engine.MainCamera();
  ASSERT_NE(camera, nullptr);

  // The first platform whose centre tile is free and not under a panel.
  glm::vec2 tap{-1};
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms) {
    if (!p.get()) continue;
    const glm::vec2 s(camera->WorldToScreenPoint(p->transform().position()));
    // Points off the screen or over a panel are passed over, since a click there would not reach
    // the ground and the test would fail for the wrong reason.
    if (s.x < 0 || s.y < 0 || s.x >= size.x || s.y >= size.y || UI::IsCursorOnUI(glm::vec3(s, 0))) continue;
    const bool free = BuildManager::CheckBuildPoint(s) == _TileStatus::Available;
    // The check also sets the build point. Clearing it after each probe leaves the level as it
    // was, so the click below is what opens the menu.
    BuildManager::ClearBuildPoint();
    if (free) {
      tap = s;
      break;
    }
  }
  // The starting value of -1 survives if no platform qualifies; an accepted point has no negative
  // coordinate.
  ASSERT_GE(tap.x, 0) << "no free build ground on screen";
  input.Click(tap);
  engine.RunFrame();
  engine.RunFrame();
  ASSERT_TRUE(ui->buildMenu);
  const float h = static_cast<float>(size.y);
  EXPECT_EQ(ui->buildListRect.y, h - ui->bottomPanelRect.h - 56);
  const Call* first = nullptr;
  // The shipped scene may draw other buttons without text, so the first tower button is taken as
  // the first such button that lies wholly inside the bar's area.
  for (const Call* c : gui.FindAll(CoreGui::CallKind::Button))
    if (c->text.empty() && !first && ui->buildListRect.Contains({c->rect.x, c->rect.y}) &&
        ui->buildListRect.Contains({c->rect.x + c->rect.w - 1, c->rect.y + c->rect.h - 1}))
      first = c;
  ASSERT_NE(first, nullptr) << "no tower button inside the bar's area";
  const int before = GameControl::GetResourceList()[0].value;
  // The tooltip carries the tower's index in the list as text, which leads from the button to the
  // price it should charge.
  const std::vector<int> price = BuildManager::GetTowerList()[static_cast<size_t>(std::stoi(first->tooltip))]->GetCost();
  GuiDriver driver(gui, input);
  ASSERT_TRUE(driver.Click(first));
  engine.RunFrame();
  ASSERT_NE(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_EQ(GameControl::GetResourceList()[0].value, before - price[0]);
  EXPECT_FALSE(ui->buildMenu);
  // Runs while the engine is still alive. A failed ASSERT skips it, which is why the test also
  // resets at its start.
  LevelStatics::ResetAll();
}

INSTANTIATE_TEST_SUITE_P(Trial, TrialSceneTest,
                         ::testing::Values(TrialScreen{"At800x480", {800, 480}},
                                           TrialScreen{"At1280x720", {1280, 720}}),
                         [](const ::testing::TestParamInfo<TrialScreen>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rd
