/*
 * Counts by comparing the whole name against each event still in the window, and builds the
 * backend with the default window.
 */
#include "platform/host/analytics_headless.h"

#include <algorithm>

namespace rd {

size_t HeadlessAnalytics::Count(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(events_.begin(), events_.end(), [name](const AnalyticsEvent& e) { return e.name == name; }));
}

std::unique_ptr<Analytics> CreateHeadlessAnalytics() { return std::make_unique<HeadlessAnalytics>(); }

}  // namespace rd
