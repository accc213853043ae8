/*
 * Answers host calls by name and draws the panels they raise. Invoke hands each call to Handle,
 * which mostly sets flags and texts; OnGui then draws a panel for each flag that is set, and the
 * buttons on the closable panels clear the flags again. Sign-in and scores go through the
 * preferences store, which is fetched anew where it is needed, so the panels show stored values
 * and not copies. The splash and share countdowns advance inside their draw methods, so they move
 * only when OnGui runs.
 */
#include "platform/host/desktop_host.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/gui.h"
#include "platform/host/preferences.h"

namespace rd {
namespace {

// The game's name on the splash view.
constexpr std::string_view kGameName = "Redoubt";
constexpr int kNameLength = 24;  // code points; the host's name field

// Whether the call's arguments have the kinds in `shape`: 'b' bool, 'i' int,
// 's' string.
bool Shaped(const HostCall& call, std::string_view shape) {
  // The count is checked first because the loop indexes args by position in shape. Handle relies
  // on this check before its std::get calls, which throw on the wrong kind.
  if (call.args.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const HostValue& v = call.args[i];
    const bool ok = shape[i] == 'b'   ? std::holds_alternative<bool>(v)
                    : shape[i] == 'i' ? std::holds_alternative<int>(v)
                                      : std::holds_alternative<std::string>(v);
    if (!ok) return false;
  }
  return true;
}

// Builds the log text for a call with the wrong arguments: "is" gives "expected (int, string),
// ignored".
std::string Expected(std::string_view shape) {
  std::string out = "expected (";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i) out += ", ";
    out += shape[i] == 'b' ? "bool" : shape[i] == 'i' ? "int" : "string";
  }
  return out + "), ignored";
}

// A caption is stored one a line, so it keeps to one.
std::string OneLine(std::string_view text) {
  // A line break left in a caption would make Lines read it back as two boards. Each break
  // character becomes one space, so "a\r\nb" ends up with two spaces.
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return out;
}

// Splits at '\n'. A final newline adds no entry and an empty text gives an empty list, but an
// empty line in the middle is kept: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// On an 800 by 600 screen a 320 by 170 panel lands at x 240, y 215.
Rect Centred(const Gui& gui, float w, float h) {
  return Rect{(gui.ScreenWidth() - w) / 2, (gui.ScreenHeight() - h) / 2, w, h};
}

}  // namespace

DesktopHost::DesktopHost(DesktopHostServices services, DesktopHostSettings settings)
    : services_(std::move(services)), settings_(std::move(settings)) {}

// Exactly 1 counts as signed in. With no preferences function, or a null store, the player is
// signed out.
bool DesktopHost::signedIn() const {
  const Preferences* prefs = services_.preferences ? services_.preferences() : nullptr;
  return prefs && prefs->GetInt(kHostSignedInKey) == 1;
}

// An empty stored name is treated like a missing one, so both give the default name.
std::string DesktopHost::playerName() const {
  const Preferences* prefs = services_.preferences ? services_.preferences() : nullptr;
  std::string name = prefs ? prefs->GetString(kHostPlayerNameKey) : std::string();
  return name.empty() ? settings_.defaultPlayerName : name;
}

std::vector<DesktopHost::Board> DesktopHost::Boards() const {
  std::vector<Board> out;
  const Preferences* prefs = services_.preferences ? services_.preferences() : nullptr;
  if (!prefs) return out;
  // The stored list sets the order, and each caption leads to its two keys: "Easy" to
  // "HostBoardBest:Easy" and "HostBoardName:Easy".
  for (std::string& caption : Lines(prefs->GetString(kHostBoardsKey))) {
    const std::string best = std::string(kHostBoardBestPrefix) + caption;
    const std::string name = std::string(kHostBoardNamePrefix) + caption;
    out.push_back({caption, prefs->GetInt(best), prefs->GetString(name)});
  }
  return out;
}

HostValue DesktopHost::Invoke(HostCall call) {
  HostValue answer;
  // The log line is written after the call has run, so it can tell the outcome. Only isLogin sets
  // the answer; after other calls it keeps its default value.
  const std::string did = Handle(call, answer);
  Log::Write("Host call " + ToString(call) + ": " + did);
  return answer;
}

