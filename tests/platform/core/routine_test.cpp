// Routines: what a wait waits for, counted in simulation steps; how routines
// stop (by handle, by name, with their host or their component); nesting; and
// the order routines resume in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/routine_wait_until.h"
#include "platform/test_components.h"
#include "support/alloc_counter.h"

namespace rd::test {

// Counts its own routine's steps; used to show that destroying the component
// alone ends the routines it started.
class Ticker final : public Component {
  RD_COMPONENT(Ticker)
 public:
  int ticks = 0;
  RoutineHandle Go() { return StartRoutine(Loop(), "tick"); }

 private:
  Routine Loop() {
    for (;;) {
      ++ticks;
      co_await NextFrame();
    }
  }
};
RD_REGISTER_COMPONENT(Ticker)

namespace {

using ::testing::ElementsAre;

// Counts frames destroyed, to show a stopped routine's frame (and a nested
// one's) is freed, not leaked.
struct FrameGuard {
  int* destroyed;
  ~FrameGuard() { ++*destroyed; }
};

Routine Forever(int* counter, int* freed) {
  FrameGuard guard{freed};
  for (;;) {
    ++*counter;
    co_await NextFrame();
  }
}

Routine WaitThenMark(double seconds, bool* done) {
  co_await WaitSeconds(seconds);
  *done = true;
}

// Appends the engine's step count at the start and after each wait.
Routine StepLog(std::vector<uint64_t>* steps) {
  Engine& e = Engine::Current();
  steps->push_back(e.time().stepCount);
  co_await WaitSeconds(1.0 / 60.0);
  steps->push_back(e.time().stepCount);
  co_await NextFrame();
  steps->push_back(e.time().stepCount);
  co_await WaitSeconds(0);
  steps->push_back(e.time().stepCount);
  co_await WaitUntil([] { return true; });
  steps->push_back(e.time().stepCount);
}

class RoutineTest : public EngineTest {
 protected:
  // Routines still waiting at the end write into these as their frames are
  // freed, so they live in the fixture and the routines stop before them.
  ~RoutineTest() override { engine.routines().StopAll(); }

