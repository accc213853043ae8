// The headless HTTP backend and the shared HTTP helpers: scripted replies by
// URL and in order, the record of what was sent, completion only at the next
// Step, a routine of the engine waiting on a call, form encoding, URL
// checking and the picture-download helper.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/routine_wait_until.h"
#include "platform/net/http.h"
#include "platform/net/http_headless.h"
#include "platform/net/http_texture.h"
#include "platform/render/render_headless.h"

namespace rd {
namespace {

using ::testing::HasSubstr;

// The .test domain is reserved for testing, so no real host can answer to these names.
constexpr char kScores[] = "http://scores.test/orvane/games/getscore.aspx";
constexpr char kSave[] = "http://scores.test/orvane/games/savescore.aspx";

// A reply set by URL wins over the queue, and a request it answers takes nothing from the queue.
// Here kScores answers b and d with "row###", so the two queued replies go to a and c, in the
// order those were sent.
TEST(HttpHeadlessTest, AnswersByUrlThenInOrderAndRecordsEveryRequest) {
  HeadlessHttp http;
  // The three values are status, body and transport error. An empty error means the exchange
  // itself worked, whatever the status.
  http.Answer(kScores, {200, "row###", ""});
  http.AnswerNext({200, "first", ""});
  http.AnswerNext({500, "second", ""});

  auto a = http.Send(HttpRequest::Post(kSave, {{"gameid", "1055"}, {"name", "Ann"}}));
  auto b = http.Send(HttpRequest::Post(kScores, {{"gameid", "1055"}}));
  auto c = http.Send(HttpRequest::Get("http://ads.test/android/jsads1.aspx"));
  auto d = http.Send(HttpRequest::Post(kScores, {}));  // by-URL replies are not used up

  // Requests are recorded by Send itself, so all four are listed before any Step has run.
  ASSERT_EQ(http.Requests().size(), 4u);
  EXPECT_EQ(http.Requests()[0].method, HttpMethod::Post);
  EXPECT_EQ(http.Requests()[0].url, kSave);
  EXPECT_EQ(http.Requests()[0].form, (std::vector<HttpField>{{"gameid", "1055"}, {"name", "Ann"}}));
  EXPECT_EQ(http.Requests()[2].method, HttpMethod::Get);

  EXPECT_FALSE(a->IsDone());  // never before the next Step
  EXPECT_EQ(http.InFlight(), 4u);
  http.Step();
  EXPECT_EQ(http.InFlight(), 0u);
  for (auto* call : {&a, &b, &c, &d}) EXPECT_TRUE((*call)->IsDone());

  EXPECT_TRUE(a->response().ok());
  EXPECT_EQ(a->response().text(), "first");
  EXPECT_EQ(b->response().text(), "row###");
  EXPECT_EQ(d->response().text(), "row###");
  // An HTTP error status still completes the call; ok() turns false and error() material is built
  // from the method, the host with its path, and the status.
  EXPECT_EQ(c->response().status, 500);
  EXPECT_FALSE(c->response().ok());
  EXPECT_EQ(c->response().error, "GET ads.test/android/jsads1.aspx: HTTP status 500");
}

TEST(HttpHeadlessTest, CallsSentAfterAStepWaitForTheNextOne) {
  HeadlessHttp http;
  http.Answer(kScores, {200, "x", ""});
  // A Step with nothing in flight must not count towards later calls: the call below still needs a
  // Step of its own.
  http.Step();
  auto call = http.Send(HttpRequest::Get(kScores));
  EXPECT_FALSE(call->IsDone());
  http.Step();
  EXPECT_TRUE(call->IsDone());
}

TEST(HttpHeadlessTest, FailuresNameTheHostAndPath) {
  HeadlessHttp http;
  http.Answer("http://scores.test/missing", {404, "not here", ""});
  // The transport error outranks the scripted 200: the call ends with status 0, since no answer
  // ever arrived.
  http.Answer("http://down.test/links/iconads.aspx", {200, "", "Couldn't connect to server"});

  auto notFound = http.Send(HttpRequest::Get("http://scores.test/missing"));
  auto refused = http.Send(HttpRequest::Post("http://down.test/links/iconads.aspx", {}));
  auto unscripted = http.Send(HttpRequest::Get("http://scores.test/nobody?id=3"));
  // A refused scheme still yields a call that finishes with an error, and the request is recorded
  // like the others, which is why the count below is 4.
  auto file = http.Send(HttpRequest::Get("file:///etc/passwd"));
  http.Step();

  EXPECT_EQ(notFound->response().status, 404);
  EXPECT_EQ(notFound->response().text(), "not here");  // the body survives for diagnostics
  EXPECT_EQ(notFound->response().error, "GET scores.test/missing: HTTP status 404");
  EXPECT_EQ(refused->response().status, 0);
  EXPECT_EQ(refused->response().error, "POST down.test/links/iconads.aspx: Couldn't connect to server");
  EXPECT_THAT(unscripted->response().error, HasSubstr("scores.test/nobody"));
  EXPECT_THAT(unscripted->response().error, HasSubstr("no scripted reply"));
  EXPECT_THAT(file->response().error, HasSubstr("scheme \"file\" refused"));
  EXPECT_EQ(http.Requests().size(), 4u);
}

TEST(HttpHeadlessTest, CancelEndsTheCallAndTheReplyIsNotUsed) {
  HeadlessHttp http;
  http.AnswerNext({200, "first", ""});
  auto cancelled = http.Send(HttpRequest::Get(kScores));
  // Cancel finishes the call on the spot, without a Step, and leaves an error for whoever reads
  // the response.
  cancelled->Cancel();
  EXPECT_TRUE(cancelled->IsDone());
  EXPECT_TRUE(cancelled->cancelled());
  EXPECT_EQ(cancelled->response().error, "GET scores.test/orvane/games/getscore.aspx: cancelled");

  // The cancelled call must leave the queued reply alone, so this second request to the same URL
  // receives "first".
  auto next = http.Send(HttpRequest::Get(kScores));
  http.Step();
  // The Step in between must not overwrite the outcome of a call that was already cancelled.
  EXPECT_EQ(cancelled->response().error, "GET scores.test/orvane/games/getscore.aspx: cancelled");
  EXPECT_EQ(next->response().text(), "first");

  next->Cancel();  // a finished call keeps its answer
  EXPECT_TRUE(next->response().ok());
  EXPECT_FALSE(next->cancelled());
}

// The URL is taken by value so that the routine's frame owns a copy while it is suspended. The
// service, outcome and resumes are only referred to, so they must outlive the routine.
Routine FetchRanking(HttpService& http, std::string url, std::string* outcome, int* resumes) {
  auto call = http.Send(HttpRequest::Post(url, {{"gameid", "1055"}, {"uid", "device-7"}}));
  // A named awaiter: see http.h on why not co_await WaitUntil([call] {...}).
  WaitUntil answered([call, resumes] {
    // Counts each evaluation of the condition, which lets a test see how many polls the wait took.
    ++*resumes;
    return call->IsDone();
  });
  co_await answered;
  const HttpResponse& r = call->response();
  // Success and failure both end up in the one string, so a caller can tell from outcome alone
  // what happened.
  if (r.ok()) {
    *outcome = r.text();
  } else {
    *outcome = r.error;
  }
}

TEST(HttpHeadlessTest, EngineRoutineWaitsForTheAnswerOfItsFrame) {
  Engine engine;
  // The cast both checks which service a fresh engine has and gives access to the scripting calls,
  // which the engine is not asked for through its general interface here.
  auto* http = dynamic_cast<HeadlessHttp*>(&engine.http());
  ASSERT_NE(http, nullptr) << "the engine's default HTTP service is the headless one";
  http->Answer(kScores, {200, "Ann#12###", ""});

  std::string outcome;
  int polls = 0;
  // StartRoutine runs the body up to its first wait, so the request is already sent on return
  // while outcome is still empty.
  engine.StartRoutine(engine.CreateObject("Board"), FetchRanking(*http, kScores, &outcome, &polls));
  ASSERT_EQ(http->Requests().size(), 1u);  // sent when the routine starts
  EXPECT_EQ(http->Requests()[0].form[1], (HttpField{"uid", "device-7"}));
  EXPECT_TRUE(outcome.empty());

  // The frame completes the call before its steps, so the first poll sees it.
  engine.RunFrame();
  EXPECT_EQ(outcome, "Ann#12###");
  // One poll in total also shows that starting the routine does not evaluate the condition; a
  // check at the start would have made it two.
  EXPECT_EQ(polls, 1);
}

TEST(HttpHeadlessTest, EngineTakesAnotherService) {
  Engine engine;
  auto own = std::make_unique<HeadlessHttp>();
  // The plain pointer is taken before the move below, which leaves own empty. It stays usable as
  // long as the engine keeps the service.
  HeadlessHttp* raw = own.get();
  engine.SetHttp(std::move(own));
  raw->AnswerNext({200, "mine", ""});
  std::string outcome;
  int polls = 0;
  engine.StartRoutine(engine.CreateObject("Board"), FetchRanking(engine.http(), kScores, &outcome, &polls));
  engine.RunFrame();
  // The request shows up in the replacement's record, so engine.http() handed out the new service.
  EXPECT_EQ(raw->Requests().size(), 1u);
  EXPECT_EQ(outcome, "mine");
}

// ---- shared helpers --------------------------------------------------------

TEST(HttpFormTest, EncodesEverythingOutsideTheUnreservedSet) {
  // Escapes are made per byte, not per character: ë is two bytes in UTF-8 and becomes %C3%AB. A
  // space becomes %20, and a literal plus is escaped too, since form decoders may read it as a
  // space. The case with a zero byte gives its length, 5, because a plain literal would end at the
  // zero.
  struct Case {
    std::string text, encoded;
  } cases[] = {
      {"Plain-text_1.0~", "Plain-text_1.0~"},
      {"a b", "a%20b"},
      {"x+y", "x%2By"},
      {"k=v&k2", "k%3Dv%26k2"},
      {"Zoë", "Zo%C3%AB"},
      {"\xF0\x9F\x99\x82", "%F0%9F%99%82"},
      {"100%/#?", "100%25%2F%23%3F"},
      {std::string("nul\0x", 5), "nul%00x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;

  // Names are escaped like values: left as it is, the equals sign in "a=b" would split the field
  // in the wrong place. A field with an empty value keeps its equals sign.
  EXPECT_EQ(EncodeForm({{"name", "Ann & Bob"}, {"a=b", "1"}, {"empty", ""}}),
            "name=Ann%20%26%20Bob&a%3Db=1&empty=");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(HttpUrlTest, AcceptsOnlyHttpAndHttpsWithAHost) {
  // The authority keeps its port and its letter case, a missing path becomes "/", and query and
  // fragment are cut off the path. Among the refused URLs are ones with a port but no host, with
  // user information, or with a space in the host.
  struct Case {
    const char* url;
    bool ok;
    const char* authority;
    const char* path;
  } cases[] = {
      {"http://example.org/orvane/games/getscore.aspx", true, "example.org", "/orvane/games/getscore.aspx"},
      {"HTTPS://Example.org:8443", true, "Example.org:8443", "/"},
      {"http://127.0.0.1:80/links/moreapps.aspx?id=7#top", true, "127.0.0.1:80", "/links/moreapps.aspx"},
      {"http://host?x=1", true, "host", "/"},
      {"file:///etc/passwd", false, "", ""},
      {"ftp://example.org/x", false, "", ""},
      {"javascript://alert", false, "", ""},
      {"example.org/x", false, "", ""},
      {"http:///nohost", false, "", ""},
      {"http://:80/", false, "", ""},
      {"http://user:pw@example.org/", false, "", ""},
      {"http://exa mple.org/", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    HttpUrlParts parts;
    std::string error;
    EXPECT_EQ(ParseHttpUrl(c.url, &parts, &error), c.ok) << c.url;
    if (c.ok) {
      EXPECT_EQ(parts.authority, c.authority) << c.url;
      EXPECT_EQ(parts.path, c.path) << c.url;
    } else {
      // For the empty URL this looks for a bare pair of quotes in the message.
      EXPECT_THAT(error, HasSubstr(std::string("\"") + c.url + "\"")) << "the error names the URL";
    }
  }
}

// ---- picture downloads -----------------------------------------------------

std::string Png(uint32_t w, uint32_t h) {
  // Builds just the PNG signature and the header chunk, with no image data after it, which is
  // enough for the tests here that need a size.
  std::string b = "\x89PNG\r\n\x1A\n";
  // PNG stores integers with the highest byte first, so 100 is written as the bytes 0, 0, 0, 100.
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xff));
  };
  // A chunk is length, type, data, CRC. The length covers the data alone: 4 bytes of width, 4 of
  // height and the 5 below make 13.
  be32(13);
  b += "IHDR";
  be32(w);
  be32(h);
  // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
  b += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);  // CRC, not checked
  return b;
}

TEST(HttpTextureTest, TurnsADownloadedPictureIntoATextureAndNamesTheUrlOnFailure) {
  HeadlessHttp http;
  HeadlessRenderer renderer;
  const std::string icon = "http://cdn.test/icons/7.png";
  http.Answer(icon, {200, Png(100, 80), ""});
  http.Answer("http://cdn.test/icons/text.png", {200, "<html>oops</html>", ""});
  http.Answer("http://cdn.test/icons/empty.png", {200, "", ""});
  // The body is a valid picture on purpose, so only the status can make this download fail.
  http.Answer("http://cdn.test/icons/gone.png", {404, Png(1, 1), ""});

  auto good = http.Send(HttpRequest::Get(icon));
  std::string error;
  // Asking before the Step yields null and a reason, and does no harm to the call: the same one
  // gives the texture further down.
  EXPECT_EQ(TextureFromDownload(renderer, *good, "promo_0", &error), nullptr);
  EXPECT_THAT(error, HasSubstr("not finished"));
  EXPECT_THAT(error, HasSubstr(icon));

  auto text = http.Send(HttpRequest::Get("http://cdn.test/icons/text.png"));
  auto empty = http.Send(HttpRequest::Get("http://cdn.test/icons/empty.png"));
  auto gone = http.Send(HttpRequest::Get("http://cdn.test/icons/gone.png"));
  http.Step();

  const Texture* t = TextureFromDownload(renderer, *good, "promo_0", &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->width, 100);
  EXPECT_EQ(t->height, 80);
  // The texture is registered with the renderer under the given name, and the lookup returns the
  // same object.
  EXPECT_EQ(renderer.FindTexture("promo_0"), t);

  struct Bad {
    const HttpCall& call;
    const char* cause;
  } bad[] = {{*text, "not a PNG or JPEG"}, {*empty, "empty answer"}, {*gone, "HTTP status 404"}};
  for (const Bad& b : bad) {
    // Cleared so that the message of the previous case cannot satisfy the checks of this one.
    error.clear();
    EXPECT_EQ(TextureFromDownload(renderer, b.call, "promo_1", &error), nullptr) << b.cause;
    EXPECT_THAT(error, HasSubstr(b.call.request().url));
    EXPECT_THAT(error, HasSubstr(b.cause));
  }
  // None of the three failures may leave a texture behind under the requested name.
  EXPECT_EQ(renderer.FindTexture("promo_1"), nullptr);
}

}  // namespace
}  // namespace rd
