// The HTTP client service: GET and POST-with-form exchanges with the game's
// web servers, stepped once per frame by the engine and waited on by routines:
//
//   auto call = Engine::Current().http().Send(HttpRequest::Post(url, {{"gameid", "1055"}}));
//   WaitUntil answered([call] { return call->IsDone(); });
//   co_await answered;
//   if (call->response().ok()) Use(call->response().text());
//
// Keep the awaiter named as above. Written as one temporary,
// `co_await WaitUntil([call] {...})`, GCC 12 destroys the lambda twice, which
// drops the shared_ptr's count one too many and frees the call while the
// routine still holds it (seen under valgrind).
//
// This file owns the request and answer records, the call handle shared by
// the caller and the backend, URL checking and form encoding. It knows no
// transport: the libcurl backend (CreateCurlHttp) and the scripted headless
// one (http_headless.h) live beside it, and turning a downloaded picture into
// a texture is http_texture.h's job.
//
// There are no threads: a backend does its work inside Step, which never
// blocks, and a call completes only inside Step (or when cancelled), so a
// routine sees the answer on a step, like any other wait. Time-outs are real
// seconds, not game seconds: a paused or fast-forwarded game must not change
// how long a server gets to answer.
//
// Every URL is outside input (a setting, or an address a server sent), so
// only http:// and https:// are accepted; anything else fails the call
// without touching the network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rd {

enum class HttpMethod : uint8_t { Get, Post };

const char* ToString(HttpMethod method);

struct HttpField {
  std::string key;
  std::string value;
  bool operator==(const HttpField&) const = default;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  // The POST body, sent as application/x-www-form-urlencoded in this order.
  // Keys and values are plain text (UTF-8): the service encodes them, so a
  // caller never escapes anything itself.
  std::vector<HttpField> form;
  std::vector<HttpField> headers;
  double timeoutSeconds = 30;  // real seconds for the whole exchange; <= 0 means the default

  static HttpRequest Get(std::string url);
  static HttpRequest Post(std::string url, std::vector<HttpField> form);
};

struct HttpResponse {
  int status = 0;  // the server's status code; 0 when no answer came
  std::vector<uint8_t> body;
  // Empty on success. Otherwise one line naming the method, host, path and
  // the status or the cause, e.g.
  //   POST example.org/games/getscore.aspx: HTTP status 404
  std::string error;

  // True when an answer with a 2xx status arrived in full.
  bool ok() const { return error.empty(); }
  std::string text() const { return std::string(body.begin(), body.end()); }
};

// One exchange, shared by the caller (who waits on it) and the backend (which
// completes it). The caller may drop its pointer at any time; the backend
// then still finishes or cancels the transfer and nobody reads the answer.
class HttpCall {
 public:
  explicit HttpCall(HttpRequest request) : request_(std::move(request)) {}

  const HttpRequest& request() const { return request_; }
  bool IsDone() const { return done_; }
  // Meaningful once IsDone(); empty before.
  const HttpResponse& response() const { return response_; }

  // Ends the call now with a "cancelled" error; the backend drops the
  // transfer at its next Step. No effect on a finished call.
  void Cancel();
  bool cancelled() const { return cancelled_; }

  // Backends only. The first completion wins; later ones are ignored, so a
  // transfer that finishes after Cancel cannot overwrite the cancellation.
  void Complete(HttpResponse response);

 private:
  HttpRequest request_;
  HttpResponse response_;
  bool done_ = false;
  bool cancelled_ = false;
};

class HttpService {
 public:
  virtual ~HttpService() = default;

  // Starts an exchange. Never blocks and never completes the call before the
  // next Step, even for a request refused at once (a bad URL), so callers
  // have one path for every outcome.
  virtual std::shared_ptr<HttpCall> Send(HttpRequest request) = 0;
  // Once per frame: moves transfers along and completes finished calls.
  virtual void Step() = 0;
  // Calls sent and not yet completed or dropped.
  virtual size_t InFlight() const = 0;
};

struct HttpCurlOptions {
  // Answers larger than this fail with an error instead of growing without
  // bound: a hostile or broken server must not exhaust memory.
  size_t maxResponseBytes = 8u << 20;
  double defaultTimeoutSeconds = 30;
};

std::unique_ptr<HttpService> CreateCurlHttp(HttpCurlOptions options = {});

// ---- helpers shared by the backends ----------------------------------------

struct HttpUrlParts {
  std::string scheme;     // "http" or "https", lower case
  std::string authority;  // host, with ":port" when given
  std::string path;       // from the first '/', without query or fragment; "/" when absent
};

// False, with `error` naming the URL and the reason, for anything but an
// absolute http:// or https:// URL with a host. Scheme case is ignored.
bool ParseHttpUrl(std::string_view url, HttpUrlParts* parts, std::string* error);

// RFC 3986 percent-encoding of every byte outside the unreserved set
// (A-Z a-z 0-9 - . _ ~), so '&', '=', '+', spaces and UTF-8 bytes survive.
std::string PercentEncode(std::string_view text);
// "k1=v1&k2=v2" in the given order, keys and values percent-encoded.
std::string EncodeForm(const std::vector<HttpField>& form);

// "GET host/path: cause", the one-line error every backend reports.
std::string HttpErrorText(const HttpRequest& request, std::string_view cause);
// The response for a complete answer: a status outside 200..299 becomes an
// error naming it.
HttpResponse MakeHttpResponse(const HttpRequest& request, int status, std::vector<uint8_t> body);

}  // namespace rd