  Object* host = engine.CreateObject("Host");
  int freed = 0;
  int a = 0, b = 0, c = 0, d = 0;
};

TEST_F(RoutineTest, RunsUpToItsFirstWaitAtOnce) {
  int before = 0, after = 0;
  auto body = [](int* b, int* a) -> Routine {
    ++*b;
    co_await NextFrame();
    ++*a;
  };
  RoutineHandle h = engine.StartRoutine(host, body(&before, &after));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(engine.routines().IsRunning(h));
  engine.RunFrame();
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(engine.routines().IsRunning(h));
  EXPECT_EQ(engine.routines().LiveCount(), 0u);
}

struct WaitCase {
  float timeScale;
  double seconds;
  int frames;  // frames run until the routine has resumed
};

class WaitSecondsTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitSecondsTest, ResumesInTheStepItIsDue) {
  const WaitCase c = GetParam();
  engine.SetTimeScale(c.timeScale);
  bool done = false;
  double resumedAt = -1;
  auto body = [](double s, bool* d, double* at) -> Routine {
    co_await WaitSeconds(s);
    *at = Engine::Current().time().time;
    *d = true;
  };
  const double start = engine.time().time;
  engine.StartRoutine(host, body(c.seconds, &done, &resumedAt));
  int frames = 0;
  while (!done && frames < 1000) {
    engine.RunFrame();
    ++frames;
  }
  EXPECT_EQ(frames, c.frames);
  // Game time at the resume: the wait, plus less than one step of slack.
  double step = Time::kFrameSeconds * std::min(1.0f, c.timeScale);
  EXPECT_GE(resumedAt - start, std::max(0.0, c.seconds) - 1e-9);
  EXPECT_LT(resumedAt - start, std::max(0.0, c.seconds) + step + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Scales, WaitSecondsTest,
                         ::testing::Values(WaitCase{1, 0.5, 30}, WaitCase{1, 1.0 / 60.0, 1}, WaitCase{2, 0.5, 15},
                                           WaitCase{0.5f, 0.5, 60}, WaitCase{16, 1, 4}, WaitCase{4, 0.1, 2},
                                           WaitCase{0.25f, 0.1, 24}, WaitCase{1, 0, 1}, WaitCase{1, -3, 1},
                                           WaitCase{16, 0, 1}),
                         // "Scale200Wait500ms" waits 0.5 s at time scale 2.
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                           const long ms = std::lround(info.param.seconds * 1000);
                           return "Scale" + std::to_string(std::lround(info.param.timeScale * 100)) + "Wait" +
                                  (ms < 0 ? "Neg" : "") + std::to_string(std::labs(ms)) + "ms";
                         });

TEST_F(RoutineTest, PausedTimeHoldsTimedWaitsButStillStepsFrames) {
  engine.SetTimeScale(0);
  bool timed = false;
  engine.StartRoutine(host, WaitThenMark(0.1, &timed));
  engine.StartRoutine(host, Forever(&a, &freed));
  for (int i = 0; i < 100; ++i) engine.RunFrame();
  EXPECT_FALSE(timed);
  EXPECT_EQ(a, 101);
  engine.SetTimeScale(1);
  for (int i = 0; i < 6; ++i) engine.RunFrame();
  EXPECT_TRUE(timed);
}

TEST_F(RoutineTest, EveryWaitTakesAtLeastOneStep) {
  // Started between frames, and then again from a hook in the middle of a
  // step: each wait resumes no earlier than the next step.
  std::vector<uint64_t> between;
  engine.StartRoutine(host, StepLog(&between));
  for (int i = 0; i < 8; ++i) engine.RunFrame();
  EXPECT_THAT(between, ElementsAre(0, 1, 2, 3, 4));

  std::vector<uint64_t> fromHook;
  HookRecorder::OnHook() = [&fromHook](HookRecorder& self, std::string_view hook) {
    if (hook == "OnFrame" && fromHook.empty()) self.StartRoutine(StepLog(&fromHook));
  };
  host->AddComponent<HookRecorder>();
  for (int i = 0; i < 8; ++i) engine.RunFrame();
  ASSERT_EQ(fromHook.size(), 5u);
  uint64_t s = fromHook[0];
  EXPECT_THAT(fromHook, ElementsAre(s, s + 1, s + 2, s + 3, s + 4));
}

TEST_F(RoutineTest, TimedWaitFromAHookCountsFromThatStep) {
  std::vector<uint64_t> started, resumed;
  auto body = [](double s, std::vector<uint64_t>* out) -> Routine {
    co_await WaitSeconds(s);
    out->push_back(Engine::Current().time().stepCount);
  };
  HookRecorder::OnHook() = [&](HookRecorder& self, std::string_view hook) {
    if (hook != "OnFrame" || !started.empty()) return;
    started.push_back(Engine::Current().time().stepCount);
    self.StartRoutine(body(1.0, &resumed));
    self.StartRoutine(body(0.5, &resumed));
  };
  host->AddComponent<HookRecorder>();
  for (int i = 0; i < 70; ++i) engine.RunFrame();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_THAT(resumed, ElementsAre(started[0] + 30, started[0] + 60));
}

TEST_F(RoutineTest, WaitUntilPollsOncePerStepFromTheNextStep) {
  int polls = 0;
  bool open = false, done = false;
  auto body = [](int* p, bool* o, bool* d) -> Routine {
    co_await WaitUntil([p, o] {
      ++*p;
      return *o;
    });
    *d = true;
  };
  engine.StartRoutine(host, body(&polls, &open, &done));
  EXPECT_EQ(polls, 0);
  engine.RunFrame();
  EXPECT_EQ(polls, 1);
  engine.SetTimeScale(4);
  engine.RunFrame();
  EXPECT_EQ(polls, 5);
  open = true;
  engine.RunFrame();
  EXPECT_TRUE(done);
  EXPECT_EQ(polls, 6);
}

TEST_F(RoutineTest, StopsByHandleAndByName) {
  RoutineHandle ha = engine.StartRoutine(host, Forever(&a, &freed), "a");
  engine.StartRoutine(host, Forever(&b, &freed), "b");
  engine.StartRoutine(host, Forever(&c, &freed), "b");
  engine.RunFrame();
  engine.routines().Stop(ha);
  engine.routines().StopByName(host, "b");
  EXPECT_EQ(freed, 3);
  EXPECT_FALSE(engine.routines().IsRunning(ha));
  engine.RunFrame();
  EXPECT_EQ(a + b + c, 6);
  EXPECT_EQ(engine.routines().LiveCount(), 0u);
  // A stale handle whose record was reused stops nothing.
  RoutineHandle hd = engine.StartRoutine(host, Forever(&d, &freed));
  engine.routines().Stop(ha);
  EXPECT_TRUE(engine.routines().IsRunning(hd));
}

enum class HostChange { DeactivateSelf, DeactivateParent, DestroySelf, DestroyParent };

std::string HostChangeName(const ::testing::TestParamInfo<HostChange>& info) {
  switch (info.param) {
    case HostChange::DeactivateSelf: return "DeactivateSelf";
    case HostChange::DeactivateParent: return "DeactivateParent";
    case HostChange::DestroySelf: return "DestroySelf";
    case HostChange::DestroyParent: return "DestroyParent";
  }
  return "Unknown";
}

class HostChangeTest : public RoutineTest, public ::testing::WithParamInterface<HostChange> {};

TEST_P(HostChangeTest, HostGoingAwayStopsItsRoutinesOnly) {
  Object* parent = engine.CreateObject("Parent");
  host->transform().SetParent(&parent->transform());
  Object* other = engine.CreateObject("Other");
  int& mine = a;
  int& theirs = b;
  engine.StartRoutine(host, Forever(&mine, &freed));
  engine.StartRoutine(host, Forever(&mine, &freed));
  engine.StartRoutine(other, Forever(&theirs, &freed));
  engine.RunFrame();
  switch (GetParam()) {
    case HostChange::DeactivateSelf: host->SetActive(false); break;
    case HostChange::DeactivateParent: parent->SetActive(false); break;
    case HostChange::DestroySelf: engine.Destroy(host); break;
    case HostChange::DestroyParent: engine.Destroy(parent); break;
  }
  EXPECT_EQ(freed, 2);
  engine.RunFrame();
  EXPECT_EQ(mine, 4);
  EXPECT_EQ(theirs, 3);
  EXPECT_EQ(engine.routines().LiveCount(), 1u);
  // Coming back does not bring them back, and an inactive host starts none.
  if (GetParam() == HostChange::DeactivateSelf) {
    host->SetActive(false);
    EXPECT_FALSE(engine.StartRoutine(host, Forever(&c, &freed)).valid());
    EXPECT_EQ(c, 0);
    host->SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(mine, 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, HostChangeTest,
                         ::testing::Values(HostChange::DeactivateSelf, HostChange::DeactivateParent,
                                           HostChange::DestroySelf, HostChange::DestroyParent),
                         HostChangeName);

TEST_F(RoutineTest, RoutineMayStopItselfOrSwitchOffItsHost) {
  int after = 0;
  RoutineHandle self;
  auto stopper = [](RoutineHandle* me, int* a) -> Routine {
    co_await NextFrame();
    Engine::Current().routines().Stop(*me);
    ++*a;  // the rest of this stretch still runs
    co_await NextFrame();
    ++*a;
  };
  self = engine.StartRoutine(host, stopper(&self, &after));
  auto switcher = [](Object* h, int* a) -> Routine {
    co_await NextFrame();
    h->SetActive(false);
    ++*a;
    co_await WaitSeconds(1);
    ++*a;
  };
  Object* other = engine.CreateObject("Other");
  engine.StartRoutine(other, switcher(other, &after));
  for (int i = 0; i < 120; ++i) engine.RunFrame();
  EXPECT_EQ(after, 2);
  EXPECT_EQ(engine.routines().LiveCount(), 0u);
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndInsideItsParent) {
  std::vector<std::string> trace;
  struct Nested {
    static Routine Child(std::vector<std::string>* t, int* f) {
      FrameGuard g{f};
      t->push_back("child start");
      co_await WaitSeconds(0.05);
      t->push_back("child end");
    }
    static Routine Parent(std::vector<std::string>* t, int* f) {
      FrameGuard g{f};
      t->push_back("parent start");
      co_await Child(t, f);
      t->push_back("parent after child");
      co_await Child(t, f);
      t->push_back("parent end");
    }
  };
  engine.StartRoutine(host, Nested::Parent(&trace, &freed));
  EXPECT_THAT(trace, ElementsAre("parent start", "child start"));
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  EXPECT_THAT(trace, ElementsAre("parent start", "child start", "child end", "parent after child", "child start"));
  EXPECT_EQ(freed, 1);
  // Stopping the parent frees the child it waits in.
  engine.routines().StopAllOf(host);
  EXPECT_EQ(freed, 3);
  for (int i = 0; i < 5; ++i) engine.RunFrame();
  EXPECT_EQ(trace.size(), 5u);
}

TEST_F(RoutineTest, DestroyedComponentTakesItsRoutinesAlong) {
  auto* ticker = host->AddComponent<Ticker>();
  ticker->Go();
  int& others = a;
  engine.StartRoutine(host, Forever(&others, &freed));
  engine.RunFrame();
  EXPECT_EQ(ticker->ticks, 2);
  host->DestroyComponent(ticker);
  EXPECT_EQ(engine.routines().LiveCount(), 1u);
  engine.RunFrame();
  EXPECT_EQ(others, 3);
}

TEST_F(RoutineTest, ErrorEndsTheRoutineWithALogLine) {
  LogCapture log;
  auto boom = []() -> Routine {
    co_await NextFrame();
    throw std::runtime_error("no path");
  };
  engine.StartRoutine(host, boom(), "FindPath");
  engine.RunFrame();
  EXPECT_TRUE(log.Contains("Routine FindPath stopped by an error: no path"));
  EXPECT_EQ(engine.routines().LiveCount(), 0u);
}

TEST_F(RoutineTest, ResumeOrderIsWakeTimeThenWaitOrderThenStepWaiters) {
  std::vector<std::string> order;
  auto timed = [](double s, std::string tag, std::vector<std::string>* out) -> Routine {
    co_await WaitSeconds(s);
    out->push_back(tag);
  };
  auto stepped = [](std::string tag, std::vector<std::string>* out) -> Routine {
    co_await WaitSeconds(0.5 - 1.0 / 60.0);
    co_await NextFrame();
    out->push_back(tag);
  };
  engine.StartRoutine(host, stepped("step", &order));
  engine.StartRoutine(host, timed(0.5, "late1", &order));
  engine.StartRoutine(host, timed(0.25, "early", &order));
  engine.StartRoutine(host, timed(0.5, "late2", &order));
  for (int i = 0; i < 40; ++i) engine.RunFrame();
  EXPECT_THAT(order, ElementsAre("early", "late1", "late2", "step"));
}

TEST_F(RoutineTest, DelayedDestroyWaitsGameTime) {
  Object* doomed = engine.CreateObject("Doomed");
  Ref<Object> ref(doomed);
  engine.Destroy(doomed, 0.5);
  for (int i = 0; i < 29; ++i) engine.RunFrame();
  EXPECT_TRUE(ref);
  engine.RunFrame();
  EXPECT_FALSE(ref);
}

// The scheduler on its own, against a plain model of the rule: at each tick
// every wait with wake <= tick time resumes, by (wake, wait order), and a
// wait begun at a tick counts from that tick's time. Waits from a few
// milliseconds to far past the timer wheel's span, ticks of one step, of
// nothing, and jumps of minutes.
struct Resumed {
  int id;
  double at;
  bool operator==(const Resumed&) const = default;
};

Routine Waiter(int id, std::vector<double> waits, std::vector<Resumed>* log, const double* clock) {
  for (double w : waits) {
    co_await WaitSeconds(w);
    log->push_back({id, *clock});
  }
}

// The model: every wait with wake <= tick time (within the 1e-9 margin)
// resumes, by (wake, wait order), and the next wait counts from that tick.
std::vector<Resumed> ModelRun(const std::vector<std::vector<double>>& plans, const std::vector<double>& ticks) {
  struct Pending {
    int id;
    size_t next;
    double wake;
    uint64_t order;
  };
  std::vector<Resumed> expected;
  uint64_t order = 0;
  std::vector<Pending> pending;
  for (int i = 0; i < static_cast<int>(plans.size()); ++i) pending.push_back({i, 0, plans[i][0], order++});
  for (double now : ticks) {
    std::vector<Pending> due;
    std::erase_if(pending, [&](const Pending& p) {
      if (p.wake > now + 1e-9) return false;
      due.push_back(p);
      return true;
    });
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
      return a.wake != b.wake ? a.wake < b.wake : a.order < b.order;
    });
    for (Pending p : due) {
      expected.push_back({p.id, now});
      if (++p.next < plans[p.id].size()) pending.push_back({p.id, p.next, now + plans[p.id][p.next], order++});
    }
  }
  return expected;
}

std::vector<Resumed> SchedulerRun(const std::vector<std::vector<double>>& plans, const std::vector<double>& ticks) {
  RoutineScheduler scheduler;
  std::vector<Resumed> actual;
  double clock = 0;
  for (int i = 0; i < static_cast<int>(plans.size()); ++i)
    scheduler.Start(Waiter(i, plans[i], &actual, &clock), nullptr);
  for (double now : ticks) {
    clock = now;
    scheduler.Tick(now);
  }
  EXPECT_EQ(scheduler.LiveCount(), 0u);
  return actual;
}

TEST(RoutineSchedulerTest, TimersResumeByWakeThenWaitOrderForAnyWaitsAndTicks) {
  Rng rng(12345);
  const double pool[] = {0.002, 1.0 / 60.0, 0.5, 3, 15.99, 16.0, 16.01, 40, 1000, 1.0 / 256.0};
  std::vector<std::vector<double>> plans;
  for (int i = 0; i < 300; ++i) {
    std::vector<double> waits;
    for (int k = rng.Range(1, 5); k > 0; --k)
      waits.push_back(rng.Range(0, 3) == 0 ? pool[rng.Range(0, 10)] : rng.Range(0.001f, 50.0f));
    plans.push_back(waits);
  }
  std::vector<double> ticks;
  double t = 0;
  while (t < 3000) {
    int kind = rng.Range(0, 100);
    if (kind < 2) t += 20;           // past the wheel's span
    else if (kind < 3) t += 700;     // far past it
    else if (kind < 8) t += 0;       // paused
    else t += 1.0 / 60.0;
    ticks.push_back(t);
  }
  const std::vector<Resumed> expected = ModelRun(plans, ticks);
  const std::vector<Resumed> actual = SchedulerRun(plans, ticks);
  ASSERT_GT(expected.size(), 500u);
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected);
}

