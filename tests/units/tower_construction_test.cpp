// A tower's timed steps after placement: construction (with a perk level
// bonus), upgrades and their refusals, the sale and its refund, the fall to
// creeps, the replacement by the next level's template, the support buffs
// through all of these, and the drag-and-drop placement of a preview.
// The level controller, the perks and the build manager's placement come
// through fakes; input through the headless service, scripted per frame.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "building/build_manager.h"
#include "building/build_test_support.h"
#include "paths/build_grid.h"
#include "paths/node_td.h"
#include "paths/platform_td.h"
#include "platform/core/log.h"
#include "platform/input/input_headless.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/creep_test_support.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_lookup.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

using Type = UnitTower::_TowerType;
using Costs = std::vector<std::vector<int>>;

// The bonus is read when the tower asks for it, so a test may change it between towers: a support
// tower can go up with none and its neighbour with one.
class FakePerks final : public TowerPerkLookup {
 public:
  int AllTowerLevelBonus() const override { return levelBonus; }
  int levelBonus = 0;
};

// A purse the test fills; every spend and gain is kept.
class FakeLevel final : public TowerLevelHooks {
 public:
  bool IsStarted() const override { return true; }
  void GainResource(const std::vector<int>& val) override { gains.push_back(val); }
  // Takes the price from the purse without asking whether it is covered; a price of {20, 3} leaves
  // {980, 997} of the starting purse. Kinds beyond the shorter of the two lists are skipped, but
  // the whole price is still recorded.
  void SpendResource(const std::vector<int>& cost) override {
    spent.push_back(cost);
    for (size_t i = 0; i < cost.size() && i < purse.size(); ++i) purse[i] -= cost[i];
  }
  // A price kind the purse has no entry for counts as unaffordable, and an empty price is always
  // covered. With {19, 1000} against {20, 3} the first kind already fails.
  bool HaveSufficientResource(const std::vector<int>& cost) const override {
    for (size_t i = 0; i < cost.size(); ++i)
      if (i >= purse.size() || purse[i] < cost[i]) return false;
    return true;
  }
  // Keeps the address of the tower asked about, so a test can check both which tower it was and
  // how often the request came.
  void DragNDropIndicator(UnitTower& t) override { indicatorFor.push_back(&t); }
  void ClearIndicator() override { ++indicatorsCleared; }

  std::vector<int> purse = {1000, 1000};
  Costs spent, gains;
  std::vector<UnitTower*> indicatorFor;
  int indicatorsCleared = 0;
};

// The build manager's side of a drag: one build point, allowed or not.
class FakePlacement final : public TowerPlacementHooks {
 public:
  // Registered for exactly as long as the object lives. Tests hold it as a local, so it is
  // withdrawn at the end of the test body, before the fixture takes the engine down.
  FakePlacement() { Install(this); }
  ~FakePlacement() override { Uninstall(this); }
  FakePlacement(const FakePlacement&) = delete;
  FakePlacement& operator=(const FakePlacement&) = delete;

  int PrePlaceTower(UnitTower&) override { return 1; }
  // Answers from `allowed` as it stands at that moment, which lets a test move the preview on and
  // off a build point between two frames without moving the pointer.
  bool CheckBuildPoint(glm::vec2 screen, int, int) override {
    checkedAt.push_back(screen);
    return allowed;
  }
  // Both outputs are written even when the answer is false, so the caller has to go by the return
  // value and not by whether the position changed.
  bool BuildPoint(glm::vec3& pos, glm::quat& rot) const override {
    pos = point;
    rot = rotation;
    return allowed;
  }
  // Only notes the preview and builds nothing, so the drop cases here test the drag alone; the
  // suite with the real build manager covers the tower that results.
  std::string DragNDropBuilt(UnitTower& preview) override {
    dropped.push_back(&preview);
    return "";
  }
  void DragNDropCompleted() override { ++completed; }
  void ClearBuildPoint() override { ++cleared; }

  bool allowed = false;
  // Neither the point nor the quarter turn about the vertical matches a new preview's pose at the
  // origin, so a preview that was not moved or turned fails the check.
  glm::vec3 point{4, 0, 2};
  glm::quat rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  std::vector<glm::vec2> checkedAt;
  std::vector<UnitTower*> dropped;
  int completed = 0, cleared = 0;
};

// Fixture that puts fakes behind the tower's level and perk hooks and steps the engine by hand.
// `Placed` returns a tower whose construction has just started, `Built` one that has finished it.
// The fakes are members, so each test starts with a full purse and empty records.
class TowerConstructionTest : public test::CreepTest {
 protected:
  // The lookup in force is saved in the initialiser list, before the body installs the fake over
  // it; the other order would save the fake itself and leave it installed after the test.
  TowerConstructionTest() : previousPerks_(&TowerPerkLookup::Current()) {
    TowerPerkLookup::Install(&perks);
    TowerLevelHooks::Install(&level);
    auto owned = std::make_unique<HeadlessInput>();
    // The raw pointer is taken before the move, which empties `owned`. The engine owns the input
    // from then on, and `input` is valid only as long as the engine keeps it.
    input = owned.get();
    engine.SetInput(std::move(owned));
    // Past the level's first moments: towers made from here on are the
    // build manager's, not the scene's.
    test::RunSeconds(engine, 0.3);
  }
  // Runs before the base class is torn down, so the hooks no longer point at the fakes when the
  // engine goes. The perk lookup is put back to what it was, not just removed.
  ~TowerConstructionTest() override {
    TowerLevelHooks::Uninstall(&level);
    TowerPerkLookup::Install(previousPerks_);
    // The events are static and outlive the test, while the handlers capture its locals by
    // reference; a handler left behind would write to dead variables in a later test.
    for (Event<UnitTower&>* e : {&UnitTower::onBuildStartedE, &UnitTower::onBuildCompleteE,
                                 &UnitTower::onDestroyE, &UnitTower::onTowerSelectedE})
      e->Clear();
    // These two carry other argument types than `UnitTower&`, so they cannot join the list above.
    UnitTower::onDragNDropE.Clear();
    UnitTower::onGainResourceE.Clear();
  }