// Names are compared exactly, case included, and the first match returns. Branches that read
// arguments check their shape before changing any state, so a call with the wrong arguments is
// only logged.
std::string DesktopHost::Handle(const HostCall& call, HostValue& answer) {
  const std::string& m = call.method;
  auto shaped = [&call](std::string_view shape) { return Shaped(call, shape); };
  if (m == "isLogin") {
    answer = signedIn();
    return signedIn() ? "signed in as " + playerName() : "signed out";
  }
  if (m == "onSignInButtonClicked") {
    if (signedIn()) return "already signed in as " + playerName();
    // A repeated call while the panel is open must not replace what the player has typed so far.
    if (!signInPanel_) nameDraft_ = playerName();
    signInPanel_ = true;
    return "sign-in panel shown";
  }
  if (m == "onShowLeaderboardsRequested") {
    boardsPanel_ = true;
    const size_t n = Boards().size();
    return "leaderboards shown (" + std::to_string(n) + (n == 1 ? " board)" : " boards)");
  }
  if (m == "submitScoreOnGBoard") {
    if (!shaped("is")) return Expected("is");
    return SubmitScore(std::get<int>(call.args[0]), std::get<std::string>(call.args[1]));
  }
  if (m == "ShareOption") {
    if (!shaped("s")) return Expected("s");
    shareText_ = std::get<std::string>(call.args[0]);
    // Each share restarts the countdown, so a text that replaces an earlier one gets its full time
    // on screen.
    shareFramesLeft_ = settings_.shareNoticeFrames;
    if (!services_.copyToClipboard) return "no clipboard, text shown only";
    return services_.copyToClipboard(shareText_) ? "copied to the clipboard"
                                                 : "the clipboard refused the text, text shown only";
  }
  if (m == "setBuildForGplay") {
    if (!shaped("s")) return Expected("s");
    buildFlag_ = std::get<std::string>(call.args[0]);
    return "build flag recorded";
  }
  if (m == "set_AppId") {
    if (!shaped("s")) return Expected("s");
    appId_ = std::get<std::string>(call.args[0]);
    return "app id recorded";
  }
  if (m == "hideSplashView") {
    const bool was = splash_;
    splash_ = false;
    return was ? "splash view hidden" : "splash view already hidden";
  }
  if (m == "exit_Activity") {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return "no engine running, nothing to quit";
    engine->RequestQuit();
    return "quit requested";
  }
  if (m == "IntializeIntertital") {
    interstitialReady_ = true;
    return "placeholder interstitial ready";
  }
  if (m == "loadInterstital") {
    if (!shaped("b")) return Expected("b");
    interstitial_ = true;
    // The host shows one whether or not the game prepared it first; the log
    // says which, since on the device an unprepared one would not come.
    return interstitialReady_ ? "placeholder interstitial shown"
                              : "placeholder interstitial shown (never initialised)";
  }
  if (m == "setAdLayout") {
    if (!shaped("ii")) return Expected("ii");
    // 1 means the top and any other number the bottom. The place is remembered while the banner is
    // hidden and used when hideAds shows it.
    bannerTop_ = std::get<int>(call.args[0]) == 1;
    return std::string("banner placed at the ") + (bannerTop_ ? "top" : "bottom");
  }
  if (m == "hideAds") {
    if (!shaped("b")) return Expected("b");
    // The argument says whether to hide, so it is inverted: false shows the banner, true removes
    // it.
    banner_ = !std::get<bool>(call.args[0]);
    if (!banner_) return "placeholder banner hidden";
    return std::string("placeholder banner shown at the ") + (bannerTop_ ? "top" : "bottom");
  }
  return "unknown method, ignored";
}

