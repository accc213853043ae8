// The demo scene run headless far past every recorder's window: each
// recording backend keeps its window at the bound while its total keeps
// counting, so a long run's memory stays flat. The demo itself drives the
// audio; the backends it never calls are fed once a frame, as a game that
// reports or asks the host every frame would.
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/audio_headless.h"
#include "platform/core/engine.h"
#include "platform/gui/gui_headless.h"
#include "platform/host/analytics_headless.h"
#include "platform/host/browser_headless.h"
#include "platform/host/host_bridge_headless.h"
#include "platform/host/screen_awake_headless.h"
#include "platform/net/http_headless.h"
#include "platform/render/render_headless.h"

namespace rd {
namespace {

// Small enough that a few hundred frames overflow it many times over.
constexpr size_t kWindow = 64;

struct Recorder {
  const char* name;
  std::function<void(Engine&, size_t)> shrink;
  std::function<void(Engine&, int frame)> feed;  // empty: the demo drives it
  std::function<size_t(Engine&)> stored;
  std::function<uint64_t(Engine&)> total;
};

template <typename T>
T& As(auto& service) {
  return dynamic_cast<T&>(service);
}

const Recorder kRecorders[] = {
    {"Audio", [](Engine& e, size_t n) { As<HeadlessAudio>(e.audio()).SetEventWindow(n); }, {},
     [](Engine& e) { return As<HeadlessAudio>(e.audio()).Events().size(); },
     [](Engine& e) { return As<HeadlessAudio>(e.audio()).Events().Total(); }},
    {"Http", [](Engine& e, size_t n) { As<HeadlessHttp>(e.http()).SetRequestWindow(n); },
     [](Engine& e, int f) {
       HttpRequest request;
       request.url = "http://scores.test/" + std::to_string(f);
       e.http().Send(std::move(request));
     },
     [](Engine& e) { return As<HeadlessHttp>(e.http()).Requests().size(); },
     [](Engine& e) { return As<HeadlessHttp>(e.http()).Requests().Total(); }},
    {"Analytics", [](Engine& e, size_t n) { As<HeadlessAnalytics>(e.analytics()).SetEventWindow(n); },
     [](Engine& e, int f) { e.analytics().CustomEvent(AnalyticsEvent{"frame" + std::to_string(f), {}}); },
     [](Engine& e) { return As<HeadlessAnalytics>(e.analytics()).Events().size(); },
     [](Engine& e) { return As<HeadlessAnalytics>(e.analytics()).Events().Total(); }},
    {"Browser", [](Engine& e, size_t n) { As<HeadlessBrowser>(e.browser()).SetUrlWindow(n); },
     [](Engine& e, int f) { e.browser().OpenUrl("http://ads.test/" + std::to_string(f)); },
     [](Engine& e) { return As<HeadlessBrowser>(e.browser()).Opened().size(); },
     [](Engine& e) { return As<HeadlessBrowser>(e.browser()).Opened().Total(); }},
    {"HostBridge", [](Engine& e, size_t n) { As<HeadlessHostBridge>(e.host()).SetCallWindow(n); },
     [](Engine& e, int) { e.host().Invoke(HostCall{"isLogin", {}}); },
     [](Engine& e) { return As<HeadlessHostBridge>(e.host()).Calls().size(); },
     [](Engine& e) { return As<HeadlessHostBridge>(e.host()).Calls().Total(); }},
    {"ScreenAwake", [](Engine& e, size_t n) { As<HeadlessScreenAwake>(e.screenAwake()).SetChangeWindow(n); },
     [](Engine& e, int f) { e.screenAwake().SetKeepAwake(f % 2 == 0); },
     [](Engine& e) { return As<HeadlessScreenAwake>(e.screenAwake()).Changes().size(); },
     [](Engine& e) { return As<HeadlessScreenAwake>(e.screenAwake()).Changes().Total(); }},
};

class RecordingWindowTest : public testing::TestWithParam<Recorder> {
 protected:
  static EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    return o;
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i, ++frame_) {
      if (GetParam().feed) GetParam().feed(engine, frame_);
      engine.RunFrame();
    }
  }

  Engine engine{Options()};
  int frame_ = 0;
};

TEST_P(RecordingWindowTest, StoredStayAtTheBoundWhileTheTotalCounts) {
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
  const Recorder& r = GetParam();
  r.shrink(engine, kWindow);

  Run(600);
  const uint64_t first = r.total(engine);
  ASSERT_GT(first, 2 * kWindow) << "the scene did not overflow the window";
  EXPECT_EQ(r.stored(engine), kWindow);

  Run(600);
  EXPECT_EQ(r.stored(engine), kWindow);
  EXPECT_GT(r.total(engine), first);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordingWindowTest, testing::ValuesIn(kRecorders),
                         [](const testing::TestParamInfo<Recorder>& info) { return std::string(info.param.name); });

// The audio window holds the newest events, unbroken: its last is the latest
// recorded and the sequence numbers run on without a gap.
TEST(RecordingWindow, AudioKeepsTheNewestEventsInOrder) {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  Engine engine{o};
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
  auto& audio = dynamic_cast<HeadlessAudio&>(engine.audio());
  audio.SetEventWindow(kWindow);
  for (int f = 0; f < 600; ++f) engine.RunFrame();

  const auto& events = audio.Events();
  ASSERT_EQ(events.size(), kWindow);
  EXPECT_EQ(events.back().sequence, events.Total());
  for (size_t i = 1; i < events.size(); ++i) EXPECT_EQ(events[i].sequence, events[i - 1].sequence + 1) << i;
}

// The renderer and the GUI keep one finished frame, not a window: their
// totals must still count every frame's draws and calls.
TEST(RecordingWindow, RendererAndGuiKeepTheLastFrameAndCountEveryOne) {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  Engine engine{o};
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("Demo", &error)) << error;
  auto& render = dynamic_cast<HeadlessRenderer&>(engine.renderer());
  auto& gui = dynamic_cast<HeadlessGui&>(engine.gui());
  const uint64_t draws0 = render.DrawsRecorded(), calls0 = gui.CallsRecorded();
  uint64_t draws = 0, calls = 0;
  for (int f = 0; f < 600; ++f) {
    engine.RunFrame();
    draws += render.LastFrame().submitted.size();
    calls += gui.LastFrame().calls.size();
  }
  ASSERT_GT(draws, 0u);
  ASSERT_GT(calls, 0u);
  EXPECT_EQ(render.DrawsRecorded() - draws0, draws);
  EXPECT_EQ(gui.CallsRecorded() - calls0, calls);
}

}  // namespace
}  // namespace rd