  // Two levels above the base; prices in two resource kinds.
  static void Levels(UnitTower& u) {
    // Level 1 is the base record and level n above it is `upgradeStat[n - 2]`, so a cap of 3 fits
    // the two records below. Prices add up to the tower's value: after one upgrade it is {11 + 20,
    // 5 + 3} = {31, 8}.
    u.levelCap = 3;
    u.baseStat.costs = {11, 5};
    u.baseStat.damageMin = u.baseStat.damageMax = 10;
    u.baseStat.buildDuration = 0;
    // Starts both records from defaults, so it has to precede the field writes below. It also
    // discards whatever a caller had put into the records earlier.
    u.upgradeStat.assign(2, TowerStat{});
    u.upgradeStat[0].costs = {20, 3};
    u.upgradeStat[0].damageMin = u.upgradeStat[0].damageMax = 20;
    u.upgradeStat[1].costs = {30, 0};
    // With no durations, construction and upgrades end almost at once; a test that measures time
    // sets the one duration it needs.
    for (TowerStat& s : u.upgradeStat) s.buildDuration = 0;
    // A copy, not a shared list: a later change to one line leaves the other as it is, which the
    // test of the two paths relies on. Overriding a figure for both lines takes two writes.
    u.upgradeStatAlt1 = u.upgradeStat;
  }

  // A tower as the build manager places it: created, then initialised with
  // its id, which starts its construction.
  UnitTower* Placed(const std::function<void(UnitTower&)>& setup = {}, glm::vec3 pos = glm::vec3(0), int id = 3) {
    // The records are filled inside the creation callback because the tower derives its figures
    // from them as it is created. `setup` comes after `Levels`, so a test's own values win over
    // the common ones.
    UnitTower* t = test::MakeUnit<UnitTower>(engine, [&](UnitTower& u) {
      Levels(u);
      u.animateTurret = UnitTower::_TurretAni::None;
      if (setup) setup(u);
    }, "Tower");
    // Position first, then `InitTower`: the construction starts with the tower already standing
    // where the test wants it.
    t->transform().SetPosition(pos);
    t->InitTower(id);
    return t;
  }
  UnitTower* Built(const std::function<void(UnitTower&)>& setup = {}, glm::vec3 pos = glm::vec3(0), int id = 3) {
    UnitTower* t = Placed(setup, pos, id);
    RunUntilBuilt(t);
    return t;
  }
  // Gives up after 600 steps, about 10 seconds of game time, so a tower that never finishes fails
  // the test instead of hanging it. The assertion leaves only this helper: the caller carries on
  // with an unbuilt tower, and the failure is still recorded.
  void RunUntilBuilt(UnitTower* t) {
    for (int i = 0; i < 600 && !t->IsBuilt(); ++i) engine.RunFrame();
    ASSERT_TRUE(t->IsBuilt());
  }

  // A support tower giving +50 % damage to the towers within 3 units.
  static std::function<void(UnitTower&)> Support(float damageBuff = 0.5f) {
    // The strength is captured by value because the returned function outlives this call. A base
    // damage of 10 becomes 15 at 0.5 and 20 at 1.
    return [damageBuff](UnitTower& u) {
      // Refills all the level records, so a test that combines this with changes of its own must
      // call it first and make the changes afterwards.
      Levels(u);
      u.type = Type::SupportTower;
      // The suites put the neighbour 2 units away, inside this range.
      u.baseStat.range = 3;
      u.baseStat.buff.damageBuff = damageBuff;
      u.baseStat.buff.regenHP = 0;
    };
  }

  // An inactive template, as content keeps them.
  UnitTower* Template(const std::function<void(UnitTower&)>& setup) {
    Object* o = engine.CreateObject("NextLevel");
    // Switched off before the component is added, so the tower is at no moment active with unset
    // figures. It gets no `InitTower` call either: only a copy of it is meant to be built.
    o->SetActive(false);
    UnitTower* t = o->AddComponent<UnitTower>();
    Levels(*t);
    t->animateTurret = UnitTower::_TurretAni::None;
    if (setup) setup(*t);
    return t;
  }

  // A 6 x 6 slab of 2-unit cells crossed by a route, its grid laid, and the
  // cell under `at` taken as the build manager takes it for a tower.
  struct Cell {
    PlatformTD* platform;
    NodeTD* node;
  };
  Cell TakenCell(glm::vec3 at) {
    // The cell size is published before the grid is laid, since the grid is cut by it: a side of 6
    // gives three cells of 2. The slab's centre at -0.5 with a height of 1 puts its top at y = 0,
    // where the towers stand.
    BuildGrid::Publish(2);
    Object* o = engine.CreateObject("Platform");
    o->transform().SetPosition({at.x, -0.5f, at.z});
    o->transform().SetLocalScale({6, 1, 6});
    o->AddComponent<BoxCollider>();
    auto* platform = o->AddComponent<PlatformTD>();
    engine.RunFrame();
    platform->walkable = true;
    platform->GenerateNode(0.1f);
    NodeTD* node = platform->Build(at, 0, false);
    EXPECT_NE(node, nullptr);
    // The check above does not stop the function, so the null test keeps this line from reading
    // through a missing node. Callers get the null back and assert on it themselves.
    EXPECT_FALSE(node && node->walkable);
    return {platform, node};
  }

