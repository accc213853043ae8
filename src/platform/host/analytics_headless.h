// The headless analytics backend: keeps every event in memory, in order, for
// tests to read. Nothing is written anywhere.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/host/analytics.h"

namespace rd {

class HeadlessAnalytics final : public Analytics {
 public:
  using Analytics::CustomEvent;
  void CustomEvent(AnalyticsEvent event) override { events_.push_back(std::move(event)); }

  const std::vector<AnalyticsEvent>& Events() const { return events_; }
  size_t Count(std::string_view name) const;
  void Clear() { events_.clear(); }

 private:
  std::vector<AnalyticsEvent> events_;
};

std::unique_ptr<Analytics> CreateHeadlessAnalytics();

}  // namespace rd
