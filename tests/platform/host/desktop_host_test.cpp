// The desktop stand-in for the host activity, run headless: what each host
// method does to it, its panels as the headless GUI records them and clicked
// through GuiDriver like a player, what it keeps in the preferences, and
// that none of it reaches the game's state hash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/host/desktop_host.h"
#include "platform/host/preferences.h"
#include "platform/input/input_headless.h"

namespace rd::test {

// A game control under the host's panels: counts its clicks.
class HostTestGameButton final : public Component {
  RD_COMPONENT(HostTestGameButton)
 public:
  static void Describe(Fields<HostTestGameButton>&) {}
  // The centre is (400, 240), the middle of the 800 by 480 screen, which the interstitial test
  // clicks by position. Moving the button means changing that click too.
  static constexpr Rect kRect{350, 220, 100, 40};
  int clicks = 0;

 protected:
  void OnGui() override {
    if (Engine::Current().gui().Button(kRect, "Game button")) ++clicks;
  }
};
RD_REGISTER_COMPONENT(HostTestGameButton)

namespace {

using Kind = CoreGui::CallKind;

// Joins an engine, a desktop host, a driver acting as the player and a log capture. Host calls
// change the host at once, but panels can be seen only in the GUI calls recorded by a frame, so
// the tests run a frame between a call or click and the check of what is drawn.
class DesktopHostTest : public ::testing::Test {
 protected:
  // A new host starts with its splash up. It is hidden here and the log line for that is dropped,
  // so that a test starts with a clear screen and an empty log.
  DesktopHostTest() {
    Install();
    host->HideSplashView();
    log.Clear();
  }