  // The camera looks down on the origin from above and behind, so a world
  // point maps to a pointer position through it.
  Camera* MainCamera() {
    Object* o = engine.CreateObject("Main Camera");
    Camera* c = o->AddComponent<Camera>();
    c->main = true;
    o->transform().SetPosition({0, 20, -12});
    o->transform().LookAt(glm::vec3(0));
    return c;
  }
  // A preview tower the build manager activated, with one visible part.
  UnitTower* Preview(glm::vec4 colour = glm::vec4(0.2f, 0.3f, 0.4f, 1)) {
    UnitTower* p = test::MakeUnit<UnitTower>(engine, [](UnitTower& u) { u.footprint = 1; }, "Preview");
    // The coloured part is a child object of its own, so a test can see whether the drag's tint
    // reaches the renderers below the tower.
    Object* part = engine.CreateObject("Body");
    part->transform().SetParent(&p->transform());
    part->AddComponent<MeshRenderer>()->color = colour;
    return p;
  }
  glm::vec4 PartColour(UnitTower* p) {
    // Takes the last child to be the body that `Preview` attached; a child added after it would be
    // read in its place.
    return p->transform().children().back()->object().GetComponent<MeshRenderer>()->color;
  }

  test::NeutralWorld neutral;
  FakePerks perks;
  FakeLevel level;
  HeadlessInput* input = nullptr;

 private:
  // Not owned; it is only handed back to `Install` when the fixture ends.
  const TowerPerkLookup* previousPerks_;
};

// ---- construction ------------------------------------------------------------------------

struct BuildCase {
  const char* name;
  int levelBonus;
  int level;        // when the construction is over
  float damageMin;  // the record then in force
};

class TowerBuildTest : public TowerConstructionTest, public ::testing::WithParamInterface<BuildCase> {};

// The looks at 1.95 s and 2.05 s bracket the 2 s duration, and the further 2 s would show a second
// completion. With a bonus of 1 the same construction ends at level 2 with damage 20, without a
// separate upgrade phase or another pair of events.
TEST_P(TowerBuildTest, TakesItsBuildDurationAndAnnouncesStartAndEndOnce) {
  perks.levelBonus = GetParam().levelBonus;
  std::vector<std::string> events;
  Subscription s1 = UnitTower::onBuildStartedE.Subscribe([&](UnitTower&) { events.push_back("started"); });
  Subscription s2 = UnitTower::onBuildCompleteE.Subscribe([&](UnitTower&) { events.push_back("complete"); });
  UnitTower* t = Placed([](UnitTower& u) { u.baseStat.buildDuration = 2; });
  // The start is announced from within `InitTower`: no step has run since the tower was placed.
  EXPECT_EQ(events, std::vector<std::string>{"started"});

  test::RunSeconds(engine, 1.95);
  EXPECT_FALSE(t->IsBuilt());
  test::RunSeconds(engine, 0.1);
  EXPECT_TRUE(t->IsBuilt());
  test::RunSeconds(engine, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "complete"}));
  EXPECT_EQ(t->GetLevel(), GetParam().level);
  EXPECT_EQ(t->damageMin, GetParam().damageMin);
  // Holds for the bonus case too, although the level 2 record has a duration of 0: the base record
  // times the construction whatever level it ends on.
  EXPECT_FLOAT_EQ(t->GetCurrentBuildDuration(), 2);
}

