// Resumable routines on C++20 coroutines. A routine is a function returning
// Routine that suspends with
//   co_await WaitSeconds(s);   // s game seconds (scaled by the time scale)
//   co_await NextFrame();      // one simulation step
//   co_await WaitUntil(pred);  // polled once per step (routine_wait_until.h)
//   co_await OtherRoutine();   // runs a nested routine to its end
//
// Routines are started on a host object (Component::StartRoutine or
// Engine::StartRoutine), run synchronously up to their first wait, and stop
// when stopped by handle or by name, when they return, when the host
// becomes inactive or is destroyed, or when the component that started them
// is destroyed. A wait of 0 s or less still yields one step, counted from the
// step the wait began in. Routines never read the wall clock: wake times are game time, so a
// saved schedule can be rebuilt.
//
// The scheduler keeps sleeping routines on a timer wheel (a heap for waits
// beyond its span), resuming due ones by (wake time, wait order), so a
// routine that is not due costs nothing per step.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "platform/core/routine_frame_pool.h"

namespace rd {

class RoutineScheduler;

struct RoutineHandle {
  uint32_t index = UINT32_MAX;
  uint32_t generation = 0;
  bool valid() const { return index != UINT32_MAX; }
  bool operator==(const RoutineHandle&) const = default;
};

class Routine {
 public:
  struct promise_type {
    uint32_t record = UINT32_MAX;     // scheduler record of the top-level routine
    RoutineScheduler* scheduler = nullptr;
    std::coroutine_handle<promise_type> parent;  // set while nested
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    // Frames come from the routine frame pool (routine_frame_pool.h): a
    // routine per shot or per sound must not cost a heap allocation each,
    // and frames made together sit together in memory.
    static void* operator new(size_t bytes) { return AllocateRoutineFrame(bytes); }
    static void operator delete(void* frame, size_t bytes) noexcept { FreeRoutineFrame(frame, bytes); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // Awaiting a routine runs it nested, synchronously up to its first wait.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  NestedAwaiter operator co_await() && noexcept { return NestedAwaiter{handle_}; }

 private:
  Handle handle_;
};

// Waits `seconds` of game time; <= 0 waits one step.
struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace rd
