// The autoplay as a player starts it from the command line: it wins the
// first level on every seed it is held to, building and upgrading on its
// build points; on the maze level it builds on the walkable floor and the
// creeps' route across it gets longer; the balance report writes its CSV
// (one row per wave per seed) and its plot, says so clearly when gnuplot
// is missing, and refuses a report folder it cannot make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/program_run.h"

namespace {

using rd::test::ProgramRun;
using rd::test::TempFile;

constexpr int kFirstLevelWaves = 12;

std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& file, std::string& header) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  if (!std::getline(in, header)) return rows;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ',')) cells.push_back(cell);
    rows.push_back(std::move(cells));
  }
  return rows;
}

bool HaveGnuplot() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "gnuplot")) return true;
  return false;
}

// The ten seeds the first level must be won on, in groups that ctest runs
// side by side (a seed is a few seconds of a debug build).
struct SeedGroup {
  int first, last;
  const char* name;
};

class FirstLevel : public testing::TestWithParam<SeedGroup> {};

TEST_P(FirstLevel, AutoplayWinsEverySeedAndReportsEachWave) {
  const SeedGroup g = GetParam();
  const auto dir = TempFile(std::string("report-") + g.name);
  std::filesystem::remove_all(dir);
  const ProgramRun r = rd::test::RunProgram("--autoplay --scene ExLinearSinglePathUI --seeds " + std::to_string(g.first) +
                                            "-" + std::to_string(g.last) + " --report " + dir.string());
  ASSERT_EQ(r.code, 0) << r.output;
  for (int seed = g.first; seed <= g.last; ++seed)
    EXPECT_NE(r.output.find("seed " + std::to_string(seed) + ": won, life "), std::string::npos) << seed << "\n"
                                                                                                  << r.output;
  const int n = g.last - g.first + 1;
  EXPECT_NE(r.output.find("win rate: " + std::to_string(n) + " of " + std::to_string(n) + " seeds won (100%)"),
            std::string::npos)
      << r.output;

  std::string header;
  const auto rows = ReadCsv(dir / "balance.csv", header);
  EXPECT_EQ(header, "seed,wave,life,Gold_start,Gold_end,Gem_start,Gem_end,towers,won");
  ASSERT_EQ(rows.size(), static_cast<size_t>(n * kFirstLevelWaves));
  std::set<std::string> seeds;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 9u);
    seeds.insert(row[0]);
    EXPECT_EQ(row[8], "1") << "every seed was won";
    EXPECT_GT(std::stoi(row[2]), 0) << "life left";
  }
  EXPECT_EQ(seeds.size(), static_cast<size_t>(n));
  // The player builds from the first wave on and keeps building.
  EXPECT_GE(std::stoi(rows[0][7]), 1);
  EXPECT_GT(std::stoi(rows[kFirstLevelWaves - 1][7]), std::stoi(rows[0][7]));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FirstLevel,
                         testing::Values(SeedGroup{1, 4, "S1to4"}, SeedGroup{5, 7, "S5to7"}, SeedGroup{8, 10, "S8to10"}),
                         [](const testing::TestParamInfo<SeedGroup>& i) { return std::string(i.param.name); });

