// Routine scheduler ticks. What it measures:
//
//   BM_TickWithDue/100000/10000   one tick of a scheduler holding 100,000
//                                 live routines of which 10,000 are due; each
//                                 due routine resumes, counts, and sleeps
//                                 again. Target: median <= 1 ms.
//   BM_TickRandomDue/N/D          N live routines each sleeping a random
//                                 0.5 to 1.5 x the period (N / D ticks;
//                                 fixed seed), so about D are due per tick at
//                                 scattered wake times, in no order. Target
//                                 for 100,000 / 10,000: median <= 1 ms and
//                                 <= 2x BM_TickWithDue. The per_resume column
//                                 should stay flat from 1,000 to 400,000 live.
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
// is the cost of one resume plus its timer re-arm. Pin the process
// (taskset -c <core>): unpinned, migrations show as 20 % noise.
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
  state.counters["per_resume"] = benchmark::Counter(static_cast<double>(resumed - before),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (perTick != due) state.SkipWithError("wrong number of routines due per tick");
}
BENCHMARK(BM_TickWithDue)
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Args({400000, 40000})
    ->Unit(benchmark::kMicrosecond);

// A splitmix64 step, uniform in [0.5, 1.5). The state is shared by all
// routines of one run; resumes are deterministic, so the draws (and the due
// counts) repeat from run to run. Not std::mt19937_64 with a
// uniform_real_distribution: that draw cost about 20 ns, as much as the
// scheduler's own share of a resume, and the aligned case pays none of it.
double Spread(uint64_t* state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return 0.5 + static_cast<double>(z >> 11) * 0x1.0p-53;
}

Routine RandomPeriodic(double period, uint64_t* rng, uint64_t* counter) {
  for (;;) {
    co_await WaitSeconds(period * Spread(rng));
    ++*counter;
  }
}

void BM_TickRandomDue(benchmark::State& state) {
  const auto live = static_cast<int>(state.range(0));
  const auto due = static_cast<int>(state.range(1));
  const double period = kTick * (live / due);
  auto scheduler = std::make_unique<RoutineScheduler>();
  uint64_t rng = 20261225;
  uint64_t resumed = 0;
  for (int i = 0; i < live; ++i) scheduler->Start(RandomPeriodic(period, &rng, &resumed), nullptr);
  double now = 0;
  // Three periods mix the start-up wave into an even spread of wake times.
  for (int t = 0; t < 3 * (live / due); ++t) scheduler->Tick(now += kTick);
  const uint64_t before = resumed;
  for (auto _ : state) scheduler->Tick(now += kTick);
  const auto total = static_cast<double>(resumed - before);
  state.counters["resumed_per_tick"] = total / static_cast<double>(state.iterations());
  state.counters["per_resume"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (scheduler->LiveCount() != static_cast<size_t>(live)) state.SkipWithError("a routine ended");
}
BENCHMARK(BM_TickRandomDue)
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->Args({100000, 10000})
    ->Args({400000, 40000})
    ->Unit(benchmark::kMicrosecond);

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
