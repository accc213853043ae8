// The selected-tower panel: the figures text of each tower type, the
// panel's layout at two screen sizes, which targeting rows a tower gets, the
// priority cycle and the direction slider reaching the tower, when Upgrade
// and Sell are offered, the cost and refund rows on hover, and the two
// buttons upgrading and selling a real tower through pointer clicks.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/tower_panel_test_support.h"
#include "interface/ui_test_support.h"
#include "platform/core/enum_names.h"

namespace rd::test {

// Checks the panel on two levels: the strings that UI builds are compared directly, and the drawn
// panel is read back from the calls the headless GUI recorded in its last frame. Most cases put up
// a tower with chosen fields, select it, and look controls up by their text. A click or drag acts
// in the frame after it is queued, and a changed caption can only be found once a further frame
// has drawn it, so the order of clicks and frames matters. The parameterized suites hold inputs
// and expected output side by side in tables. The last case drives a full level through the mouse
// and keyboard.
RD_REGISTER_COMPONENT(TowerPanelPass)

namespace {

using Type = UnitTower::_TowerType;
using Area = UnitTower::_TargetingArea;
using Priority = UnitTower::_TargetPriority;

constexpr glm::vec4 kYellow{1, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};

// ---- the figures text ----

struct FiguresCase {
  // Becomes the suffix of the generated test's name, so it must be unique in its table and hold
  // only letters and digits.
  const char* name;
  std::function<void(UnitTower&)> setup;
  std::string expected;
};

// Sets every secondary effect at once, so a case can show either their order in the text or that a
// tower type leaves them all out.
void Effects(UnitTower& t) {
  t.dot.dotType = Dot::_DotType::FlatRate;
  // Damage per tick: 0.5 over the five ticks gives the 2.5 in the expected text.
  t.dot.modifier1 = 0.5f;
  t.dot.interval = 0.5f;
  t.dot.duration = 2.5f;  // five ticks of 0.5
  t.slow.duration = 3;
  t.slow.slowFactor = 0.5f;
  t.instantKill.chance = 0.1f;
  t.instantKill.HPThreshold = 0.3f;
  t.damageShieldOnly = true;
  t.shieldBreaker = 0.2f;
  t.shieldPiercing = 0.15f;
}
// The lines for the values set in Effects, in the order the panel prints them. Fractions appear as
// percentages with one decimal, such as 0.1 as 10.0%. The comparison is exact, so any change to
// wording, spacing or line ends must be made here too.
constexpr const char* kEffectLines =
    "Cause 2.5 damage over the next 2.5 sec\n"
    "Slow target by 50.0% for 3.0sec\n"
    "10.0% chance to instantly kill target with 30.0% or lower HP\n"
    "damage effective against shield only"
    "20.0% chance chance to disable target's shield regeneration"
    "15.0% chance to bypass target's shield";

// perkDmgMod starts at 1, so the record's modifier m reads as 1 + m.
std::function<void(UnitTower&)> Crit(float chance, float modifier, float bonus) {
  // Captures by value, because the returned function is kept in the case table and runs long after
  // the arguments are gone.
  return [=](UnitTower& t) {
    t.crit.chance = chance;
    // A caller passes the total multiplier: 1.5 is stored as 0.5, which the label shows as 150%,
    // and 1 is stored as 0, meaning no multiplier bonus.
    t.crit.dmgModifier = modifier - 1;
    t.crit.dmgBonus = bonus;
  };
}

class TowerFigures : public TowerPanelTest, public ::testing::WithParamInterface<FiguresCase> {};

TEST_P(TowerFigures, TextOfTheTower) {
  // The text is asked for directly, so a failure here concerns the wording and not the drawing of
  // the panel.
  UnitTower* t = Standing(GetParam().setup);
  EXPECT_EQ(ui->TowerFigures(*t), GetParam().expected);
}

// The crit rows cover each branch of the bonus line. A modifier of 1.5 with a bonus of 2 is summed
// to 3.5 and shown as 350%. A modifier of 1 with a bonus of 2.5 shows the plain number 2.5. With
// modifier 1 and no bonus, or with no chance, both crit lines disappear.
const FiguresCase kFigures[] = {
    {"TurretEqualDamage", [](UnitTower& t) { t.damageMin = t.damageMax = 12; }, "Damage: 12.0\n"},
    {"TurretRange",
     [](UnitTower& t) {
       t.damageMin = 5;
       t.damageMax = 7.25f;  // an exact tie: printf rounds it to even
       t.cooldown = 1.5f;
       t.aoeRadius = 2;
     },
     "Damage: 5.0-7.2\nCooldown: 1.5sec\nAOE Radius: 2.0\n"},
    {"AoeTowerNoRadiusLine",
     [](UnitTower& t) {
       t.type = Type::AOETower;
       t.damageMin = t.damageMax = 3;
       t.cooldown = 2;
       // A radius is set, yet no radius line is expected: of the types tried here, only the turret
       // prints it.
       t.aoeRadius = 4;
     },
     "Damage: 3.0\nCooldown: 2.0sec\n"},
    {"DirectionalNoRadiusLine",
     [](UnitTower& t) {
       t.type = Type::DirectionalAOETower;
       t.aoeRadius = 4;
       // 0.25 is exact in binary, so one decimal is a tie and rounds to the even digit, giving 0.2
       // and not 0.3.
       t.cooldown = 0.25f;
     },
     "Cooldown: 0.2sec\n"},
    {"Stun",
     [](UnitTower& t) {
       // Stun chance is printed without decimals, unlike the one-decimal percentages of the other
       // effects. Without a duration the whole line is dropped, as the next case shows.
       t.stun.chance = 0.3f;
       t.stun.duration = 1.5f;
     },
     "30% chance to stun target for 1.5sec\n"},
    {"StunWithoutDuration", [](UnitTower& t) { t.stun.chance = 0.3f; }, ""},
    {"EffectsInOrder",
     [](UnitTower& t) {
       t.damageMin = t.damageMax = 1;
       Effects(t);
       // Builds the setup function and applies it at once. Crit is set after the effects but is
       // expected before them, so the order comes from the panel and not from the setup.
       Crit(0.25f, 1.5f, 0)(t);
     },
     std::string("Damage: 1.0\ncritical chance: 25%\ncritical bonus: 150%\n") + kEffectLines},
    {"InstantKillAtFullHP",
     [](UnitTower& t) {
       t.instantKill.chance = 0.1f;
       // At a threshold of 1 any target qualifies, so the text loses its part about remaining HP.
       t.instantKill.HPThreshold = 1;
     },
     "10.0% chance to kill target\n"},
    {"CritModifierOnly", Crit(0.25f, 1.5f, 0), "critical chance: 25%\ncritical bonus: 150%\n"},
    {"CritModifierAndBonus", Crit(0.25f, 1.5f, 2), "critical chance: 25%\ncritical bonus: 350%\n"},
    {"CritFlatBonus", Crit(0.5f, 1, 2.5f), "critical chance: 50%\ncritical bonus: 2.5\n"},
    // Percentages of float products show as a player reads them, not 15.000001.
    {"CritPercentOfFloats", Crit(0.15f, 1.2f, 0), "critical chance: 15%\ncritical bonus: 120%\n"},
    {"CritNothingAdded", Crit(0.5f, 1, 0), ""},
    {"CritNoChance", Crit(0, 1.5f, 2), ""},
    {"MineNoCooldownLine",
     [](UnitTower& t) {
       t.type = Type::Mine;
       t.damageMin = 2;
       t.damageMax = 4;
       // A mine has a cooldown here, but no Cooldown line is expected. Its damage, stun and slow
       // lines remain.
       t.cooldown = 3;
       t.stun.chance = 1;
       t.stun.duration = 2;
       t.slow.duration = 1;
       t.slow.slowFactor = 0.25f;
     },
     "Damage: 2.0-4.0\n100% chance to stun target for 2.0sec\nSlow target by 25.0% for 1.0sec\n"},
    {"SupportRegenOnly",
     [](UnitTower& t) {
       t.type = Type::SupportTower;
       // The fifth value is the HP regeneration. The zero buffs before it print nothing.
       t.buff = BuffStat{0, 0, 0, 0, 2};
       // None of these effects may show: a support tower lists its buffs only.
       Effects(t);
     },
     "Renegerate HP by 2.0 per seconds\n"},
    {"SupportBuffs",
     [](UnitTower& t) {
       t.type = Type::SupportTower;
       // The second to fourth values are damage, cooldown and range, but the text lists range
       // before cooldown.
       t.buff = BuffStat{0, 0.1f, 0.15f, 0.2f, 0};
     },
     "Buff damage by 10.0%\nBuff range by 20.0%\nReduce CD by 15.0%\n"},
    {"ResourceEveryIndex",
     [](UnitTower& t) {
       t.type = Type::ResourceTower;
       // Incomes pair with the level's resources by index, so 5 goes to Gold and 0 to Gem. A zero
       // income still gets its line, unlike a zero cost in the hover rows.
       t.incomes = {5, 0};
       t.cooldown = 10;
       Effects(t);
     },
     "Increase Gold by 5 for every 10.0sec\nIncrease Gem by 0 for every 10.0sec\n"},
    {"BlockNone",
     [](UnitTower& t) {
       t.type = Type::Block;
       // Damage and cooldown are set to show that a block prints nothing even when it has figures.
       t.damageMin = t.damageMax = 5;
       t.cooldown = 1;
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Types, TowerFigures, ::testing::ValuesIn(kFigures),
                         [](const ::testing::TestParamInfo<FiguresCase>& i) { return std::string(i.param.name); });

// This label takes no tower argument and reads the current selection, so it must cope with there
// being none.
TEST_F(TowerPanelTest, CriticalLabelReadsTheSelectedTower) {
  EXPECT_EQ(ui->AddCriticalLabel(), "") << "no tower selected";
  ui->currentSelectedTower = Standing(Crit(0.25f, 1.5f, 0));
  EXPECT_EQ(ui->AddCriticalLabel(), "critical chance: 25%\ncritical bonus: 150%\n");
}

// ---- the layout ----

struct Screen {
  const char* name;
  // Floats, so that dividing by the 800 x 480 reference size keeps its fraction.
  float w, h;
};

class TowerPanelLayout : public TowerPanelTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TowerPanelLayout, RectanglesFollowTheScreen) {
  const float W = GetParam().w, H = GetParam().h;
  const float sx = W / 800, sy = H / 480;
  // Set before the selection, so the frame that is examined was laid out at this size.
  gui().SetScreenSize(W, H);
  UnitTower* t = Standing([](UnitTower& u) {
    u.damageMin = u.damageMax = 12;
    // A cone gets both the priority and the direction row, so every control of the panel is there
    // to be measured.
    u.targetingArea = Area::DirectionalCone;
  });
  Select(t);

  // Below about 536 pixels of height the rows and buttons rise until the
  // buttons end above the resource bar (its top 25 above the bottom, 3 of
  // margin), and the panel ends with them.
  const float lift = std::max(0.0f, 90 * sy + 405 + 35 - (H - 28));
  EXPECT_EQ(lift > 0, H < 536);
  // At 800 x 480 this is x 540, y 90, width 250 and height 362, so the panel ends at 452.
  const Rect panel{W - 260 * sx, 90 * sy, 250 * sx, lift > 0 ? H - 28 - 90 * sy : 450 * sy};
  EXPECT_EQ(ui->towerUIRect, panel);
  int boxes = 0;
  // Adds one for each box with exactly the panel's rectangle. The panel is expected to be drawn as
  // three boxes on top of each other.
  for (const Call* c : gui().FindAll(Kind::Box)) boxes += c->screen == panel;
  EXPECT_EQ(boxes, 3);

  // The column and the two heading lines scale with the screen, while the rows and buttons below
  // keep fixed pixel sizes. At 800 x 480, F is 560 and L is 110; at 1600 x 960 they are 1120 and
  // 220.
  const float F = W - 240 * sx, w = 290 * sx, hl = 20 * sy, L = 110 * sy;
  const Call* name = gui().FindLabel("Bolt");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->screen, (Rect{F, L, w, hl}));
  EXPECT_EQ(name->style.fontSize, 16);
  EXPECT_EQ(name->style.fontStyle, FontStyle::Bold);
  EXPECT_EQ(name->style.textColor, kYellow);
  const Call* level = gui().FindLabel("Level: 1");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->screen, (Rect{F, L + hl, w, hl}));
  EXPECT_EQ(level->style.fontSize, 13);
  EXPECT_EQ(level->style.textColor, kRed);

