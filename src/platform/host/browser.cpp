#include "platform/host/browser.h"

#include "platform/net/http.h"

namespace rd {

bool IsBrowsableUrl(std::string_view url, std::string* error) {
  if (!ParseHttpUrl(url, nullptr, error)) return false;
  // A space or control byte has no business in a URL and could split it in a
  // program that re-parses its arguments.
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f) {
      if (error) *error = "URL \"" + std::string(url) + "\": space or control character";
      return false;
    }
  }
  return true;
}

std::vector<std::string> BrowserCommand(std::string_view url) {
  if (!IsBrowsableUrl(url)) return {};
  return {"xdg-open", std::string(url)};
}

}  // namespace rd