// Keeps a score only while signed in, and for a listed caption only when it beats the best. With a
// best of 50, scores 40 and 50 change nothing, while 60 replaces both the number and the player's
// name.
std::string DesktopHost::SubmitScore(int score, const std::string& given) {
  if (!signedIn()) return "signed out, score not kept";
  Preferences* prefs = services_.preferences ? services_.preferences() : nullptr;
  if (!prefs) return "no preferences store, score not kept";
  const std::string caption = OneLine(given);
  const std::string bestKey = std::string(kHostBoardBestPrefix) + caption;
  const std::vector<std::string> captions = Lines(prefs->GetString(kHostBoardsKey));
  const bool known = std::find(captions.begin(), captions.end(), caption) != captions.end();
  // The caption list, not the stored number, tells whether a best exists, so a first score of 0 or
  // below is still kept.
  if (known && prefs->GetInt(bestKey) >= score)
    return "best " + std::to_string(prefs->GetInt(bestKey)) + " kept";
  if (!known) {
    std::string list = prefs->GetString(kHostBoardsKey);
    // New captions go at the end, with a newline only between two captions, so the earlier boards
    // keep their places.
    prefs->SetString(kHostBoardsKey, list.empty() ? caption : list + "\n" + caption);
  }
  prefs->SetInt(bestKey, score);
  prefs->SetString(std::string(kHostBoardNamePrefix) + caption, playerName());
  // Saved once, after the list, score and name are all set, so the three go out together.
  prefs->Save();
  return "new best for " + playerName();
}

void DesktopHost::SignIn() {
  Preferences* prefs = services_.preferences ? services_.preferences() : nullptr;
  // The panel closes even when there is no store to sign in to.
  signInPanel_ = false;
  if (!prefs) {
    Log::Write("Host sign-in: no preferences store, still signed out");
    return;
  }
  // Confirming an emptied field signs in under the default name.
  const std::string name = nameDraft_.empty() ? settings_.defaultPlayerName : nameDraft_;
  prefs->SetInt(kHostSignedInKey, 1);
  prefs->SetString(kHostPlayerNameKey, name);
  prefs->Save();
  Log::Write("Host sign-in: signed in as " + name);
}

// ---- panels ----------------------------------------------------------------

void DesktopHost::OnGui(Gui& gui) {
  // Taken first and put back at the end, so whatever draws after the host finds its own colours
  // and depth unchanged.
  const glm::vec4 color = gui.Color(), content = gui.ContentColor();
  const int depth = gui.Depth();
  // A component may leave a tint behind; the host's panels are its own.
  gui.SetColor(glm::vec4(1.0f));
  gui.SetContentColor(glm::vec4(1.0f));
  // Stacking follows the depth each method sets, from the splash at -10000 on top to the banner at
  // -9995, not the order of these calls. The order still matters in one place: a sign-in panel
  // opened by a button in DrawBoards is drawn in the same pass, because DrawSignIn runs later.
  if (banner_) DrawBanner(gui);
  if (boardsPanel_) DrawBoards(gui);
  if (shareFramesLeft_ > 0) DrawShareNotice(gui);
  if (signInPanel_) DrawSignIn(gui);
  if (interstitial_) DrawInterstitial(gui);
  if (splash_) DrawSplash(gui);
  gui.SetDepth(depth);
  gui.SetColor(color);
  gui.SetContentColor(content);
}

void DesktopHost::CatchPresses(Gui& gui) {
  GuiStyle none;
  none.background = false;
  gui.NameNext("host.catch");
  // The result is dropped on purpose, since taking the press is all this button is for.
  gui.Button(Rect{0, 0, gui.ScreenWidth(), gui.ScreenHeight()}, GuiContent(), &none);
}

void DesktopHost::DrawSplash(Gui& gui) {
  gui.SetDepth(kDepth);
  const float w = gui.ScreenWidth(), h = gui.ScreenHeight();
  gui.Box(Rect{0, 0, w, h}, kGameName);
  gui.Label(Rect{0, h / 2 - 10, w, 20}, "Host splash view (placeholder)");
  // With a limit of 0 the test stops before the increment and the splash waits for the game. With
  // a limit of 3 it is still drawn in the third pass, then cleared, and is gone from the fourth.
  if (settings_.splashGiveUpFrames > 0 && ++splashFrames_ >= settings_.splashGiveUpFrames) {
    splash_ = false;
    Log::Write("Host splash view: hidden by itself, the game never asked");
  }
}

void DesktopHost::DrawInterstitial(Gui& gui) {
  gui.SetDepth(kDepth + 1);
  const float w = gui.ScreenWidth(), h = gui.ScreenHeight();
  gui.Box(Rect{0, 0, w, h}, "Host interstitial (placeholder)");
  gui.NameNext("host.interstitial.close");
  // Closing only clears the flag; the rest of the panel is still drawn in this pass.
  if (gui.Button(Rect{w - 110, 10, 100, 40}, "Close")) interstitial_ = false;
  CatchPresses(gui);
}

