// The headless screen-awake backend: remembers the flag and every change
// asked for, so tests can see that (and when) the game asked.
#pragma once

#include <memory>
#include <vector>

#include "platform/host/screen_awake.h"

namespace rd {

class HeadlessScreenAwake final : public ScreenAwake {
 public:
  void SetKeepAwake(bool on) override {
    on_ = on;
    changes_.push_back(on);
  }
  bool keepAwake() const override { return on_; }
  // Every value passed to SetKeepAwake, oldest first.
  const std::vector<bool>& Changes() const { return changes_; }

 private:
  bool on_ = false;
  std::vector<bool> changes_;
};

std::unique_ptr<ScreenAwake> CreateHeadlessScreenAwake();

}  // namespace rd
