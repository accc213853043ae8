// The headless screen-awake backend: remembers the flag and every change
// asked for, so tests can see that (and when) the game asked. The changes
// kept are the most recent ones (4096 unless the constructor or
// SetChangeWindow says otherwise, recent_window.h), with a total.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/recent_window.h"
#include "platform/host/screen_awake.h"

namespace rd {

class HeadlessScreenAwake final : public ScreenAwake {
 public:
  explicit HeadlessScreenAwake(size_t changeWindow = RecentWindow<bool>::kDefaultCapacity) : changes_(changeWindow) {}

  void SetKeepAwake(bool on) override {
    on_ = on;
    changes_.Push(on);
  }
  bool keepAwake() const override { return on_; }
  // The most recent values passed to SetKeepAwake, oldest first.
  const RecentWindow<bool>& Changes() const { return changes_; }
  void SetChangeWindow(size_t changes) { changes_.SetCapacity(changes); }

 private:
  bool on_ = false;
  RecentWindow<bool> changes_;
};

std::unique_ptr<ScreenAwake> CreateHeadlessScreenAwake();

}  // namespace rd
