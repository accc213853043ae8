/*
 * Checks how resource kinds are read from the XML catalogue, how a level fills them with amounts,
 * and how those amounts are gained, spent and carried into the next level. The fixture pairs a
 * writable content folder with its own engine; a test edits the files or the carried list first,
 * then builds a level and reads the result back through the static calls of GameControl. The
 * carried list and the current manager are static too, so they outlive a level and are reset
 * around each fixture test. Refused input is checked by the lines captured in the log as well as
 * by the amounts.
 */
#include "level/services/resource_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/control/game_control.h"
#include "level/level_test_support.h"
#include "level/services/icon_list.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd {
namespace {

std::vector<int> Amounts() { return GameControl::GetAllResourceVal(); }

std::vector<std::string> Names(const std::vector<Resource>& list) {
  std::vector<std::string> out;
  for (const Resource& r : list) out.push_back(r.name);
  return out;
}

class ResourceTest : public ::testing::Test {
 protected:
  // Members are constructed before this body and destroyed after the destructor's body, so both
  // resets run while the engine still exists. Resetting at both ends keeps a test independent of
  // what ran earlier and leaves nothing behind for the next one.
  ResourceTest() { test::ResetLevelStatics(); }
  ~ResourceTest() override { test::ResetLevelStatics(); }

  // Icons are compared by pointer in these tests, so two loads of one name through the same engine
  // have to give the same texture.
  const Texture* Icon(const char* name) {
    return engine.resources().LoadTexture(std::string("Textures/ResourceIcons/") + name, nullptr);
  }
  Resource Kind(const char* name, const char* icon, int value) {
    Resource r;
    r.name = name;
    r.icon = icon ? Icon(icon) : nullptr;
    r.value = value;
    return r;
  }
  // A level whose designer list is `designer`, the shipped catalogue being
  // Gold (icon Gold) and Gem (icon Gem).
  ResourceManager* Level(std::vector<Resource> designer, bool usePrev = false, bool accumulate = false) {
    // The callback sets the manager's fields while the level is being made, so start-up code
    // already sees them. It captures by reference and moves the designer list out, so it can run
    // only once, and only before Level returns.
    GameControl* gc = test::MakeLevel(engine, [&](GameControl&, ResourceManager& rm) {
      rm.resources = ResourceArray(std::move(designer));
      rm.useValueFromPrevLevel = usePrev;
      rm.accumulateValueFromPrevLevel = accumulate;
    });
    return gc->GetComponent<ResourceManager>();
  }
  // Writes straight into the live records, bypassing the gain and spend rules. The size check
  // comes first because the loop indexes the list by the amounts; a failed ASSERT leaves only this
  // helper, and the calling test carries on.
  void SetAmounts(std::vector<int> amounts) {
    auto& list = GameControl::GetResourceList();
    ASSERT_EQ(list.size(), amounts.size());
    for (size_t i = 0; i < amounts.size(); ++i) list[i].value = amounts[i];
  }

