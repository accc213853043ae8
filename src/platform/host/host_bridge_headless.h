// The headless host bridge for tests: records every call with its arguments,
// in order, and answers from a script: Answer(method, value) makes every
// later call of that method return the value until replaced. Unscripted calls
// answer nothing, so "isLogin" reads as not signed in unless a test says
// otherwise. It never ends the program or touches the engine.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_bridge.h"

namespace rd {

class HeadlessHostBridge final : public HostBridge {
 public:
  HostValue Invoke(HostCall call) override;

  void Answer(std::string method, HostValue value) { answers_[std::move(method)] = std::move(value); }
  void ClearAnswers() { answers_.clear(); }

  const std::vector<HostCall>& Calls() const { return calls_; }
  // The method names called, oldest first: the order callers rely on.
  std::vector<std::string> Methods() const;
  size_t Count(std::string_view method) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::map<std::string, HostValue, std::less<>> answers_;
  std::vector<HostCall> calls_;
};

std::unique_ptr<HostBridge> CreateHeadlessHostBridge();

}  // namespace rd
