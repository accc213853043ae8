// The headless browser: opens nothing and records every URL it would have
// opened, for tests. It refuses the same URLs the desktop one does, with the
// same log line, so game code meets one behaviour in tests and in play.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/browser.h"

namespace rd {

class HeadlessBrowser final : public Browser {
 public:
  bool OpenUrl(std::string_view url) override;

  // Accepted URLs, oldest first; refused ones are only logged.
  const std::vector<std::string>& Opened() const { return opened_; }
  void Clear() { opened_.clear(); }

 private:
  std::vector<std::string> opened_;
};

std::unique_ptr<Browser> CreateHeadlessBrowser();

// The refusal line both backends write: "Browser refused URL \"x\": why".
void LogBrowserRefusal(const std::string& error);

}  // namespace rd
