// The keyboard: each key acting through a key event of the headless input,
// and doing nothing where its button would not be shown or while a text
// field has the keyboard focus.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "building/build_manager.h"
#include "interface/tower_panel_test_support.h"
#include "interface/ui_test_support.h"
#include "level/control/game_control.h"
#include "paths/path_td.h"
#include "platform/render/camera.h"
#include "waves/spawn_manager.h"

namespace rd::test {
namespace {

using Type = UnitTower::_TowerType;
using Area = UnitTower::_TargetingArea;
using Priority = UnitTower::_TargetPriority;

// Gives the tower panel fixture a main camera and helpers for a spawner, a builder, a key tap and
// a focused text field. A test builds just the helpers it needs, so a key can also be tried
// without its target in the scene.
class KeysTest : public TowerPanelTest {
 protected:
  KeysTest() {
    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition(glm::vec3(0, 40, 0));
    // The camera looks straight down, which makes y parallel to the view direction, so z has to
    // serve as the up vector.
    cam->transform().LookAt(glm::vec3(0), glm::vec3(0, 0, 1));
    cam->AddComponent<Camera>()->main = true;
  }
  // The event is static and outlives the fixture. Clearing it keeps a handler left by one test
  // from being called in the next.
  ~KeysTest() override { SpawnManager::onWaveStartSpawnE.Clear(); }

  // A round-based spawner with one wave of nothing: the player starts it.
  SpawnManager* Spawner() {
    Object* a = engine.CreateObject("A");
    Object* b = engine.CreateObject("B");
    b->transform().SetPosition({10, 0, 0});
    Object* road = engine.CreateObject("Road");
    // The road stays inactive while its path is filled in, so activation finds both waypoints and
    // the generatePathObject setting in place.
    road->SetActive(false);
    auto* path = road->AddComponent<PathTD>();
    path->waypoints = {Ref<Object>(a), Ref<Object>(b)};
    path->generatePathObject = false;
    road->SetActive(true);
    Object* o = engine.CreateObject("SpawnManager");
    // Same order as for the road: spawnMode and waves are set before the component first becomes
    // active.
    o->SetActive(false);
    SpawnManager* sm = o->AddComponent<SpawnManager>();
    sm->spawnMode = _SpawnMode::RoundBased;
    sm->waves = std::vector<Wave>(2);
    // With the subwaves of both entries cleared, starting a wave brings no units into the test.
    for (Wave& w : sm->waves) w.subWaves.clear();
    o->SetActive(true);
    // One frame passes before the pointer is handed out, so the caller's key is never the
    // spawner's first frame.
    engine.RunFrame();
    return sm;
  }

  BuildManager* Builder() {
    Object* o = engine.CreateObject("BuildManager");
    o->SetActive(false);
    BuildManager* m = o->AddComponent<BuildManager>();
    o->SetActive(true);
    // Past the load: the tower list and its previews are made by then.
    for (int i = 0; i < 20; ++i) engine.RunFrame();
    return m;
  }

  // A key pressed and let go between two frames, seen by the next one.
  void Tap(Key key) {
    input().TapKey(key);
    engine.RunFrame();
  }

