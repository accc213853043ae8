// The headless analytics backend: keeps the most recent events in memory, in
// order, for tests to read (a window of 4096 unless the constructor or
// SetEventWindow says otherwise, recent_window.h), with a total of all ever
// sent. Nothing is written anywhere.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/recent_window.h"
#include "platform/host/analytics.h"

namespace rd {

class HeadlessAnalytics final : public Analytics {
 public:
  explicit HeadlessAnalytics(size_t eventWindow = RecentWindow<AnalyticsEvent>::kDefaultCapacity)
      : events_(eventWindow) {}

  using Analytics::CustomEvent;
  void CustomEvent(AnalyticsEvent event) override { events_.Push(std::move(event)); }

  const RecentWindow<AnalyticsEvent>& Events() const { return events_; }
  // Within the window only.
  size_t Count(std::string_view name) const;
  void Clear() { events_.clear(); }
  void SetEventWindow(size_t events) { events_.SetCapacity(events); }

 private:
  RecentWindow<AnalyticsEvent> events_;
};

std::unique_ptr<Analytics> CreateHeadlessAnalytics();

}  // namespace rd
