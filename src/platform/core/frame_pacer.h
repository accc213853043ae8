// Real-time pacing of the fixed 1/60 s frames: how many of them a rendered
// frame runs so that game time keeps up with the wall clock whatever the
// display's rate. A 40 fps display runs 1.5 frames per render on average
// rather than playing at 2/3 speed; a 120 Hz one waits for every other.
//
// It owns an accumulator of real seconds not yet turned into frames, read
// off an injected clock so tests drive it. It never touches the engine or
// game time: the caller runs the frames it hands out, each one a whole fixed
// frame, so the game (and any input journal, keyed by frame) is the same at
// any display rate. The accumulator is clamped to kMaxFramesPerRender
// frames: after a stall (a breakpoint, a dragged window, a slow load) the
// excess real time is dropped and the game slows down for that moment,
// rather than running a burst of frames that would each make the next
// render later still.
#pragma once

#include <cstdint>

namespace rd {

// Monotonic seconds from an arbitrary origin.
class FrameClock {
 public:
  virtual ~FrameClock() = default;
  virtual double Now() = 0;
};

// std::chrono::steady_clock.
class SteadyFrameClock final : public FrameClock {
 public:
  double Now() override;
};

class FramePacer {
 public:
  static constexpr int kMaxFramesPerRender = 5;

  // The accumulator starts empty at the clock's present reading.
  explicit FramePacer(FrameClock& clock);

  // Frames due now: the real time since the previous call, added to what
  // was carried, in whole 1/60 s frames (at most kMaxFramesPerRender). The
  // remainder carries over to the next call.
  int TakeDueFrames();
  // Takes no more than `most` of the due frames and keeps the rest in the
  // accumulator (a run that must stop at a given frame).
  int TakeDueFrames(int most);
  // Real seconds until the next frame is due; 0 when one is due already.
  double SecondsUntilDue();

  // Real seconds dropped by the clamp so far.
  double droppedSeconds() const { return dropped_; }

 private:
  void Accumulate();

  FrameClock& clock_;
  double last_;
  double carried_ = 0;  // real seconds, in [0, kMaxFramesPerRender frames]
  double dropped_ = 0;
};

}  // namespace rd