  // The figures already end in one line break; two more set off the tower's own text.
  const std::string text = "Damage: 12.0\n\n\nShoots.";
  const Call* figures = gui().FindLabel(text);
  ASSERT_NE(figures, nullptr);
  // Measured with the same skin and width the label should use, so the expected height follows the
  // font instead of being a fixed number.
  const float height = gui().CalcHeight(GuiContent(text), gui().Skin().label, 200);
  EXPECT_GT(height, 0);
  // Wrapped at the width it is measured at, inside the panel (the name's
  // column, w, runs past the screen's edge at 800 pixels).
  EXPECT_EQ(figures->screen, (Rect{F, L + hl + 30, 200, height}));
  EXPECT_LE(figures->screen.x + figures->screen.w, W);

  // Tops of the first targeting row and of the buttons. At 800 x 480 they are 287 and 417, so the
  // buttons end at 447, above the limit of 455. At 1600 x 960 they are 455 and 585.
  const float Z = 90 * sy + 275 - lift, K = 90 * sy + 405 - lift;
  EXPECT_LE(K + 30, H - 25) << "Upgrade and Sell stay on the screen, above the resource bar";
  ASSERT_NE(gui().FindLabel("Targeting Priority:"), nullptr);
  EXPECT_EQ(gui().FindLabel("Targeting Priority:")->screen, (Rect{F, Z, 120, 30}));
  ASSERT_NE(gui().FindButton("Nearest"), nullptr);
  EXPECT_EQ(gui().FindButton("Nearest")->screen, (Rect{F + 120, Z - 3, 100, 30}));
  ASSERT_NE(gui().FindLabel("Targeting Direction:"), nullptr);
  EXPECT_EQ(gui().FindLabel("Targeting Direction:")->screen, (Rect{F, Z + 30, 120, 30}));
  const std::vector<const Call*> sliders = gui().FindAll(Kind::Slider);
  ASSERT_EQ(sliders.size(), 1u);
  EXPECT_EQ(sliders[0]->screen, (Rect{F + 120, Z + 34, 100, 30}));
  EXPECT_EQ(sliders[0]->min, 0);
  // The range stops at 359 because 360 would be the same direction as 0.
  EXPECT_EQ(sliders[0]->max, 359);

