// The bounded recorder window: what it keeps when it overflows, is cleared
// or shrunk, and that the total never forgets.
#include "platform/core/recent_window.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/alloc_counter.h"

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

// The ring wraps many times; growing it afterwards keeps the order, and the
// iterators walk the wrapped window oldest first.
TEST(RecentWindow, GrowingAWrappedWindowKeepsItsOrder) {
  RecentWindow<int> w(3);
  for (int i = 0; i < 8; ++i) w.Push(i);
  EXPECT_EQ(w.ToVector(), (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(w.end() - w.begin(), 3);
  w.SetCapacity(5);
  for (int i = 8; i < 11; ++i) w.Push(i);
  EXPECT_EQ(w, (std::vector<int>{6, 7, 8, 9, 10}));
  EXPECT_EQ(w.Total(), 11u);
}

// A full window of strings records without allocating when the recorder
// writes into the slot it is handed, and a cleared one reuses its slots.
TEST(RecentWindow, AFullWindowReusesItsSlots) {
  if (!alloc::Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)";
  const std::string longLine(100, 'x');
  RecentWindow<std::string> w(16);
  for (int i = 0; i < 16; ++i) w.PushReused().assign(longLine);
  {
    alloc::AllocationScope scope;
    for (int i = 0; i < 1000; ++i) w.PushReused().assign(longLine);
    w.clear();
    for (int i = 0; i < 16; ++i) w.PushReused().assign(longLine);
    EXPECT_EQ(scope.Allocations(), 0u);
  }
  EXPECT_EQ(w.size(), 16u);
  EXPECT_EQ(w.Total(), 1032u);
}

}  // namespace
}  // namespace rd
