// Selecting, aiming and using an ability: the status codes the interface
// answers with, the indicator that follows the pointer, the fresh target
// point every use needs, and what a use spends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_test_support.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"

namespace rd::test {
namespace {

// These cases go through the steps of a use: select, take a target point from a screen position,
// then activate either by number or by position, the latter using the selected ability.
// SelectAbility and ActivateAbility answer 0 on success, 1 while cooling down, 2 when energy is
// short, 3 when resources are short and -1 when there is no such ability, selection or target
// point. CheckTriggerPoint stores the point that the next use consumes. Cooldowns, energy and Gem
// are set by hand before a call so that one cause at a time decides the answer.
class AbilitySelection : public AbilityTest {};

TEST_F(AbilitySelection, AnswersEachRefusalWithItsCodeAndChangesNothing) {
  struct Case {
    const char* name;
    float energy;
    float cooldown;  // of the case's ability
    int gem;
    int index;  // into the offered list
    int expected;
  };
  // Ability 0 costs 40 energy; ability 1 costs 20 energy and 2 Gem.
  const Case cases[] = {
      {"equal energy is not enough", 40, 0, 5, 0, 2},
      {"just above the cost", 40.5f, 0, 5, 0, 0},
      {"cooling down", 100, 0.1f, 5, 0, 1},
      {"cooldown is tested before energy", 0, 3, 0, 1, 1},
      {"resources short", 100, 0, 1, 1, 3},
      {"resources enough", 100, 0, 2, 1, 0},
      {"below the list", 100, 0, 5, -1, -1},
      {"past the list", 100, 0, 5, 4, -1},
  };
  Manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows reuse ability 0 and 1, and selecting the one still selected would answer 100 and drop
    // it.
    AbilityManager::UnselectAbility();
    manager->energy = c.energy;
    // Cooldowns set by earlier rows would otherwise carry over into this one.
    for (Ability* a : AbilityManager::GetActiveAbilityList()) a->cooldown = 0;
    // Two rows pass -1 and 4 on purpose, which must not reach the lookup in the list of four.
    if (c.index >= 0 && c.index < 4) Offered(static_cast<size_t>(c.index)).cooldown = c.cooldown;
    SetGem(c.gem);
    EXPECT_EQ(AbilityManager::SelectAbility(c.index), c.expected);
    EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), c.expected == 0 ? c.index : -1);
    // Selecting spends nothing even when it succeeds; energy and Gem go only with a use.
    EXPECT_EQ(manager->energy, c.energy);
    EXPECT_EQ(ResourceManager::GetResourceVal(1), c.gem);
  }
}

TEST_F(AbilitySelection, SelectingTheSelectedAbilityAgainUnselectsIt) {
  Manager();
  // The catalogue writes a cooldown of 5 s for this ability, yet it can be selected at once, so a
  // written cooldown does not survive the manager's start.
  ASSERT_EQ(AbilityManager::SelectAbility(3), 0);
  Object* shown = manager->currentIndicator.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->activeSelf());

  // Code 100 marks the toggle. The indicator is only switched off, not destroyed, so it can still
  // be read below.
  EXPECT_EQ(AbilityManager::SelectAbility(3), 100);
  EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), -1);
  EXPECT_FALSE(shown->activeSelf());
}

TEST_F(AbilitySelection, ShowsTheDefaultIndicatorScaledToEachAbilityAndAnOwnOneAsItIs) {
  Manager();
  Object* fallback = manager->indicator.get();
  ASSERT_NE(fallback, nullptr);
  ASSERT_EQ(AbilityManager::SelectAbility(3), 0);  // range 4
  EXPECT_EQ(manager->currentIndicator.get(), fallback);
  // The scale is the range divided by 5, with the height left at 1. The indicator's disc is 10
  // wide, so 0.8 makes it 8 across, the diameter of a circle of range 4.
  EXPECT_EQ(fallback->transform().localScale(), glm::vec3(0.8f, 1, 0.8f));

  SetGem(5);
  ASSERT_EQ(AbilityManager::SelectAbility(1), 0);  // its own indicator, range 3
  Object* own = manager->currentIndicator.get();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, fallback);
  EXPECT_FALSE(fallback->activeSelf());
  EXPECT_TRUE(own->activeSelf());
  // The ability's own indicator is scaled by the same rule: 3 / 5 = 0.6.
  EXPECT_EQ(own->transform().localScale(), glm::vec3(0.6f, 1, 0.6f));
  EXPECT_EQ(own->transform().parent(), &manager->transform());
  EXPECT_EQ(own->layer(), LayerManager::LayerOverlay());
  // The content gives this indicator a SphereCollider, so an empty list shows that the manager
  // took it off.
  EXPECT_TRUE(own->GetComponents<Collider>().empty());

  // The indicator follows the pointer's ground point, and leaves sight on a miss.
  AbilityManager::ShowIndicator(Screen(glm::vec3(2, 0, -3)));
  EXPECT_NEAR(own->transform().position().x, 2, 1e-3);
  EXPECT_NEAR(own->transform().position().z, -3, 1e-3);
  AbilityManager::ShowIndicator(glm::vec2(-5000, -5000));
  EXPECT_EQ(own->transform().position(), AbilityManager::kNoTrigger);
}

