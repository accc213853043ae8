// The slot set against a plain vector<bool>: walks must find exactly the
// members in order, across word and summary-word boundaries, with members
// removed and added again, and changes made mid-walk seen as they happen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/slot_set.h"

namespace rd {
namespace {

std::vector<size_t> Walk(const SlotSet& s, size_t from = 0) {
  std::vector<size_t> out;
  for (size_t i = s.Next(from); i != SlotSet::kNone; i = s.Next(i + 1)) out.push_back(i);
  return out;
}

TEST(SlotSetTest, WalksMatchAPlainListThroughChurn) {
  // 64 * 64 slots per summary word: 10,000 spans three of them.
  const size_t n = 10000;
  SlotSet set;
  std::vector<bool> ref(n, false);
  uint64_t x = 12345;
  auto next = [&x] { return x = x * 6364136223846793005ull + 1442695040888963407ull, x >> 33; };
  for (int round = 0; round < 40; ++round) {
    for (int k = 0; k < 500; ++k) {
      size_t i = next() % n;
      bool on = (next() & 3) != 0 || round > 30;
      if (round > 35) on = false;
      ref[i] = on;
      if (on) set.Insert(i); else set.Erase(i);
    }
    std::vector<size_t> want;
    for (size_t i = 0; i < n; ++i)
      if (ref[i]) want.push_back(i);
    ASSERT_EQ(Walk(set), want) << "round " << round;
    for (size_t probe : {size_t{0}, size_t{63}, size_t{64}, size_t{4095}, size_t{4096}, n - 1, n + 100})
      ASSERT_EQ(set.Contains(probe), probe < n && ref[probe]);
  }
}

TEST(SlotSetTest, ChangesAheadOfAWalkAreSeenBehindItAreNot) {
  SlotSet set;
  for (size_t i : {1, 70, 5000}) set.Insert(i);
  std::vector<size_t> seen;
  for (size_t i = set.Next(0); i != SlotSet::kNone; i = set.Next(i + 1)) {
    seen.push_back(i);
    if (i == 70) {
      set.Erase(5000);
      set.Insert(9000);
      set.Insert(0);
    }
  }
  EXPECT_EQ(seen, (std::vector<size_t>{1, 70, 9000}));
  set.Clear();
  EXPECT_EQ(set.Next(0), SlotSet::kNone);
}

// Erase leaves summary bits behind for the walk to drop: emptied words
// between members must be stepped over, on the first walk and the next.
TEST(SlotSetTest, WordsEmptiedByEraseAreSteppedOver) {
  SlotSet set;
  set.Reserve(20000);
  for (size_t i = 0; i < 20000; i += 7) set.Insert(i);
  for (size_t i = 0; i < 20000; i += 7)
    if (i != 7 && i != 19999 - 19999 % 7) set.Erase(i);
  const std::vector<size_t> want{7, 19999 - 19999 % 7};
  EXPECT_EQ(Walk(set), want);
  EXPECT_EQ(Walk(set), want);
  EXPECT_EQ(Walk(set, 8), std::vector<size_t>{want[1]});
  set.Insert(4100);
  EXPECT_EQ(Walk(set), (std::vector<size_t>{7, 4100, want[1]}));
  set.Insert(SlotSet::kNone);  // a slot never handed out is no member
  set.Erase(SlotSet::kNone);
  EXPECT_EQ(Walk(set).size(), 3u);
  set.Clear();
  EXPECT_EQ(Walk(set), std::vector<size_t>{});
  set.Insert(12345);
  EXPECT_EQ(Walk(set), std::vector<size_t>{12345});
}

}  // namespace
}  // namespace rd