  const Call* upgrade = gui().FindButton("Upgrade");
  const Call* sell = gui().FindButton("Sell");
  ASSERT_NE(upgrade, nullptr);
  ASSERT_NE(sell, nullptr);
  EXPECT_EQ(upgrade->screen, (Rect{F, K, 100, 30}));
  // The tooltips tell the two buttons apart for the hover rows; they are not text for the player.
  EXPECT_EQ(upgrade->tooltip, "1");
  EXPECT_EQ(sell->screen, (Rect{F + 110, K, 100, 30}));
  EXPECT_EQ(sell->tooltip, "2");
}

const Screen kScreens[] = {{"At800x480", 800, 480}, {"At1600x960", 1600, 960}};
INSTANTIATE_TEST_SUITE_P(Sizes, TowerPanelLayout, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& i) { return std::string(i.param.name); });

TEST_F(TowerPanelTest, NoTowerNoPanel) {
  engine.RunFrame();
  EXPECT_EQ(gui().FindButton("Sell"), nullptr);
  // With no selection, nothing at all is drawn, not even an empty panel box.
  EXPECT_TRUE(gui().LastFrame().calls.empty());
}

// ---- targeting rows ----

struct RowsCase {
  const char* name;
  Type type;
  Area area;
  bool prioritySwitch, directionSwitch;
  // The expected rows; the fields above are the inputs.
  bool priorityRow, directionRow;
};

