// The real HTTP backend on libcurl's multi interface. Send only queues an
// easy handle; Step runs curl_multi_perform, which does whatever I/O is ready
// and returns without waiting, then collects finished transfers with
// curl_multi_info_read. The rejected alternative, a worker thread doing
// blocking transfers, would bring the only lock into a game that is
// otherwise single-threaded, for no gain at a handful of small requests.
#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/net/http.h"

namespace rd {
namespace {

void InitCurlOnce() {
  // Lives for the process: libcurl's global state is set up once and never
  // torn down, so services created and destroyed by tests share it.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

struct Transfer {
  std::shared_ptr<HttpCall> call;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::vector<uint8_t> body;
  size_t maxBytes = 0;
  bool overflowed = false;
  double timeoutSeconds = 0;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->maxBytes) {
    t->overflowed = true;
    return 0;  // makes curl abort the transfer with CURLE_WRITE_ERROR
  }
  t->body.insert(t->body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
  return n;
}

class CurlHttp final : public HttpService {
 public:
  explicit CurlHttp(HttpCurlOptions options) : options_(options) {
    InitCurlOnce();
    multi_ = curl_multi_init();
  }

  ~CurlHttp() override {
    for (auto& t : transfers_) {
      curl_multi_remove_handle(multi_, t->easy);
      HttpResponse r;
      r.error = HttpErrorText(t->call->request(), "HTTP service shut down");
      t->call->Complete(std::move(r));
    }
    transfers_.clear();
    for (auto& call : refused_) call.first->Complete(std::move(call.second));
    if (multi_) curl_multi_cleanup(multi_);
  }

  std::shared_ptr<HttpCall> Send(HttpRequest request) override {
    auto call = std::make_shared<HttpCall>(std::move(request));
    std::string error;
    if (!ParseHttpUrl(call->request().url, nullptr, &error)) return Refuse(call, error);
    if (!multi_) return Refuse(call, HttpErrorText(call->request(), "HTTP client could not start"));

    auto t = std::make_unique<Transfer>();
    t->call = call;
    t->maxBytes = options_.maxResponseBytes;
    t->timeoutSeconds = call->request().timeoutSeconds > 0 ? call->request().timeoutSeconds
                                                          : options_.defaultTimeoutSeconds;
    t->easy = curl_easy_init();
    if (!t->easy) return Refuse(call, HttpErrorText(call->request(), "HTTP client could not start"));
    if (!Configure(*t)) return Refuse(call, HttpErrorText(call->request(), "bad request options"));
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK)
      return Refuse(call, HttpErrorText(call->request(), "HTTP client could not queue the request"));
    transfers_.push_back(std::move(t));
    return call;
  }

  void Step() override {
    for (auto& [call, response] : refused_) call->Complete(std::move(response));
    refused_.clear();
    // Cancelled calls are already complete; their transfers just stop.
    std::erase_if(transfers_, [&](const std::unique_ptr<Transfer>& t) {
      if (!t->call->cancelled()) return false;
      curl_multi_remove_handle(multi_, t->easy);
      return true;
    });
    if (transfers_.empty()) return;

    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(transfers_.begin(), transfers_.end(),
                             [&](const std::unique_ptr<Transfer>& t) { return t->easy == msg->easy_handle; });
      if (it == transfers_.end()) continue;
      std::unique_ptr<Transfer> t = std::move(*it);
      transfers_.erase(it);
      const CURLcode result = msg->data.result;
      curl_multi_remove_handle(multi_, t->easy);
      t->call->Complete(Finish(*t, result));
    }
  }

  size_t InFlight() const override { return transfers_.size() + refused_.size(); }

 private:
  std::shared_ptr<HttpCall> Refuse(const std::shared_ptr<HttpCall>& call, std::string error) {
    HttpResponse r;
    r.error = std::move(error);
    refused_.emplace_back(call, std::move(r));
    return call;
  }

  bool Configure(Transfer& t) {
    const HttpRequest& req = t.call->request();
    CURL* e = t.easy;
    bool ok = true;
    auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
    set(curl_easy_setopt(e, CURLOPT_URL, req.url.c_str()));
    // The scheme check above covers the first address; these cover redirects
    // and anything curl would otherwise accept (file, ftp, ...).
    set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L));
    set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
    const long timeoutMs = std::max(1L, static_cast<long>(std::ceil(t.timeoutSeconds * 1000)));
    set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs));
    set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes)));
    set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody));
    set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));
    set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText));
    for (const HttpField& h : req.headers) {
      const std::string line = h.key + ": " + h.value;
      curl_slist* grown = curl_slist_append(t.headers, line.c_str());
      if (!grown) return false;
      t.headers = grown;
    }
    if (req.method == HttpMethod::Post) {
      const std::string body = EncodeForm(req.form);
      set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
      set(curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str()));
      // Without this curl may hold a larger body back for a second waiting
      // for "100 Continue", which the game's servers have no use for.
      if (curl_slist* grown = curl_slist_append(t.headers, "Expect:")) t.headers = grown;
    }
    if (t.headers) set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers));
    return ok;
  }

  HttpResponse Finish(Transfer& t, CURLcode result) {
    const HttpRequest& req = t.call->request();
    if (result == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      return MakeHttpResponse(req, static_cast<int>(status), std::move(t.body));
    }
    HttpResponse r;
    long status = 0;  // a status line may have arrived before the failure
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    std::string cause;
    if (t.overflowed || result == CURLE_FILESIZE_EXCEEDED) {
      cause = "answer larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", t.timeoutSeconds);
      cause = std::string("timed out after ") + seconds + " s";
    } else {
      cause = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
    }
    r.error = HttpErrorText(req, cause);
    return r;
  }

  HttpCurlOptions options_;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  // Requests refused before reaching curl, completed at the next Step.
  std::vector<std::pair<std::shared_ptr<HttpCall>, HttpResponse>> refused_;
};

}  // namespace

std::unique_ptr<HttpService> CreateCurlHttp(HttpCurlOptions options) {
  return std::make_unique<CurlHttp>(options);
}

}  // namespace rd