  // A text field drawn every pass, given the focus by a click.
  void FocusField() {
    pass->field = true;
    engine.RunFrame();
    engine.RunFrame();
    // An empty list passes nullptr instead of reading element 0 of an empty vector.
    ASSERT_TRUE(Click(gui().FindAll(Kind::TextField).empty() ? nullptr : gui().FindAll(Kind::TextField)[0]));
    // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(gui().TextFocused());
  }
};

// ---- a table: what each key does, and where it does nothing ----

class KeysTable;

// One row of the key tables. KeysTable is merely declared here, which is enough for references in
// the signatures; the lambdas that use its members must come after its definition.
struct KeyCase {
  const char* name;
  Key key;
  std::function<void(KeysTable&)> arrange;
  std::function<bool(KeysTable&)> acted;  // whether the key's action happened
  // The expected result of `acted` after the key. KeysFocused ignores it and expects false
  // throughout.
  bool acts;
};

// The fixture the rows work on. The using lines put inherited members in the public section,
// because the lambdas and predicates below are not members and could not reach them otherwise.
class KeysTable : public KeysTest, public ::testing::WithParamInterface<KeyCase> {
 public:
  using KeysTest::engine;
  using KeysTest::resources;
  using KeysTest::ui;
  // These three stay null until the matching helper has run, and the predicates dereference them
  // unchecked. A row's `arrange` must therefore call Selected, Spawns or Builds to suit its
  // predicate.
  UnitTower* tower = nullptr;
  SpawnManager* spawner = nullptr;
  BuildManager* builder = nullptr;

