// A soak of the busy headless scene: the demo with its director told never
// to stop, so orbs keep spawning, being shot and sounding, and every
// recording backend keeps recording. One benchmark run is one soak of N
// frames (fixed 1/60 s steps); BM_DemoSoak/20000, /80000 and /320000 must end with
// peak resident memory within 10 % of each other, because the recorders keep
// a bounded window of recent events (recent_window.h) instead of all of them.
//
//   cmake --build BUILD --target recording_bench && BUILD/bench/recording_bench
//
// The /320000 soak fails with an error when its peak is more than 10 % above
// the /20000 one's (counter peak_over_20k_pct).
//
// Counters:
//   peak_rss_MB        the process's resident high-water mark over this run
//                      (reset before it through /proc/self/clear_refs, so the
//                      shorter run's figure is its own; -1 where the kernel
//                      refuses the reset and the figure is the process's)
//   steps_per_s        frames simulated per second of wall time
//   ns_per_object_step wall time over (frames x live objects), the cost of
//                      one object for one step, averaged over the run
//   objects            live objects, averaged over the run's frames
//   audio_events       every sound event the run recorded (the window holds
//                      at most 4096 of them)
//   allocs_per_frame   heap allocations per frame after the first 3000
//                      frames (50 s of play, when the pools and the routine
//                      wheel have their size), counted at the malloc level
//                      (tests/support/alloc_counter.h); until the audio
//                      window (about frame 27000) and the log's (a line a
//                      second, frame 245760) are full, each new entry still
//                      makes its slot
//   heap_grown_KB      bytes in use at the end minus after those 3000 frames
// Each soak runs once (Repetitions(1)): a 320k-frame run is minutes, and its
// memory figure is not noisy.
#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "demo/demo_scene.h"
#include "platform/audio/audio_headless.h"
#include "platform/core/engine.h"
#include "support/alloc_counter.h"

namespace rd {
namespace {

std::filesystem::path ContentRoot() { return std::filesystem::path(__FILE__).parent_path().parent_path() / "content"; }

// Writing "5" resets VmHWM to the current resident size (Linux 4.0 on).
bool ResetPeakRss() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
  f.flush();
  return static_cast<bool>(f);
}

double PeakRssMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // the file gives kB
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The /20000 soak's peak, for the /320000 one to compare against; lives for
// the program (the soaks run in registration order). 0 when the shorter
// soak did not run (a filter) or could not reset the high-water mark.
double shortSoakPeakMb = 0;

void BM_DemoSoak(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  double peak = 0, seconds = 0, objectSteps = 0;
  uint64_t audioEvents = 0;
  // From this frame on the scene is in its steady state (see the counters).
  constexpr int kSteadyFrom = 3000;
  alloc::Counts steady{}, end{};
  uint64_t ownAllocations = 0;
  for (auto _ : state) {
    EngineOptions o;
    o.contentRoot = ContentRoot();
    Engine engine{o};
    std::string error;
    if (!engine.LoadSceneNow("Demo", &error)) {
      state.SkipWithError(("Demo scene: " + error).c_str());
      return;
    }
    auto* director = engine.FindComponent<DemoDirector>();
    if (!director) {
      state.SkipWithError("Demo scene has no DemoDirector");
      return;
    }
    director->orbCount = INT_MAX;  // never finishes: the soak stays busy to the last frame
    const bool reset = ResetPeakRss();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      if (f == kSteadyFrom) steady = alloc::Now();
      engine.RunFrame();
      // objects() returns a fresh list; its one allocation is the bench's
      // own and is taken out of the frame's count.
      const uint64_t before = alloc::Now().allocations;
      objectSteps += static_cast<double>(engine.objects().size());
      if (f >= kSteadyFrom) ownAllocations += alloc::Now().allocations - before;
    }
    end = alloc::Now();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = reset ? PeakRssMb() : -1;
    audioEvents = dynamic_cast<HeadlessAudio&>(engine.audio()).Events().Total();
  }
  state.counters["peak_rss_MB"] = peak;
  state.counters["steps_per_s"] = frames / seconds;
  state.counters["ns_per_object_step"] = seconds * 1e9 / objectSteps;
  state.counters["objects"] = objectSteps / frames;
  state.counters["audio_events"] = static_cast<double>(audioEvents);
  if (alloc::Available() && frames > kSteadyFrom) {
    state.counters["allocs_per_frame"] =
        static_cast<double>(end.allocations - steady.allocations - ownAllocations) / (frames - kSteadyFrom);
    state.counters["heap_grown_KB"] = static_cast<double>(end.bytesInUse - steady.bytesInUse) / 1024.0;
  }
  if (frames == 20000) shortSoakPeakMb = peak > 0 ? peak : 0;
  if (frames > 20000 && shortSoakPeakMb > 0) {
    const double over = (peak / shortSoakPeakMb - 1) * 100;
    state.counters["peak_over_20k_pct"] = over;
    if (over > 10) state.SkipWithError("peak memory grew more than 10 % over the 20k-frame soak");
  }
}
BENCHMARK(BM_DemoSoak)->Arg(20000)->Arg(80000)->Arg(320000)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
