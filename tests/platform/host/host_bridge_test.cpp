// The host bridge: every typed call reaching the host under the host's own
// method name with its arguments, scripted answers and failures, the desktop
// backend wired to the running engine (its stand-in host is tested in
// desktop_host_test.cpp), and the screen-awake flag, the other start-up
// request to the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/gui_headless.h"
#include "platform/host/host_bridge.h"
#include "platform/host/host_bridge_headless.h"
#include "platform/host/preferences.h"
#include "platform/host/screen_awake.h"
#include "platform/host/screen_awake_headless.h"

namespace rd {
namespace {

// Covers the bridge between the game's typed calls and a host that knows methods only by name and
// argument list. The headless host turns a typed call into a recorded HostCall and then answers or
// fails as scripted. The desktop host is installed in an engine and judged by its log, its effect
// on the engine and the panels it draws. The screen-awake flag is tested in the same two ways,
// with the headless and the SDL backend.
TEST(HostBridgeTest, EveryCallIsRecordedWithTheHostsNameAndArguments) {
  HeadlessHostBridge host;
  host.SetBuildForGplay("1");
  host.IsLogin();
  host.OnSignInButtonClicked();
  host.HideSplashView();
  host.SetAppId("1055");
  host.OnShowLeaderboardsRequested();
  host.SubmitScoreOnGBoard(1200, "Best Score");
  host.ShareOption("I scored 1200!");
  host.InitializeInterstitial();
  host.LoadInterstitial(true);
  host.LoadInterstitial(false);
  host.SetAdLayout(1, 0);
  host.HideAds(false);
  host.ExitActivity();

  // Method names are compared letter for letter, so the spellings here are the ones a host has to
  // answer to, however odd they look.
  const std::vector<HostCall> expected = {
      {"setBuildForGplay", {std::string("1")}},
      {"isLogin", {}},
      {"onSignInButtonClicked", {}},
      {"hideSplashView", {}},
      {"set_AppId", {std::string("1055")}},
      {"onShowLeaderboardsRequested", {}},
      {"submitScoreOnGBoard", {1200, std::string("Best Score")}},
      {"ShareOption", {std::string("I scored 1200!")}},
      {"IntializeIntertital", {}},
      {"loadInterstital", {true}},
      {"loadInterstital", {false}},
      {"setAdLayout", {1, 0}},
      {"hideAds", {false}},
      {"exit_Activity", {}},
  };
  // The sizes must agree before the loop, which indexes both lists by the same counter.
  ASSERT_EQ(host.Calls().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(host.Calls()[i], expected[i]) << i << ": " << ToString(host.Calls()[i]);
  EXPECT_EQ(host.Count("loadInterstital"), 2u);
}

TEST(HostBridgeTest, IsLoginAnswersFromTheScriptAndDefaultsToSignedOut) {
  HeadlessHostBridge host;
  EXPECT_FALSE(host.IsLogin());
  host.Answer("isLogin", true);
  EXPECT_TRUE(host.IsLogin());
  EXPECT_TRUE(host.IsLogin());  // the answer holds until replaced
  host.Answer("isLogin", std::string("true"));  // a non-boolean answer is not a sign-in
  EXPECT_FALSE(host.IsLogin());
  host.Answer("ShareOption", std::string("shared"));
  EXPECT_EQ(host.Invoke({"ShareOption", {std::string("x")}}), HostValue(std::string("shared")));
  // Setting an answer is not itself a call: the record holds the four isLogin calls and the one
  // ShareOption, and none of the Answer lines.
  EXPECT_EQ(host.Methods(), (std::vector<std::string>{"isLogin", "isLogin", "isLogin", "isLogin", "ShareOption"}));
}

TEST(HostBridgeTest, CallsFormatForLogLinesOnOneLine) {
  EXPECT_EQ(ToString(HostCall{"submitScoreOnGBoard", {1200, std::string("Best Score")}}),
            "submitScoreOnGBoard(1200, \"Best Score\")");
  // Quotes and backslashes get a backslash in front, and the newline becomes the four characters
  // \x0a, so a shared text with line breaks still makes one log line.
  EXPECT_EQ(ToString(HostCall{"ShareOption", {std::string("a \"b\"\nc\\")}}), "ShareOption(\"a \\\"b\\\"\\x0ac\\\\\")");
  EXPECT_EQ(ToString(HostCall{"hideAds", {true}}), "hideAds(true)");
}

TEST(HostBridgeTest, DesktopLogsWhatItDidAnswersSignedOutAndExitEndsTheRun) {
  Engine engine;
  // The factory is given no engine, so the host has to find the running one by itself to pass on
  // the quit request.
  engine.SetHost(CreateDesktopHostBridge());
  LogCapture log;
  EXPECT_FALSE(engine.host().IsLogin());
  engine.host().SetAdLayout(1, 0);
  EXPECT_FALSE(engine.quitRequested());
  engine.host().ExitActivity();
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Host call isLogin(): signed out",
                                                   "Host call setAdLayout(1, 0): banner placed at the top",
                                                   "Host call exit_Activity(): quit requested"}));
}

