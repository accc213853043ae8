/*
 * Runs the shared URL check before recording, so a refused URL is logged and returns false while
 * an accepted one enters the window.
 */
#include "platform/host/browser_headless.h"

#include "platform/core/log.h"

namespace rd {

void LogBrowserRefusal(const std::string& error) { Log::Write("Browser refused " + error); }

bool HeadlessBrowser::OpenUrl(std::string_view url) {
  std::string error;
  if (!IsBrowsableUrl(url, &error)) {
    LogBrowserRefusal(error);
    return false;
  }
  opened_.Push(std::string(url));
  return true;
}

std::unique_ptr<Browser> CreateHeadlessBrowser() { return std::make_unique<HeadlessBrowser>(); }

}  // namespace rd
