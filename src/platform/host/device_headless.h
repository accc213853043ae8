// The headless device: facts fixed at construction and changeable by tests,
// so the leaderboard and ad-configuration requests carry known values. It
// reads nothing from the machine.
#pragma once

#include <memory>

#include "platform/host/device.h"

namespace rd {

class HeadlessDevice final : public Device {
 public:
  // Recognisable values, so a request built from them is easy to spot in a
  // test's expectations.
  static DeviceFacts DefaultFacts();

  HeadlessDevice() : facts_(DefaultFacts()) {}
  explicit HeadlessDevice(DeviceFacts facts) : facts_(std::move(facts)) {}

  const DeviceFacts& facts() const override { return facts_; }
  void SetFacts(DeviceFacts facts) { facts_ = std::move(facts); }
  DeviceFacts& mutableFacts() { return facts_; }

 private:
  DeviceFacts facts_;
};

std::unique_ptr<Device> CreateHeadlessDevice();

}  // namespace rd