  // A built level-1 turret of cap 3 shown in the panel, then `setup`.
  void Selected(const Setup& setup = {}) {
    tower = Real(setup);
    Select(tower);
  }
  void Spawns() { spawner = Spawner(); }
  void Builds() { builder = Builder(); }
  float TimeScale() const { return engine.time().timeScale; }
};

TEST_P(KeysTable, ActsOnlyWhereItsButtonWouldBe) {
  const KeyCase& c = GetParam();
  c.arrange(*this);
  // Without this check, a predicate that is already true after `arrange` would let an acting row
  // pass even if the key did nothing.
  ASSERT_FALSE(c.acted(*this)) << "acted before the key";
  Tap(c.key);
  EXPECT_EQ(c.acted(*this), c.acts);
}

// A suite of its own, so that it can be instantiated with the acting rows alone. Those keys are
// known to work without the focus, so their silence here is due to the text field.
class KeysFocused : public KeysTable {};

TEST_P(KeysFocused, NothingWhileATextFieldHasTheFocus) {
  const KeyCase& c = GetParam();
  c.arrange(*this);
  FocusField();
  Tap(c.key);
  EXPECT_FALSE(c.acted(*this));
}

// An upgrade and a sale both leave the tower not built, so the first resource tells them apart:
// 180 for the upgrade, 200 for the sale.
bool Upgraded(KeysTable& t) { return !t.tower->IsBuilt() && (*t.resources->resources)[0].value == 180; }
bool Selling(KeysTable& t) { return !t.tower->IsBuilt() && (*t.resources->resources)[0].value == 200; }
// Any move away from Nearest counts, so an idle row fails whichever priority the key would have
// chosen.
bool Retargeted(KeysTable& t) { return t.tower->targetPriority != Priority::Nearest; }
bool Spawned(KeysTable& t) { return t.spawner->currentWave == 1 && !t.ui->enableSpawnButton; }
bool Dragging(KeysTable& t) { return t.builder->DnDInProgress; }

// Rows whose key acts. KeysFocused runs them too, so a row added here is also required to do
// nothing under a focused text field.
const KeyCase kActs[] = {
    {"SpaceSpawns", Key::Space, [](KeysTable& t) { t.Spawns(); }, Spawned, true},
    {"FFastForwards", Key::F, [](KeysTable&) {}, [](KeysTable& t) { return t.TimeScale() == 3; }, true},
    {"FTakesTheSpeedSetting", Key::F, [](KeysTable& t) { t.ui->fastForwardSpeed = 8; },
     [](KeysTable& t) { return t.TimeScale() == 8; }, true},
    {"FBackToOne", Key::F, [](KeysTable& t) { t.engine.SetTimeScale(3); },
     [](KeysTable& t) { return t.TimeScale() == 1; }, true},
    {"DigitStartsADrag", Key::Digit1, [](KeysTable& t) {
       // The mode matters: the idle row that leaves buildMode untouched expects no drag from the
       // same digit.
       t.ui->buildMode = _BuildMode::DragNDrop;
       t.Builds();
     },
     Dragging, true},
    {"UUpgrades", Key::U, [](KeysTable& t) { t.Selected(); }, Upgraded, true},
    {"SSells", Key::S, [](KeysTable& t) { t.Selected(); }, Selling, true},
    {"TabRetargets", Key::Tab, [](KeysTable& t) { t.Selected(); },
     [](KeysTable& t) { return t.tower->targetPriority == Priority::Weakest; }, true},
};
// Each row takes the arrangement of an acting row and changes one condition, so the missing action
// can be traced to that condition.
const KeyCase kIdle[] = {
    {"SpaceNotWhileSpawnHidden", Key::Space,
     [](KeysTable& t) {
       t.Spawns();
       // The button flag is already off, so it can no longer show that a wave began. The row's
       // predicate looks at the wave number alone.
       t.ui->enableSpawnButton = false;
     },
     [](KeysTable& t) { return t.spawner->currentWave == 1; }, false},
    {"SpaceNotWhilePaused", Key::Space,
     [](KeysTable& t) {
       t.Spawns();
       // Just the flag is set, without TogglePause, so the refusal comes from `paused` and not
       // from a changed time scale.
       t.ui->paused = true;
     },
     Spawned, false},
    {"SpaceNotAfterTheEnd", Key::Space,
     [](KeysTable& t) {
       t.Spawns();
       GameControl::gameState = _GameState::Ended;
     },
     Spawned, false},
    {"FNotWhilePaused", Key::F, [](KeysTable& t) { t.ui->paused = true; },
     [](KeysTable& t) { return t.TimeScale() != 1; }, false},
    {"DigitNotWithThePerkWindow", Key::Digit1,
     [](KeysTable& t) {
       t.ui->buildMode = _BuildMode::DragNDrop;
       t.ui->perkWindow = true;
       t.Builds();
     },
     Dragging, false},
    {"DigitRefusedWithoutGold", Key::Digit1,
     [](KeysTable& t) {
       t.ui->buildMode = _BuildMode::DragNDrop;
       // Gold drops to 0 after the builder's start-up frames, so the builder loads as in the
       // acting row and the refusal falls on the key.
       t.Builds();
       (*t.resources->resources)[0].value = 0;
     },
     Dragging, false},
    {"DigitNotWithoutAMenuInPointNBuild", Key::Digit1, [](KeysTable& t) { t.Builds(); }, Dragging, false},
    {"UNotAtTheCap", Key::U, [](KeysTable& t) { t.Selected([](UnitTower& u) { u.levelCap = 1; }); }, Upgraded, false},
    {"UNotAfterTheEnd", Key::U,
     [](KeysTable& t) {
       t.Selected();
       GameControl::gameState = _GameState::Ended;
     },
     Upgraded, false},
    {"SNotWithoutSelection", Key::S,
     [](KeysTable& t) {
       t.Selected();
       // The panel loses its selection, but t.tower still points at the turret, so the predicate
       // can tell whether it was sold.
       t.ui->currentSelectedTower = nullptr;
     },
     Selling, false},
    {"TabNotOnAStraightLine", Key::Tab,
     [](KeysTable& t) { t.Selected([](UnitTower& u) { u.targetingArea = Area::StraightLine; }); }, Retargeted, false},
    {"TabNotOnAnAreaTower", Key::Tab, [](KeysTable& t) { t.Selected([](UnitTower& u) { u.type = Type::AOETower; }); },
     Retargeted, false},
    {"TabNotWithTheSwitchOff", Key::Tab,
     [](KeysTable& t) {
       t.ui->enableTargetPrioritySwitch = false;
       t.Selected();
     },
     Retargeted, false},
};
// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within an instantiation, which the `name` fields must respect.
auto CaseName = [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); };
INSTANTIATE_TEST_SUITE_P(Acts, KeysTable, ::testing::ValuesIn(kActs), CaseName);
INSTANTIATE_TEST_SUITE_P(Idle, KeysTable, ::testing::ValuesIn(kIdle), CaseName);
INSTANTIATE_TEST_SUITE_P(Acts, KeysFocused, ::testing::ValuesIn(kActs), CaseName);

TEST_F(KeysTest, PauseOnTheReleaseOfPOrEscape) {
  for (Key key : {Key::P, Key::Escape}) {
    input().PressKey(key);
    engine.RunFrame();
    EXPECT_FALSE(ui->paused) << KeyName(key) << ": not on the press";
    input().ReleaseKey(key);
    engine.RunFrame();
    EXPECT_TRUE(ui->paused) << KeyName(key);
    // The second tap switches the pause off again, so the next key in the loop also starts
    // unpaused.
    Tap(key);
    EXPECT_FALSE(ui->paused) << KeyName(key) << " again";
  }
  input().TapKey(Key::P);
  input().TapKey(Key::Escape);
  engine.RunFrame();
  EXPECT_TRUE(ui->paused) << "both in one frame: one toggle";
  // Undoes the pause left by the double tap before the hidden interface is tried.
  ui->TogglePause();
  UI::hide_gui = true;
  Tap(Key::P);
  Tap(Key::Escape);
  EXPECT_FALSE(ui->paused) << "not while the interface is hidden";
}

TEST_F(KeysTest, SellKeyWaitsForTheBuild) {
  UnitTower* t = Real();
  Select(t);
  Tap(Key::U);
  ASSERT_FALSE(t->IsBuilt());
  // The tower is under construction at this point. A sale begun now would keep it from reaching
  // level 2 below.
  Tap(Key::S);
  // Waits for at most 60 frames, so an upgrade that never ends fails the test instead of hanging
  // it.
  for (int i = 0; i < 60 && !t->IsBuilt(); ++i) engine.RunFrame();
  EXPECT_TRUE(t->IsBuilt()) << "the upgrade finished, no sale ran meanwhile";
  EXPECT_EQ(t->GetLevel(), 2);
}

TEST_F(KeysTest, HeldKeyActsOnce) {
  input().PressKey(Key::F);
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_EQ(engine.time().timeScale, 3);
  // F acts on the press, whereas pause acts on the release. Letting go must not switch the speed
  // again.
  input().ReleaseKey(Key::F);
  engine.RunFrame();
  EXPECT_EQ(engine.time().timeScale, 3);
}

// The interface's own frame reads the keys: no pass of the test's.
class KeysInLevel : public UITest {};

TEST_F(KeysInLevel, SpaceStartsAWaveAndPPausesThroughTheInterface) {
  Start();
  input().TapKey(Key::Space);
  engine.RunFrame();
  EXPECT_EQ(spawner->currentWave, 1);
  EXPECT_FALSE(ui->enableSpawnButton);
  input().TapKey(Key::P);
  engine.RunFrame();
  EXPECT_TRUE(ui->paused);
  EXPECT_EQ(engine.time().timeScale, 0);
  input().TapKey(Key::F);
  engine.RunFrame();
  EXPECT_EQ(engine.time().timeScale, 0) << "no fast-forward while paused";
  // Escape ends a pause that P began: both keys work on the same state.
  input().TapKey(Key::Escape);
  engine.RunFrame();
  EXPECT_FALSE(ui->paused);
  // The scale returns to 1 and not 3, so the F tapped during the pause was dropped, not
  // remembered.
  EXPECT_EQ(engine.time().timeScale, 1);
}

// Compares wording and order exactly, so a change to the help text has to be repeated here.
TEST(KeyHelp, ListsEveryKey) {
  EXPECT_EQ(UI::KeyHelp(), (std::vector<std::string>{"Space: next wave", "P / Esc: pause", "F: fast-forward",
                                                     "1-9: build", "U: upgrade", "S: sell", "Tab: target priority"}));
}

}  // namespace
}  // namespace rd::test
