// The desktop analytics backend: JSON lines appended to a local file.
#include <chrono>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/host/analytics.h"
#include "platform/host/data_dirs.h"

namespace rd {
namespace {

class FileAnalytics final : public Analytics {
 public:
  explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

  using Analytics::CustomEvent;
  void CustomEvent(AnalyticsEvent event) override {
    using namespace std::chrono;
    const double now = duration<double>(system_clock::now().time_since_epoch()).count();
    std::string line = AnalyticsLine(event, now);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (auto size = std::filesystem::file_size(file_, ec); !ec && size >= kMaxAnalyticsFileBytes) {
      std::filesystem::path old = file_;
      old += ".1";
      std::filesystem::rename(file_, old, ec);
    }
    // Opened per event: events are rare (a few per ad), and no handle stays
    // open across a crash or a file moved aside.
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    if (!out && !reported_) {
      reported_ = true;
      Log::Write("Analytics file " + file_.string() + " cannot be written; events are dropped");
    }
  }

 private:
  std::filesystem::path file_;
  bool reported_ = false;
};

}  // namespace

std::string AnalyticsLine(const AnalyticsEvent& event, double unixSeconds) {
  // Ordered, so the parameters read in the order the caller gave them.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const AnalyticsParam& p : event.params) params[p.key] = p.value;
  nlohmann::ordered_json line;
  line["time"] = unixSeconds;
  line["event"] = event.name;
  line["params"] = std::move(params);
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::filesystem::path DefaultAnalyticsFile() { return UserStateDir() / "analytics.jsonl"; }

std::unique_ptr<Analytics> CreateFileAnalytics(std::filesystem::path file) {
  return std::make_unique<FileAnalytics>(std::move(file));
}

}  // namespace rd
