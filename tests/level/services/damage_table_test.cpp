/*
 * Checks the static armor and damage lists and the factor looked up from them, first with tables
 * set by hand and then with tables loaded from a content folder. Loading happens when a
 * DamageTable component is created in an engine whose content root holds DamageArmorList.json. The
 * lists outlive any engine, so the fixture empties them around each test. Tests that load fill
 * them beforehand, where needed, to tell a replaced list from one left alone.
 */
#include "level/services/damage_table.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

// Owns the shared lists for the length of a test, and a temporary content folder if the test asks
// for one.
class DamageTableTest : public ::testing::Test {
 protected:
  DamageTableTest() { Clear(); }
  ~DamageTableTest() override {
    Clear();
    // The path stays empty in tests that never call Root, and those have no folder to delete.
    if (!root_.empty()) fs::remove_all(root_);
  }
  static void Clear() {
    DamageTable::armorTypes.clear();
    DamageTable::dmgTypes.clear();
  }
  // Rows are armor and columns are damage, so armor 1 against damage 0 gives 2.0 while armor 0
  // against damage 1 gives 0.5. The unequal pair would expose swapped indices.
  static void TwoByTwo() {
    DamageTable::armorTypes = {ArmorType(0, "A", "", {1.0f, 0.5f}), ArmorType(1, "B", "", {2.0f, 1.0f})};
    DamageTable::dmgTypes = {DamageType{0, "X", ""}, DamageType{1, "Y", ""}};
  }
  // A content root holding only DamageArmorList.json with `text`, or nothing.
  fs::path Root(const char* text) {
    // The process id keeps test processes running side by side out of each other's folder. A
    // second call within one test reuses the path, so the old content is removed first.
    root_ = fs::temp_directory_path() / ("redoubt_dmg_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // engine reads it.
    if (text) std::ofstream(root_ / "DamageArmorList.json") << text;
    return root_;
  }

  fs::path root_;
};

TEST_F(DamageTableTest, EmptyTableAnswersOne) { EXPECT_EQ(DamageTable::GetModifier(3, 2), 1.0f); }

TEST_F(DamageTableTest, ModifierLookupClampsNegativeIdsAndFallsBackOutsideTheTable) {
  TwoByTwo();
  struct Case {
    int armor, dmg;
    float want;
  };
  // A negative id counts as 0, so {-4, 1} reads row 0, column 1 and gives 0.5. An id past the end
  // is not clamped: {2, 0} gives 1.0, where clamping to the last row would give 2.0.
  const Case cases[] = {
      {0, 1, 0.5f}, {1, 0, 2.0f}, {-4, 1, 0.5f}, {1, -7, 2.0f}, {2, 0, 1.0f}, {0, 2, 1.0f}, {1, 1, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DamageTable::GetModifier(c.armor, c.dmg), c.want) << "armor " << c.armor << " dmg " << c.dmg;
}

TEST_F(DamageTableTest, ARowShorterThanTheDamageListAnswersOneForTheMissingColumns) {
  DamageTable::armorTypes = {ArmorType(0, "Short", "", {0.25f})};
  DamageTable::dmgTypes = {DamageType{0, "X", ""}, DamageType{1, "Y", ""}};
  EXPECT_EQ(DamageTable::GetModifier(0, 0), 0.25f);
  // Column 1 is within the damage list but beyond this row, so the lookup has to respect the row's
  // own length too.
  EXPECT_EQ(DamageTable::GetModifier(0, 1), 1.0f);
  // A factor of a damage type the list does not have is never used.
  DamageTable::armorTypes = {ArmorType(0, "Long", "", {1.0f, 0.0f, 3.0f})};
  EXPECT_EQ(DamageTable::GetModifier(0, 2), 1.0f);
}

TEST_F(DamageTableTest, UnknownIdsLogAndAnswerDefaultRecords) {
  TwoByTwo();
  LogCapture log;
  ArmorType a = DamageTable::GetArmorInfo(5);
  EXPECT_TRUE(log.Contains("ArmorType requested does not exist"));
  EXPECT_EQ(a.name, "ArmorName");
  EXPECT_EQ(a.typeID, -1);
  ASSERT_EQ(a.modifiers.size(), 1u);
  EXPECT_EQ(a.modifiers[0], 1.0f);

  // Unlike the factor lookup, the record lookup does not clamp: -1 is unknown here and does not
  // mean entry 0.
  DamageType d = DamageTable::GetDamageInfo(-1);
  EXPECT_TRUE(log.Contains("DamageType requested does not exist"));
  EXPECT_EQ(d.name, "DamageName");

  // Emptied so that the last check covers only the two valid lookups, which must log nothing.
  log.Clear();
  EXPECT_EQ(DamageTable::GetArmorInfo(1).name, "B");
  EXPECT_EQ(DamageTable::GetDamageInfo(1).name, "Y");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(DamageTableTest, ArmorConstructorsFillFactorsOfOne) {
  // The number is a count of damage types: 3 gives three factors of 1 and 0 gives none, while the
  // default constructor gives a single one.
  EXPECT_EQ(ArmorType(3).modifiers, (std::vector<float>{1, 1, 1}));
  EXPECT_TRUE(ArmorType(0).modifiers.empty());
  EXPECT_EQ(ArmorType().modifiers, (std::vector<float>{1}));
}

// The shipped table: every armor row has one factor per damage type, ids are
// the list positions, and every type is named, so a content edit that drops
// a column or mislabels a row fails here rather than in play.
TEST_F(DamageTableTest, TheGameTableLoadsWhenATableObjectIsCreated) {
  // The fixture has just emptied the lists, so whatever they hold below came from this load.
  Engine engine(EngineOptions{REDOUBT_CONTENT_DIR});
  engine.CreateObject("DamageTable")->AddComponent<DamageTable>();

  const auto& armor = DamageTable::GetAllArmorType();
  const auto& dmg = DamageTable::GetAllDamageType();
  ASSERT_GE(armor.size(), 3u);
  ASSERT_GE(dmg.size(), 3u);
  for (size_t a = 0; a < armor.size(); ++a) {
    EXPECT_EQ(armor[a].typeID, static_cast<int>(a));
    EXPECT_FALSE(armor[a].name.empty());
    EXPECT_FALSE(armor[a].desp.empty());
    ASSERT_EQ(armor[a].modifiers.size(), dmg.size()) << armor[a].name;
    // Zero is a legal factor, meaning no damage; a negative one is not.
    for (float m : armor[a].modifiers) EXPECT_GE(m, 0.0f) << armor[a].name;
  }
  for (size_t d = 0; d < dmg.size(); ++d) {
    EXPECT_EQ(dmg[d].typeID, static_cast<int>(d));
    EXPECT_FALSE(dmg[d].name.empty());
    EXPECT_FALSE(dmg[d].desp.empty());
  }
}

TEST_F(DamageTableTest, LoadingReplacesTheListsWithTheStoredRecord) {
  Engine engine(EngineOptions{Root(R"({
    "name": "DamageArmorList",
    "components": { "DamageArmorListPrefab": {
      "damageList": [ { "typeID": 0, "name": "Fire" }, { "typeID": 1, "name": "Ice" } ],
      "armorList": [ { "typeID": 0, "name": "Scale", "modifiers": [0, 2.5] } ]
    } }
  })")});
  // These lists are larger than the stored armor list, so a load that merged or appended would
  // leave more than one armor row.
  TwoByTwo();
  engine.CreateObject("Table")->AddComponent<DamageTable>();
  ASSERT_EQ(DamageTable::armorTypes.size(), 1u);
  ASSERT_EQ(DamageTable::dmgTypes.size(), 2u);
  // A stored 0 is a real factor and must not be taken for a missing one.
  EXPECT_EQ(DamageTable::GetModifier(0, 0), 0.0f);
  EXPECT_EQ(DamageTable::GetModifier(0, 1), 2.5f);
  // Armor 1 had the factor 2.0 before the load; its row is gone, so the answer falls back to 1.
  EXPECT_EQ(DamageTable::GetModifier(1, 0), 1.0f);
  EXPECT_EQ(DamageTable::GetDamageInfo(1).name, "Ice");
}

TEST_F(DamageTableTest, AMissingStoredObjectKeepsThePreviousListsAndOneWithoutARecordEmptiesThem) {
  {
    Engine engine(EngineOptions{Root(nullptr)});
    TwoByTwo();
    engine.CreateObject("Table")->AddComponent<DamageTable>();
    EXPECT_EQ(DamageTable::armorTypes.size(), 2u);
    EXPECT_EQ(DamageTable::GetModifier(0, 1), 0.5f);
  }
  Engine engine(EngineOptions{Root(R"({ "name": "DamageArmorList" })")});
  TwoByTwo();
  engine.CreateObject("Table")->AddComponent<DamageTable>();
  // Here the stored object is found but has nothing to offer, which counts as an empty table, not
  // as a failed load.
  EXPECT_TRUE(DamageTable::armorTypes.empty());
  EXPECT_TRUE(DamageTable::dmgTypes.empty());
  EXPECT_EQ(DamageTable::GetModifier(0, 1), 1.0f);
}

}  // namespace
}  // namespace rd
