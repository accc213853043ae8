// The include directions of docs/architecture.md hold for the whole tree:
// every quoted include of a file under src/ or apps/ either stays in its own
// folder or goes to a folder its row of the table lists. A planted upward
// include in a small tree shows the check failing, and the real tree passes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace rd {
namespace {

namespace fs = std::filesystem;

// Folder name (relative to src/, or "apps") -> the folders it may include.
using Table = std::map<std::string, std::set<std::string>>;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads the rows "| `folder` | `a`, `b` |" under the "Include directions"
// heading; stops at the next heading.
Table ReadTable(const std::string& doc, std::string* error) {
  Table table;
  std::istringstream in(doc);
  std::string line;
  bool inSection = false;
  const std::regex row(R"(^\|\s*`([^`]+)`\s*\|(.*)\|\s*$)");
  const std::regex name("`([^`]+)`");
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Include directions";
      continue;
    }
    std::smatch m;
    if (!inSection || !std::regex_match(line, m, row)) continue;
    std::set<std::string>& allowed = table[m[1]];
    const std::string rest = m[2];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), name); it != std::sregex_iterator(); ++it)
      allowed.insert((*it)[1]);
  }
  if (table.empty()) *error = "no rows under \"## Include directions\"";
  return table;
}

// The table row a path under src/ belongs to: the longest row name that is
// the path's folder or one of its parents. Empty when none.
std::string RowOf(const Table& table, const std::string& relPath) {
  std::string best;
  for (const auto& [folder, _] : table)
    if (relPath.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
  return best;
}

bool Allows(const std::set<std::string>& allowed, const std::string& target) {
  if (allowed.count(target)) return true;
  for (const std::string& a : allowed)
    if (a.size() > 2 && a.compare(a.size() - 2, 2, "/*") == 0 && target.rfind(a.substr(0, a.size() - 1), 0) == 0)
      return true;
  return false;
}

// Every breach, one line each: "file:line: folder includes target (path)".
std::vector<std::string> CheckTree(const fs::path& root, const Table& table) {
  std::vector<std::string> breaches;
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  auto checkFile = [&](const fs::path& file, const std::string& from) {
    std::ifstream in(file);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1];
      if (!fs::exists(root / "src" / target)) continue;  // a local or system header
      const std::string to = RowOf(table, target);
      const std::string where = fs::relative(file, root).string() + ":" + std::to_string(lineNo) + ": ";
      if (to.empty()) {
        breaches.push_back(where + "includes " + target + ", whose folder is not in the table");
      } else if (to != from && !Allows(table.at(from), to)) {
        breaches.push_back(where + from + " may not include " + to + " (" + target + ")");
      }
    }
  };
  for (const char* top : {"src", "apps"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      const std::string rel = fs::relative(p, root / "src").generic_string();
      const std::string from = std::string(top) == "apps" ? "apps" : RowOf(table, rel);
      if (from.empty() || !table.count(from)) {
        breaches.push_back(fs::relative(p, root).string() + ": its folder is not in the table");
        continue;
      }
      checkFile(p, from);
    }
  }
  std::sort(breaches.begin(), breaches.end());
  return breaches;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(LayerCheck, TreeFollowsTheArchitectureTable) {
  const fs::path root = REDOUBT_SOURCE_DIR;
  std::string error;
  const Table table = ReadTable(ReadFile(root / "docs/architecture.md"), &error);
  ASSERT_TRUE(error.empty()) << error;
  const std::vector<std::string> breaches = CheckTree(root, table);
  EXPECT_TRUE(breaches.empty()) << Join(breaches);
}

TEST(LayerCheck, PlantedUpwardIncludeFails) {
  const fs::path root = fs::temp_directory_path() / ("redoubt_layers_" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  write("src/level/control/game_control.h", "#pragma once\n");
  write("src/level/services/pool.h", "#pragma once\n");
  write("src/units/unit.cpp",
        "#include \"units/unit.h\"\n#include \"level/services/pool.h\"\n#include \"level/control/game_control.h\"\n");
  write("src/units/unit.h", "#pragma once\n#include <vector>\n");
  write("src/stray/thing.cpp", "\n");
  std::string error;
  const Table table = ReadTable(
      "## Include directions\n"
      "| Folder | May include |\n| --- | --- |\n"
      "| `level/services` | `platform/*` |\n"
      "| `units` | `level/services`, `platform/*` |\n"
      "| `level/control` | `units`, `level/services`, `platform/*` |\n"
      "## Next\n| `units` | `level/control` |\n",
      &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(table.at("units"), (std::set<std::string>{"level/services", "platform/*"}));

  const std::vector<std::string> breaches = CheckTree(root, table);
  EXPECT_EQ(breaches, (std::vector<std::string>{
                          "src/stray/thing.cpp: its folder is not in the table",
                          "src/units/unit.cpp:3: units may not include level/control (level/control/game_control.h)",
                      }));
  fs::remove_all(root);
}

TEST(LayerCheck, WildcardCoversEveryEngineFolder) {
  const std::set<std::string> allowed{"platform/*", "units"};
  EXPECT_TRUE(Allows(allowed, "platform/core"));
  EXPECT_TRUE(Allows(allowed, "platform/render"));
  EXPECT_TRUE(Allows(allowed, "units"));
  EXPECT_FALSE(Allows(allowed, "platformer"));
  EXPECT_FALSE(Allows(allowed, "level/control"));
}

}  // namespace
}  // namespace rd