// The names become the last part of each test's name, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bonus, TowerBuildTest,
                         ::testing::Values(BuildCase{"None", 0, 1, 10}, BuildCase{"OneLevel", 1, 2, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- upgrades ------------------------------------------------------------------------------

TEST_F(TowerConstructionTest, AnUpgradeInProgressRefusesTheNextAndSpendsNothing) {
  UnitTower* t = Built([](UnitTower& u) { u.upgradeStat[0].buildDuration = 1; });
  ASSERT_EQ(t->Upgrade(), "");
  ASSERT_EQ(level.spent, (Costs{{20, 3}}));
  EXPECT_EQ(t->Upgrade(), "Building/Upgrading in progress");
  EXPECT_EQ(t->Upgrade(1), "Building/Upgrading in progress");
  EXPECT_EQ(level.spent, (Costs{{20, 3}}));
  RunUntilBuilt(t);
  EXPECT_EQ(t->GetLevel(), 2);
}

// The chosen line is recorded at once, but the running duration is the 1 s of the line the tower
// was on, not the 3 s of the new one. The damage at the end is the new line's 33, where the old
// line would have given 20.
TEST_F(TowerConstructionTest, TheOldPathTimesTheUpgradeAndTheNewOneGivesItsStats) {
  UnitTower* t = Built([](UnitTower& u) {
    u.upgradeStat[0].buildDuration = 1;
    u.upgradeStatAlt1[0].buildDuration = 3;
    u.upgradeStatAlt1[0].damageMin = 33;
  });
  ASSERT_EQ(t->Upgrade(1), "");
  EXPECT_EQ(t->upgradePath, 1);
  EXPECT_FLOAT_EQ(t->GetCurrentBuildDuration(), 1);
  RunUntilBuilt(t);
  EXPECT_EQ(t->damageMin, 33);
}

// The ids are the neighbours of the valid 0 and 1 on either side, and one further off. Both ways
// of upgrading are tried, in place and by template, and the template is set in both so that its
// absence cannot be the reason for the refusal.
TEST_F(TowerConstructionTest, UpgradeIdsOtherThanTheTwoLinesAreRefusedBeforeAnythingIsPaid) {
  UnitTower* next = Template({});
  for (bool replace : {false, true}) {
    UnitTower* t = Built([&](UnitTower& u) {
      u.useNextTowerPrefab = replace;
      u.nextLevelTower = &next->object();
    });
    for (int id : {-1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << "replace " << replace << ", id " << id);
      EXPECT_EQ(t->Upgrade(id), "Invalid upgrade path");
      ASSERT_EQ(Ref<UnitTower>(t).get(), t);  // not replaced
      EXPECT_TRUE(t->IsBuilt());
      EXPECT_EQ(t->upgradePath, 0);
      EXPECT_EQ(t->GetLevel(), 1);
    }
  }
  EXPECT_TRUE(level.spent.empty());
}

// ---- sale and removal ------------------------------------------------------------------------

TEST_F(TowerConstructionTest, ASaleTakesAsLongAsTheLastUpgradeAndRefundsHalfOfTheValueRoundedDown) {
  UnitTower* t = Built([](UnitTower& u) { u.upgradeStat[0].buildDuration = 2; }, {3, 0, 1});
  ASSERT_EQ(t->Upgrade(), "");
  test::RunSeconds(engine, 3);
  ASSERT_TRUE(t->IsBuilt());
  ASSERT_EQ(t->GetTowerValue(), (std::vector<int>{31, 8}));

  std::vector<GainResourcePos> shown;
  Subscription s = UnitTower::onGainResourceE.Subscribe([&](const GainResourcePos& g) { shown.push_back(g); });
  int destroyed = 0;
  Subscription d = UnitTower::onDestroyE.Subscribe([&](UnitTower&) { ++destroyed; });
  // The reference turns null once the tower is destroyed, which lets the test ask about the tower
  // without touching the old pointer.
  Ref<UnitTower> ref(t);
  t->Sell();
  t->Sell();  // a second press during the sale pays nothing more
  // A tower being sold stops counting as built at once, long before it is removed.
  EXPECT_FALSE(t->IsBuilt());
  test::RunSeconds(engine, 1.95);
  EXPECT_NE(ref.get(), nullptr);
  EXPECT_TRUE(level.gains.empty());
  test::RunSeconds(engine, 0.1);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(level.gains, (Costs{{15, 4}}));
  // Stops the test if the event did not come exactly once, as the next lines read the first entry.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].pos, glm::vec3(3, 0, 1));
  EXPECT_EQ(shown[0].value, (std::vector<int>{15, 4}));
  EXPECT_EQ(destroyed, 1);
}

// The call is dropped, not postponed: after 2 s the 1 s construction is over, the tower still
// stands, and no refund has come.
TEST_F(TowerConstructionTest, ATowerUnderConstructionCannotBeSold) {
  UnitTower* t = Placed([](UnitTower& u) { u.baseStat.buildDuration = 1; });
  t->Sell();
  test::RunSeconds(engine, 2);
  EXPECT_TRUE(t->IsBuilt());
  EXPECT_TRUE(level.gains.empty());
}

// Damage of 100 against 10 hit points destroys the tower within `ApplyDamage`, and its cell is
// walkable again before any step runs. The extra second would catch a refund that came late,
// either to the purse or as the event.
TEST_F(TowerConstructionTest, ATowerDestroyedByCreepsRefundsNothingAndLetsGoOfItsPlatform) {
  const Cell cell = TakenCell(glm::vec3(0));
  ASSERT_NE(cell.node, nullptr);
  UnitTower* t = Built([](UnitTower& u) { u.HPAttribute.fullHPDefault = 10; });
  t->SetPlatform(cell.platform, cell.node);
  std::vector<GainResourcePos> shown;
  Subscription s = UnitTower::onGainResourceE.Subscribe([&](const GainResourcePos& g) { shown.push_back(g); });
  Ref<UnitTower> ref(t);
  t->ApplyDamage(100);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_TRUE(cell.node->walkable);
  test::RunSeconds(engine, 1);
  EXPECT_TRUE(level.gains.empty());
  EXPECT_TRUE(shown.empty());
}

// ---- support buffs ---------------------------------------------------------------------------

TEST_F(TowerConstructionTest, ASoldSupportTowerTakesItsBuffBack) {
  UnitTower* gun = Built({}, {2, 0, 0}, 1);
  UnitTower* support = Built(Support(), glm::vec3(0), 2);
  test::RunSeconds(engine, 0.3);
  ASSERT_EQ(gun->activeBuffList.size(), 1u);
  ASSERT_FLOAT_EQ(gun->damageMin, 15);

  support->Sell();
  EXPECT_TRUE(gun->activeBuffList.empty());
  EXPECT_FLOAT_EQ(gun->damageMin, 10);
  test::RunSeconds(engine, 0.5);
  EXPECT_TRUE(gun->activeBuffList.empty());
  EXPECT_FLOAT_EQ(gun->damageMin, 10);
  EXPECT_FLOAT_EQ(gun->damageMax, 10);
}

TEST_F(TowerConstructionTest, AShortSupportUpgradeLeavesItsNeighboursOnTheNewBuffAlone) {
  UnitTower* gun = Built({}, {2, 0, 0}, 1);
  UnitTower* support = Built([](UnitTower& u) {
    // Has to come first: it refills the level records and would wipe the two upgrade values set
    // below.
    Support()(u);
    u.upgradeStat[0].buff.damageBuff = 1;
    u.upgradeStat[0].buff.regenHP = 0;
  }, glm::vec3(0), 2);
  test::RunSeconds(engine, 0.3);
  ASSERT_FLOAT_EQ(gun->damageMin, 15);
  // Over on the next step, well before the support tower's next look around.
  ASSERT_EQ(support->Upgrade(), "");
  test::RunSeconds(engine, 1);
  // One entry and a damage of 20 mean the new buff acts on the bare 10; had the old 0.5 stayed as
  // well, the figure would be higher. The sale afterwards must lead back to 10, so nothing of
  // either buff may be left behind.
  ASSERT_EQ(gun->activeBuffList.size(), 1u);
  EXPECT_FLOAT_EQ(gun->damageMin, 20);
  support->Sell();
  EXPECT_FLOAT_EQ(gun->damageMin, 10);
}

// Between the old tower's removal and the end of the new one's 0.5 s construction the neighbour
// has no buff and is back at 10. The 1.5 s wait covers the construction and the scan after it.
TEST_F(TowerConstructionTest, AReplacedSupportTowerLeavesOneBuffOnItsNeighbour) {
  UnitTower* next = Template([](UnitTower& u) {
    Support(1)(u);
    u.baseStat.buildDuration = 0.5f;
  });
  UnitTower* gun = Built({}, {2, 0, 0}, 1);
  UnitTower* support = Built([&](UnitTower& u) {
    Support()(u);
    u.useNextTowerPrefab = true;
    u.nextLevelTower = &next->object();
  }, glm::vec3(0), 2);
  test::RunSeconds(engine, 0.3);
  ASSERT_FLOAT_EQ(gun->damageMin, 15);

  UnitTower* replacement = nullptr;
  // `Upgrade` returns only a message, so the selection event is how the test gets hold of the new
  // tower.
  Subscription s = UnitTower::onTowerSelectedE.Subscribe([&](UnitTower& t) { replacement = &t; });
  ASSERT_EQ(support->Upgrade(), "");
  ASSERT_NE(replacement, nullptr);
  EXPECT_TRUE(gun->activeBuffList.empty());
  EXPECT_FLOAT_EQ(gun->damageMin, 10);
  test::RunSeconds(engine, 1.5);
  ASSERT_EQ(gun->activeBuffList.size(), 1u);
  // The list holds pointers to the givers' own records, not copies, so comparing addresses tells
  // which tower gave the buff. For the same reason a giver has to withdraw its buff before it is
  // destroyed.
  EXPECT_EQ(gun->activeBuffList[0], &replacement->buff);
  EXPECT_FLOAT_EQ(gun->damageMin, 20);
}

// The id decides, not the record's address: the second record takes the first one's place and the
// damage goes from 15 to 20 instead of adding up. The list must then point at the new record, as
// the old giver may be gone.
TEST_F(TowerConstructionTest, ANewGiverUnderAnOldGiversIdReplacesItsRecord) {
  UnitTower* gun = Built({}, {2, 0, 0}, 1);
  BuffStat old, renewed;
  old.buffID = renewed.buffID = 9;
  old.damageBuff = 0.5f;
  renewed.damageBuff = 1;
  old.regenHP = renewed.regenHP = 0;
  gun->Buff(old);
  gun->Buff(renewed);
  ASSERT_EQ(gun->activeBuffList, std::vector<const BuffStat*>{&renewed});
  EXPECT_FLOAT_EQ(gun->damageMin, 20);
}

// A tower whose construction is an upgrade (a perk level bonus), placed
// beside a support tower that finds it mid-construction: the buff counts
// once, whatever figures the upgrade leaves as they were.
class BuffDuringBuildTest : public TowerConstructionTest, public ::testing::WithParamInterface<Type> {};

// A turret ends at 20 * 1.5 = 30, and a mine, whose damage the upgrade leaves alone, at 10 * 1.5 =
// 15. Applying the buff to a figure that already contains it would give more.
TEST_P(BuffDuringBuildTest, EndsWithTheBuffAppliedOnce) {
  Built(Support(), glm::vec3(0), 2);
  // Set only after the support tower is finished; otherwise that tower would also rise to level 2
  // and give the buff of its upgrade record instead of the 0.5.
  perks.levelBonus = 1;
  UnitTower* t = Placed([](UnitTower& u) {
    u.type = GetParam();
    u.baseStat.buildDuration = 1;
    // A mine's upgrade leaves its damage; a turret's takes the record's.
    u.upgradeStat[0].damageMin = u.upgradeStat[0].damageMax = GetParam() == Type::Mine ? 10 : 20;
  }, {2, 0, 0}, 1);
  test::RunSeconds(engine, 0.5);
  ASSERT_EQ(t->activeBuffList.size(), 1u);  // found while still building
  RunUntilBuilt(t);
  test::RunSeconds(engine, 0.5);
  EXPECT_EQ(t->GetLevel(), 2);
  EXPECT_EQ(t->activeBuffList.size(), 1u);
  EXPECT_FLOAT_EQ(t->damageMin, GetParam() == Type::Mine ? 15 : 30);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BuffDuringBuildTest, ::testing::Values(Type::TurretTower, Type::Mine),
                         [](const auto& info) {
                           // Uses the enumerator's value as the index, so the name table has to
                           // follow the order of the enumeration.
                           return std::string(EnumNames<Type>::names[static_cast<size_t>(info.param)]);
                         });

// ---- replacement by the next level's template -------------------------------------------------

TEST_F(TowerConstructionTest, AReplacementKeepsTheIdAndTheCellAndSelectsTheNewTower) {
  const Cell cell = TakenCell({1, 0, 1});
  ASSERT_NE(cell.node, nullptr);
  UnitTower* next = Template([](UnitTower& u) {
    u.baseStat.buildDuration = 1;
    u.baseStat.damageMin = 40;
  });
  UnitTower* old = Built([&](UnitTower& u) {
    u.useNextTowerPrefab = true;
    u.nextLevelTower = &next->object();
  }, {1, 0, 1}, 9);
  old->transform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
  // Copied now, because the old tower no longer exists by the time the new one's rotation is
  // compared with it.
  const glm::quat facing = old->transform().rotation();
  old->SetPlatform(cell.platform, cell.node);

  UnitTower* selected = nullptr;
  Subscription s = UnitTower::onTowerSelectedE.Subscribe([&](UnitTower& t) { selected = &t; });
  int destroyed = 0;
  // Adds 1 only for the old tower, so a removal of some other tower would not be mistaken for it.
  Subscription d = UnitTower::onDestroyE.Subscribe([&](UnitTower& t) { destroyed += &t == old; });
  Ref<UnitTower> oldRef(old);
  LogCapture log;
  ASSERT_EQ(old->Upgrade(), "");

  EXPECT_EQ(log.Count("upgradeBuildNew   Tower"), 1u);
  // One payment only: the template's own base price of {11, 5} is not charged on top.
  EXPECT_EQ(level.spent, (Costs{{20, 3}}));  // the old tower's next price
  EXPECT_EQ(oldRef.get(), nullptr);
  EXPECT_EQ(destroyed, 1);
  ASSERT_NE(selected, nullptr);
  EXPECT_NE(selected, old);
  EXPECT_EQ(selected->GetTowerID(), 9);
  EXPECT_EQ(selected->transform().position(), glm::vec3(1, 0, 1));
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(selected->transform().rotation(), facing)), 1, 1e-6);
  // The cell never came free: the new tower holds it and lets it go.
  EXPECT_FALSE(cell.node->walkable);
  EXPECT_EQ(selected->occupiedPlatform.platform, cell.platform);
  EXPECT_EQ(selected->occupiedPlatform.node, cell.node);
  EXPECT_FALSE(selected->IsBuilt());  // its own construction runs
  RunUntilBuilt(selected);
  EXPECT_EQ(selected->damageMin, 40);
  // The old tower left the cell taken, so its coming free here shows that the new tower took over
  // the duty of releasing it.
  selected->Destroy();
  EXPECT_TRUE(cell.node->walkable);
}

