// The perk catalogue reader on hand-written files (attribute rules, counts,
// icons, and the faults that leave the level without perks), the assembly
// of a level's catalogue, and the shipped catalogue itself.
#include "perks/perk_catalogue.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "level/services/icon_list.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd {
namespace {

// A throw-away content folder with an icon list of two perk images (the
// shipped resource icons, so no new picture is needed) and whatever
// catalogue a test writes.
class PerkContent {
 public:
  PerkContent() {
    static std::atomic<int> counter{0};  // process lifetime: keeps the folders of one run apart
    // The process ID keeps test processes that run at the same time apart, as the counter does
    // within one process.
    root_ = std::filesystem::temp_directory_path() /
            ("redoubt-perk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process IDs are reused, so a folder left by a run that ended early may have this name. It is
    // cleared so that no old catalogue is read.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Textures");
    std::filesystem::copy(std::filesystem::path(REDOUBT_CONTENT_DIR) / "Textures/ResourceIcons",
                          root_ / "Textures/ResourceIcons", std::filesystem::copy_options::recursive);
    // Positions in perkIconList are what the icon attributes refer to: 0 is Gold and 1 is Gem.
    Write("PrefabList/IconList.json", R"({"name": "IconList", "components": {"IconList": {
      "rscIconList": [], "perkIconList": ["Textures/ResourceIcons/Gold", "Textures/ResourceIcons/Gem"]}}})");
  }
  ~PerkContent() {
    // The overload with an error code does not throw on a failed removal. An exception leaving a
    // destructor would end the whole test run.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A copy would remove the same folder a second time, possibly while the first object still needs
  // it.
  PerkContent(const PerkContent&) = delete;
  PerkContent& operator=(const PerkContent&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void Write(const std::string& relative, const std::string& text) const {
    // Parent folders are made on demand, and an existing file is overwritten, so one test can
    // write the catalogue many times. Binary mode keeps the bytes as given on every platform.
    std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::filesystem::path root_;
};

// Gives each test its own content folder, an engine on it and the two known images. Tests of
// single attributes call Parse on a string; those about the file and its log line go through
// ReadFile.
class PerkCatalogueTest : public ::testing::Test {
 protected:
  PerkCatalogueTest() {
    icons = IconList::Load(engine);
    // If the list did not load as written, both pointers stay null. Tests that compare images
    // assert on gem first, since otherwise null would equal null and prove nothing.
    if (icons && icons->perkIconList.size() == 2) {
      gold = icons->perkIconList[0];
      gem = icons->perkIconList[1];
    }
  }
  std::vector<Perk> ReadFile(const std::string& text) {
    content.Write("PrefabList/Perk.xml", text);
    return PerkCatalogue::Read(engine);
  }

  // Must stand before the engine: members are built in this order, so the folder and its icon list
  // exist when the engine gets the root. On the way out the engine goes first, then the folder.
  PerkContent content;
  Engine engine{EngineOptions{content.root()}};
  const IconList* icons = nullptr;
  const Texture* gold = nullptr;
  const Texture* gem = nullptr;
};

// ---- one perk's attributes -------------------------------------------------

TEST_F(PerkCatalogueTest, APerksAttributesAreReadInOrderByName) {
  ASSERT_NE(gem, nullptr);
  struct Case {
    const char* element;
    std::function<void(const Perk&)> check;
  };
  // Lambdas cannot capture members by name, so the two that compare images capture these local
  // copies by value.
  const Texture* const g1 = gold;
  const Texture* const g2 = gem;
  // Each element is parsed by itself into a fresh perk, so a check looks just at the fields its
  // attributes touch. The last case covers number forms: a leading or trailing point is accepted,
  // and -0 compares equal to 0.
  const Case cases[] = {
      {R"(<p valueCount="2" a="0.5" b="3"/>)",
       [](const Perk& p) {
         // The count takes the next two attributes by position, whatever they are called: a gives
         // 0.5 and b gives 3.
         EXPECT_EQ(p.valueCount, 2);
         EXPECT_EQ(p.value, (std::vector<float>{0.5f, 3}));
       }},
      {R"(<p prereqCount="0" ID="5" name="Rally" waveMin="2" perkMin="1"/>)",
       [](const Perk& p) {
         // A count of 0 takes nothing, so the ID right after it is read as an ordinary attribute.
         EXPECT_TRUE(p.prereq.empty());
         EXPECT_EQ(p.ID, 5);
         EXPECT_EQ(p.name, "Rally");
         EXPECT_EQ(p.waveMin, 2);
         EXPECT_EQ(p.perkMin, 1);
       }},
      {R"(<p/>)",
       [](const Perk& p) {
         // No attributes at all: these are the defaults a perk keeps for whatever its element
         // leaves out.
         EXPECT_EQ(p.ID, 0);
         EXPECT_EQ(p.type, _PerkType::TowerUnlockNew);
         EXPECT_EQ(p.towerID, -1);
         EXPECT_EQ(p.abilityID, -1);
         EXPECT_EQ(p.abilitySID, -1);
         EXPECT_EQ(p.costs, std::vector<int>{0});
         EXPECT_TRUE(p.value.empty());
         EXPECT_TRUE(p.enableInlvl);
         EXPECT_FALSE(p.unlocked);
         EXPECT_FALSE(p.repeatable);
         EXPECT_EQ(p.icon, nullptr);
       }},
      // SetType is not run: the flags stay off whatever the type.
      {R"(<p type="39" abilityID="8" enableASID="1" abilitySID="0"/>)",
       [](const Perk& p) {
         EXPECT_EQ(p.type, _PerkType::AbilityUnlockNew);
         EXPECT_EQ(p.abilityID, 8);
         EXPECT_TRUE(p.enableAbilityS);
         EXPECT_FALSE(p.enableAbility);
         EXPECT_EQ(p.abilitySID, 0);
       }},
      {R"(<p enableASID="2" repeat="0"/>)",
       [](const Perk& p) {
         // Just "1" switches this flag on. A 2 reads as off here, while for modTypeVal it is a
         // fault.
         EXPECT_FALSE(p.enableAbilityS);
         EXPECT_FALSE(p.repeatable);
       }},
      {R"(<p icon="1" iconUL="0" iconN="a" iconULN="b" iconUAN="c"/>)",
       [g1, g2](const Perk& p) {
         // Index 1 is the second image, gem, and index 0 is gold. iconUA is not given, so that
         // image stays null; Parse does not fill it from icon, which is left to Assemble.
         EXPECT_EQ(p.icon, g2);
         EXPECT_EQ(p.iconUnlocked, g1);
         EXPECT_EQ(p.iconUnavailable, nullptr);
         EXPECT_EQ(p.iconName, "a");
         EXPECT_EQ(p.iconUnlockedName, "b");
         EXPECT_EQ(p.iconUnavailableName, "c");
       }},
      {R"(<p icon="2" iconUA="-1" iconUL="99999"/>)",
       [](const Perk& p) {
         // With two images the valid indices are 0 and 1, so 2 is the first one past the end. An
         // index out of range gives no image but is not a fault; the perk is still read.
         EXPECT_EQ(p.icon, nullptr);
         EXPECT_EQ(p.iconUnavailable, nullptr);
         EXPECT_EQ(p.iconUnlocked, nullptr);
       }},
      {R"(<p type="57" valueCount="1" v="2"/>)",
       [](const Perk& p) {
         EXPECT_EQ(p.TypeNumber(), 57);
         EXPECT_EQ(p.value, std::vector<float>{2});
       }},
      // The values after a count are looked at by name again: here they
      // also set the ID and the wave minimum.
      {R"(<p costCount="2" ID="30" waveMin="4"/>)",
       [](const Perk& p) {
         EXPECT_EQ(p.costs, (std::vector<int>{30, 4}));
         EXPECT_EQ(p.ID, 30);
         EXPECT_EQ(p.waveMin, 4);
       }},
      // A count inside another count's values is read as a value and then,
      // its own turn come, as a count.
      {R"(<p valueCount="1" costCount="2" a="5" b="1"/>)",
       [](const Perk& p) {
         // Traced: valueCount takes one attribute, costCount with its "2", so value is {2}. Then
         // costCount takes a and b, so costs is {5, 1}.
         EXPECT_EQ(p.value, std::vector<float>{2});
         EXPECT_EQ(p.costs, (std::vector<int>{5, 1}));
       }},
      {R"(<p costCount="2" c0="120" c1="1" rscCount="2" r0="-0.15" r1="0" abilityGCount="3" g0="0" g1="1" )"
       R"(g2="8" prereqCount="2" q0="3" q1="1" modTypeVal="1" modTypeRsc="1" repeat="1" towerID="7" )"
       R"(desp="Costs &amp; more" unknown="x"/>)",
       [](const Perk& p) {
         EXPECT_EQ(p.costs, (std::vector<int>{120, 1}));
         EXPECT_EQ(p.rsc, (std::vector<float>{-0.15f, 0}));
         EXPECT_EQ(p.abilityGroup, (std::vector<int>{0, 1, 8}));
         EXPECT_EQ(p.prereq, (std::vector<int>{3, 1}));
         EXPECT_EQ(p.modTypeVal, _ModifierType::percentage);
         EXPECT_EQ(p.modTypeRsc, _ModifierType::percentage);
         EXPECT_TRUE(p.repeatable);
         EXPECT_EQ(p.towerID, 7);
         // The XML entity arrives decoded, and the unknown attribute after it is passed over
         // without a fault.
         EXPECT_EQ(p.desp, "Costs & more");
         EXPECT_EQ(p.valueCount, 0);
       }},
      {R"(<p valueCount="4" a="-1.25" b=".5" c="5." d="-0"/>)",
       [](const Perk& p) { EXPECT_EQ(p.value, (std::vector<float>{-1.25f, 0.5f, 5, 0})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    std::string error;
    std::vector<Perk> perks =
        PerkCatalogue::Parse(std::string("<something>") + c.element + "</something>", icons, &error);
    // Stops here on a refused element, since the check below would index an empty list.
    ASSERT_EQ(perks.size(), 1u) << error;
    c.check(perks[0]);
  }
}

TEST_F(PerkCatalogueTest, PerksKeepFileOrderAndTheElementNameIsNotRead) {
  std::string error;
  std::vector<Perk> perks =
      PerkCatalogue::Parse(R"(<something><a ID="3"/><perk ID="1"/><b ID="2"/></something>)", nullptr, &error);
  ASSERT_EQ(perks.size(), 3u);
  EXPECT_EQ(perks[0].ID, 3);
  EXPECT_EQ(perks[1].ID, 1);
  EXPECT_EQ(perks[2].ID, 2);
  // A root without children is a valid catalogue of no perks. An empty result therefore does not
  // tell a fault from an empty file; the error text does.
  EXPECT_TRUE(PerkCatalogue::Parse("<something/>", nullptr, &error).empty());
  EXPECT_TRUE(error.empty()) << error;
}

// ---- faults: the whole file is refused -------------------------------------

TEST_F(PerkCatalogueTest, AFaultAnywhereLeavesNoPerksAndOneLineNamingTheFile) {
  const std::string file = (content.root() / "PrefabList/Perk.xml").string();
  struct Case {
    std::string text;
    // A part of the expected message. Some cases leave out the start or the end, so it is searched
    // for rather than compared whole.
    std::string says;
  };
  const auto in = [](const std::string& perks) { return "<something>" + perks + "</something>"; };
  // Perks are numbered from 0, so "perk 2" is the third element. Integers too large for an int are
  // refused, not wrapped. The last case holds 262144 spaces plus 23 characters of tags, which puts
  // it just over the 256 KiB limit (262144 bytes).
  const Case cases[] = {
      {in(R"(<p/><p/><x valueCount="2" a="1"/>)"),
       ": perk 2 (element 'x'), attribute 'valueCount': 2 values expected after it, 1 found"},
      {in(R"(<p costCount="1"/>)"), "attribute 'costCount': 1 values expected after it, 0 found"},
      {in(R"(<p prereqCount="-1" a="0"/>)"), "attribute 'prereqCount': a count of 0 or more expected, found '-1'"},
      {in(R"(<p ID="1x"/>)"), "perk 0 (element 'p'), attribute 'ID': an integer expected, found '1x'"},
      {in(R"(<p ID="+1"/>)"), "attribute 'ID': an integer expected, found '+1'"},
      {in(R"(<p waveMin=" 2"/>)"), "attribute 'waveMin': an integer expected, found ' 2'"},
      {in(R"(<p type="99999999999"/>)"), "attribute 'type': an integer expected"},
      {in(R"(<p icon="0.5"/>)"), "attribute 'icon': an integer expected, found '0.5'"},
      {in(R"(<p valueCount="1" v="1,5"/>)"),
       "attribute 'v': a number expected (value 1 of 'valueCount'), found '1,5'"},
      {in(R"(<p rscCount="2" a="0" b="1e3"/>)"), "attribute 'b': a number expected (value 2 of 'rscCount')"},
      {in(R"(<p valueCount="1" v="nan"/>)"), "found 'nan'"},
      {in(R"(<p valueCount="1" v="."/>)"), "found '.'"},
      {in(R"(<p valueCount="1" v="1e50"/>)"), "found '1e50'"},
      {in(R"(<p abilityGCount="1" g="0.5"/>)"), "an integer expected (value 1 of 'abilityGCount'), found '0.5'"},
      {in(R"(<p modTypeVal="2"/>)"), "attribute 'modTypeVal': 0 (value) or 1 (percentage) expected, found '2'"},
      {in("<p/><!-- locked --><p/>"), ": perk 1: an element expected, found a comment"},
      {in("<p/>stray"), ": perk 1: an element expected, found text"},
      {"<perks><p/></perks>", ": expected the element <something> first, found the element <perks>"},
      {"<!-- perks --><something><p/></something>", "found a comment"},
      {"<?xml version=\"1.0\"?><something><p/></something>", "found an XML declaration"},
      {"<something><p ID=\"1\"></something>", ": not valid XML at line 1, column "},
      {"", ": not valid XML at "},
      {"<something>" + std::string(size_t{256} << 10, ' ') + "</something>",
       "expected a perk catalogue of at most 256 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // A new capture for each case, so the count below covers this read alone.
    LogCapture log;
    // Sound perks ahead of the fault are dropped too: the first case has two of them before the
    // bad element.
    EXPECT_TRUE(ReadFile(c.text).empty());
    ASSERT_EQ(log.lines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests that the line
    // begins with the file's path.
    EXPECT_EQ(log.lines()[0].rfind(file, 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(c.says), std::string::npos) << log.lines()[0];
  }
}

TEST_F(PerkCatalogueTest, AGoodFileReadsSilentlyAndAMissingOneSaysSo) {
  {
    // The braces end each capture before the next one starts, so the three reads are judged
    // separately.
    LogCapture log;
    std::vector<Perk> perks = ReadFile(R"(<something><p ID="1" icon="0"/><p ID="2"/></something>)");
    ASSERT_EQ(perks.size(), 2u);
    EXPECT_EQ(perks[0].icon, gold);
    EXPECT_TRUE(log.lines().empty());
  }
  {
    LogCapture log;
    EXPECT_TRUE(ReadFile("<something/>").empty());
    EXPECT_TRUE(log.lines().empty());
  }
  // The same engine has just read this file twice, so an empty result also shows that Read does
  // not hand back an earlier catalogue.
  std::filesystem::remove(content.root() / "PrefabList/Perk.xml");
  LogCapture log;
  EXPECT_TRUE(PerkCatalogue::Read(engine).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("PrefabList/Perk"), std::string::npos) << log.lines()[0];
}

TEST_F(PerkCatalogueTest, WithoutAnIconListThePerksHaveNoImages) {
  std::filesystem::remove(content.root() / "PrefabList/IconList.json");
  // The fixture's engine loaded the icon list in the constructor, before it was removed. A second
  // engine starts without it.
  Engine bare{EngineOptions{content.root()}};
  content.Write("PrefabList/Perk.xml", R"(<something><p ID="1" icon="0"/></something>)");
  std::vector<Perk> perks = PerkCatalogue::Read(bare);
  ASSERT_EQ(perks.size(), 1u);
  // With the list in place, index 0 would have given gold.
  EXPECT_EQ(perks[0].icon, nullptr);
}

// ---- assembly --------------------------------------------------------------

Perk WithId(int id) {
  // Everything else keeps its default, above all unlocked off and enableInlvl on, which the checks
  // on untouched perks rely on.
  Perk p;
  p.ID = id;
  return p;
}

TEST_F(PerkCatalogueTest, TheLevelsSettingsReachThePerkWithTheSameIdWhereverItStands) {
  Perk setting = WithId(4);
  setting.unlocked = true;
  Perk hidden = WithId(9);
  hidden.enableInlvl = false;
  // Puts perk 4 first, second and third in turn: at 0 the order is 4, 1, 2, 9 and at 2 it is 1, 2,
  // 4, 9. The list is built anew each time because Assemble changes it in place.
  for (size_t at = 0; at < 3; ++at) {
    SCOPED_TRACE(at);
    std::vector<Perk> loaded = {WithId(1), WithId(2), WithId(9)};
    loaded.insert(loaded.begin() + static_cast<long>(at), WithId(4));
    // The settings stand in another order than the perks, so matching by position would fail. ID
    // 77 belongs to no loaded perk and must not affect the others.
    PerkCatalogue::Assemble(loaded, {hidden, setting, WithId(77)}, 2);
    for (size_t i = 0; i < loaded.size(); ++i) {
      EXPECT_EQ(loaded[i].unlocked, loaded[i].ID == 4) << i;
      EXPECT_EQ(loaded[i].enableInlvl, loaded[i].ID != 9) << i;
    }
  }
}

TEST_F(PerkCatalogueTest, AssemblyFillsMissingImagesFromTheIconAndSizesCostsToTheResourceKinds) {
  ASSERT_NE(gem, nullptr);
  std::vector<Perk> loaded(4);
  loaded[0].icon = gold;
  loaded[1].icon = gold;
  loaded[1].iconUnlocked = gem;
  // One cost more than there are resource kinds: the third is cut off and the first two stay.
  loaded[1].costs = {10, 2, 7};
  loaded[2].iconUnavailable = gem;  // no icon: the other stays unset
  // No costs at all: filled up with zeros to one for each kind.
  loaded[3].costs = {};
  loaded[3].rsc = {0.1f};
  PerkCatalogue::Assemble(loaded, {}, 2);
  EXPECT_EQ(loaded[0].iconUnlocked, gold);
  EXPECT_EQ(loaded[0].iconUnavailable, gold);
  // An image the perk already has is kept; only the missing one is taken from the icon.
  EXPECT_EQ(loaded[1].iconUnlocked, gem);
  EXPECT_EQ(loaded[1].iconUnavailable, gold);
  EXPECT_EQ(loaded[2].iconUnlocked, nullptr);
  EXPECT_EQ(loaded[2].iconUnavailable, gem);
  // The default costs hold a single 0, which grows to two entries.
  EXPECT_EQ(loaded[0].costs, (std::vector<int>{0, 0}));
  EXPECT_EQ(loaded[1].costs, (std::vector<int>{10, 2}));
  EXPECT_EQ(loaded[3].costs, (std::vector<int>{0, 0}));
  EXPECT_EQ(loaded[3].rsc, std::vector<float>{0.1f});  // per-resource amounts are the readers' business
}

// ---- the shipped catalogue -------------------------------------------------

TEST(ShippedPerkCatalogueTest, LoadsSilentlyWithEveryKindAndATreeOfEarlierPositions) {
  Engine shipped(EngineOptions{REDOUBT_CONTENT_DIR});
  // Starts after the engine is built, so only lines logged by the read count.
  LogCapture log;
  std::vector<Perk> perks = PerkCatalogue::Read(shipped);
  // The message is evaluated only when the check fails, so the first line is not touched while the
  // list is empty.
  EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
  ASSERT_FALSE(perks.empty());
  // No level settings are passed, so this just fills missing images and sizes the costs to two
  // kinds, which the loop below checks.
  PerkCatalogue::Assemble(perks, {}, 2);

  std::set<int> kinds, ids;
  bool greaterStrike = false, repair = false;
  for (size_t i = 0; i < perks.size(); ++i) {
    const Perk& p = perks[i];
    SCOPED_TRACE(p.name);
    kinds.insert(p.TypeNumber());
    // Inserting an ID that is already in the set reports false, which exposes a duplicate.
    EXPECT_TRUE(ids.insert(p.ID).second) << "ID " << p.ID << " twice";
    EXPECT_FALSE(p.name.empty());
    EXPECT_FALSE(p.desp.empty());
    EXPECT_NE(p.icon, nullptr);
    EXPECT_NE(p.iconUnavailable, nullptr);
    EXPECT_EQ(p.costs.size(), 2u);
    EXPECT_TRUE(p.RequireResource());
    // Each value the kind uses is written out, and no more.
    Perk kind;
    // A blank perk given the same type serves as the yardstick: SetType fills in its value count
    // and flags. The flags are taken from here because reading a file does not set them.
    kind.SetType(p.type);
    EXPECT_EQ(p.valueCount, kind.valueCount);
    EXPECT_EQ(p.value.size(), static_cast<size_t>(p.valueCount));
    if (kind.enableRsc) {
      EXPECT_EQ(p.rsc.size(), 2u);
    }
    if (kind.enableTower) {
      EXPECT_TRUE(p.towerID >= 0 && p.towerID <= 11) << p.towerID;
    }
    if (kind.enableAbilityGroup) {
      EXPECT_FALSE(p.abilityGroup.empty());
      for (int a : p.abilityGroup) EXPECT_TRUE(a >= 0 && a <= 8) << a;
    }
    // Prerequisites are positions in the catalogue, not IDs. Each must be lower than the perk's
    // own position, so the first perk can have none and no cycle can form.
    for (int q : p.prereq) EXPECT_TRUE(q >= 0 && static_cast<size_t>(q) < i) << q;
    if (p.type == _PerkType::TowerUnlockNew) {
      EXPECT_EQ(p.towerID, 7);
    }
    if (p.type == _PerkType::AbilityUnlockNew) {
      // One kind covers two sorts of unlock, told apart by this flag. Each sort must name its own
      // ability, and the two booleans record that both were met.
      if (p.enableAbilityS) {
        EXPECT_EQ(p.abilityID, 8);
        EXPECT_EQ(p.abilitySID, 0);
        greaterStrike = true;
      } else {
        EXPECT_EQ(p.abilityID, 7);
        repair = true;
      }
    }
  }
  // Runs after the loop, when the set is complete, and names each kind number that no perk uses.
  for (int t = 0; t < kPerkTypeCount; ++t) EXPECT_TRUE(kinds.count(t)) << "no perk of kind " << t;
  // Without these two, a catalogue lacking either sort of unlock would pass, as its checks in the
  // loop would not run.
  EXPECT_TRUE(greaterStrike);
  EXPECT_TRUE(repair);
}

}  // namespace
}  // namespace rd
