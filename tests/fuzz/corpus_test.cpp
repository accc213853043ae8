// Every kept input under corpus/<reader>/ through its reader, with the same
// checks the fuzz programs make: the seeds stay readable and every input a
// fuzzing run found and saved there stays mended in a plain `make test`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace rd::fuzz {

// Failure lines name the reader, not the record's bytes.
void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.name; }

namespace {

namespace fs = std::filesystem;

// Test lifetime: set by the fixture, read by the violation handler.
std::vector<std::string>* violations = nullptr;

class CorpusTest : public ::testing::TestWithParam<FuzzTarget> {
 protected:
  void SetUp() override {
    violations = &seen_;
    SetViolationHandler([](const std::string& what) { violations->push_back(what); });
  }
  void TearDown() override { violations = nullptr; }
  std::vector<std::string> seen_;
};

TEST_P(CorpusTest, EveryKeptInputHoldsTheReadersRules) {
  const fs::path dir = fs::path(REDOUBT_FUZZ_CORPUS) / GetParam().name;
  ASSERT_TRUE(fs::is_directory(dir)) << dir << ": every reader needs a seed corpus";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << dir << " holds no inputs";
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    seen_.clear();
    RunOne(GetParam(), bytes);
    for (const std::string& v : seen_) ADD_FAILURE() << file.filename().string() << ": " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, CorpusTest, ::testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rd::fuzz
