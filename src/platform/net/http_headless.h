// The headless HTTP backend for tests and headless runs: nothing leaves the
// process. Every request is recorded as sent (method, URL, form, headers) and
// is answered at the next Step from replies the test scripted in advance:
//
//   - Answer(url, reply): every request for exactly that URL gets the reply,
//     until it is replaced or cleared;
//   - AnswerNext(reply): queued replies, each used once in the order given,
//     by requests whose URL has no reply of its own.
//
// A request with no scripted reply fails with an error naming the URL, so a
// test that forgets a server answer sees it rather than a silent hang. URL
// checking and status errors are the same as the real backend's (http.h), so
// game code meets the same texts in tests as in play. The sent list keeps the
// most recent requests (4096 unless the constructor or SetRequestWindow says
// otherwise, recent_window.h) and a total of all ever sent.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/recent_window.h"
#include "platform/net/http.h"

namespace rd {

class HeadlessHttp final : public HttpService {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    // Non-empty: the exchange fails without an answer (a refused connection,
    // a time-out), with this cause in the error.
    std::string failure;
  };

  explicit HeadlessHttp(size_t requestWindow = RecentWindow<HttpRequest>::kDefaultCapacity)
      : requests_(requestWindow) {}

  std::shared_ptr<HttpCall> Send(HttpRequest request) override;
  void Step() override;
  size_t InFlight() const override { return pending_.size(); }

  void Answer(std::string url, Reply reply);
  void AnswerNext(Reply reply);
  void ClearReplies();

  // The most recent requests sent, oldest first, including refused ones.
  const RecentWindow<HttpRequest>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }
  void SetRequestWindow(size_t requests) { requests_.SetCapacity(requests); }

 private:
  HttpResponse Respond(const HttpRequest& request);

  std::map<std::string, Reply, std::less<>> byUrl_;
  std::deque<Reply> queued_;
  RecentWindow<HttpRequest> requests_;
  std::vector<std::shared_ptr<HttpCall>> pending_;
};

std::unique_ptr<HttpService> CreateHeadlessHttp();

}  // namespace rd
