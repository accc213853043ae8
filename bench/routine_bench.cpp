// Routine scheduler ticks. What it measures:
//
//   BM_TickWithDue/100000/10000   one tick of a scheduler holding 100,000
//                                 live routines of which 10,000 are due; each
//                                 due routine resumes, counts, and sleeps
//                                 again. Target: median <= 1 ms.
//   BM_TickNoneDue/N              one tick with N routines all asleep on long
//                                 timers and none due. Routines that are not
//                                 due must cost nothing: the 100,000 and the
//                                 1,000 case should take about the same time.
//   BM_TickNoneDueNear/N          the same with the sleepers due 10 to 16 s
//                                 ahead instead of far in the future.
//   BM_TickStepWaiters/N          one tick where N routines wait one step
//                                 (co_await NextFrame) and all resume.
//
// Run: build in Release, then
//   ./bench/routine_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// and read the *_median rows. The ratios NoneDue/100000 : NoneDue/1000 (and
// the same for NoneDueNear) should be near 1; TickWithDue divided by 10,000
// is the cost of one resume plus its timer re-arm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/core/routine.h"
#include "platform/core/routine_scheduler.h"

namespace rd {
namespace {

// Exact binary fractions, so wake times land on tick times without rounding.
constexpr double kTick = 1.0 / 64.0;

Routine Periodic(double firstWait, double period, uint64_t* counter) {
  co_await WaitSeconds(firstWait);
  for (;;) {
    ++*counter;
    co_await WaitSeconds(period);
  }
}

Routine Stepper(uint64_t* counter) {
  for (;;) {
    ++*counter;
    co_await NextFrame();
  }
}

void BM_TickWithDue(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  const auto due = static_cast<int>(state.range(1));
  const int groups = live / due;  // each tick wakes one group
  auto scheduler = std::make_unique<RoutineScheduler>();
  uint64_t resumed = 0;
  // Group g first wakes at tick g + 1, then every `groups` ticks.
  for (int i = 0; i < live; ++i)
    scheduler->Start(Periodic(kTick * (i % groups + 1), kTick * groups, &resumed), nullptr);
  double now = 0;
  for (int t = 0; t < 2 * groups; ++t) scheduler->Tick(now += kTick);  // reach the steady state
  const uint64_t before = resumed;
  for (auto _ : state) scheduler->Tick(now += kTick);
  const double perTick = static_cast<double>(resumed - before) / static_cast<double>(state.iterations());
  state.counters["resumed_per_tick"] = perTick;
  state.counters["live"] = static_cast<double>(scheduler->LiveCount());
  if (perTick != due) state.SkipWithError("wrong number of routines due per tick");
}
BENCHMARK(BM_TickWithDue)->Args({100000, 10000})->Unit(benchmark::kMicrosecond);

void BM_TickNoneDue(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  auto scheduler = std::make_unique<RoutineScheduler>();
  uint64_t resumed = 0;
  for (int i = 0; i < live; ++i) scheduler->Start(Periodic(1e9 + i, 1e9, &resumed), nullptr);
  double now = 0;
  for (auto _ : state) scheduler->Tick(now += kTick);
  state.counters["live"] = static_cast<double>(scheduler->LiveCount());
  if (resumed != 0) state.SkipWithError("a sleeping routine resumed");
}
BENCHMARK(BM_TickNoneDue)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

// The same with every sleeper due within the next 10 to 16 s, so that they
// sit in the scheduler's near-term timer structure rather than far away. A
// fixed 512 ticks (8 s of game time) keeps them from coming due.
void BM_TickNoneDueNear(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  auto scheduler = std::make_unique<RoutineScheduler>();
  uint64_t resumed = 0;
  for (int i = 0; i < live; ++i) scheduler->Start(Periodic(10 + 6.0 * i / live, 1e9, &resumed), nullptr);
  double now = 0;
  for (auto _ : state) scheduler->Tick(now += kTick);
  if (resumed != 0) state.SkipWithError("a sleeping routine resumed");
}
BENCHMARK(BM_TickNoneDueNear)->Arg(1000)->Arg(100000)->Iterations(512)->Unit(benchmark::kNanosecond);

void BM_TickStepWaiters(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  auto scheduler = std::make_unique<RoutineScheduler>();
  uint64_t resumed = 0;
  for (int i = 0; i < live; ++i) scheduler->Start(Stepper(&resumed), nullptr);
  double now = 0;
  scheduler->Tick(now += kTick);
  for (auto _ : state) scheduler->Tick(now += kTick);
  state.counters["live"] = static_cast<double>(scheduler->LiveCount());
}
BENCHMARK(BM_TickStepWaiters)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
