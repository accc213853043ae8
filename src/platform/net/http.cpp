/*
 * Builds requests, settles calls, checks URLs and encodes forms for the HTTP backends. Cancel and
 * a backend's answer both end in Complete, where done_ lets only the first through. ParseHttpUrl
 * serves both to refuse bad addresses and, through HttpErrorText, to shorten good ones in error
 * lines.
 */
#include "platform/net/http.h"

#include <algorithm>
#include <cctype>

namespace rd {

const char* ToString(HttpMethod method) { return method == HttpMethod::Post ? "POST" : "GET"; }

HttpRequest HttpRequest::Get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

HttpRequest HttpRequest::Post(std::string url, std::vector<HttpField> form) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = std::move(url);
  r.form = std::move(form);
  return r;
}

void HttpCall::Cancel() {
  if (done_) return;
  // Set only while the call is still open, so cancelled() does not turn true on a call that
  // already has its answer.
  cancelled_ = true;
  HttpResponse r;
  r.error = HttpErrorText(request_, "cancelled");
  Complete(std::move(r));
}

void HttpCall::Complete(HttpResponse response) {
  if (done_) return;
  response_ = std::move(response);
  done_ = true;
}

bool ParseHttpUrl(std::string_view url, HttpUrlParts* parts, std::string* error) {
  auto fail = [&](std::string_view why) {
    if (error) *error = "URL \"" + std::string(url) + "\": " + std::string(why);
    return false;
  };
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos) return fail("not an absolute http:// or https:// address");
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https")
    return fail("scheme \"" + scheme + "\" refused; only http and https are allowed");
  std::string_view rest = url.substr(colon + 3);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // Credentials in the address would be sent to whoever the address names.
  if (authority.find('@') != std::string_view::npos) return fail("user information is not allowed");
  if (authority.empty() || authority.front() == ':') return fail("no host");
  // Bytes from 0x7f up are refused too, so an international host name has to arrive in its ASCII
  // form.
  if (std::any_of(authority.begin(), authority.end(),
                  [](unsigned char c) { return c <= ' ' || c == '\\' || c >= 0x7f; }))
    return fail("bad character in host");
  std::string path = "/";
  if (end != std::string_view::npos && rest[end] == '/') {
    std::string_view p = rest.substr(end);
    path = std::string(p.substr(0, p.find_first_of("?#")));
  }
  if (parts) *parts = {std::move(scheme), std::string(authority), std::move(path)};
  return true;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Explicit ranges: std::isalnum follows the locale and could pass bytes >= 0x80.
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high four bits give the first digit and the low four the second: 0xE9 becomes "%E9",
      // and a space "%20" rather than "+".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string EncodeForm(const std::vector<HttpField>& form) {
  std::string out;
  for (const HttpField& f : form) {
    // Even a field with empty key and value adds "=", so a non-empty out means a field came
    // before.
    if (!out.empty()) out.push_back('&');
    out += PercentEncode(f.key);
    out.push_back('=');
    out += PercentEncode(f.value);
  }
  return out;
}

std::string HttpErrorText(const HttpRequest& request, std::string_view cause) {
  HttpUrlParts parts;
  // A URL that parses is shown without scheme and query; one that does not is shown whole.
  std::string where = ParseHttpUrl(request.url, &parts, nullptr) ? parts.authority + parts.path : request.url;
  return std::string(ToString(request.method)) + " " + where + ": " + std::string(cause);
}

HttpResponse MakeHttpResponse(const HttpRequest& request, int status, std::vector<uint8_t> body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  // The body is kept beside the error, so a 404 page can still be read.
  if (status < 200 || status > 299) r.error = HttpErrorText(request, "HTTP status " + std::to_string(status));
  return r;
}

}  // namespace rd