TEST(HostBridgeTest, DesktopReadsTheRunningEnginesPreferences) {
  Engine engine;
  engine.SetHost(CreateDesktopHostBridge());
  // The preference is set after the host is installed, so the sign-in has to be read when IsLogin
  // is called.
  engine.preferences().SetInt("HostSignedIn", 1);
  EXPECT_TRUE(engine.host().IsLogin());
  // SDL's clipboard refuses without a window and takes the text with one;
  // either way the call is one line and the notice shows.
  LogCapture log;
  engine.host().ShareOption("x");
  ASSERT_EQ(log.lines().size(), 1u);
  // Only the start of the line is compared, because the rest depends on whether the clipboard took
  // the text.
  EXPECT_EQ(log.lines()[0].rfind("Host call ShareOption(\"x\"): ", 0), 0u) << log.lines()[0];
  engine.RunFrame();
  EXPECT_NE(dynamic_cast<HeadlessGui&>(engine.gui()).FindBox("Copied to the clipboard"), nullptr);
}

TEST(HostBridgeTest, ScriptedFailureRaisesAfterTheCallIsRecorded) {
  HeadlessHostBridge host;
  host.Fail("submitScoreOnGBoard", "no leaderboard service");
  try {
    host.SubmitScoreOnGBoard(10, "Best Score");
    // Reached only when the call did not throw.
    FAIL() << "expected HostBridgeError";
  } catch (const HostBridgeError& e) {
    EXPECT_STREQ(e.what(), "no leaderboard service");
  }
  EXPECT_EQ(host.Calls(), (std::vector<HostCall>{{"submitScoreOnGBoard", {10, std::string("Best Score")}}}));
  host.HideAds(true);  // other methods are unaffected
  // Clears the scripted failure too, but not the record: the count below still includes the call
  // that failed.
  host.ClearAnswers();
  EXPECT_NO_THROW(host.SubmitScoreOnGBoard(11, "Best Score"));
  EXPECT_EQ(host.Count("submitScoreOnGBoard"), 2u);
}

TEST(HostBridgeTest, EngineDefaultsToRecordingBackends) {
  Engine engine;
  engine.host().HideAds(true);
  // The pointer cast gives null for any other backend, so the ASSERT below is the check of the
  // default's type.
  auto* host = dynamic_cast<HeadlessHostBridge*>(&engine.host());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Calls(), (std::vector<HostCall>{{"hideAds", {true}}}));

  engine.screenAwake().SetKeepAwake(true);
  auto* screen = dynamic_cast<HeadlessScreenAwake*>(&engine.screenAwake());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->keepAwake());
  EXPECT_EQ(screen->Changes(), (std::vector<bool>{true}));
}

// With no video started there is no screen to keep awake, yet the flag must still follow each
// call, so that keepAwake reports what was last asked for.
TEST(HostBridgeTest, DesktopScreenAwakeWithoutVideoOnlyRemembers) {
  auto screen = CreateSdlScreenAwake();
  EXPECT_FALSE(screen->keepAwake());
  screen->SetKeepAwake(true);
  EXPECT_TRUE(screen->keepAwake());
  screen->SetKeepAwake(false);
  EXPECT_FALSE(screen->keepAwake());
}

}  // namespace
}  // namespace rd