TEST(Autoplay, OneSeedPrintsAWaveLineWithLifeResourcesAndTowers) {
  const ProgramRun r = rd::test::RunProgram("--autoplay --scene ExLinearSinglePathUI --seed 3");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("wave 1 of 12 started: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("wave 12 of 12 cleared: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(", resources Gold "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" Gem "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(", towers "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("built "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("result: scene ExLinearSinglePathUI won after "), std::string::npos) << r.output;
  // No resource tower goes up before the first wave starts.
  const size_t firstWave = r.output.find("wave 1 of 12 started");
  EXPECT_EQ(r.output.substr(0, firstWave).find("built Mint"), std::string::npos) << r.output;
}

// The route lines of one road, in order: "route of Path A across Maze
// Floor: 16.0 -> 20.0" gives {16, 20}.
std::vector<std::pair<float, float>> RouteChanges(const std::string& output, const std::string& path) {
  std::vector<std::pair<float, float>> changes;
  const std::string head = "route of " + path + " across Maze Floor: ";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    const size_t arrow = output.find(" -> ", at);
    if (arrow == std::string::npos) break;
    changes.emplace_back(std::stof(output.substr(at + head.size())), std::stof(output.substr(arrow + 4)));
  }
  return changes;
}

// Both roads cross the floor on routes with many equal-length twins, so a
// cell merely on the route usually changes nothing; the player picks the
// cells the route preview shows to lengthen a route, and both roads' routes
// end longer than they began.
class MazeLevel : public testing::TestWithParam<int> {};

TEST_P(MazeLevel, MazeCellsLengthenBothRoadsRoutesAndTheLevelIsWon) {
  const int seed = GetParam();
  const ProgramRun r =
      rd::test::RunProgram("--autoplay --scene 'ExMazeMultiPath&PlatformUI' --seed " + std::to_string(seed));
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find(" on the walkable Maze Floor for "), std::string::npos) << r.output;
  for (const char* path : {"Path A", "Path B"}) {
    const auto changes = RouteChanges(r.output, path);
    ASSERT_FALSE(changes.empty()) << path << " never changed length\n" << r.output;
    for (size_t i = 1; i < changes.size(); ++i)
      EXPECT_FLOAT_EQ(changes[i].first, changes[i - 1].second) << path << ": a line names the length before it";
    EXPECT_GT(changes.back().second, changes.front().first) << path << "\n" << r.output;
  }
  EXPECT_NE(r.output.find("result: scene ExMazeMultiPath&PlatformUI won after "), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MazeLevel, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& i) { return std::string("S").append(std::to_string(i.param)); });

// The player's choices come from the frame and its own seeded stream, so
// the same seed builds the same maze and plays the same game.
TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
  std::string hashes[2];
  for (int i = 0; i < 2; ++i) {
    const auto file = TempFile("maze-seed" + std::to_string(i) + ".json");
    const ProgramRun r =
        rd::test::RunProgram("--autoplay --quiet --scene 'ExMazeMultiPath&PlatformUI' --seed 2 --dump " + file.string());
    ASSERT_EQ(r.code, 0) << r.output;
    hashes[i] = rd::test::ReadDump(file).Find("stateHash")->AsString();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(BalanceReport, WritesARowPerWavePerSeedAndThePlot) {
  const auto dir = TempFile("report-small") / "made" / "here";
  std::filesystem::remove_all(dir.parent_path());
  const ProgramRun r = rd::test::RunProgram(std::string("--content ") + REDOUBT_SOURCE_DIR +
                                            "/tests/waves/data --scene EmptyTable --autoplay --seeds 4-6 --report " +
                                            dir.string());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("win rate: 3 of 3 seeds won (100%)"), std::string::npos) << r.output;
  std::string header;
  const auto rows = ReadCsv(dir / "balance.csv", header);
  EXPECT_EQ(header, "seed,wave,life,Gold_start,Gold_end,towers,won");
  ASSERT_EQ(rows.size(), 9u);  // three waves, three seeds
  const std::vector<std::string> first = {"4", "1", "10", "0", "0", "0", "1"};
  EXPECT_EQ(rows[0], first);
  EXPECT_EQ(rows[8][0], "6");
  EXPECT_EQ(rows[8][1], "3");
  if (!HaveGnuplot()) GTEST_SKIP() << "gnuplot is not installed here, so the plot is not checked";
  ASSERT_TRUE(std::filesystem::is_regular_file(dir / "balance.png")) << r.output;
  std::ifstream png(dir / "balance.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(BalanceReport, WithoutGnuplotTheCsvIsWrittenAndTheMissingPlotIsNamed) {
  const auto dir = TempFile("report-noplot");
  std::filesystem::remove_all(dir);
  const char* saved = std::getenv("PATH");
  const std::string path = saved ? saved : "";
  // The program is started by its full path; only its own search for
  // gnuplot sees the empty PATH.
  setenv("PATH", TempFile("empty-bin").c_str(), 1);
  const ProgramRun r = rd::test::RunProgram(std::string("--content ") + REDOUBT_SOURCE_DIR +
                                            "/tests/waves/data --scene EmptyTable --autoplay --report " + dir.string());
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("gnuplot is not installed (not found on PATH), so no "), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "balance.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "balance.png"));
}

TEST(BalanceReport, AFolderThatCannotBeMadeIsAnErrorBeforeAnyRun) {
  const auto file = TempFile("plain-file");
  std::ofstream(file) << "not a folder";
  const ProgramRun r = rd::test::RunProgram("--autoplay --seeds 1-50 --report " + (file / "report").string());
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("redoubt: cannot make the report folder " + (file / "report").string()), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("seed 1:"), std::string::npos) << "no seed is played";
}

TEST(BalanceReport, SeedRangesAreCheckedAndNeedTheAutoplay) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--autoplay --seeds 9-3", "redoubt: --seeds expects FIRST-LAST"},
      {"--autoplay --seeds 1-x", "redoubt: --seeds expects FIRST-LAST"},
      {"--autoplay --seeds -4", "redoubt: --seeds expects FIRST-LAST"},
      {"--headless --seeds 1-3", "redoubt: --seeds plays the level with the autoplay; add --autoplay"},
      {"--headless --report out", "redoubt: --report plays the level with the autoplay; add --autoplay"},
      {"--autoplay --seeds 1-2 --dump x.json", "redoubt: --dump writes one run's state; it cannot be combined with --seeds"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = rd::test::RunProgram(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