class TowerPanelRows : public TowerPanelTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(TowerPanelRows, ShownByTypeAreaAndSwitch) {
  const RowsCase& c = GetParam();
  // The switches are set before the selection, so the frame being read already follows them.
  ui->enableTargetPrioritySwitch = c.prioritySwitch;
  ui->enableTargetDirectionSwitch = c.directionSwitch;
  Select(Standing([&](UnitTower& u) {
    u.type = c.type;
    u.targetingArea = c.area;
  }));
  EXPECT_EQ(gui().FindLabel("Targeting Priority:") != nullptr, c.priorityRow);
  EXPECT_EQ(gui().FindButton("Nearest") != nullptr, c.priorityRow);
  const Call* direction = gui().FindLabel("Targeting Direction:");
  EXPECT_EQ(direction != nullptr, c.directionRow);
  EXPECT_EQ(gui().FindAll(Kind::Slider).size(), c.directionRow ? 1u : 0u);
  // The direction row moves up into the place of a missing priority row.
  if (direction) {
    // At 800 x 480 the rows stand 78 pixels higher than on a tall screen.
    EXPECT_EQ(direction->screen.y, 90 + 275 - 78 + (c.priorityRow ? 30 : 0));
  }
}

// In these cases only turrets and directional AOE towers get rows. Priority is offered for a cone
// or all-around area but not for a straight line; direction is offered for a cone or a straight
// line but not for all-around. Turning a switch off removes its own row and leaves the other.
const RowsCase kRows[] = {
    {"TurretCone", Type::TurretTower, Area::DirectionalCone, true, true, true, true},
    {"TurretStraightLine", Type::TurretTower, Area::StraightLine, true, true, false, true},
    {"TurretAllAround", Type::TurretTower, Area::AllAround, true, true, true, false},
    {"DirectionalAoeAllAround", Type::DirectionalAOETower, Area::AllAround, true, true, true, false},
    {"DirectionalAoeCone", Type::DirectionalAOETower, Area::DirectionalCone, true, true, true, true},
    {"AoeTower", Type::AOETower, Area::DirectionalCone, true, true, false, false},
    {"SupportTower", Type::SupportTower, Area::DirectionalCone, true, true, false, false},
    {"PrioritySwitchOff", Type::TurretTower, Area::DirectionalCone, false, true, false, true},
    {"DirectionSwitchOff", Type::TurretTower, Area::DirectionalCone, true, false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, TowerPanelRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

// ---- the priority cycle and the direction slider ----

TEST(TowerPanelPriority, NextInTheCycle) {
  // Four priorities form a ring; First lies outside it and maps to itself.
  const std::pair<Priority, Priority> steps[] = {{Priority::Nearest, Priority::Weakest},
                                                 {Priority::Weakest, Priority::Toughest},
                                                 {Priority::Toughest, Priority::Random},
                                                 {Priority::Random, Priority::Nearest},
                                                 {Priority::First, Priority::First}};
  for (const auto& [from, to] : steps)
    EXPECT_EQ(UI::NextTargetPriority(static_cast<int>(from)), static_cast<int>(to))
        << "from " << EnumNames<Priority>::names[static_cast<size_t>(from)];
}

TEST_F(TowerPanelTest, PriorityButtonWalksTheCycleOnTheTower) {
  UnitTower* t = Standing();
  Select(t);
  // Lists the value expected after each click, starting from Nearest, and ends where it began to
  // prove that the cycle closes.
  for (Priority next : {Priority::Weakest, Priority::Toughest, Priority::Random, Priority::Nearest}) {
    // Read before the click, because the button is found by the caption of the priority it is
    // about to replace.
    const char* shown = EnumNames<Priority>::names[static_cast<size_t>(t->targetPriority)];
    ASSERT_TRUE(Click(shown)) << shown;
    EXPECT_EQ(t->targetPriority, next) << "after " << shown;
    engine.RunFrame();
    EXPECT_NE(gui().FindButton(EnumNames<Priority>::names[static_cast<size_t>(next)]), nullptr);
  }
}

TEST_F(TowerPanelTest, FirstStaysFirst) {
  UnitTower* t = Standing([](UnitTower& u) { u.targetPriority = Priority::First; });
  Select(t);
  ASSERT_TRUE(Click("First"));
  engine.RunFrame();
  EXPECT_EQ(t->targetPriority, Priority::First);
  EXPECT_NE(gui().FindButton("First"), nullptr);
}

TEST_F(TowerPanelTest, DirectionSliderTurnsTheTower) {
  UnitTower* t = Standing([](UnitTower& u) {
    u.targetingArea = Area::DirectionalCone;
    // Differs from 0, so the slider's value is shown to come from the tower.
    u.targetingDirection = 10;
  });
  Select(t);
  const std::vector<const Call*> sliders = gui().FindAll(Kind::Slider);
  ASSERT_EQ(sliders.size(), 1u);
  EXPECT_FLOAT_EQ(sliders[0]->value, 10);
  ASSERT_TRUE(driver.SetSlider(sliders[0], 180));
  engine.RunFrame();
  // The slider's step is its range over the pixels of its track.
  EXPECT_NEAR(t->targetingDirection, 180, 6);
  // Uses the angle the tower really got, not 180, so the slider's coarse step does not affect this
  // check. An angle of 0 points along +x and 90 along +z.
  const float rad = glm::radians(t->targetingDirection);
  EXPECT_NEAR(t->scanDirection.x, std::cos(rad), 1e-3f) << "the scan follows";
  EXPECT_NEAR(t->scanDirection.z, std::sin(rad), 1e-3f);
}

// ---- Upgrade and Sell ----

struct ButtonsCase {
  const char* name;
  bool built;
  int level, cap;
  bool upgrade, sell;
};

class TowerPanelButtons : public TowerPanelTest, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(TowerPanelButtons, OfferedByState) {
  const ButtonsCase& c = GetParam();
  Select(Standing([&](UnitTower& u) {
    u.built = c.built;
    u.level = c.level;
    u.levelCap = c.cap;
  }));
  EXPECT_EQ(gui().FindButton("Upgrade") != nullptr, c.upgrade);
  EXPECT_EQ(gui().FindButton("Sell") != nullptr, c.sell);
}

// Sell needs only a finished tower. Upgrade also needs a level below the cap, so at 3 of 3 only
// Sell remains.
const ButtonsCase kButtons[] = {
    {"BelowCap", true, 1, 3, true, true},
    {"AtCap", true, 3, 3, false, true},
    {"Building", false, 1, 3, false, false},
    {"BuildingAtCap", false, 3, 3, false, false},
};
INSTANTIATE_TEST_SUITE_P(States, TowerPanelButtons, ::testing::ValuesIn(kButtons),
                         [](const ::testing::TestParamInfo<ButtonsCase>& i) { return std::string(i.param.name); });

// What a frame showed where the cost rows stand: texts and pictures, in
// draw order, as "text@x,y" and "picture@x,y".
std::vector<std::string> RowsOf(const CoreGui& gui, float K) {
  std::vector<std::string> out;
  for (const CoreGui::Call& c : gui.LastFrame().calls) {
    // Keeps the 80 pixels above the buttons. With K at 585 that is 505 up to but not including
    // 585, which leaves out the buttons themselves and the targeting rows at 455 and 485.
    if (c.screen.y >= K || c.screen.y < K - 80) continue;
    const std::string at = "@" + std::to_string(static_cast<int>(c.screen.x)) + "," +
                           std::to_string(static_cast<int>(c.screen.y));
    // A label without text is kept as "?" so that a stray empty row fails the comparison instead
    // of vanishing.
    if (c.kind == CoreGui::CallKind::Label) out.push_back(c.text.empty() ? "?" + at : c.text + at);
    if (c.kind == CoreGui::CallKind::Texture) out.push_back("picture" + at);
  }
  return out;
}

struct CostCase {
  const char* name;
  bool sell;
  bool goldPicture;
  std::vector<int> upgradeCost;
  std::vector<std::string> rows;  // at 1600 x 960: F = 1120, K = 585
};

class TowerPanelCosts : public TowerPanelTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(TowerPanelCosts, RowsWhileHovered) {
  const CostCase& c = GetParam();
  // The resource list keeps this texture's address, so it must live until the last frame of the
  // case has been drawn.
  Texture coin;
  coin.id = 7;
  // Only Gold gets a picture. Gem stays without one, so a single case covers both kinds of row.
  if (c.goldPicture) (*resources->resources)[0].icon = &coin;
  TallScreen();
  Select(Standing([&](UnitTower& u) {
    u.upgradeStat[0].costs = c.upgradeCost;
    u.towerValue = {30, 7};  // half back: 15 and 3
  }));
  const float K = 585;
  EXPECT_TRUE(RowsOf(gui(), K).empty()) << "nothing before the hover";
  Hover(gui().FindButton(c.sell ? "Sell" : "Upgrade"));
  EXPECT_EQ(RowsOf(gui(), K), c.rows);
  EXPECT_EQ(gui().Tooltip(), "") << "the panel clears the tooltip it read";
  if (c.goldPicture) {
    const std::vector<const Call*> pictures = gui().FindAll(Kind::Texture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->image, coin.id);
    EXPECT_EQ(pictures[0]->screen.w, 25);
    EXPECT_EQ(pictures[0]->screen.h, 25);
  }
}

// Rows stack upwards from the buttons: one row stands at 559, two at 534 and 554. A zero cost
// takes no place, so its neighbour moves down to 559. The rows start 10 pixels in from their own
// button, 1130 for Upgrade and 1240 for Sell. A picture replaces the resource's name and moves the
// amount 25 right and 3 down.
const CostCase kCosts[] = {
    {"UpgradeNames", false, false, {20, 3}, {" - 20Gold@1130,534", " - 3Gem@1130,554"}},
    {"UpgradePicture", false, true, {20, 3}, {"picture@1130,534", "- 20@1155,537", " - 3Gem@1130,554"}},
    {"UpgradeSkipsZero", false, false, {20, 0}, {" - 20Gold@1130,559"}},
    {"SellNames", true, false, {20, 3}, {" + 15Gold@1240,534", " + 3Gem@1240,554"}},
    {"SellPicture", true, true, {20, 3}, {"picture@1240,534", "+ 15@1265,537", " + 3Gem@1240,554"}},
};
INSTANTIATE_TEST_SUITE_P(Hover, TowerPanelCosts, ::testing::ValuesIn(kCosts),
                         [](const ::testing::TestParamInfo<CostCase>& i) { return std::string(i.param.name); });

// ---- clicks on a real tower ----

int Purse(const ResourceManager& r, size_t i) { return (*r.resources)[i].value; }

TEST_F(TowerPanelTest, UpgradeClickSpendsAndLevelsUpAfterTheBuild) {
  UnitTower* t = Real();
  ASSERT_EQ(t->GetLevel(), 1);
  TallScreen();
  Select(t);
  ASSERT_TRUE(Click("Upgrade"));
  // Paid on the click, before the build ends: 200 - 20 here and 50 - 3 below.
  EXPECT_EQ(Purse(*resources, 0), 180);
  EXPECT_EQ(Purse(*resources, 1), 47);
  EXPECT_FALSE(t->IsBuilt());
  engine.RunFrame();
  EXPECT_EQ(gui().FindButton("Upgrade"), nullptr) << "hidden while it builds";
  EXPECT_EQ(gui().FindButton("Sell"), nullptr);
  // The limit turns a build that never finishes into a failed check instead of an endless loop.
  for (int i = 0; i < 60 && !t->IsBuilt(); ++i) engine.RunFrame();
  EXPECT_TRUE(t->IsBuilt());
  EXPECT_EQ(t->GetLevel(), 2);
  engine.RunFrame();
  EXPECT_NE(gui().FindLabel("Level: 2"), nullptr);
  EXPECT_NE(gui().FindButton("Upgrade"), nullptr);
}

TEST_F(TowerPanelTest, SellClickRefundsAndTheTowerGoes) {
  UnitTower* t = Real();
  t->towerValue = {30, 7};
  TallScreen();
  Select(t);
  ASSERT_TRUE(Click("Sell"));
  EXPECT_EQ(Purse(*resources, 0), 200) << "the refund comes when the sale ends";
  // The selection reads as null once the tower is gone, which is how the end of the sale is
  // noticed. The pointer t must not be used after this loop.
  for (int i = 0; i < 120 && ui->currentSelectedTower.get(); ++i) engine.RunFrame();
  EXPECT_EQ(ui->currentSelectedTower.get(), nullptr) << "the tower is gone";
  // Half of the tower's value, rounded down: 200 + 30 / 2 = 215, and for the second resource 50 +
  // 7 / 2 = 53.
  EXPECT_EQ(Purse(*resources, 0), 215);
  EXPECT_EQ(Purse(*resources, 1), 53);
  engine.RunFrame();
  EXPECT_EQ(gui().FindButton("Sell"), nullptr);
}

TEST_F(TowerPanelTest, RefusedUpgradePostsTheTowersText) {
  UnitTower* t = Real();
  (*resources->resources)[0].value = 5;
  TallScreen();
  Select(t);
  ASSERT_TRUE(Click("Upgrade"));
  // Exactly one message is expected. The checks below make sure that a refusal changes neither the
  // level, the built state nor the purse.
  EXPECT_EQ(ui->msgList, (std::vector<std::string>{"Insufficient Resource"}));
  EXPECT_EQ(t->GetLevel(), 1);
  EXPECT_TRUE(t->IsBuilt());
  EXPECT_EQ(Purse(*resources, 0), 5) << "nothing paid";
}

// ---- in a level, through the interface's own pass ----

class TowerPanelInLevel : public UITest {
 protected:
  int Gold() const { return ResourceManager::GetResourceVal(0); }
  // Tests the condition before each frame and once more after the last, so success in the final
  // permitted frame still counts. It returns false when the frames run out.
  bool RunUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) engine.RunFrame();
    return done();
  }
};

