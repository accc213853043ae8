// The analytics service: custom events with a name and key/value text
// parameters, posted for reporting only (the ad adapter's load and show
// stages). Nothing in the game reads them back, so the service never fails a
// caller: a backend that cannot record an event drops it.
//
// This file owns the event record and the interface. The headless backend
// (analytics_headless.h) keeps events in memory for tests; the desktop one
// (CreateFileAnalytics) appends one JSON object per line to a local file and
// sends nothing over the network.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rd {

struct AnalyticsParam {
  std::string key;
  std::string value;
  bool operator==(const AnalyticsParam&) const = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParam> params;  // in the order given
  bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void CustomEvent(AnalyticsEvent event) = 0;
  void CustomEvent(std::string name, std::vector<AnalyticsParam> params = {}) {
    CustomEvent(AnalyticsEvent{std::move(name), std::move(params)});
  }
};

// One line per event, e.g.
//   {"time":1718000000.125,"event":"ad_stage","params":{"AdUnitID_ANDROID":"inter load"}}
// "time" is wall-clock Unix seconds. Texts are UTF-8; invalid bytes become
// U+FFFD so the line stays valid JSON. The folder is created on the first
// event; past kMaxAnalyticsFileBytes the file moves aside to "<name>.1"
// (replacing an older one) so it cannot grow without bound. A file that cannot
// be written is reported once in the log and events are dropped.
std::unique_ptr<Analytics> CreateFileAnalytics(std::filesystem::path file);
inline constexpr uintmax_t kMaxAnalyticsFileBytes = 4u << 20;

// $XDG_STATE_HOME/redoubt/analytics.jsonl, else ~/.local/state/redoubt/analytics.jsonl.
std::filesystem::path DefaultAnalyticsFile();

// The line written for `event` (without the newline), at `unixSeconds`.
std::string AnalyticsLine(const AnalyticsEvent& event, double unixSeconds);

}  // namespace rd
