// The headless browser: opens nothing and records every URL it would have
// opened, for tests. It refuses the same URLs the desktop one does, with the
// same log line, so game code meets one behaviour in tests and in play. It
// keeps the most recent URLs (4096 unless the constructor or SetUrlWindow
// says otherwise, recent_window.h) and a total of all ever opened.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/recent_window.h"
#include "platform/host/browser.h"

namespace rd {

class HeadlessBrowser final : public Browser {
 public:
  explicit HeadlessBrowser(size_t urlWindow = RecentWindow<std::string>::kDefaultCapacity) : opened_(urlWindow) {}

  bool OpenUrl(std::string_view url) override;

  // The most recent accepted URLs, oldest first; refused ones are only logged.
  const RecentWindow<std::string>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }
  void SetUrlWindow(size_t urls) { opened_.SetCapacity(urls); }

 private:
  RecentWindow<std::string> opened_;
};

std::unique_ptr<Browser> CreateHeadlessBrowser();

// The refusal line both backends write: "Browser refused URL \"x\": why".
void LogBrowserRefusal(const std::string& error);

}  // namespace rd
