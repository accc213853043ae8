// Static multicast events: subscription order, owner keys, and what happens
// when handlers change the subscriber list while a dispatch is running.
#include "platform/core/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rd {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(EventTest, HandlersRunInSubscriptionOrderWithTheArguments) {
  Event<int, std::string> e;
  std::vector<std::string> seen;
  EXPECT_FALSE(e.HasListeners());
  e.Raise(1, "nobody listens");
  e.Subscribe([&](int i, std::string s) { seen.push_back("a" + std::to_string(i) + s); });
  e.Subscribe([&](int i, std::string s) { seen.push_back("b" + std::to_string(i) + s); });
  EXPECT_TRUE(e.HasListeners());
  EXPECT_EQ(e.ListenerCount(), 2u);
  e.Raise(7, "x");
  EXPECT_THAT(seen, ElementsAre("a7x", "b7x"));
}

struct Listener {
  std::vector<int>* log;
  int tag;
  void OnWave(int wave) { log->push_back(tag * 100 + wave); }
};

TEST(EventTest, OwnerKeyRemovesAllOfItsHandlers) {
  Event<int> e;
  std::vector<int> log;
  Listener a{&log, 1}, b{&log, 2};
  e.Subscribe(&a, &Listener::OnWave);
  e.Subscribe([&log](int w) { log.push_back(300 + w); }, &a);
  SubscriptionId bid = e.Subscribe(&b, &Listener::OnWave);
  e.Unsubscribe(&a);
  e.Raise(5);
  EXPECT_THAT(log, ElementsAre(205));
  e.Unsubscribe(bid);
  EXPECT_FALSE(e.HasListeners());
  e.Unsubscribe(static_cast<const void*>(nullptr));  // no owner: nothing to do
}

TEST(EventTest, UnsubscribingDuringDispatchSkipsTheRemovedHandlers) {
  Event<> e;
  std::vector<std::string> calls;
  SubscriptionId first = 0, third = 0;
  first = e.Subscribe([&] {
    calls.push_back("first");
    e.Unsubscribe(first);  // itself
  });
  e.Subscribe([&] {
    calls.push_back("second");
    e.Unsubscribe(third);  // a later one
  });
  third = e.Subscribe([&] { calls.push_back("third"); });
  e.Raise();
  EXPECT_THAT(calls, ElementsAre("first", "second"));
  calls.clear();
  e.Raise();
  EXPECT_THAT(calls, ElementsAre("second"));
  EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST(EventTest, SubscribingDuringDispatchJoinsFromTheNextRaise) {
  Event<int> e;
  std::vector<int> calls;
  int added = 0;
  // Enough new handlers to move the list's storage while the first runs.
  e.Subscribe([&](int v) {
    calls.push_back(v);
    if (added++ == 0)
      for (int i = 0; i < 64; ++i) e.Subscribe([&calls, i](int v2) { calls.push_back(1000 + i + v2 * 0); });
  });
  e.Raise(1);
  EXPECT_THAT(calls, ElementsAre(1));
  calls.clear();
  e.Raise(2);
  ASSERT_EQ(calls.size(), 65u);
  EXPECT_EQ(calls[0], 2);
  EXPECT_EQ(calls[64], 1063);
}

TEST(EventTest, NestedRaiseAndClearDuringDispatchAreSafe) {
  Event<int> e;
  std::vector<int> calls;
  e.Subscribe([&](int depth) {
    calls.push_back(depth);
    if (depth < 3) e.Raise(depth + 1);
    if (depth == 3) e.Clear();
  });
  e.Subscribe([&](int depth) { calls.push_back(100 + depth); });
  e.Raise(1);
  // Depth 3 clears the list: the second handler runs at no depth.
  EXPECT_THAT(calls, ElementsAre(1, 2, 3));
  EXPECT_FALSE(e.HasListeners());
  calls.clear();
  e.Raise(1);
  EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
}  // namespace rd