// Hundreds due per tick, the load where the scheduler spreads a tick's due
// timers over buckets rather than sorting them: scattered wakes, wakes that
// tie across routines begun at different steps (so a slot fills out of
// order), and the same after pauses and jumps past the wheel's span.
struct CrowdCase {
  const char* name;
  std::vector<double> waits;  // empty: uniform in [0.05, 0.3) s
  bool jumps;
};

void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.name; }

class CrowdedTickTest : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(CrowdedTickTest, ResumesInTheModelsOrder) {
  const CrowdCase& c = GetParam();
  Rng rng(777);
  std::vector<std::vector<double>> plans;
  for (int i = 0; i < 3000; ++i) {
    std::vector<double> waits;
    for (int k = 0; k < 6; ++k)
      waits.push_back(c.waits.empty() ? rng.Range(0.05f, 0.3f)
                                      : c.waits[static_cast<size_t>(rng.Range(0, static_cast<int>(c.waits.size())))]);
    plans.push_back(waits);
  }
  std::vector<double> ticks;
  double t = 0;
  for (int i = 0; i < 600; ++i) {
    int kind = c.jumps ? rng.Range(0, 20) : 19;
    if (kind == 0) t += 20;
    else if (kind < 3) t += 0;
    else t += 1.0 / 60.0;
    ticks.push_back(t);
  }
  const std::vector<Resumed> expected = ModelRun(plans, ticks);
  const std::vector<Resumed> actual = SchedulerRun(plans, ticks);
  ASSERT_EQ(expected.size(), 3000u * 6u);
  ASSERT_EQ(actual.size(), expected.size());
  const auto diverge = std::mismatch(actual.begin(), actual.end(), expected.begin());
  EXPECT_TRUE(diverge.first == actual.end()) << "first divergence at resume " << (diverge.first - actual.begin());
}

