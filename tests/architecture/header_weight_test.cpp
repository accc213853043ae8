// component.h is included by every component type's header, so what it pulls
// in is paid by most of the tree. Its include closure (the quoted includes
// under src/, followed through) must stay free of all of glm, of
// <functional> and of the field registry; those belong in the .cpp files
// that use them. A planted tree shows a heavy include found two levels down.
#include <filesystem>
#include <fstream>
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

// "via a.h -> b.h: <functional>" for every banned include reachable from
// `header` (relative to `src`).
std::vector<std::string> HeavyIncludes(const fs::path& src, const std::string& header,
                                       const std::set<std::string>& banned) {
  std::vector<std::string> found;
  std::set<std::string> seen;
  const std::regex include(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
  // Depth first, carrying the chain so a finding says how it got there.
  std::vector<std::vector<std::string>> stack{{header}};
  while (!stack.empty()) {
    std::vector<std::string> chain = std::move(stack.back());
    stack.pop_back();
    if (!seen.insert(chain.back()).second) continue;
    std::ifstream in(src / chain.back());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string name = m[2];
      const std::string shown = m[1] == "<" ? "<" + name + ">" : "\"" + name + "\"";
      if (banned.count(shown)) {
        std::string via;
        for (const std::string& c : chain) via += (via.empty() ? "" : " -> ") + c;
        found.push_back("via " + via + ": " + shown);
      }
      if (m[1] == "\"" && fs::exists(src / name)) {
        std::vector<std::string> next = chain;
        next.push_back(name);
        stack.push_back(std::move(next));
      }
    }
  }
  return found;
}

const std::set<std::string> kBanned = {"<glm/glm.hpp>", "<glm/gtc/quaternion.hpp>", "<functional>",
                                       "\"platform/core/field.h\"", "\"platform/core/object.h\""};

TEST(HeaderWeight, PlantedHeavyIncludeIsFoundThroughItsChain) {
  const fs::path src = fs::temp_directory_path() / ("redoubt-weight-" + std::to_string(::getpid()));
  fs::remove_all(src);
  fs::create_directories(src / "core");
  std::ofstream(src / "core/top.h") << "#pragma once\n#include <string>\n#include \"core/mid.h\"\n";
  std::ofstream(src / "core/mid.h") << "#pragma once\n#include \"core/low.h\"\n#include \"core/top.h\"\n";
  std::ofstream(src / "core/low.h") << "#pragma once\n#  include <functional>\n";
  EXPECT_EQ(HeavyIncludes(src, "core/top.h", kBanned),
            std::vector<std::string>{"via core/top.h -> core/mid.h -> core/low.h: <functional>"});
  fs::remove_all(src);
}

TEST(HeaderWeight, ComponentHeaderStaysLight) {
  const fs::path src = fs::path(REDOUBT_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::exists(src / "platform/core/component.h"));
  const std::vector<std::string> found = HeavyIncludes(src, "platform/core/component.h", kBanned);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace rd
