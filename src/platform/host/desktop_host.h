// The game's own stand-in for the host activity, for the desktop where there
// is none: it answers every host method and shows, in small panels of its
// own drawn over the game, what a host would have shown (the sign-in dialog,
// the platform leaderboards, the "copied" notice of a share, placeholder
// banner and interstitial ads, the splash view). Sign-in and the best scores
// are kept in the preferences store, so they survive between runs; what is
// on screen lives in this object only. It owns no game state and reads no
// wall clock: the share notice counts GUI passes, which stand for 1/60 s of
// real time each.
//
// Split from its backend so tests run it headless: the preferences and the
// clipboard come in as functions (CreateDesktopHostBridge hands it the
// running engine's preferences and SDL's clipboard). It draws through the
// immediate GUI only and never touches the engine but to ask it to quit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_bridge.h"

namespace rd {

class Preferences;

// Preference keys. The board keys take the caption after the colon, so
// captions need no table of their own beyond the list of them.
inline constexpr std::string_view kHostSignedInKey = "HostSignedIn";        // int, 1 = signed in
inline constexpr std::string_view kHostPlayerNameKey = "HostPlayerName";    // string
inline constexpr std::string_view kHostBoardsKey = "HostBoards";            // captions, one a line
inline constexpr std::string_view kHostBoardBestPrefix = "HostBoardBest:";  // int, the best score
inline constexpr std::string_view kHostBoardNamePrefix = "HostBoardName:";  // string, who made it

struct DesktopHostServices {
  // Where sign-in and the boards are kept; asked afresh on every use, since
  // the engine's store may be replaced after the host is made. A null answer
  // keeps nothing (every board empty, signed out).
  std::function<Preferences*()> preferences;
  // Puts the text on the system clipboard; false when that failed. Empty:
  // there is no clipboard, and a share only shows its notice.
  std::function<bool(std::string_view)> copyToClipboard;
};

struct DesktopHostSettings {
  // The name the sign-in panel offers while none was stored.
  std::string defaultPlayerName = "Player";
  // GUI passes the share notice stays up unless closed: 3 s.
  int shareNoticeFrames = 180;
  // GUI passes after which the splash view goes by itself when the game
  // never asks; 0 waits for "hideSplashView" however long it takes. The
  // desktop program sets it, so a build whose start-up never hides the
  // splash still reaches the game.
  int splashGiveUpFrames = 0;
};

class DesktopHost final : public HostBridge {
 public:
  // GUI depth of the host's panels: below every depth the game uses, so
  // they draw on top of it and take presses before it. Each panel has its
  // own, the splash lowest.
  static constexpr int kDepth = -10000;
  static constexpr float kBannerHeight = 50;

  explicit DesktopHost(DesktopHostServices services, DesktopHostSettings settings = {});

  HostValue Invoke(HostCall call) override;
  void OnGui(Gui& gui) override;

  // What is on screen, for tests and the log.
  bool signedIn() const;
  std::string playerName() const;
  bool splashShown() const { return splash_; }
  bool signInShown() const { return signInPanel_; }
  bool boardsShown() const { return boardsPanel_; }
  bool interstitialShown() const { return interstitial_; }
  bool bannerShown() const { return banner_; }
  bool bannerAtTop() const { return bannerTop_; }
  // The share notice's text while it is up; empty when it is not.
  const std::string& shareNotice() const { return shareText_; }
  const std::string& appId() const { return appId_; }
  const std::string& buildFlag() const { return buildFlag_; }

  struct Board {
    std::string caption;
    int best = 0;
    std::string player;
    bool operator==(const Board&) const = default;
  };
  // Every board kept, in the order their first scores came.
  std::vector<Board> Boards() const;

 private:
  // What the call did, for its log line; the answer goes to `answer`.
  std::string Handle(const HostCall& call, HostValue& answer);
  std::string SubmitScore(int score, const std::string& caption);
  void SignIn();

  void DrawSplash(Gui& gui);
  void DrawBanner(Gui& gui);
  void DrawInterstitial(Gui& gui);
  void DrawSignIn(Gui& gui);
  void DrawShareNotice(Gui& gui);
  void DrawBoards(Gui& gui);
  // An invisible button over the whole screen at the panel's depth, drawn
  // after the panel's own controls: a modal panel keeps the game's controls
  // from the presses around it.
  void CatchPresses(Gui& gui);

  DesktopHostServices services_;
  DesktopHostSettings settings_;
  // The host's splash is up from the first frame, as on the device.
  bool splash_ = true;
  int splashFrames_ = 0;
  bool signInPanel_ = false;
  std::string nameDraft_;  // the sign-in panel's field while it is open
  bool boardsPanel_ = false;
  bool interstitial_ = false;
  bool interstitialReady_ = false;
  bool banner_ = false;
  bool bannerTop_ = false;  // the host's banner sits at the bottom until placed
  std::string shareText_;
  int shareFramesLeft_ = 0;
  std::string appId_;
  std::string buildFlag_;
};

}  // namespace rd