INSTANTIATE_TEST_SUITE_P(Loads, CrowdedTickTest,
                         ::testing::Values(CrowdCase{"Scattered", {}, false},
                                           CrowdCase{"Ties", {0.1, 0.125, 1.0 / 6.0, 0.25}, false},
                                           CrowdCase{"ScatteredJumps", {}, true},
                                           CrowdCase{"TiesJumps", {0.1, 0.125, 1.0 / 6.0, 0.25}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a tick with hundreds due at scattered wakes, a routine that stops the
// next one due drops it from that very tick, and a routine started mid-tick
// runs to its first wait at once but is not due again before the next tick,
// even on a wait of zero.
TEST(RoutineSchedulerTest, StopsAndStartsDuringACrowdedTickTakeEffectAtOnce) {
  constexpr int kCount = 300;
  RoutineScheduler scheduler;
  std::vector<RoutineHandle> byRank(kCount);
  std::vector<std::string> log;
  auto fresh = [](int rank, std::vector<std::string>* out) -> Routine {
    out->push_back("fresh" + std::to_string(rank));
    co_await WaitSeconds(0);
    out->push_back("again" + std::to_string(rank));
  };
  auto sleeper = [&](int rank) -> Routine {
    co_await WaitSeconds(0.01 + 1e-5 * rank);
    log.push_back("woke" + std::to_string(rank));
    if (rank % 2 == 0) {
      scheduler.Stop(byRank[rank + 1]);
      scheduler.Start(fresh(rank, &log), nullptr);
    }
  };
  // Started out of rank order, so the tick's due list needs ordering.
  Rng rng(99);
  std::vector<int> ranks(kCount);
  for (int i = 0; i < kCount; ++i) ranks[i] = i;
  for (int i = kCount - 1; i > 0; --i) std::swap(ranks[i], ranks[rng.Range(0, i + 1)]);
  for (int rank : ranks) byRank[rank] = scheduler.Start(sleeper(rank), nullptr);

  scheduler.Tick(1.0 / 60.0);
  std::vector<std::string> expected;
  for (int rank = 0; rank < kCount; rank += 2) {
    expected.push_back("woke" + std::to_string(rank));
    expected.push_back("fresh" + std::to_string(rank));
  }
  EXPECT_TRUE(log == expected);
  log.clear();
  expected.clear();
  scheduler.Tick(2.0 / 60.0);
  for (int rank = 0; rank < kCount; rank += 2) expected.push_back("again" + std::to_string(rank));
  EXPECT_TRUE(log == expected);
  EXPECT_EQ(scheduler.LiveCount(), 0u);
}

TEST(RoutineSchedulerTest, StoppedSleepersLeaveNothingDue) {
  RoutineScheduler scheduler;
  std::vector<Resumed> log;
  double clock = 0;
  std::vector<RoutineHandle> handles;
  for (int i = 0; i < 100; ++i) handles.push_back(scheduler.Start(Waiter(i, {1.0 + i % 3, 30}, &log, &clock), nullptr));
  for (int i = 0; i < 100; i += 2) scheduler.Stop(handles[i]);
  // Reused records must not inherit the stopped ones' timers.
  for (int i = 0; i < 50; ++i) scheduler.Start(Waiter(1000 + i, {100}, &log, &clock), nullptr);
  for (clock = 0; clock < 50; clock += 0.25) scheduler.Tick(clock);
  EXPECT_EQ(log.size(), 100u);  // 50 survivors, twice each
  for (const Resumed& r : log) EXPECT_EQ(r.id % 2, 1) << r.id;
  EXPECT_EQ(scheduler.LiveCount(), 50u);
  EXPECT_EQ(scheduler.SleepingCount(), 50u);
}

}  // namespace
// A battle's timers once it has settled: towers of one cooldown whose
// volley waits land in the same slot in lockstep, beside waits scattered
// over seconds whose count of filled slots drifts up and down. Once every
// kind of wait has come round, ticking takes nothing from the heap; the
// wheel kept one list per filled slot, and its capped pile of spares freed
// drained ones and made new ones whenever the filled slots swung.
Routine Volleys(double cooldown) {
  for (;;) co_await WaitSeconds(cooldown);
}
Routine Scattered(uint32_t seed) {
  for (;;) {
    seed = seed * 1664525u + 1013904223u;
    co_await WaitSeconds(0.05 + 3.0 * static_cast<double>(seed >> 8) / static_cast<double>(1u << 24));
  }
}

TEST(RoutineSchedulerTest, SettledBattleTimersTickWithoutAllocating) {
  if (!alloc::Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)";
  RoutineScheduler scheduler;
  for (int i = 0; i < 300; ++i) scheduler.Start(Volleys(0.1), nullptr);
  for (int i = 0; i < 2000; ++i) scheduler.Start(Scattered(static_cast<uint32_t>(i) * 2654435761u), nullptr);
  double now = 0;
  const auto run = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) scheduler.Tick(now += 1.0 / 60.0);
  };
  run(1200);
  alloc::AllocationScope scope;
  run(3600);
  EXPECT_EQ(scope.Allocations(), 0u);
  EXPECT_EQ(scheduler.LiveCount(), 2300u);
}

}  // namespace rd::test
