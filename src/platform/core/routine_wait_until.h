// The routine awaiter that polls a predicate. Apart from routine.h because it
// holds a std::function, and only the few routines that wait on an outside
// completion (HTTP answers, mostly) need <functional>; the scheduler side
// lives in routine.cpp with the other awaiters.
#pragma once

#include <functional>
#include <utility>

#include "platform/core/routine.h"

namespace rd {

// Waits until `done` answers true; checked once per step, first at the next
// step. Used for HTTP requests and other outside completions. Name the
// awaiter when the predicate captures something with a destructor:
//   WaitUntil answered([call] { return call->IsDone(); });
//   co_await answered;
// GCC 12 destroys a lambda temporary inside a co_await expression twice,
// which releases a captured shared_ptr once too often.
struct WaitUntil {
  std::function<bool()> done;
  explicit WaitUntil(std::function<bool()> d) : done(std::move(d)) {}
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace rd
