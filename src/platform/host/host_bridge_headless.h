// The headless host bridge for tests: records every call with its arguments,
// in order, and answers from a script: Answer(method, value) makes every
// later call of that method return the value until replaced. Unscripted calls
// answer nothing, so "isLogin" reads as not signed in unless a test says
// otherwise; Fail scripts a host error. It never ends the program or touches the engine. The calls kept
// are the most recent ones (4096 unless the constructor or SetCallWindow
// says otherwise, recent_window.h), with a total of all ever made.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/recent_window.h"
#include "platform/host/host_bridge.h"

namespace rd {

class HeadlessHostBridge final : public HostBridge {
 public:
  explicit HeadlessHostBridge(size_t callWindow = RecentWindow<HostCall>::kDefaultCapacity) : calls_(callWindow) {}

  HostValue Invoke(HostCall call) override;

  void Answer(std::string method, HostValue value) { answers_[std::move(method)] = std::move(value); }
  // Every later call of `method` is recorded and then raises
  // HostBridgeError(what), until ClearAnswers.
  void Fail(std::string method, std::string what) { failures_[std::move(method)] = std::move(what); }
  void ClearAnswers() {
    answers_.clear();
    failures_.clear();
  }

  // The most recent calls, oldest first.
  const RecentWindow<HostCall>& Calls() const { return calls_; }
  // The method names called, oldest first: the order callers rely on.
  std::vector<std::string> Methods() const;
  // Within the window only.
  size_t Count(std::string_view method) const;
  void ClearCalls() { calls_.clear(); }
  void SetCallWindow(size_t calls) { calls_.SetCapacity(calls); }

 private:
  std::map<std::string, HostValue, std::less<>> answers_;
  std::map<std::string, std::string, std::less<>> failures_;
  RecentWindow<HostCall> calls_;
};

std::unique_ptr<HostBridge> CreateHeadlessHostBridge();

}  // namespace rd