  // Must stay declared before the engine, whose options take its root. Members are destroyed in
  // reverse order, so the engine also goes before the content it reads.
  test::LevelContent content;
  Engine engine{EngineOptions{content.root()}};
};

// ---- the catalogue ---------------------------------------------------------

TEST(ResourceCatalogueTest, ShippedCatalogueHasMoneyAndGemsWithTheirIcons) {
  // Uses the real content directory instead of the fixture's folder, so an edit to the shipped
  // catalogue or icon list can fail this test.
  Engine shipped(EngineOptions{REDOUBT_CONTENT_DIR});
  std::vector<Resource> kinds = ReadResourceCatalogue(shipped);
  ASSERT_EQ(kinds.size(), 2u);
  const IconList* icons = IconList::Load(shipped);
  ASSERT_NE(icons, nullptr);
  ASSERT_EQ(icons->rscIconList.size(), 2u);
  EXPECT_EQ(kinds[0].name, "Gold");
  EXPECT_EQ(kinds[0].icon, icons->rscIconList[0]);
  EXPECT_EQ(kinds[0].iconName, "icon_gold");
  EXPECT_EQ(kinds[1].name, "Gem");
  EXPECT_EQ(kinds[1].icon, icons->rscIconList[1]);
  EXPECT_EQ(kinds[1].iconName, "icon_gem");
  for (const Resource& k : kinds) EXPECT_EQ(k.value, 0);
}

TEST_F(ResourceTest, CatalogueEntriesReadNameIconAndIconNameByTheRules) {
  struct Case {
    const char* entry;
    const char* name;
    int iconIndex;  // -1: unset
    const char* iconName;
  };
  const Case cases[] = {
      {R"(<r name="Wood" icon="1" iconN="wood"/>)", "Wood", 1, "wood"},
      {R"(<r other="x"/>)", "Resource", -1, ""},
      {R"(<r name="A" icon="2"/>)", "A", -1, ""},   // past the list
      {R"(<r name="A" icon="-1"/>)", "A", -1, ""},  // not a non-negative decimal
      {R"(<r name="A" icon="+1"/>)", "A", -1, ""},
      {R"(<r name="A" icon=" 1"/>)", "A", -1, ""},
      {R"(<r name="A" icon="one"/>)", "A", -1, ""},
      {R"(<r name="A" icon="99999999999999999999999"/>)", "A", -1, ""},
      // The element name is not read, and any child node is a kind.
      {R"(<!-- a note -->)", "Resource", -1, ""},
  };
  const IconList* icons = IconList::Load(engine);
  ASSERT_NE(icons, nullptr);
  // One engine serves all the rows while the file is rewritten under it, so the test also fails if
  // the reader keeps an earlier parse of the catalogue.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    content.Write("PrefabList/Resource.xml", std::string("<something>") + c.entry + "</something>");
    LogCapture log;
    std::vector<Resource> kinds = ReadResourceCatalogue(engine);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0].name, c.name);
    // The sign is tested before the cast: -1 turned into size_t would become a huge index instead
    // of meaning no icon.
    EXPECT_EQ(kinds[0].icon, c.iconIndex < 0 ? nullptr : icons->rscIconList[static_cast<size_t>(c.iconIndex)]);
    EXPECT_EQ(kinds[0].iconName, c.iconName);
    // An icon index that cannot be used is dropped silently; the kind itself is still kept.
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(ResourceTest, ABadCatalogueGivesNoKindsAndOneLineNamingTheFile) {
  const std::string file = (content.root() / "PrefabList/Resource.xml").string();
  struct Case {
    std::string text;
    std::string says;
  };
  // The rows cover a wrong root, nodes ahead of the root, broken XML and the size limit. In the
  // last one, 64 KiB of spaces is 65536 bytes, and the opening tag of 11 and closing tag of 12
  // bring it to 65559, so changing the root's name changes the expected number.
  const Case cases[] = {
      {"<resources><r name=\"Gold\"/></resources>", ": expected the element <something> first, found the element <resources>"},
      {"<?xml version=\"1.0\"?><something><r/></something>", "found an XML declaration"},
      {"<!-- kinds --><something><r/></something>", "found a comment"},
      {"<something><r name=\"Gold\"></something>", ": not valid XML at line 1, column "},
      {"", ": not valid XML at "},
      {"\x01\x02 binary", ": not valid XML at "},
      {"<something>" + std::string(size_t{64} << 10, ' ') + "</something>",
       ": expected a resource catalogue of at most 64 KiB, found 65559 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    content.Write("PrefabList/Resource.xml", c.text);
    LogCapture log;
    EXPECT_TRUE(ReadResourceCatalogue(engine).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    // With a start position of 0, rfind can match only at the very beginning, so this tests that
    // the line starts with the file's path.
    EXPECT_EQ(log.lines()[0].rfind(file, 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.says), std::string::npos) << log.lines()[0];
  }
}

TEST_F(ResourceTest, MissingCatalogueOrIconListLeavesKindsOrIconsOutWithoutCrashing) {
  content.Remove("PrefabList/IconList.json");
  std::vector<Resource> kinds = ReadResourceCatalogue(engine);
  ASSERT_EQ(kinds.size(), 2u);
  EXPECT_EQ(kinds[0].name, "Gold");
  EXPECT_EQ(kinds[0].icon, nullptr);

  content.Remove("PrefabList/Resource.xml");
  // Capturing starts after the read without an icon list, so the single expected line belongs to
  // the missing catalogue alone.
  LogCapture log;
  EXPECT_TRUE(ReadResourceCatalogue(engine).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("PrefabList/Resource"), std::string::npos);

  // A level without kinds: every non-empty cost is unaffordable and every
  // gain unconfigured.
  Level({Kind("Gold", "Gold", 100)});
  // The designer's Gold of 100 creates no kind by itself, because the level's kinds come from the
  // catalogue, which is gone here.
  EXPECT_EQ(GameControl::GetResourceCount(), 0);
  EXPECT_EQ(GameControl::GetResourceVal(), 0);
  EXPECT_FALSE(GameControl::HaveSufficientResource({1}));
  EXPECT_TRUE(GameControl::HaveSufficientResource({}));
  GameControl::GainResource(5);
  EXPECT_TRUE(log.Contains("resource type unconfigured"));
}

// ---- gains, spends and reads -----------------------------------------------

TEST_F(ResourceTest, GainsSpendsAndReadsFollowTheFloorAndUnconfiguredRules) {
  struct Case {
    const char* what;
    std::vector<int> start;
    std::function<void()> act;
    std::vector<int> expected;
    const char* logLine;  // null: nothing logged
  };
  // The floor depends on the call: 50 with a gain of -80 ends at 0 through the single-kind form
  // but at -30 through the array form. An array that is too long is not rolled back: {1, 1}
  // gaining {2, 3, 4} becomes {3, 4}, and only the third entry is refused and logged.
  const Case cases[] = {
      {"single-kind gain floors at 0", {50, 0}, [] { GameControl::GainResource(0, -80); }, {0, 0}, nullptr},
      {"kind 0 by default", {50, 0}, [] { GameControl::GainResource(7); }, {57, 0}, nullptr},
      {"second kind", {50, 0}, [] { GameControl::GainResource(1, 4); }, {50, 4}, nullptr},
      {"array gain has no floor", {50, 0}, [] { GameControl::GainResource(std::vector<int>{-80}); }, {-30, 0}, nullptr},
      {"id past the kinds", {50, 0}, [] { GameControl::GainResource(2, 5); }, {50, 0}, "resource type unconfigured"},
      {"negative id", {50, 0}, [] { GameControl::GainResource(-1, 5); }, {50, 0}, "resource type unconfigured"},
      {"array longer than the kinds keeps what came before",
       {1, 1},
       [] { GameControl::GainResource(std::vector<int>{2, 3, 4}); },
       {3, 4},
       "resource gain contain unconfigured resource type"},
      {"spend floors at 0", {100, 5}, [] { GameControl::SpendResource({30, 10}); }, {70, 0}, nullptr},
      {"spend longer than the kinds",
       {100, 5},
       [] { GameControl::SpendResource({30, 1, 1}); },
       {70, 4},
       "costs contain unconfigured resource type"},
      {"negative cost adds", {100, 5}, [] { GameControl::SpendResource({-10}); }, {110, 5}, nullptr},
  };
  Level({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetAmounts(c.start);
    // Created anew for each case after the amounts are set, so the count covers the one action
    // under test.
    test::EventCounter<> refreshed(GameControl::onResourceE);
    LogCapture log;
    c.act();
    EXPECT_EQ(Amounts(), c.expected);
    // Displays refresh after every request, rejected ones included.
    EXPECT_EQ(refreshed.count, 1);
    // Comparing the whole log demands exactly one line. In the other branch lines()[0] is
    // evaluated only when the check fails, which is when a line exists.
    if (c.logLine) EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine});
    else EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
  }
}

TEST_F(ResourceTest, SufficiencyChecksOnlyTheListedKinds) {
  Level({});
  SetAmounts({10, 2});
  struct Case {
    std::vector<int> cost;
    bool affordable;
    const char* logLine;
  };
  // With 10 and 2 in hand, a cost equal to the amount is affordable. {10, 0, 0} is refused
  // although its third cost is zero, since naming a kind that does not exist is enough.
  const Case cases[] = {
      {{10}, true, nullptr},
      {{10, 2}, true, nullptr},
      {{}, true, nullptr},
      {{11}, false, "insufficient resource"},
      {{0, 3}, false, "insufficient resource"},
      {{10, 0, 0}, false, "costs contain unconfigured resource type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.cost));
    LogCapture log;
    EXPECT_EQ(GameControl::HaveSufficientResource(c.cost), c.affordable);
    if (c.logLine) EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine});
    else EXPECT_TRUE(log.lines().empty());
  }
  EXPECT_EQ(Amounts(), (std::vector<int>{10, 2}));  // checking never spends
}

