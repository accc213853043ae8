#include "platform/core/frame_pacer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/time.h"

namespace rd {
namespace {

// A clock reading in whole nanoseconds or microseconds lands a hair under a
// frame boundary after a sum of 1/60 s; this much below one still counts, so
// a display at exactly 60 Hz runs one frame per render, not 0 then 2.
constexpr double kBoundarySlack = 1e-4;  // of a frame: under 2 microseconds

}  // namespace

double SteadyFrameClock::Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FramePacer::FramePacer(FrameClock& clock) : clock_(clock), last_(clock.Now()) {}

void FramePacer::Accumulate() {
  const double now = clock_.Now();
  // A clock that stepped back counts as no time, not negative time.
  carried_ += std::max(0.0, now - last_);
  last_ = now;
  constexpr double kMost = kMaxFramesPerRender * Time::kFrameSeconds;
  if (carried_ > kMost) {
    dropped_ += carried_ - kMost;
    carried_ = kMost;
  }
}

int FramePacer::TakeDueFrames() { return TakeDueFrames(kMaxFramesPerRender); }

int FramePacer::TakeDueFrames(int most) {
  Accumulate();
  int due = static_cast<int>(std::floor(carried_ / Time::kFrameSeconds + kBoundarySlack));
  due = std::clamp(due, 0, std::max(0, most));
  carried_ = std::max(0.0, carried_ - due * Time::kFrameSeconds);
  return due;
}

double FramePacer::SecondsUntilDue() {
  Accumulate();
  return std::max(0.0, Time::kFrameSeconds * (1 - kBoundarySlack) - carried_);
}

}  // namespace rd