TEST_F(AbilitySelection, EveryUseNeedsAFreshTargetPoint) {
  Manager();
  manager->energy = 100;
  LogCapture log;

  EXPECT_EQ(AbilityManager::ActivateAbility(3), -1);  // nothing taken yet
  ASSERT_TRUE(Aim(glm::vec3(1, 0, 1)));
  EXPECT_NEAR(AbilityManager::GetTriggerPos().x, 1, 1e-3);
  EXPECT_EQ(AbilityManager::ActivateAbility(3), 0);
  // Without this the refusal could be put down to the cooldown; now only the used-up point is left
  // as a cause.
  Offered(3).cooldown = 0;
  EXPECT_EQ(AbilityManager::ActivateAbility(3), -1);
  EXPECT_EQ(manager->energy, 75);  // the refused use spent nothing

  // A miss moves the point out of sight and takes nothing.
  EXPECT_FALSE(AbilityManager::CheckTriggerPoint(glm::vec2(-5000, -5000)));
  EXPECT_EQ(AbilityManager::GetTriggerPos(), AbilityManager::kNoTrigger);
  EXPECT_EQ(AbilityManager::ActivateAbility(3), -1);

  // Three refusals were logged: before the first point, after the point was spent and after the
  // miss.
  const std::vector<std::string> expected(3, "Check for a trigger position before you activate ability");
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(AbilitySelection, TakesTargetPointsOnPlatformsAndTerrainThroughEverythingElse) {
  Manager();
  auto box = [&](glm::vec3 at, int layer) {
    Object* o = engine.CreatePrimitive(PrimitiveKind::Cube, "Box");
    o->SetLayer(layer);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(glm::vec3(2, 0.2f, 2));
  };
  // The cube is 0.2 high and centred at y = 1, so a point on the platform lies at 1.1.
  box(glm::vec3(-4, 1, -4), LayerManager::LayerPlatform());
  box(glm::vec3(4, 5, 4), LayerManager::LayerTower());
  box(glm::vec3(4, 3, -4), LayerManager::LayerCreep());
  engine.RunFrame();

  ASSERT_TRUE(Aim(glm::vec3(-4, 0, -4)));
  EXPECT_NEAR(AbilityManager::GetTriggerPos().y, 1.1f, 1e-3);
  // The tower and creep boxes hang above these ground points. Even in perspective from height 40,
  // the line to x = 4 crosses height 5 at x = 3.5, inside the box's 3 to 5, so a result of 0 means
  // the ray went through it.
  for (glm::vec3 at : {glm::vec3(4, 0, 4), glm::vec3(4, 0, -4)}) {
    ASSERT_TRUE(Aim(at));
    EXPECT_NEAR(AbilityManager::GetTriggerPos().y, 0, 1e-3);
  }
}

TEST_F(AbilitySelection, UsingTheSelectedAbilityEndsTheSelection) {
  Manager();
  manager->energy = 100;
  ASSERT_EQ(AbilityManager::SelectAbility(3), 0);
  Object* shown = manager->currentIndicator.get();
  ASSERT_TRUE(Aim(glm::vec3(0)));
  // This overload takes a position and uses whichever ability is selected.
  EXPECT_EQ(AbilityManager::ActivateAbility(AbilityManager::GetTriggerPos()), 0);
  EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), -1);
  EXPECT_FALSE(shown->activeSelf());
  EXPECT_EQ(Offered(3).usedCount, 1);
  EXPECT_EQ(Offered(3).cooldown, Offered(3).cdDuration);
  // With nothing selected there is nothing to use.
  ASSERT_TRUE(Aim(glm::vec3(0)));
  // A fresh point was taken just before, so -1 here comes from the missing selection.
  EXPECT_EQ(AbilityManager::ActivateAbility(glm::vec3(0)), -1);
}

