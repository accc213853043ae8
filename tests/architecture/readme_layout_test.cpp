// The README's layout table names folders a newcomer can open: every path in
// its first column exists, every folder under src/ has a row, and what the
// text lists as still to come does not exist yet (once it does, it belongs
// in the table). Planted READMEs show each check failing.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace rd {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One line per mismatch between the "## Layout" section of `readme` and the
// tree at `root`.
std::vector<std::string> LayoutMismatches(const std::string& readme, const fs::path& root) {
  std::vector<std::string> found;
  std::vector<std::string> rows, toCome;
  std::istringstream in(readme);
  std::string line;
  bool inLayout = false, inToCome = false;
  const std::regex row(R"(^\|\s*`([^`]+)`\s*\|)");
  const std::regex name("`([^`]+/)`");
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inLayout = line == "## Layout";
      inToCome = false;
      continue;
    }
    if (!inLayout) continue;
    if (line.rfind("Still to come", 0) == 0) inToCome = true;
    if (line.empty()) inToCome = false;
    std::smatch m;
    if (std::regex_search(line, m, row)) rows.push_back(m[1]);
    if (!inToCome) continue;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it)
      toCome.push_back((*it)[1]);
  }
  if (rows.empty()) found.push_back("no table rows under \"## Layout\"");
  for (const std::string& r : rows)
    if (!fs::exists(root / r)) found.push_back("row " + r + ": no such path");
  for (const std::string& t : toCome)
    if (fs::exists(root / t)) found.push_back("still to come " + t + ": exists, give it a row");
  std::vector<std::string> folders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root / "src", ec))
    if (entry.is_directory()) folders.push_back("src/" + entry.path().filename().string() + "/");
  std::sort(folders.begin(), folders.end());
  for (const std::string& folder : folders) {
    bool listed = false;
    for (const std::string& r : rows) listed = listed || r == folder || r.rfind(folder, 0) == 0;
    if (!listed) found.push_back(folder + ": no row");
  }
  return found;
}

TEST(ReadmeLayout, PlantedMismatchesAreFound) {
  const fs::path root = fs::temp_directory_path() / ("redoubt-readme-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* d : {"src/core", "src/extra", "src/later", "apps"}) fs::create_directories(root / d);
  const std::string readme =
      "# Game\n\n## Layout\n\n| Path | What |\n| --- | --- |\n"
      "| `src/core/` | here |\n| `src/gone/` | not here |\n| `apps/` | here |\n\n"
      "Still to come: `src/later/` and\n`src/never/`.\n\n## Next\n\n| `src/elsewhere/` | another table |\n";
  EXPECT_EQ(LayoutMismatches(readme, root),
            (std::vector<std::string>{"row src/gone/: no such path", "still to come src/later/: exists, give it a row",
                                      "src/extra/: no row", "src/later/: no row"}));
  fs::remove_all(root);
}

TEST(ReadmeLayout, TableMatchesTheTree) {
  const fs::path root = REDOUBT_SOURCE_DIR;
  const std::vector<std::string> found = LayoutMismatches(ReadFile(root / "README.md"), root);
  EXPECT_TRUE(found.empty()) << "README.md, section \"## Layout\":\n" << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace rd
