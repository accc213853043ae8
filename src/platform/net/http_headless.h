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
// game code meets the same texts in tests as in play.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

  std::shared_ptr<HttpCall> Send(HttpRequest request) override;
  void Step() override;
  size_t InFlight() const override { return pending_.size(); }

  void Answer(std::string url, Reply reply);
  void AnswerNext(Reply reply);
  void ClearReplies();

  // Every request sent, oldest first, including refused ones.
  const std::vector<HttpRequest>& Requests() const { return requests_; }
  void ClearRequests() { requests_.clear(); }

 private:
  HttpResponse Respond(const HttpRequest& request);

  std::map<std::string, Reply, std::less<>> byUrl_;
  std::deque<Reply> queued_;
  std::vector<HttpRequest> requests_;
  std::vector<std::shared_ptr<HttpCall>> pending_;
};

std::unique_ptr<HttpService> CreateHeadlessHttp();

}  // namespace rd
