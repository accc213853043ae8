// The bridge to the host application the game runs inside: sign-in, the
// platform leaderboard, sharing, the host's own banner and interstitial ads,
// its splash view and ending the app. The host is reached by method name with
// boxed arguments, so every typed call below becomes one HostCall carrying
// the host's own method name ("isLogin", "submitScoreOnGBoard", ...) and its
// arguments, handed to the backend's Invoke. Only "isLogin" has an answer the
// game reads; every other call is a request whose answer is ignored.
//
// This file owns the call record, the typed calls and the host's GUI pass
// hook. The headless backend (host_bridge_headless.h) records every call and
// answers from a script; on the desktop there is no host activity, so the
// game stands in for it (desktop_host.h) and shows what a host would, in
// panels of its own. It must not hold game state: what a host shows is the
// program's, like the debug overlay, and stays out of the state hash.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rd {

class Gui;

// A boxed argument or answer. monostate: no value (a void method's answer).
using HostValue = std::variant<std::monostate, bool, int, std::string>;

struct HostCall {
  std::string method;  // the host's method name, exactly
  std::vector<HostValue> args;
  bool operator==(const HostCall&) const = default;
};

// "submitScoreOnGBoard(1200, \"Best Score\")": for log lines and test failures.
std::string ToString(const HostCall& call);

// What a host call that fails raises: the host's own error, carried over
// the bridge. Callers that must not be stopped by the host catch it.
struct HostBridgeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // Whether the player is signed in to the host's platform; false when the
  // host gives no boolean answer.
  bool IsLogin();
  void OnSignInButtonClicked() { Invoke({"onSignInButtonClicked", {}}); }
  void OnShowLeaderboardsRequested() { Invoke({"onShowLeaderboardsRequested", {}}); }
  void SubmitScoreOnGBoard(int score, std::string_view caption) {
    Invoke({"submitScoreOnGBoard", {score, std::string(caption)}});
  }
  void ShareOption(std::string_view text) { Invoke({"ShareOption", {std::string(text)}}); }
  void SetBuildForGplay(std::string_view flag) { Invoke({"setBuildForGplay", {std::string(flag)}}); }
  void SetAppId(std::string_view appId) { Invoke({"set_AppId", {std::string(appId)}}); }
  void HideSplashView() { Invoke({"hideSplashView", {}}); }
  void ExitActivity() { Invoke({"exit_Activity", {}}); }
  // The host's method names are kept as the host spells them.
  void InitializeInterstitial() { Invoke({"IntializeIntertital", {}}); }
  void LoadInterstitial(bool flag) { Invoke({"loadInterstital", {flag}}); }
  // position: 1 = top, 0 = bottom; `second` is always 0 from the game.
  void SetAdLayout(int position, int second) { Invoke({"setAdLayout", {position, second}}); }
  // true hides the host's banner, false shows it.
  void HideAds(bool hide) { Invoke({"hideAds", {hide}}); }

  // The one entry every typed call goes through; also for a host method the
  // game has no typed call for yet.
  virtual HostValue Invoke(HostCall call) = 0;

  // Called by the engine once per frame after every component's GUI pass,
  // headless runs included, so a host that shows panels over the game draws
  // them here and a headless recording holds them too. Panels drawn here
  // sit at a lower depth than anything of the game's and so take presses
  // first. Hosts that show nothing leave it empty.
  virtual void OnGui(Gui& gui) {}
};

// The desktop stand-in for the host (desktop_host.h) over the running
// engine's preferences and SDL's clipboard. Every call is logged with what
// the stand-in did ("Host call isLogin(): signed out"); "exit_Activity" asks
// the running engine to quit, which is what ending the host activity means
// here.
std::unique_ptr<HostBridge> CreateDesktopHostBridge();

}  // namespace rd