  // Puts a new host in the engine and points host at it; pointers to the earlier one must not be
  // used afterwards. The preferences belong to the engine, so a stored sign-in or score outlives
  // the swap.
  void Install(DesktopHostSettings settings = {}) {
    DesktopHostServices services;
    services.preferences = [this]() -> Preferences* { return &engine.preferences(); };
    // The text is recorded even when clipboardWorks is false, so copied lists what was offered to
    // the clipboard, not what it accepted.
    services.copyToClipboard = [this](std::string_view text) {
      copied.emplace_back(text);
      return clipboardWorks;
    };
    auto made = std::make_unique<DesktopHost>(std::move(services), std::move(settings));
    host = made.get();
    engine.SetHost(std::move(made));
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  // Clicks a host control and runs the frame the click lands in.
  void ClickNamed(std::string_view name) {
    // A failed ASSERT here leaves only this helper: the frame is skipped, but the calling test
    // goes on.
    ASSERT_TRUE(driver.ClickNamed(name)) << name << " is not reachable";
    Frames();
  }
  // Writes the two preferences the host reads instead of going through the panel. The host looks
  // them up when it is called, so this works after the host has been installed.
  void SignInAs(std::string_view name) {
    engine.preferences().SetInt(kHostSignedInKey, 1);
    engine.preferences().SetString(kHostPlayerNameKey, name);
  }

  // The reference cast throws if the engine has another GUI backend, rather than handing out a bad
  // reference.
  HeadlessGui& gui() { return dynamic_cast<HeadlessGui&>(engine.gui()); }

  Engine engine;
  // Built from the engine's own GUI and input, so engine has to be declared before it: members are
  // initialised in the order of declaration.
  GuiDriver driver{dynamic_cast<HeadlessGui&>(engine.gui()), dynamic_cast<HeadlessInput&>(engine.input())};
  // Owned by the engine and replaced by each Install.
  DesktopHost* host = nullptr;
  std::vector<std::string> copied;
  bool clipboardWorks = true;
  LogCapture log;
};

// One way of leaving the sign-in panel and what it must leave behind; name becomes the suffix of
// the test's name.
struct SignInCase {
  const char* name;
  const char* button;
  bool signedIn;
  const char* storedName;  // empty: none stored
  const char* logLine;
};

class DesktopHostSignInTest : public DesktopHostTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(DesktopHostSignInTest, ThePanelsButtonsDecide) {
  const SignInCase& c = GetParam();
  EXPECT_FALSE(host->IsLogin());
  host->OnSignInButtonClicked();
  Frames();
  ASSERT_NE(gui().FindBox("Sign in"), nullptr);
  const CoreGui::Call* field = gui().FindNamed("host.signIn.name");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text, "Player");  // the default name is offered
  // The typed name replaces the offered one rather than being added to it: the Confirm case stores
  // \"Ada\", not \"PlayerAda\". The Cancel case types the same name and must store nothing.
  ASSERT_TRUE(driver.TypeNamed("host.signIn.name", "Ada"));
  Frames();
  ClickNamed(c.button);
  // ClickNamed has already run the frame in which the click lands. One more frame gives a
  // recording made wholly after the panel has closed.
  Frames();
  EXPECT_EQ(gui().FindBox("Sign in"), nullptr);
  EXPECT_FALSE(host->signInShown());
  EXPECT_EQ(host->IsLogin(), c.signedIn);
  EXPECT_EQ(engine.preferences().GetInt(kHostSignedInKey), c.signedIn ? 1 : 0);
  EXPECT_EQ(engine.preferences().GetString(kHostPlayerNameKey), c.storedName);
  EXPECT_TRUE(log.Contains(c.logLine)) << testing::PrintToString(log.lines());
}

INSTANTIATE_TEST_SUITE_P(Buttons, DesktopHostSignInTest,
                         ::testing::Values(SignInCase{"Confirm", "host.signIn.confirm", true, "Ada",
                                                      "Host sign-in: signed in as Ada"},
                                           SignInCase{"Cancel", "host.signIn.cancel", false, "",
                                                      "Host sign-in: cancelled, still signed out"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopHostTest, ASignInStoredEarlierHoldsAndNeedsNoPanel) {
  SignInAs("Bo");
  EXPECT_TRUE(host->IsLogin());
  host->OnSignInButtonClicked();
  Frames();
  EXPECT_EQ(gui().FindBox("Sign in"), nullptr);
  // The whole log is compared, which also shows that SignInAs wrote its preferences without a host
  // line.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Host call isLogin(): signed in as Bo",
                                                   "Host call onSignInButtonClicked(): already signed in as Bo"}));
}

// The first score, 5000, comes while signed out and is dropped, so 1200 can become the best after
// the sign-in. After that 900 is lower and a second 1200 only equal, and both leave the best
// alone; 1500 replaces it. \"Endless\" takes 300 because each caption has its own best.
TEST_F(DesktopHostTest, KeepsTheBestScorePerCaptionOnlyWhileSignedIn) {
  struct Step {
    bool signIn;  // sign in before this submit
    int score;
    const char* caption;
    const char* did;
  };
  const Step steps[] = {
      {false, 5000, "Best Score", "signed out, score not kept"},
      {true, 1200, "Best Score", "new best for Cy"},
      {false, 900, "Best Score", "best 1200 kept"},
      {false, 1200, "Best Score", "best 1200 kept"},
      {false, 1500, "Best Score", "new best for Cy"},
      {false, 300, "Endless", "new best for Cy"},
  };
  for (const Step& s : steps) {
    // A false signIn does not sign out: after the second step Cy stays signed in for the rest of
    // the table.
    if (s.signIn) SignInAs("Cy");
    log.Clear();
    host->SubmitScoreOnGBoard(s.score, s.caption);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Host call submitScoreOnGBoard(" + std::to_string(s.score) +
                                                     ", \"" + s.caption + "\"): " + s.did}));
  }
  EXPECT_EQ(host->Boards(),
            (std::vector<DesktopHost::Board>{{"Best Score", 1500, "Cy"}, {"Endless", 300, "Cy"}}));
  // The best is also kept in the preferences, under a key made of a fixed prefix and the caption.
  EXPECT_EQ(engine.preferences().GetInt("HostBoardBest:Best Score"), 1500);
}

