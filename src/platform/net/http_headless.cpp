/*
 * Send records and queues a call without looking at it; Step later settles each queued call with
 * what Respond picks. Respond checks the URL first, then tries the reply set for that URL, then
 * the queue, and fails if neither has one.
 */
#include "platform/net/http_headless.h"

namespace rd {

std::shared_ptr<HttpCall> HeadlessHttp::Send(HttpRequest request) {
  // Has to come before the next line, which moves the request away.
  requests_.Push(request);
  auto call = std::make_shared<HttpCall>(std::move(request));
  pending_.push_back(call);
  return call;
}

void HeadlessHttp::Step() {
  // Calls sent by the completions' readers wait for the next Step, as they
  // would on a real network.
  std::vector<std::shared_ptr<HttpCall>> due;
  due.swap(pending_);
  for (auto& call : due)
    if (!call->IsDone()) call->Complete(Respond(call->request()));
}

HttpResponse HeadlessHttp::Respond(const HttpRequest& request) {
  std::string error;
  if (!ParseHttpUrl(request.url, nullptr, &error)) {
    HttpResponse r;
    r.error = error;
    return r;
  }
  Reply reply;
  if (auto it = byUrl_.find(request.url); it != byUrl_.end()) {
    // Copied, since it must serve later requests for the same URL; a queued reply is moved out and
    // removed.
    reply = it->second;
  } else if (!queued_.empty()) {
    reply = std::move(queued_.front());
    queued_.pop_front();
  } else {
    HttpResponse r;
    r.error = HttpErrorText(request, "no scripted reply for " + request.url);
    return r;
  }
  if (!reply.failure.empty()) {
    HttpResponse r;
    r.error = HttpErrorText(request, reply.failure);
    return r;
  }
  return MakeHttpResponse(request, reply.status, std::vector<uint8_t>(reply.body.begin(), reply.body.end()));
}

void HeadlessHttp::Answer(std::string url, Reply reply) { byUrl_[std::move(url)] = std::move(reply); }

void HeadlessHttp::AnswerNext(Reply reply) { queued_.push_back(std::move(reply)); }

void HeadlessHttp::ClearReplies() {
  byUrl_.clear();
  queued_.clear();
}

std::unique_ptr<HttpService> CreateHeadlessHttp() { return std::make_unique<HeadlessHttp>(); }

}  // namespace rd