TEST_F(ResourceTest, ReadsOfKindsThatDoNotExistAnswerZero) {
  Level({});
  SetAmounts({10, 2});
  // With two kinds the valid ids are 0 and 1, so 2 is the first one past the end.
  for (int id : {-1, 2, 100}) EXPECT_EQ(GameControl::GetResourceVal(id), 0) << id;
  EXPECT_EQ(GameControl::GetResourceVal(), 10);
  EXPECT_EQ(GameControl::GetResourceVal(1), 2);
  EXPECT_EQ(GameControl::GetResourceCount(), 2);
}

// ---- initialisation and carry-over -----------------------------------------

TEST_F(ResourceTest, DesignerAmountsFillCatalogueKindsMatchedByNameAndIcon) {
  // Out of catalogue order, one kind unknown to the catalogue, and one whose
  // name matches but whose icon does not.
  Level({Kind("Gem", "Gem", 7), Kind("Stone", nullptr, 99), Kind("Gold", "Gem", 500)});
  const auto& list = GameControl::GetResourceList();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Gold", "Gem"}));
  // Gem takes its 7 despite standing first in the designer list. Gold stays at 0 because the
  // designer's 500 carries the Gem icon, and Stone is dropped.
  EXPECT_EQ(Amounts(), (std::vector<int>{0, 7}));
  EXPECT_EQ(list[0].icon, Icon("Gold"));
}