TEST_F(AbilitySelection, ANotReadyUseReturnsItsCodeAndSpendsNothing) {
  Manager();
  manager->energy = 100;
  SetGem(1);  // ability 1 wants 2 Gem
  ASSERT_TRUE(Aim(glm::vec3(0)));
  EXPECT_EQ(AbilityManager::ActivateAbility(1), 3);
  EXPECT_EQ(manager->energy, 100);
  // A refusal must not start the cooldown either.
  EXPECT_EQ(Offered(1).cooldown, 0);

  SetGem(3);
  // The point is taken again so that this use does not depend on whether the refusal kept the old
  // one.
  ASSERT_TRUE(Aim(glm::vec3(0)));
  EXPECT_EQ(AbilityManager::ActivateAbility(1), 0);
  // Costs are listed by resource: the 2 for Gem leaves 3 - 2 = 1, and the 0 for Gold leaves it at
  // 100.
  EXPECT_EQ(ResourceManager::GetResourceVal(1), 1);
  EXPECT_EQ(ResourceManager::GetResourceVal(0), 100);
}

// The price is cost times the modifier minus the value, not below 0: 40 * 0.5 - 5 = 15 leaves 45
// of 60, and 40 - 50 counts as 0 and leaves 60.
struct SpendCase {
  const char* name;
  float costModifier, costValue;
  float cost, energy;
  float left;
};

class AbilitySpend : public AbilityTest, public ::testing::WithParamInterface<SpendCase> {};

TEST_P(AbilitySpend, SpendsTheModifiedCostNeverBelowNothingAndStaysInRange) {
  const SpendCase& c = GetParam();
  Manager();
  AbilityManager::energyCostModifier = c.costModifier;
  AbilityManager::energyCostValue = c.costValue;
  Offered(3).energy = c.cost;
  manager->energy = c.energy;
  std::vector<float> heard;
  Subscription s = AbilityManager::onUpdateEnergyE.Subscribe([&](float e) { heard.push_back(e); });

  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  EXPECT_FLOAT_EQ(manager->energy, c.left);
  // One event carries the new amount, even in the row where the discount brings the price to 0 and
  // the amount stays at 60.
  EXPECT_EQ(heard, std::vector<float>{manager->energy});
}

// In the row with modifier 3 the price of 120 exceeds the 60 at hand, yet the use goes through
// because 60 is above the unmodified 40. The bar then stops at 0.
INSTANTIATE_TEST_SUITE_P(Costs, AbilitySpend,
                         ::testing::Values(SpendCase{"HalfLessFive", 0.5f, 5, 40, 60, 45},
                                           SpendCase{"DiscountPastTheCost", 1, 50, 40, 60, 60},
                                           SpendCase{"DoubledPastTheEnergy", 3, 0, 40, 60, 0},
                                           SpendCase{"Plain", 1, 0, 40, 60, 20}),
                         [](const ::testing::TestParamInfo<SpendCase>& info) { return std::string(info.param.name); });

TEST_F(AbilitySelection, AFreeAbilityRaisesNoEnergyEvent) {
  Manager();
  // The ability's own cost is 0 here, unlike a cost that a discount brings down to 0, which still
  // raises the event.
  Offered(3).energy = 0;
  manager->energy = 50;
  int heard = 0;
  Subscription s = AbilityManager::onUpdateEnergyE.Subscribe([&](float) { ++heard; });
  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  EXPECT_EQ(heard, 0);
}

TEST_F(AbilitySelection, FindsTheCreepUnderThePointer) {
  Manager();
  UnitCreep* creep = CreepAt(glm::vec3(3, 0, -2));
  // The creep was moved after it was made, so a frame runs before the pointer looks for it.
  engine.RunFrame();
  EXPECT_EQ(AbilityManager::GetCreep(Screen(glm::vec3(3, 0, -2))), creep);
  EXPECT_EQ(AbilityManager::GetCreep(Screen(glm::vec3(-6, 0, 6))), nullptr);
  // This damages the creep directly, with no ability, energy or target point involved: 100 - 15 =
  // 85.
  AbilityManager::SingleDamage(*creep, 15);
  EXPECT_EQ(creep->GetCurrentHP(), 85);
}

}  // namespace
}  // namespace rd::test
