// Multicast events and the handles that own their handlers: subscription
// order, what releases a handler (and what must not), and what happens when
// handlers change the subscriber list while a dispatch is running.
#include "platform/core/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
  Subscription a = e.Subscribe([&](int i, std::string s) { seen.push_back(std::string("a").append(std::to_string(i)).append(s)); });
  Subscription b = e.Subscribe([&](int i, std::string s) { seen.push_back(std::string("b").append(std::to_string(i)).append(s)); });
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

// Every way a handle can end removes its own handler and no other.
TEST(EventTest, EndingAHandleRemovesOnlyItsHandler) {
  struct Case {
    const char* how;
    std::function<void(Subscription&, Event<int>&, Subscription& spare)> end;
  };
  const Case cases[] = {
      {"reset", [](Subscription& s, Event<int>&, Subscription&) { s.Reset(); }},
      {"destroyed", [](Subscription& s, Event<int>&, Subscription&) { std::destroy_at(&s), std::construct_at(&s); }},
      {"assigned empty", [](Subscription& s, Event<int>&, Subscription&) { s = Subscription(); }},
      {"assigned another", [](Subscription& s, Event<int>&, Subscription& spare) { s = std::move(spare); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Event<int> e;
    std::vector<int> log;
    Listener a{&log, 1}, b{&log, 2}, d{&log, 3};
    Subscription first = e.Subscribe(&a, &Listener::OnWave);
    Subscription second = e.Subscribe(&b, &Listener::OnWave);
    Subscription spare = e.Subscribe(&d, &Listener::OnWave);
    c.end(first, e, spare);
    e.Raise(5);
    EXPECT_THAT(log, ElementsAre(205, 305));
    EXPECT_TRUE(second.active());
    EXPECT_EQ(e.ListenerCount(), 2u);
  }
}

TEST(EventTest, AMovedHandleKeepsTheHandlerAndItsSourceReleasesNothing) {
  Event<int> e;
  std::vector<int> log;
  Listener a{&log, 1};
  Subscription source = e.Subscribe(&a, &Listener::OnWave);
  Subscription moved(std::move(source));
  EXPECT_FALSE(source.active());
  EXPECT_TRUE(moved.active());
  source.Reset();
  e.Raise(1);

  std::vector<Subscription> held;
  held.push_back(std::move(moved));
  held.reserve(64);  // the vector moves its handles; none may let go
  e.Raise(2);
  EXPECT_THAT(log, ElementsAre(101, 102));

  held.clear();
  e.Raise(3);
  EXPECT_THAT(log, ElementsAre(101, 102));
  EXPECT_FALSE(e.HasListeners());
}

TEST(EventTest, AHandleMayOutliveItsEvent) {
  auto e = std::make_unique<Event<>>();
  int calls = 0;
  Subscription s = e->Subscribe([&] { ++calls; });
  e->Raise();
  e.reset();
  EXPECT_FALSE(s.active());

  // A new event, likely at the same address, whose first handler has the
  // same id as the old one: the stale handle must not remove it.
  e = std::make_unique<Event<>>();
  Subscription other = e->Subscribe([&] { calls += 10; });
  s.Reset();
  e->Raise();
  EXPECT_EQ(calls, 11);
  EXPECT_TRUE(other.active());
}

TEST(EventTest, ReleasingDuringDispatchSkipsTheRemovedHandlers) {
  Event<> e;
  std::vector<std::string> calls;
  Subscription first, third;
  first = e.Subscribe([&] {
    calls.push_back("first");
    first.Reset();  // itself
  });
  Subscription second = e.Subscribe([&] {
    calls.push_back("second");
    third.Reset();  // a later one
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
  std::vector<Subscription> added;
  // Enough new handlers to move the list's storage while the first runs.
  Subscription first = e.Subscribe([&](int v) {
    calls.push_back(v);
    if (added.empty())
      for (int i = 0; i < 64; ++i) added.push_back(e.Subscribe([&calls, i](int v2) { calls.push_back(1000 + i + v2 * 0); }));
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
  Subscription a = e.Subscribe([&](int depth) {
    calls.push_back(depth);
    if (depth < 3) e.Raise(depth + 1);
    if (depth == 3) e.Clear();
  });
  Subscription b = e.Subscribe([&](int depth) { calls.push_back(100 + depth); });
  e.Raise(1);
  // Depth 3 clears the list: the second handler runs at no depth.
  EXPECT_THAT(calls, ElementsAre(1, 2, 3));
  EXPECT_FALSE(e.HasListeners());
  EXPECT_FALSE(a.active());
  EXPECT_FALSE(b.active());
  calls.clear();
  e.Raise(1);
  EXPECT_THAT(calls, IsEmpty());
}

}  // namespace
}  // namespace rd
