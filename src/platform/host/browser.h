// The platform's browser: opens a web page (the privacy policy, the more-apps
// page) outside the game. This file owns the interface, the URL rule both
// backends share and the desktop backend's command builder. Every URL is
// outside input (a server setting plus an app id), so only absolute http://
// and https:// URLs are opened; anything else is refused with a log line and
// never reaches a program. The headless backend (browser_headless.h) records
// what would have opened; the desktop one (browser_desktop.cpp) hands the
// URL to xdg-open as one argument, with no shell in between.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rd {

class Browser {
 public:
  virtual ~Browser() = default;
  // False when the URL was refused or the opener could not be started. The
  // page opens in the background: true does not mean a browser is showing it.
  virtual bool OpenUrl(std::string_view url) = 0;
};

// True for an absolute http:// or https:// URL with a host and no control
// characters or spaces; otherwise false with `error` naming the URL.
bool IsBrowsableUrl(std::string_view url, std::string* error = nullptr);

// The argv the desktop backend runs: {"xdg-open", url}. Empty when the URL is
// refused. The URL is always exactly one element, whatever it contains.
std::vector<std::string> BrowserCommand(std::string_view url);

std::unique_ptr<Browser> CreateDesktopBrowser();

}  // namespace rd