// Built from the build menu with a key, picked on the battlefield, upgraded
// and sold with the panel's buttons: the presses on the panel stay the
// panel's, and the sale's end takes the panel away.
TEST_F(TowerPanelInLevel, BuiltPickedUpgradedAndSold) {
  gui().SetScreenSize(1600, 960);  // the button row fits (TowerPanelTest::TallScreen)
  Start();
  ClickScreen(Screen(glm::vec3(0)));
  ASSERT_TRUE(ui->buildMenu);
  ASSERT_FALSE(ui->currentBuildList.empty());
  // The menu's list holds indices into the tower list. The ID is taken while the menu is still
  // open, to compare with the tower that gets built.
  const int first = BuildManager::GetTowerList()[static_cast<size_t>(ui->currentBuildList[0])]->prefabID;
  engine.RunFrame();
  input().TapKey(Key::Digit1);
  engine.RunFrame();
  UnitTower* t = BuildManager::LastBuiltTower();
  ASSERT_NE(t, nullptr) << "1 builds the menu's first tower";
  EXPECT_EQ(t->prefabID, first);
  ASSERT_TRUE(RunUntil([&] { return t->IsBuilt(); }));

  ClickScreen(Screen(t->transform().position()));
  ASSERT_EQ(ui->currentSelectedTower.get(), t);
  engine.RunFrame();
  EXPECT_NE(gui().FindLabel(t->unitName), nullptr);
  EXPECT_NE(ui->towerUIRect, Rect{});

  // Gold and price are both read before the click, which spends the one and starts the change of
  // level behind the other.
  const int gold = Gold();
  const int price = t->GetCost()[0];
  ASSERT_TRUE(Click("Upgrade"));
  EXPECT_EQ(ui->currentSelectedTower.get(), t) << "a press on the panel is not a battlefield click";
  EXPECT_EQ(Gold(), gold - price);
  ASSERT_TRUE(RunUntil([&] { return t->IsBuilt(); }));
  EXPECT_EQ(t->GetLevel(), 2);
  // The buttons are hidden during the build, so a frame must draw them again before Sell can be
  // clicked.
  engine.RunFrame();

  const int before = Gold();
  // Read while the tower still exists; after the sale there is nothing left to ask.
  const int refund = t->GetTowerSellValue()[0];
  EXPECT_GT(refund, 0);
  ASSERT_TRUE(Click("Sell"));
  ASSERT_TRUE(RunUntil([&] { return ui->currentSelectedTower.get() == nullptr; }));
  EXPECT_EQ(Gold(), before + refund);
  engine.RunFrame();
  // The rectangle must be emptied along with the panel, not left at its last place.
  EXPECT_EQ(ui->towerUIRect, Rect{});
  EXPECT_EQ(gui().FindButton("Sell"), nullptr);
}

}  // namespace
}  // namespace rd::test