TEST_F(DesktopHostTest, BoardsPanelListsTheBoardsAndCloses) {
  SignInAs("Di");
  host->SubmitScoreOnGBoard(1200, "Best Score");
  host->SubmitScoreOnGBoard(40, "Waves");
  host->OnShowLeaderboardsRequested();
  Frames();
  ASSERT_NE(gui().FindBox("Leaderboards"), nullptr);
  // The labels come in drawing order, three to a board: caption, best score, player.
  EXPECT_EQ(gui().Texts(Kind::Label), (std::vector<std::string>{"Best Score", "1200", "Di", "Waves", "40", "Di"}));
  EXPECT_EQ(gui().FindNamed("host.boards.signIn"), nullptr);  // signed in already
  EXPECT_TRUE(log.Contains("Host call onShowLeaderboardsRequested(): leaderboards shown (2 boards)"));
  ClickNamed("host.boards.close");
  Frames();
  EXPECT_EQ(gui().FindBox("Leaderboards"), nullptr);
}

TEST_F(DesktopHostTest, BoardsPanelOffersSignInWhileSignedOut) {
  host->OnShowLeaderboardsRequested();
  Frames();
  EXPECT_NE(gui().FindLabel("No scores yet"), nullptr);
  ClickNamed("host.boards.signIn");
  Frames();
  // The sign-in panel opens over the boards, which stay behind it.
  EXPECT_NE(gui().FindBox("Sign in"), nullptr);
  EXPECT_NE(gui().FindBox("Leaderboards"), nullptr);
  // No name is typed, so the offered default is enough to sign in. The boards' own sign-in button
  // goes away with the change of state.
  ClickNamed("host.signIn.confirm");
  Frames();
  EXPECT_TRUE(host->IsLogin());
  EXPECT_EQ(gui().FindNamed("host.boards.signIn"), nullptr);
}

TEST_F(DesktopHostTest, ShareCopiesTheTextAndShowsItForThreeSeconds) {
  host->ShareOption("I held 30 waves!");
  EXPECT_EQ(copied, (std::vector<std::string>{"I held 30 waves!"}));
  EXPECT_TRUE(log.Contains("Host call ShareOption(\"I held 30 waves!\"): copied to the clipboard"));
  // The notice lasts 180 frames, three seconds at 60 frames a second. These 179 and the single
  // frame after them still show it; the 181st does not.
  Frames(179);
  ASSERT_NE(gui().FindBox("Copied to the clipboard"), nullptr);
  EXPECT_NE(gui().FindLabel("I held 30 waves!"), nullptr);
  Frames();
  EXPECT_NE(gui().FindBox("Copied to the clipboard"), nullptr);  // the 180th pass
  Frames();
  EXPECT_EQ(gui().FindBox("Copied to the clipboard"), nullptr);
  EXPECT_EQ(host->shareNotice(), "");
}

TEST_F(DesktopHostTest, ShareNoticeClosesAndShowsEvenWhenTheClipboardRefuses) {
  clipboardWorks = false;
  host->ShareOption("text");
  // The log tells a refused copy from a good one, while the notice shows the text in both cases.
  EXPECT_TRUE(log.Contains("Host call ShareOption(\"text\"): the clipboard refused the text, text shown only"));
  Frames();
  ASSERT_NE(gui().FindLabel("text"), nullptr);
  ClickNamed("host.share.close");
  Frames();
  EXPECT_EQ(gui().FindBox("Copied to the clipboard"), nullptr);
}

