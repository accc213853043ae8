// Every parameterised suite names its cases: without a name generator the
// cases are numbered, and ctest's lines fill with parameter dumps instead of
// saying what failed. Each INSTANTIATE_TEST_SUITE_P under tests/ must pass a
// fourth argument. A planted call without one shows the check failing.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rd {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMacro = "INSTANTIATE_TEST_SUITE_P";

// Skips the literal or comment starting at `i`, if any; returns the index
// just past it, or `i` unchanged.
size_t SkipLiteral(const std::string& s, size_t i) {
  if (s.compare(i, 2, "//") == 0) return std::min(s.find('\n', i), s.size());
  if (s.compare(i, 2, "/*") == 0) {
    size_t end = s.find("*/", i + 2);
    return end == std::string::npos ? s.size() : end + 2;
  }
  if (s.compare(i, 2, "R\"") == 0) {
    size_t open = s.find('(', i + 2);
    if (open == std::string::npos) return s.size();
    std::string close(1, ')');
    close.append(s, i + 2, open - i - 2).push_back('"');
    size_t end = s.find(close, open);
    return end == std::string::npos ? s.size() : end + close.size();
  }
  if (s[i] == '"' || s[i] == '\'') {
    const char quote = s[i];
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[j] == '\\') ++j;
      else if (s[j] == quote) return j + 1;
    }
    return s.size();
  }
  return i;
}

// "file:line" of every call in `source` with fewer than four arguments.
std::vector<std::string> UnnamedSuites(const std::string& file, const std::string& source) {
  std::vector<std::string> found;
  size_t i = 0;
  while (i < source.size()) {
    if (size_t past = SkipLiteral(source, i); past != i) {
      i = past;
      continue;
    }
    if (source.compare(i, kMacro.size(), kMacro) != 0) {
      ++i;
      continue;
    }
    const size_t at = i;
    i += kMacro.size();
    while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
    if (i >= source.size() || source[i] != '(') continue;  // the name itself, not a call
    int depth = 0, args = 1;
    for (; i < source.size(); ++i) {
      if (size_t past = SkipLiteral(source, i); past != i) {
        i = past - 1;
        continue;
      }
      const char c = source[i];
      if (c == '(' || c == '{' || c == '[') ++depth;
      if (c == ')' || c == '}' || c == ']') {
        if (--depth == 0) break;
      }
      if (c == ',' && depth == 1) ++args;
    }
    if (args < 4) {
      const auto line = 1 + std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      found.push_back(file + ":" + std::to_string(line));
    }
  }
  return found;
}

TEST(TestNames, PlantedSuiteWithoutNamesIsFound) {
  const std::string source = R"src(
// INSTANTIATE_TEST_SUITE_P(Commented, Out, Values(1));
INSTANTIATE_TEST_SUITE_P(Named, A, ::testing::Values(Case{"x, y", R"({"a": (1, 2)})"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string("n"); });
INSTANTIATE_TEST_SUITE_P(Numbered, B,
                         ::testing::Values(Case{"(", 1}, Case{")", 2}));
)src";
  EXPECT_EQ(UnnamedSuites("planted.cpp", source), std::vector<std::string>{"planted.cpp:5"});
}

TEST(TestNames, EverySuiteInTheTreeNamesItsCases) {
  const fs::path root = fs::path(REDOUBT_SOURCE_DIR) / "tests";
  std::vector<std::string> unnamed;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    if (entry.path().filename() == "test_names_test.cpp") continue;  // its planted sample
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    for (const std::string& at : UnnamedSuites(fs::relative(entry.path(), root).string(), s.str()))
      unnamed.push_back(at);
  }
  EXPECT_TRUE(unnamed.empty()) << "INSTANTIATE_TEST_SUITE_P without a name generator at:\n"
                               << ::testing::PrintToString(unnamed);
}

}  // namespace
}  // namespace rd
