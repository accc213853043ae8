// The libcurl backend against a real server on 127.0.0.1: GET, POST form
// encoding as the server receives it, status and connection errors naming
// host and path, the time-out, the size cap, scheme refusal (also through a
// redirect) and Cancel.
//
// The server is plain POSIX sockets on its own thread, inside this test only:
// the game stays single-threaded, and the header-only HTTP server library is
// not linked into the test programs. It serves one connection at a time,
// which is all these tests need.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/http.h"

namespace rd {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Each test queues requests on the client, drives it with Step until the calls complete, and
// checks the responses; some also check what the loopback server recorded. The server thread
// parses one request into a Received, stores it under a mutex before answering, and then lets the
// path choose the reply. A test that has its reply can therefore count on the record being there
// already. The fixture builds the server before the client, and the client is never stepped by a
// second thread.
struct Received {
  std::string method, target, headers, body;
};

// A failed bind or listen leaves port_ at 0 and no thread running, which is what started()
// reports.
class TestServer {
 public:
  TestServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;  // ephemeral
    // The backlog of 16 lets parallel calls connect and wait in the kernel while Serve is busy
    // with another one.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) return;
    socklen_t len = sizeof addr;
    // Binding to port 0 makes the kernel choose, so the actual port has to be read back before any
    // URL can be built.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last because Run uses fd_, and started() and Host() need port_ to be
    // settled by then.
    thread_ = std::thread([this] { Run(); });
  }
  ~TestServer() {
    stop_ = true;
    // Join comes before close, so the thread never polls a closed descriptor. The thread is not
    // joinable when the constructor returned early.
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }

  bool started() const { return port_ != 0; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& target) const { return "http://" + Host() + target; }
  // Returns a copy made under the lock, so a test can inspect it while the server thread keeps
  // appending.
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms limit brings the loop back to check stop_ even when nobody connects.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      close(c);
    }
  }

  // Reads with a bound on time and size; false when the client went away.
  bool ReadMore(int c, std::string& data) {
    pollfd p{c, POLLIN, 0};
    // The 2 s wait applies to each read, not to the whole request.
    if (poll(&p, 1, 2000) <= 0) return false;
    char buf[4096];
    ssize_t n = recv(c, buf, sizeof buf, 0);
    // The size is tested before the append, so data may pass 1 MiB by up to one buffer of 4096
    // bytes.
    if (n <= 0 || data.size() > (1u << 20)) return false;
    data.append(buf, static_cast<size_t>(n));
    return true;
  }

  void Serve(int c) {
    std::string data;
    size_t end;
    // The blank line can be split across reads, so the whole buffer is searched again after each
    // one.
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
      if (!ReadMore(c, data)) return;
    Received r;
    const std::string head = data.substr(0, end);
    // For "GET /hello?id=7 HTTP/1.1", sp1 is 3 and sp2 is 15, so the target is the 11 characters
    // starting at 4.
    const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    r.method = head.substr(0, sp1);
    r.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    r.headers = head.substr(head.find("\r\n") + 2);
    size_t length = 0;
    // These two spellings are the ones recognised. With neither present length stays 0 and no more
    // body is awaited, as for a GET.
    for (const char* name : {"Content-Length: ", "content-length: "})
      if (size_t at = r.headers.find(name); at != std::string::npos)
        length = std::stoul(r.headers.substr(at + std::string(name).size()));
    // The read that completed the headers may have brought part of the body with it; the loop
    // below fetches the rest.
    r.body = data.substr(end + 4);
    while (r.body.size() < length)
      if (!ReadMore(c, r.body)) return;
    {
      // Requests cut off before their full body returned above and are not recorded. Recording
      // here also makes /slow visible, though it gets no answer.
      std::lock_guard lock(mutex_);
      received_.push_back(r);
    }
    // Without a '?' find gives npos and substr keeps the whole target.
    const std::string path = r.target.substr(0, r.target.find('?'));
    if (path == "/hello") {
      Reply(c, "200 OK", "hello " + r.target);
    } else if (path == "/echo") {
      Reply(c, "200 OK", r.body);
    } else if (path == "/exact") {
      Reply(c, "200 OK", std::string(1000, 'x'));
    } else if (path == "/big") {
      Reply(c, "200 OK", std::string(4000, 'x'));
    } else if (path == "/big-unsized") {
      // No length: the size is known only as the bytes arrive.
      Send(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(4000, 'x'));
    } else if (path == "/to-file") {
      Send(c, "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
    } else if (path == "/slow") {
      // Never answers; holds the connection until the client drops it.
      const auto until = Clock::now() + std::chrono::seconds(5);
      while (!stop_ && Clock::now() < until) {
        pollfd p{c, POLLIN, 0};
        char b;
        // A recv of 0 means the client closed. Returning then frees the thread for the next
        // connection instead of holding it for 5 s.
        if (poll(&p, 1, 20) > 0 && recv(c, &b, 1, 0) <= 0) return;
      }
    } else {
      Reply(c, "404 Not Found", "no such page");
    }
  }

  static void Reply(int c, const std::string& status, const std::string& body) {
    Send(c, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body);
  }
  static void Send(int c, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      // send may accept part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a client
      // that hung up into an error return, where SIGPIPE would end the test process.
      ssize_t n = send(c, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  // Written by the test thread and read by the server thread, so it must be atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
};

// Steps as the frame loop would, for at most 5 s of wall time.
bool Pump(HttpService& http, const std::vector<std::shared_ptr<HttpCall>>& calls) {
  // Shorter than the fixture's default time-out of 10 s, so a call that hangs fails the test here
  // first.
  const auto until = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    http.Step();
    bool all = true;
    // Completion is checked after the step, so calls that finish in it count at once. An empty
    // list returns true after one step.
    for (const auto& c : calls) all = all && c->IsDone();
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class HttpCurlTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running against a server that never started.
  void SetUp() override { ASSERT_TRUE(server_.started()); }
  TestServer server_;
  // Declared after server_ and so destroyed before it: the client is gone by the time the server
  // thread is joined. The cap of 1000 bytes matches the /exact body and is below the 4000 of the
  // /big ones.
  std::unique_ptr<HttpService> http_ = CreateCurlHttp({.maxResponseBytes = 1000, .defaultTimeoutSeconds = 10});
};

TEST_F(HttpCurlTest, GetsTextAndRunsSeveralCallsAtOnce) {
  auto a = http_->Send(HttpRequest::Get(server_.Url("/hello?id=7")));
  auto b = http_->Send(HttpRequest::Get(server_.Url("/exact")));  // exactly at the cap
  // Send alone never completes a call; that takes a Step.
  EXPECT_FALSE(a->IsDone());
  ASSERT_TRUE(Pump(*http_, {a, b}));
  EXPECT_TRUE(a->response().ok()) << a->response().error;
  EXPECT_EQ(a->response().status, 200);
  EXPECT_EQ(a->response().text(), "hello /hello?id=7");
  EXPECT_TRUE(b->response().ok()) << b->response().error;
  EXPECT_EQ(b->response().body.size(), 1000u);
  EXPECT_EQ(http_->InFlight(), 0u);
}

TEST_F(HttpCurlTest, PostsTheFormEncodedInOrder) {
  HttpRequest req = HttpRequest::Post(server_.Url("/echo"), {{"gameid", "1055"},
                                                              {"name", "Zoë & Ann=1"},
                                                              {"a+b", "50% off?"},
                                                              {"smile", "\xF0\x9F\x99\x82"},
                                                              {"empty", ""}});
  req.headers = {{"X-Build", "7"}};
  auto call = http_->Send(req);
  ASSERT_TRUE(Pump(*http_, {call}));
  ASSERT_TRUE(call->response().ok()) << call->response().error;
  // ë is the UTF-8 pair C3 AB, and each byte is escaped on its own. Spaces become %20, a literal
  // plus becomes %2B so it can't be read as a space, and an empty value keeps its "empty=".
  const std::string expected =
      "gameid=1055&name=Zo%C3%AB%20%26%20Ann%3D1&a%2Bb=50%25%20off%3F&smile=%F0%9F%99%82&empty=";
  EXPECT_EQ(call->response().text(), expected);
  auto got = server_.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/echo");
  EXPECT_EQ(got[0].body, expected);
  EXPECT_THAT(got[0].headers, HasSubstr("Content-Type: application/x-www-form-urlencoded"));
  EXPECT_THAT(got[0].headers, HasSubstr("X-Build: 7"));
}

TEST_F(HttpCurlTest, FailuresNameHostPathAndCause) {
  // A port that was just free: bound, then closed without listening.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the initialiser, so the kernel picks a free one, read back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  const std::string closedHost = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  auto missing = http_->Send(HttpRequest::Post(server_.Url("/orvane/games/nothing.aspx?x=1"), {{"k", "v"}}));
  auto refused = http_->Send(HttpRequest::Get("http://" + closedHost + "/links/iconads.aspx"));
  ASSERT_TRUE(Pump(*http_, {missing, refused}));

  EXPECT_EQ(missing->response().status, 404);
  // The query "?x=1" is left out of the message, while the body of the 404 is still delivered.
  EXPECT_EQ(missing->response().error, "POST " + server_.Host() + "/orvane/games/nothing.aspx: HTTP status 404");
  EXPECT_EQ(missing->response().text(), "no such page");
  EXPECT_FALSE(refused->response().ok());
  // Status 0 means no HTTP answer arrived at all.
  EXPECT_EQ(refused->response().status, 0);
  EXPECT_THAT(refused->response().error, HasSubstr("GET " + closedHost + "/links/iconads.aspx: "));
  // Matches both "Connect" and "connect", so the test doesn't depend on the capital.
  EXPECT_THAT(refused->response().error, HasSubstr("onnect"));
}

TEST_F(HttpCurlTest, TimesOutInRealSeconds) {
  HttpRequest req = HttpRequest::Get(server_.Url("/slow"));
  // Overrides the fixture's 10 s for this request, and the message quotes this value.
  req.timeoutSeconds = 0.3;
  auto call = http_->Send(req);
  ASSERT_TRUE(Pump(*http_, {call}));
  EXPECT_EQ(call->response().error, "GET " + server_.Host() + "/slow: timed out after 0.3 s");
}

TEST_F(HttpCurlTest, CapsTheAnswerSize) {
  auto sized = http_->Send(HttpRequest::Get(server_.Url("/big")));
  auto unsized = http_->Send(HttpRequest::Get(server_.Url("/big-unsized")));
  ASSERT_TRUE(Pump(*http_, {sized, unsized}));
  for (const auto& call : {sized, unsized}) {
    EXPECT_FALSE(call->response().ok()) << call->request().url;
    // "/big" is also the start of "/big-unsized", so one check serves both calls.
    EXPECT_THAT(call->response().error, HasSubstr(server_.Host() + "/big"));
    EXPECT_THAT(call->response().error, HasSubstr("answer larger than 1000 bytes"));
    EXPECT_LE(call->response().body.size(), 1000u);
  }
}

TEST_F(HttpCurlTest, RefusesSchemesOtherThanHttpAndHttps) {
  const std::string others[] = {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                "127.0.0.1/no-scheme"};
  std::vector<std::shared_ptr<HttpCall>> calls;
  for (const std::string& url : others) calls.push_back(http_->Send(HttpRequest::Get(url)));
  EXPECT_FALSE(calls[0]->IsDone()) << "even a refusal completes at the next step";
  // One step is enough, since a refusal waits for no network traffic.
  http_->Step();
  for (const auto& call : calls) {
    ASSERT_TRUE(call->IsDone());
    // The whole URL is quoted here, unlike the method, host and path of other errors.
    EXPECT_THAT(call->response().error, HasSubstr("\"" + call->request().url + "\"")) << call->request().url;
  }
  EXPECT_THAT(calls[0]->response().error, HasSubstr("scheme \"file\" refused"));

  // A server cannot send the client to a file either.
  auto redirected = http_->Send(HttpRequest::Get(server_.Url("/to-file")));
  ASSERT_TRUE(Pump(*http_, {redirected}));
  EXPECT_FALSE(redirected->response().ok());
  EXPECT_TRUE(redirected->response().body.empty());
  EXPECT_THAT(redirected->response().error, HasSubstr(server_.Host() + "/to-file"));
  // The single record is /to-file itself: none of the refused URLs reached this server.
  EXPECT_EQ(server_.received().size(), 1u);
}

TEST_F(HttpCurlTest, CancelEndsTheCallAndDropsTheTransfer) {
  auto call = http_->Send(HttpRequest::Get(server_.Url("/slow")));
  // Steps until the server has recorded the request, for about 100 ms at most, so that Cancel hits
  // a transfer already under way.
  for (int i = 0; i < 20 && server_.received().empty(); ++i) {
    http_->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(server_.received().size(), 1u) << "the request reached the server";
  call->Cancel();
  // Cancel completes the call immediately, without a Step.
  EXPECT_TRUE(call->IsDone());
  EXPECT_EQ(call->response().error, "GET " + server_.Host() + "/slow: cancelled");
  http_->Step();
  EXPECT_EQ(http_->InFlight(), 0u);
  // Checked again because the step that drops the transfer must not overwrite the first result.
  EXPECT_EQ(call->response().error, "GET " + server_.Host() + "/slow: cancelled");

  // The service still works afterwards, and the server was freed by the drop.
  auto next = http_->Send(HttpRequest::Get(server_.Url("/hello")));
  ASSERT_TRUE(Pump(*http_, {next}));
  EXPECT_TRUE(next->response().ok()) << next->response().error;
}

TEST_F(HttpCurlTest, ShutdownCompletesCallsInFlight) {
  auto call = http_->Send(HttpRequest::Get(server_.Url("/slow")));
  http_->Step();
  // Destroying the service has to complete the call, since no Step can follow. The test's
  // shared_ptr keeps the call readable afterwards.
  http_.reset();
  ASSERT_TRUE(call->IsDone());
  EXPECT_THAT(call->response().error, HasSubstr("/slow: HTTP service shut down"));
}

}  // namespace
}  // namespace rd