TEST_F(DesktopHostTest, BannerFollowsTheLayoutAndHideAds) {
  struct Case {
    int layout;  // -1: never placed
    std::vector<bool> hides;
    bool shown;
    float y;
  };
  // Layout 1 puts the banner at the top, y 0; layout 0, or no layout at all, puts its lower edge
  // on the bottom of the 480 high screen. The last two rows show that a later hide wins and that
  // without a HideAds(false) call no banner appears, whatever the layout.
  const Case cases[] = {
      {1, {false}, true, 0},
      {0, {false}, true, 480 - DesktopHost::kBannerHeight},
      {-1, {false}, true, 480 - DesktopHost::kBannerHeight},
      {1, {false, true}, false, 0},
      {1, {}, false, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a new host, because the layout and the shown state would otherwise carry
    // over. The new host brings its splash back, so that is hidden again.
    Install();
    host->HideSplashView();
    if (c.layout >= 0) host->SetAdLayout(c.layout, 0);
    for (bool h : c.hides) host->HideAds(h);
    Frames();
    const CoreGui::Call* banner = gui().FindBox("Host banner (placeholder)");
    ASSERT_EQ(banner != nullptr, c.shown) << "layout " << c.layout;
    // Reached with a null banner only when none was expected, since the ASSERT above ends the test
    // otherwise; it keeps the checks below from reading through null.
    if (!banner) continue;
    EXPECT_EQ(banner->screen, (Rect{0, c.y, 800, DesktopHost::kBannerHeight})) << "layout " << c.layout;
    EXPECT_LT(banner->depth, 0);
  }
}

TEST_F(DesktopHostTest, InterstitialCoversTheGameUntilClosedAndComesOnEveryLoad) {
  auto* game = engine.CreateObject("Hud")->AddComponent<HostTestGameButton>();
  Frames(2);
  ASSERT_TRUE(driver.Click("Game button"));
  Frames();
  EXPECT_EQ(game->clicks, 1);

  host->InitializeInterstitial();
  host->LoadInterstitial(true);
  Frames();
  EXPECT_NE(gui().FindBox("Host interstitial (placeholder)"), nullptr);
  // Under the host's full-screen panel nothing of the game can be pressed.
  EXPECT_FALSE(driver.Click("Game button"));
  // The driver has just declined to click the covered button, so this sends a bare click to the
  // button's centre. The count must still be 1 after the frame, which shows that the panel itself
  // holds the press back.
  driver.ClickAt({400, 240});
  Frames();
  EXPECT_EQ(game->clicks, 1);
  ClickNamed("host.interstitial.close");
  Frames();
  EXPECT_EQ(gui().FindBox("Host interstitial (placeholder)"), nullptr);
  EXPECT_TRUE(driver.Click("Game button"));

  // The flag makes no difference here: false brings up the interstitial just as true did.
  host->LoadInterstitial(false);
  Frames();
  EXPECT_TRUE(host->interstitialShown());
  EXPECT_EQ(log.lines().back(), "Host call loadInterstital(false): placeholder interstitial shown");
}

TEST_F(DesktopHostTest, SplashIsUpFromTheStartUntilHideSplashView) {
  // The fixture has already hidden the first host's splash, so a new host is needed to see one
  // that is still up. With the default settings 600 frames do not take it down.
  Install();
  Frames(600);
  const CoreGui::Call* splash = gui().FindBox("Redoubt");
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->screen, (Rect{0, 0, 800, 480}));
  EXPECT_NE(gui().FindLabel("Host splash view (placeholder)"), nullptr);
  host->HideSplashView();
  Frames();
  EXPECT_EQ(gui().FindBox("Redoubt"), nullptr);
}

TEST_F(DesktopHostTest, SplashGivesUpAfterItsSettingWhenNeverHidden) {
  DesktopHostSettings settings;
  // The limit counts frames: after 299 the splash is still up, and the 300th takes it down.
  settings.splashGiveUpFrames = 300;
  Install(settings);
  Frames(299);
  EXPECT_TRUE(host->splashShown());
  Frames();
  EXPECT_FALSE(host->splashShown());
  EXPECT_TRUE(log.Contains("Host splash view: hidden by itself, the game never asked"));
}