void DesktopHost::DrawSignIn(Gui& gui) {
  gui.SetDepth(kDepth + 2);
  const Rect p = Centred(gui, 320, 170);
  gui.Box(p, "Sign in");
  gui.Label(Rect{p.x + 10, p.y + 30, 300, 22}, "Player name");
  gui.NameNext("host.signIn.name");
  // The edited text is stored back on every pass, which is how typing builds up from one pass to
  // the next.
  nameDraft_ = gui.TextField(Rect{p.x + 10, p.y + 56, 300, 30}, nameDraft_, kNameLength);
  gui.NameNext("host.signIn.confirm");
  const bool confirm = gui.Button(Rect{p.x + 10, p.y + 110, 145, 40}, "Sign in");
  gui.NameNext("host.signIn.cancel");
  const bool cancel = gui.Button(Rect{p.x + 165, p.y + 110, 145, 40}, "Cancel");
  // Runs before confirm or cancel is acted on, so the pass that closes the panel issues the same
  // controls as the others.
  CatchPresses(gui);
  if (confirm) {
    SignIn();
  } else if (cancel) {
    signInPanel_ = false;
    Log::Write("Host sign-in: cancelled, still signed out");
  }
}

void DesktopHost::DrawShareNotice(Gui& gui) {
  // This panel does not call CatchPresses, so presses around the notice are not held back from the
  // game.
  gui.SetDepth(kDepth + 3);
  const Rect p{(gui.ScreenWidth() - 360) / 2, 20, 360, 140};
  gui.Box(p, "Copied to the clipboard");
  gui.Label(Rect{p.x + 10, p.y + 28, 340, 62}, shareText_);
  gui.NameNext("host.share.close");
  const bool close = gui.Button(Rect{p.x + 250, p.y + 96, 100, 36}, "Close");
  // From 180 the count reaches 0 in the 180th pass, which is the last to draw the notice. The text
  // is cleared as well because shareNotice() must be empty once the notice is gone.
  if (close || --shareFramesLeft_ <= 0) {
    shareFramesLeft_ = 0;
    shareText_.clear();
  }
}

void DesktopHost::DrawBoards(Gui& gui) {
  gui.SetDepth(kDepth + 4);
  const std::vector<Board> boards = Boards();
  constexpr float kRow = 26;
  // One row is reserved even with no boards, for the "No scores yet" line: no board or one gives a
  // height of 126, three give 178.
  const float rows = static_cast<float>(std::max<size_t>(boards.size(), 1));
  const Rect p = Centred(gui, 440, 100 + rows * kRow);
  gui.Box(p, "Leaderboards");
  float y = p.y + 30;
  if (boards.empty()) gui.Label(Rect{p.x + 10, y, 420, kRow}, "No scores yet");
  for (const Board& b : boards) {
    gui.Label(Rect{p.x + 10, y, 220, kRow}, b.caption);
    gui.Label(Rect{p.x + 230, y, 90, kRow}, std::to_string(b.best));
    gui.Label(Rect{p.x + 320, y, 110, kRow}, b.player);
    y += kRow;
  }
  // Measured from the bottom edge, so the buttons move down as rows are added. With one row the
  // rows end 56 below the top and the buttons start at 76.
  const float buttons = p.y + p.h - 50;
  bool signIn = false;
  if (!signedIn()) {
    gui.NameNext("host.boards.signIn");
    signIn = gui.Button(Rect{p.x + 10, buttons, 140, 40}, "Sign in");
  }
  gui.NameNext("host.boards.close");
  const bool close = gui.Button(Rect{p.x + p.w - 110, buttons, 100, 40}, "Close");
  CatchPresses(gui);
  // An open sign-in panel keeps its draft, as in Handle.
  if (signIn && !signInPanel_) {
    nameDraft_ = playerName();
    signInPanel_ = true;
  }
  if (close) boardsPanel_ = false;
}

void DesktopHost::DrawBanner(Gui& gui) {
  gui.SetDepth(kDepth + 5);
  const float w = gui.ScreenWidth(), h = gui.ScreenHeight();
  // At the bottom of a 600-high screen the banner starts at y 550.
  gui.Box(Rect{0, bannerTop_ ? 0 : h - kBannerHeight, w, kBannerHeight}, "Host banner (placeholder)");
}

}  // namespace rd
