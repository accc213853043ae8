#include "platform/physics/physics_id_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace rd::physics_detail {
namespace {

// The network against std::sort on every count it takes, for ids drawn from
// ranges that exercise its edges: the 16-bit bias (ids on both sides of
// 32768 and at the ends of the range), ties, and hits that arrive as the
// snapshot yields them (ascending runs, one per cell).
struct IdSortCase {
  const char* name;
  uint32_t lo;  // ids are drawn from [lo, hi]
  uint32_t hi;
  uint32_t run;  // 0: shuffled; else ascending runs of this length
};

class SmallIdSort : public ::testing::TestWithParam<IdSortCase> {};

TEST_P(SmallIdSort, MatchesTheLibrarySortForEveryCount) {
  const IdSortCase& sc = GetParam();
  std::mt19937 rng(sc.lo ^ sc.hi ^ sc.run);
  std::uniform_int_distribution<uint32_t> pick(sc.lo, sc.hi);
  for (uint32_t n = 0; n <= kSmallSortMax; ++n) {
    for (int round = 0; round < 20; ++round) {
      std::vector<uint32_t> ids(n);
      for (uint32_t& id : ids) id = pick(rng);
      if (sc.run > 0) {
        for (uint32_t b = 0; b < n; b += sc.run) {
          std::sort(ids.begin() + b, ids.begin() + std::min(n, b + sc.run));
        }
      }
      std::vector<uint32_t> expected = ids;
      std::sort(expected.begin(), expected.end());
      std::vector<uint32_t> buffer = ids;
      buffer.resize(kSmallSortMax, 12345u);  // room past n holds anything
      SortSmallIds(buffer.data(), n);
      buffer.resize(n);
      ASSERT_EQ(buffer, expected) << "count " << n << " round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ids, SmallIdSort,
                         ::testing::Values(IdSortCase{"Narrow", 1, 40, 0}, IdSortCase{"Wide", 1, kSmallIdLimit - 1, 0},
                                           IdSortCase{"AroundBias", 32760, 32775, 0},
                                           IdSortCase{"TopOfRange", kSmallIdLimit - 20, kSmallIdLimit - 1, 0},
                                           IdSortCase{"CellRuns", 1, 10000, 3}, IdSortCase{"LongRuns", 1, 10000, 16}),
                         [](const ::testing::TestParamInfo<IdSortCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rd::physics_detail