// Without a template the tower counts as fully upgraded even though it still has upgrade records.
// The second purse is one unit short in the first kind, 19 against 20. A refusal leaves the tower
// standing, selects nothing and spends nothing.
TEST_F(TowerConstructionTest, AReplacementIsRefusedWithoutATemplateOrTheResources) {
  UnitTower* next = Template({});
  const struct {
    const char* name;
    bool withTemplate;
    std::vector<int> purse;
    const char* message;
  } cases[] = {
      {"no template", false, {1000, 1000}, "Tower is fully upgraded"},
      {"too poor", true, {19, 1000}, "Insufficient Resource"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    level.purse = c.purse;
    UnitTower* t = Built([&](UnitTower& u) {
      u.useNextTowerPrefab = true;
      if (c.withTemplate) u.nextLevelTower = &next->object();
    });
    int selected = 0;
    Subscription s = UnitTower::onTowerSelectedE.Subscribe([&](UnitTower&) { ++selected; });
    EXPECT_EQ(t->Upgrade(), c.message);
    EXPECT_EQ(Ref<UnitTower>(t).get(), t);
    EXPECT_EQ(selected, 0);
  }
  EXPECT_TRUE(level.spent.empty());
}

// ---- drag-and-drop -----------------------------------------------------------------------------

struct DragCase {
  const char* name;
  bool allowed;                // the build point under the pointer
  PointerButton button;        // pressed in the third frame of the drag
  const char* message;         // onDragNDropE
  bool dropped;                // the build manager was asked to build
};

class TowerDragTest : public TowerConstructionTest, public ::testing::WithParamInterface<DragCase> {};

// A drag that ends in any of the three ways sends one message, reports completion once and leaves
// the preview switched off. Only the two that do not build clear the build point and the indicator
// from here; after a drop the drag leaves both alone.
TEST_P(TowerDragTest, EndsWithItsMessageAndTellsTheBuildManager) {
  const DragCase& c = GetParam();
  MainCamera();
  FakePlacement placement;
  placement.allowed = c.allowed;
  std::vector<std::string> messages;
  Subscription s = UnitTower::onDragNDropE.Subscribe([&](std::string m) { messages.push_back(std::move(m)); });
  UnitTower* preview = Preview();

  input->MovePointer({300, 200});
  preview->DragNDropRoutineStart(true);
  test::RunSeconds(engine, 0.05);
  EXPECT_EQ(level.indicatorFor, std::vector<UnitTower*>{preview});
  EXPECT_TRUE(messages.empty());
  ASSERT_FALSE(placement.checkedAt.empty());
  EXPECT_EQ(placement.checkedAt.back(), glm::vec2(300, 200));
  // Only an allowed point moves the preview onto it; in the other case the preview follows the
  // pointer, which a separate test covers.
  if (c.allowed) {
    EXPECT_EQ(preview->transform().position(), placement.point);
    EXPECT_NEAR(std::abs(glm::dot(preview->transform().rotation(), placement.rotation)), 1, 1e-6);
    EXPECT_TRUE(preview->buildEnableDnD);
  }

  input->PressButton(c.button);
  engine.RunFrame();
  // The release gets a step of its own, which would show a second ending if the drag were still
  // listening after the press.
  input->ReleaseButton(c.button);
  engine.RunFrame();
  EXPECT_EQ(messages, std::vector<std::string>{c.message});
  EXPECT_EQ(placement.dropped.size(), c.dropped ? 1u : 0u);
  EXPECT_EQ(placement.completed, 1);
  EXPECT_EQ(placement.cleared, c.dropped ? 0 : 1);
  EXPECT_EQ(level.indicatorsCleared, c.dropped ? 0 : 1);
  EXPECT_FALSE(preview->object().activeSelf());
}

// The secondary button is tried over an allowed point, so that case shows a cancel winning where a
// drop would have been possible.
INSTANTIATE_TEST_SUITE_P(Ends, TowerDragTest,
                         ::testing::Values(DragCase{"OffPlatform", false, PointerButton::Primary, "Invalid BuildPoint", false},
                                           DragCase{"Secondary", true, PointerButton::Secondary, "building cancelled", false},
                                           DragCase{"Drop", true, PointerButton::Primary, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each tint is added to the part's own colour, not to the tint before it: red is (0.7, 0.3, 0.4),
// green (0.2, 0.8, 0.4), and red again is the same (0.7, 0.3, 0.4). The first red is there before
// any step has run.
TEST_F(TowerConstructionTest, APreviewIsRedOffABuildPointAndGreenOnOneAndItsOwnColourAfter) {
  MainCamera();
  FakePlacement placement;
  const glm::vec4 own(0.2f, 0.3f, 0.4f, 1);
  UnitTower* preview = Preview(own);
  preview->DragNDropRoutineStart(true);
  EXPECT_EQ(PartColour(preview), own + glm::vec4(0.5f, 0, 0, 0));
  test::RunSeconds(engine, 0.05);
  EXPECT_EQ(PartColour(preview), own + glm::vec4(0.5f, 0, 0, 0));
  placement.allowed = true;
  engine.RunFrame();
  EXPECT_EQ(PartColour(preview), own + glm::vec4(0, 0.5f, 0, 0));
  placement.allowed = false;
  engine.RunFrame();
  EXPECT_EQ(PartColour(preview), own + glm::vec4(0.5f, 0, 0, 0));
  // The value the field holds while the preview is off a build point, in all three coordinates,
  // even after it has been on one.
  EXPECT_EQ(preview->lastPosDnD, glm::vec3(-9999));
  input->PressButton(PointerButton::Secondary);
  engine.RunFrame();
  EXPECT_EQ(PartColour(preview), own);
}

TEST_F(TowerConstructionTest, OffABuildPointThePreviewSitsWhereThePointerMeetsTheGroundOrFloatsAhead) {
  Camera* camera = MainCamera();
  FakePlacement placement;
  Object* ground = engine.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  auto* box = ground->AddComponent<BoxCollider>();
  // Reaches 5 units from the origin along x and z with its top at y = 0, so the first spot lies on
  // it and the second, at z = 40, well beyond its edge.
  box->size = glm::vec3(10, 1, 10);
  box->Refresh();
  UnitTower* preview = Preview();
  preview->DragNDropRoutineStart(false);
  engine.RunFrame();

  // Over the ground, frame after frame: the preview's own collider sits on
  // the ray and must not pull it towards the camera.
  const glm::vec3 spot(1, 0, 2);
  input->MovePointer(glm::vec2(camera->WorldToScreenPoint(spot)));
  test::RunSeconds(engine, 0.2);
  EXPECT_NEAR(glm::distance(preview->transform().position(), spot), 0, 1e-3);

  // Past the ground's edge the ray meets nothing.
  const glm::vec3 far(0, 0, 40);
  input->MovePointer(glm::vec2(camera->WorldToScreenPoint(far)));
  engine.RunFrame();
  glm::vec3 origin, dir;
  camera->ScreenPointToRay(glm::vec2(camera->WorldToScreenPoint(far)), origin, dir);
  // The preview is expected 30 units along the ray, not at the spot aimed at, which is some 56
  // units from the camera.
  EXPECT_NEAR(glm::distance(preview->transform().position(), origin + dir * 30.0f), 0, 1e-3);
}


// ---- drag-and-drop with the build manager ------------------------------------------------------

// The shipped towers and the real build manager: the preview it activates
// runs the drag, and the drop places the tower through it.
class TowerDragBuildTest : public test::BuildTest {
 protected:
  // Replaces the engine's input as the other fixture does: the engine owns it, and the raw pointer
  // is kept for scripting.
  TowerDragBuildTest() {
    auto owned = std::make_unique<HeadlessInput>();
    input = owned.get();
    engine.SetInput(std::move(owned));
  }
  // The event is static, so handlers would otherwise stay on for the next test.
  ~TowerDragBuildTest() override { UnitTower::onDragNDropE.Clear(); }

  // A press and release of the primary button, a frame each.
  void Click() {
    input->PressButton(PointerButton::Primary);
    engine.RunFrame();
    input->ReleaseButton(PointerButton::Primary);
    engine.RunFrame();
  }
  // The manager's samples stay switched off except for the one being dragged, so the first active
  // one is the preview. Entries whose tower is gone are skipped, and null means that no drag is
  // showing.
  UnitTower* ShownPreview() const {
    for (const Ref<UnitTower>& t : manager->sampleTower)
      if (t.get() && t->object().activeSelf()) return t.get();
    return nullptr;
  }

  HeadlessInput* input = nullptr;
};

// The slab reaches 2.25 units from the origin, so (9, 9) is off it, and that drop costs nothing.
// Over the slab, a pointer at 1.4 puts the preview at 1.5, on the tile rather than under the
// pointer, and the tower is built there.
TEST_F(TowerDragBuildTest, ADropOffThePlatformBuildsNothingAndADropOnATileBuildsThere) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  std::vector<std::string> messages;
  Subscription s = UnitTower::onDragNDropE.Subscribe([&](std::string m) { messages.push_back(std::move(m)); });
  UnitTower& cannon = *Template("Cannon");

  input->MovePointer(Screen(glm::vec3(9, 0, 9)));
  ASSERT_EQ(BuildManager::BuildTowerDragNDrop(cannon), "");
  UnitTower* preview = ShownPreview();
  ASSERT_NE(preview, nullptr);
  test::RunSeconds(engine, 0.1);
  Click();
  EXPECT_EQ(messages, std::vector<std::string>{"Invalid BuildPoint"});
  EXPECT_EQ(BuildManager::LastBuiltTower(), nullptr);
  EXPECT_FALSE(manager->DnDInProgress);
  EXPECT_FALSE(preview->object().activeSelf());
  EXPECT_EQ(Gold(), 200);

  input->MovePointer(Screen(glm::vec3(1.4f, 0.1f, 1.4f)));
  ASSERT_EQ(BuildManager::BuildTowerDragNDrop(cannon), "");
  test::RunSeconds(engine, 0.1);
  // The pointer from the first drag is still good: a preview is switched off after a drag, not
  // destroyed, and the second drag brings out the same one.
  EXPECT_NEAR(preview->transform().position().x, 1.5f, 1e-3);
  EXPECT_NEAR(preview->transform().position().z, 1.5f, 1e-3);
  Click();
  EXPECT_EQ(messages, (std::vector<std::string>{"Invalid BuildPoint", ""}));
  UnitTower* built = BuildManager::LastBuiltTower();
  ASSERT_NE(built, nullptr);
  // The preview is not turned into the tower: a new one of the same `prefabID` is built and the
  // preview goes back out of sight.
  EXPECT_NE(built, preview);
  EXPECT_EQ(built->prefabID, cannon.prefabID);
  EXPECT_NEAR(built->transform().position().x, 1.5f, 1e-3);
  EXPECT_NEAR(built->transform().position().z, 1.5f, 1e-3);
  EXPECT_EQ(Gold(), 200 - cannon.GetCost()[0]);
  EXPECT_FALSE(manager->DnDInProgress);
  EXPECT_FALSE(preview->object().activeSelf());
}


TEST_F(TowerDragBuildTest, TheShippedBeamTowerIsReplacedByTheLanceTower) {
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  PastLoad();
  // Enough for both the beam tower and its upgrade, so a lack of resources cannot be what stops
  // the replacement.
  resources->resources->at(0).value = 10000;
  // Must come before the build call, which is given no position and builds on the point checked
  // last.
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, 1.4f))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("BeamTower")), "");
  UnitTower* beam = BuildManager::LastBuiltTower();
  ASSERT_NE(beam, nullptr);
  // Ends after 1200 steps at most. A beam tower still unfinished by then makes the `Upgrade` check
  // below fail with its in-progress message.
  for (int i = 0; i < 1200 && !beam->IsBuilt(); ++i) engine.RunFrame();
  const int id = beam->GetTowerID();
  // The id and the cell are copied before the upgrade, because the beam tower is gone once it has
  // been replaced.
  const OccupiedPlatform cell = beam->occupiedPlatform;

  UnitTower* lance = nullptr;
  Subscription s = UnitTower::onTowerSelectedE.Subscribe([&](UnitTower& t) { lance = &t; });
  ASSERT_EQ(beam->Upgrade(), "");
  ASSERT_NE(lance, nullptr);
  EXPECT_EQ(lance->prefabID, Template("LanceTower")->prefabID);
  EXPECT_EQ(lance->GetTowerID(), id);
  EXPECT_EQ(lance->occupiedPlatform.node, cell.node);
  EXPECT_TRUE(lance->object().activeInHierarchy());
  for (int i = 0; i < 1200 && !lance->IsBuilt(); ++i) engine.RunFrame();
  EXPECT_TRUE(lance->IsBuilt());
}

}  // namespace
}  // namespace rd