TEST_F(ResourceTest, FirstLevelAskingForCarriedAmountsFallsBackToItsOwn) {
  // Must exist before the level is made, because the fallback message is logged during that call.
  LogCapture log;
  Level({Kind("Gold", "Gold", 80), Kind("Gem", "Gem", 2)}, /*usePrev=*/true);
  EXPECT_EQ(Amounts(), (std::vector<int>{80, 2}));
  EXPECT_TRUE(log.Contains("Cant use resource value from previous level. Load default resource instead"));
}

TEST_F(ResourceTest, CarriedAmountsReplaceOrAddToTheNextLevelsStart) {
  struct Case {
    const char* what;
    bool usePrev;
    bool accumulate;
    std::vector<int> expected;
  };
  // Starting from 50 and 0 with 120 and 3 carried, replacing gives 120 and 3, while accumulating
  // gives 50 + 120 = 170 and 0 + 3 = 3.
  const Case cases[] = {
      {"replace", true, false, {120, 3}},
      {"accumulate", true, true, {170, 3}},
      {"not asked for", false, false, {50, 0}},
      {"accumulate without use is ignored", false, true, {50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case's level left in the statics, and comes before the carried list
    // is assigned so that the assignment survives.
    test::ResetLevelStatics();
    ResourceManager::resourcesA = ResourceArray({Kind("Gold", "Gold", 120), Kind("Gem", "Gem", 3)});
    LogCapture log;
    Level({Kind("Gold", "Gold", 50), Kind("Gem", "Gem", 0)}, c.usePrev, c.accumulate);
    EXPECT_EQ(Amounts(), c.expected);
    EXPECT_FALSE(log.Contains("Cant use resource value from previous level. Load default resource instead"));
  }
}

TEST_F(ResourceTest, ReplacedLevelPlaysOnTheCarriedRecordsThemselves) {
  // A carried list that is not the catalogue: kinds, order and amounts are
  // taken as they are.
  ResourceManager::resourcesA = ResourceArray({Kind("Gem", "Gem", 3), Kind("Gold", "Gold", 120), Kind("Old", nullptr, 1)});
  ResourceManager* rm = Level({}, true);
  EXPECT_TRUE(rm->resources.SharesRecordsWith(ResourceManager::resourcesA));
  EXPECT_EQ(Names(GameControl::GetResourceList()), (std::vector<std::string>{"Gem", "Gold", "Old"}));
  // Index 0 is Gem in this carried order, so spending 1 takes its 3 to 2, and the change shows in
  // the carried list because both share the records.
  GameControl::SpendResource({1});
  EXPECT_EQ((*ResourceManager::resourcesA)[0].value, 2);
}

TEST_F(ResourceTest, AccumulatingDropsCarriedKindsWithoutAMatch) {
  // Stone has no designer record to add to and vanishes, Gold has nothing carried and stays at 10,
  // and Gem becomes 1 + 3 + 9 = 13.
  ResourceManager::resourcesA = ResourceArray({Kind("Stone", nullptr, 40), Kind("Gem", "Gem", 3), Kind("Gem", "Gem", 9)});
  Level({Kind("Gold", "Gold", 10), Kind("Gem", "Gem", 1)}, true, true);
  // Both carried gems add to the first matching designer record.
  EXPECT_EQ(Amounts(), (std::vector<int>{10, 13}));
  // Unlike replacing, accumulating leaves the level on records of its own, so later spending does
  // not alter the carried list.
  EXPECT_FALSE(ResourceManager::resourceManager->resources.SharesRecordsWith(ResourceManager::resourcesA));
}

TEST_F(ResourceTest, NewSceneNotificationCarriesTheLevelsOwnRecords) {
  ResourceManager* rm = Level({Kind("Gold", "Gold", 10)});
  ResourceManager::NewSceneNotification();
  EXPECT_TRUE(ResourceManager::resourcesA.SharesRecordsWith(rm->resources));
  // The gain comes after the notification on purpose: 10 + 5 = 15 shows up in the carried list
  // only because it shares the level's records rather than holding a snapshot.
  GameControl::GainResource(5);
  EXPECT_EQ((*ResourceManager::resourcesA)[0].value, 15);
}

}  // namespace
}  // namespace rd
