/*
 * Plays the host from a script: each call is looked up by method name, recorded, then answered or
 * made to fail.
 */
#include "platform/host/host_bridge_headless.h"

#include <algorithm>

namespace rd {

HostValue HeadlessHostBridge::Invoke(HostCall call) {
  HostValue answer;
  if (auto it = answers_.find(call.method); it != answers_.end()) answer = it->second;
  // Both lookups come before the push, which moves the call and its method name away.
  const auto failure = failures_.find(call.method);
  // Recording precedes the throw, so failed calls also show in Methods and Count.
  calls_.Push(std::move(call));
  if (failure != failures_.end()) throw HostBridgeError(failure->second);
  return answer;
}

std::vector<std::string> HeadlessHostBridge::Methods() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const HostCall& c : calls_) out.push_back(c.method);
  return out;
}

size_t HeadlessHostBridge::Count(std::string_view method) const {
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [method](const HostCall& c) { return c.method == method; }));
}

std::unique_ptr<HostBridge> CreateHeadlessHostBridge() { return std::make_unique<HeadlessHostBridge>(); }

}  // namespace rd