TEST_F(DesktopHostTest, ExitAsksTheEngineToQuit) {
  EXPECT_FALSE(engine.quitRequested());
  host->ExitActivity();
  EXPECT_TRUE(engine.quitRequested());
}

TEST_F(DesktopHostTest, EveryCallLogsOneLineOfWhatTheHostDid) {
  struct Case {
    HostCall call;
    const char* did;
  };
  // The rows run in order on one host, so later answers build on earlier calls: the banner is \"at
  // the top\" because setAdLayout came before hideAds, and the splash is \"already hidden\"
  // because of the fixture. Going through Invoke lets the last rows pass wrong arguments and an
  // unknown method, which are logged and ignored.
  const Case cases[] = {
      {{"isLogin", {}}, "signed out"},
      {{"setBuildForGplay", {std::string("1")}}, "build flag recorded"},
      {{"set_AppId", {std::string("1055")}}, "app id recorded"},
      {{"hideSplashView", {}}, "splash view already hidden"},
      {{"onSignInButtonClicked", {}}, "sign-in panel shown"},
      {{"onShowLeaderboardsRequested", {}}, "leaderboards shown (0 boards)"},
      {{"IntializeIntertital", {}}, "placeholder interstitial ready"},
      {{"setAdLayout", {1, 0}}, "banner placed at the top"},
      {{"hideAds", {false}}, "placeholder banner shown at the top"},
      {{"hideAds", {true}}, "placeholder banner hidden"},
      {{"exit_Activity", {}}, "quit requested"},
      {{"submitScoreOnGBoard", {std::string("1200")}}, "expected (int, string), ignored"},
      {{"setAdLayout", {true}}, "expected (int, int), ignored"},
      {{"vibrate", {}}, "unknown method, ignored"},
  };
  for (const Case& c : cases) {
    log.Clear();
    // Only isLogin gives an answer; the other calls, the ignored ones included, return an empty
    // HostValue.
    EXPECT_EQ(host->Invoke(c.call), c.call.method == "isLogin" ? HostValue(false) : HostValue());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Host call " + ToString(c.call) + ": " + c.did}));
  }
  EXPECT_EQ(host->buildFlag(), "1");
  EXPECT_EQ(host->appId(), "1055");
}

// The panels are the program's, like the debug overlay: a run that shows
// every one of them keeps the hash of a run with the recording host.
TEST(DesktopHostHashTest, PanelsDrawAfterTheSceneAndStayOutOfTheStateHash) {
  // Plays the same calls and frames on either host and returns the state hash. Without desktop the
  // engine keeps its default recording host, which draws no panels.
  auto run = [](bool desktop) {
    Engine engine;
    engine.CreateObject("Hud")->AddComponent<HostTestGameButton>();
    if (desktop) {
      // No clipboard callback is set, so ShareOption has to manage without one.
      DesktopHostServices services;
      services.preferences = [&engine]() -> Preferences* { return &engine.preferences(); };
      engine.SetHost(std::make_unique<DesktopHost>(std::move(services)));
    }
    HostBridge& host = engine.host();
    host.SetAdLayout(1, 0);
    host.HideAds(false);
    host.OnShowLeaderboardsRequested();
    host.ShareOption("x");
    host.LoadInterstitial(true);
    for (int i = 0; i < 3; ++i) engine.RunFrame();
    const auto& calls = dynamic_cast<HeadlessGui&>(engine.gui()).LastFrame().calls;
    // The first recorded call is the game's button and the last the splash label, so the host
    // draws after the scene. The splash is never hidden in this run, which is why it ends the list
    // over the other panels.
    EXPECT_EQ(calls.front().text, "Game button");
    if (desktop) EXPECT_EQ(calls.back().text, "Host splash view (placeholder)");
    return engine.StateHash();
  };
  EXPECT_EQ(run(true), run(false));
}

}  // namespace
}  // namespace rd::test
