// The bounded recorder window: what it keeps when it overflows, is cleared
// or shrunk, and that the total never forgets.
#include "platform/core/recent_window.h"

#include <vector>

#include <gtest/gtest.h>

namespace rd {
namespace {

TEST(RecentWindow, OverflowKeepsTheNewestOldestFirst) {
  RecentWindow<int> w(4);
  for (int i = 0; i < 10; ++i) w.Push(i);
  EXPECT_EQ(w, (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(w.Total(), 10u);
  EXPECT_EQ(w.front(), 6);
  EXPECT_EQ(w[3], 9);
}

TEST(RecentWindow, ClearAndShrinkDropItemsButNotTheTotal) {
  RecentWindow<int> w(8);
  for (int i = 0; i < 6; ++i) w.Push(i);
  w.SetCapacity(2);
  EXPECT_EQ(w, (std::vector<int>{4, 5}));
  w.clear();
  EXPECT_TRUE(w.empty());
  w.Push(6);
  EXPECT_EQ(w, (std::vector<int>{6}));
  EXPECT_EQ(w.Total(), 7u);
}

TEST(RecentWindow, ACapacityOfNoneKeepsTheLatest) {
  RecentWindow<int> w(0);
  w.Push(1);
  w.Push(2);
  EXPECT_EQ(w, (std::vector<int>{2}));
}

}  // namespace
}  // namespace rd
