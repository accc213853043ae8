// The designer's check of a perk catalogue: the game program pointed at a
// copy of the content whose PrefabList/Perk.xml was rewritten, asked for two
// frames of the ability and perk trial and a dump. The dump must show the
// catalogue as the game read it from that copy (not the shipped one) under
// the perk manager's allPerkList, by field name; a file the reader refuses
// gives an empty list and a log line naming the file and the attribute.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "platform/core/value.h"

namespace {

namespace fs = std::filesystem;
using rd::test::ProgramRun;
using rd::test::ReadDump;
using rd::test::TempFile;

// A copy of the shipped content with `perkXml` as its perk catalogue.
fs::path ContentWith(const std::string& name, const std::string& perkXml) {
  const fs::path dir = TempFile("content-" + name);
  fs::remove_all(dir);
  fs::copy(REDOUBT_CONTENT_DIR, dir, fs::copy_options::recursive);
  std::ofstream(dir / "PrefabList" / "Perk.xml", std::ios::binary | std::ios::trunc) << perkXml;
  return dir;
}

const rd::Value* PerkList(const rd::Value& dump) {
  for (const rd::Value& o : dump.Find("objects")->items())
    if (const rd::Value* pm = o.Find("components")->Find("PerkManager")) return pm->Find("allPerkList");
  return nullptr;
}

struct ExpectedPerk {
  int id;
  const char* name;
  const char* type;
  std::vector<double> value;
  std::vector<int> costs;
  std::vector<int> prereq;
};

struct Case {
  const char* name;
  const char* xml;
  std::vector<ExpectedPerk> perks;
  const char* logLine;  // a part of a line the log must hold, or empty
};

class PerkCatalogueDump : public testing::TestWithParam<Case> {};

TEST_P(PerkCatalogueDump, TheDumpShowsTheCatalogueReadFromTheContentFolder) {
  const Case& c = GetParam();
  const fs::path content = ContentWith(c.name, c.xml);
  const fs::path dump = TempFile(std::string("perks-") + c.name + ".json");
  const ProgramRun r = rd::test::RunProgram("--headless --quiet --content " + content.string() +
                                            " --scene ExAbilityPerkTrial --frames 2 --dump " + dump.string());
  ASSERT_EQ(r.code, 0) << r.output;
  const rd::Value d = ReadDump(dump);
  const rd::Value* list = PerkList(d);
  ASSERT_NE(list, nullptr) << "no perk manager in the dump";
  ASSERT_EQ(list->items().size(), c.perks.size());
  for (size_t i = 0; i < c.perks.size(); ++i) {
    const rd::Value& p = list->items()[i];
    const ExpectedPerk& e = c.perks[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.Find("ID")->AsInt(), e.id);
    EXPECT_EQ(p.Find("name")->AsString(), e.name);
    EXPECT_EQ(p.Find("type")->AsString(), e.type);
    ASSERT_EQ(p.Find("value")->items().size(), e.value.size());
    for (size_t k = 0; k < e.value.size(); ++k) EXPECT_FLOAT_EQ(p.Find("value")->items()[k].AsDouble(), e.value[k]);
    // Sized to the level's two resource kinds.
    ASSERT_EQ(p.Find("costs")->items().size(), e.costs.size());
    for (size_t k = 0; k < e.costs.size(); ++k) EXPECT_EQ(p.Find("costs")->items()[k].AsInt(), e.costs[k]);
    ASSERT_EQ(p.Find("prereq")->items().size(), e.prereq.size());
    for (size_t k = 0; k < e.prereq.size(); ++k) EXPECT_EQ(p.Find("prereq")->items()[k].AsInt(), e.prereq[k]);
  }
  if (*c.logLine) {
    bool found = false;
    for (const rd::Value& l : d.Find("log")->items())
      found = found || l.AsString().find(c.logLine) != std::string::npos;
    EXPECT_TRUE(found) << "no log line with: " << c.logLine;
  }
}

const Case kCases[] = {
    {"Retuned",
     R"(<something>
  <perk ID="5" name="Thick Walls" type="2" modTypeVal="1" valueCount="1" v0="0.25" costCount="1" c0="90"/>
  <perk ID="9" name="Faster Guns" type="3" modTypeVal="0" valueCount="1" v0="4" costCount="2" c0="10" c1="2" prereqCount="1" p0="0"/>
</something>)",
     {{5, "Thick Walls", "TowerBuffHP", {0.25}, {90, 0}, {}}, {9, "Faster Guns", "TowerBuffAttack", {4}, {10, 2}, {0}}},
     ""},
    {"Unreadable",
     R"(<something>
  <perk ID="5" name="Thick Walls" type="2" valueCount="1" v0="0,25"/>
</something>)",
     {},
     "PrefabList/Perk.xml: perk 0"},
};

INSTANTIATE_TEST_SUITE_P(Files, PerkCatalogueDump, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
