// The pause menu, the options page and the player's settings on it, the
// game-over screen with its statistics and buttons, the full-screen ad
// request and the score hand-off to the host, host failures included.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/ui_perk.h"
#include "interface/ui_test_support.h"
#include "level/services/audio_manager.h"
#include "level/services/interface_settings.h"
#include "platform/core/log.h"
#include "platform/host/preferences.h"

namespace rd::test {
namespace {

// ---- pause ----

TEST_F(UITest, PauseMenuButtonsAtTheirPlaces) {
  Start();
  ASSERT_TRUE(Click("II"));
  Frames(1);
  // On the 800 x 480 test screen v is 168, so the box spans y 168 to 388. The four buttons start
  // at 198, 233, 268 and 303, and the last one ends at 333, inside the box.
  const float v = 480 * 0.35f;
  // The title must occur on four boxes. FindBox hands back a single call, so the count needs its
  // own check beside the rectangle.
  EXPECT_EQ(All(Kind::Box, "Game Paused").size(), 4u);
  EXPECT_EQ(gui().FindBox("Game Paused")->rect, (Rect{300, v, 200, 220}));
  const struct {
    const char* text;
    float dy;
  } buttons[] = {{"Resume Game", 30}, {"Option", 65}, {"Restart Level", 100}, {"Main Menu", 135}};
  for (const auto& b : buttons) {
    const Call* c = gui().FindButton(b.text);
    ASSERT_NE(c, nullptr) << b.text;
    EXPECT_EQ(c->rect, (Rect{350, v + b.dy, 100, 30})) << b.text;
  }
  ASSERT_TRUE(Click("Resume Game"));
  EXPECT_FALSE(ui->paused);
  EXPECT_EQ(engine.time().timeScale, 1);
  // The pass that takes a click still holds the clicked button, so its absence can be checked only
  // after one more pass.
  Frames(1);
  EXPECT_EQ(gui().FindButton("Resume Game"), nullptr);
}

TEST_F(UITest, PauseClosesTheSelection) {
  Start();
  ui->currentSelectedTower = nullptr;
  ui->TogglePause();
  EXPECT_EQ(engine.time().timeScale, 0);
  ui->TogglePause();
  EXPECT_EQ(engine.time().timeScale, 1);
  // A speed set before the pause is not brought back: the scale goes 3, 0, 1.
  engine.SetTimeScale(3);
  ui->TogglePause();
  ui->TogglePause();
  EXPECT_EQ(engine.time().timeScale, 1) << "leaving the pause always runs at normal speed";
}

TEST_F(UITest, PauseMenuRestartReloadsAndAsksForAnAd) {
  Start();
  ui->TogglePause();
  // The pause is switched on directly, so a pass has to draw the menu before its buttons can be
  // clicked.
  Frames(1);
  // Capturing starts just before the click, so nothing logged by Start or the first passes can
  // satisfy the checks below.
  LogCapture log;
  ASSERT_TRUE(Click("Restart Level"));
  EXPECT_EQ(ads->fullAdRequests, 1);
  EXPECT_TRUE(log.Contains("Full-screen ad requested"));
  // The pause had set the scale to 0, and the restart has to undo that itself because Resume was
  // not clicked.
  EXPECT_EQ(engine.time().timeScale, 1);
  // The level built in code has no file: the reload is asked for and fails.
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.rfind("Scene  could not be loaded", 0) == 0; }));
}

TEST_F(UITest, MainMenuFallsBackToTheFirstLevel) {
  Start();
  ui->TogglePause();
  Frames(1);
  LogCapture log;
  ASSERT_TRUE(Click("Main Menu"));
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& l) {
    // With position 0, rfind can match only at the start of the line, which makes it a prefix
    // test. The name of the fallback level may stand anywhere in the same line.
    return l.rfind("Main menu scene MenuScreen cannot be loaded", 0) == 0 &&
           l.find("loading ExLinearSinglePathUI instead") != std::string::npos;
  }));
  EXPECT_EQ(engine.sceneName(), "ExLinearSinglePathUI");
  EXPECT_EQ(engine.time().timeScale, 1);
}

TEST_F(UITest, KeyHelpListedUnderThePauseBox) {
  Start();
  ui->TogglePause();
  Frames(1);
  // Each line of the keyboard's list stands below the box, one under another.
  const std::vector<std::string>& help = UI::KeyHelp();
  const float v = 480 * 0.35f;
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(help.empty());
  for (size_t i = 0; i < help.size(); ++i) {
    const Call* line = gui().FindLabel(help[i]);
    ASSERT_NE(line, nullptr) << help[i];
    // The box ends at 168 + 220 = 388, which leaves the help lines the 92 pixels down to the lower
    // edge at 480.
    EXPECT_GE(line->rect.y, v + 220) << help[i];
    EXPECT_LE(line->rect.y + line->rect.h, 480) << help[i] << " fits the screen";
    EXPECT_GE(line->rect.x, 0);
    EXPECT_LE(line->rect.x + line->rect.w, 800);
  }
}

// ---- options ----

TEST_F(UITest, OptionsVolumesReachTheAudio) {
  Start();
  ui->TogglePause();
  Frames(1);
  ASSERT_TRUE(Click("Option"));
  EXPECT_TRUE(ui->option);
  Frames(1);
  // The options page takes the place of the pause menu's buttons and is not drawn over them.
  EXPECT_EQ(gui().FindButton("Resume Game"), nullptr);
  const float v = 480 * 0.35f;
  EXPECT_EQ(gui().FindBox("Option")->rect.y, v);
  const Call* music = gui().FindLabel("Music Volume: 70%");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->rect, (Rect{340, v + 35, 150, 30}));
  const Call* sfx = gui().FindLabel("SFX Volume: 70%");
  ASSERT_NE(sfx, nullptr);
  EXPECT_EQ(sfx->rect, (Rect{340, v + 90, 150, 30}));
  // Sliders are found by drawing order: 0 is the music, 1 the effects, and 2 the GUI scale used by
  // later tests. A slider drawn before these would shift the numbers.
  const Call* musicSlider = driver.Nth(Kind::Slider, 0);
  ASSERT_NE(musicSlider, nullptr);
  EXPECT_EQ(musicSlider->rect, (Rect{340, v + 55, 120, 30}));
  EXPECT_EQ(driver.Nth(Kind::Slider, 1)->rect, (Rect{340, v + 110, 120, 30}));

  ASSERT_TRUE(driver.SetSlider(0, 0.2f));
  Frames(1);
  // The drag need only land within 0.02 of the value asked for, but the audio must then hold what
  // the field holds to within 1e-6.
  EXPECT_NEAR(ui->musicVol, 0.2f, 0.02f);
  EXPECT_NEAR(AudioManager::GetMusicVolume(), ui->musicVol, 1e-6);
  // Moving the music slider must leave the effects at the 70% they started with.
  EXPECT_NEAR(AudioManager::GetSFXVolume(), 0.7f, 1e-6);
  ASSERT_TRUE(driver.SetSlider(1, 1.0f));
  Frames(1);
  EXPECT_NEAR(AudioManager::GetSFXVolume(), 1.0f, 0.02f);
  Frames(1);
  EXPECT_NE(gui().FindTextContaining("SFX Volume: 100%"), nullptr);

  ASSERT_TRUE(Click("Back"));
  EXPECT_FALSE(ui->option);
  // These are still the calls of the pass that took the click, so Back can be measured although
  // the option flag is already off.
  EXPECT_EQ(gui().FindButton("Back")->rect, (Rect{350, v + 145, 100, 30}));
  Frames(1);
  EXPECT_NE(gui().FindButton("Resume Game"), nullptr);
}

class OptionsTest : public UITest {
 protected:
  // Needs a started level that is not paused, because TogglePause flips the state. The option flag
  // is set without going through the Option button, and the passes then draw the page so that
  // callers can click on it at once.
  void OpenOptions() {
    ui->TogglePause();
    ui->option = true;
    Frames(2);
  }
};

TEST_F(OptionsTest, FastForwardChoiceDrivesTheButton) {
  Start();
  OpenOptions();
  // One click has to reach the interface's own field, the shared setting, the caption on the page
  // and, once the page is left, the speed button's label and effect.
  ASSERT_TRUE(Click("16x"));
  EXPECT_EQ(ui->fastForwardSpeed, 16);
  EXPECT_EQ(InterfaceSettings::fastForwardSpeed, 16);
  Frames(1);
  EXPECT_NE(gui().FindLabel("Fast-forward: 16x"), nullptr);
  ASSERT_TRUE(Click("Back"));
  Frames(1);
  ASSERT_TRUE(Click("Resume Game"));
  Frames(1);
  // Resume has left the scale at 1, so the 16 checked below can come only from this button.
  ASSERT_TRUE(Click("Timex16"));
  EXPECT_EQ(engine.time().timeScale, 16);
}

TEST_F(OptionsTest, GuiScaleSliderStepsAndAppliesAtOnce) {
  Start();
  OpenOptions();
  const Call* scale = driver.Nth(Kind::Slider, 2);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->min, 100);
  EXPECT_EQ(scale->max, 200);
  // 143 lies between two steps and settles at 140, which gives a scale of 140 / 100 = 1.4. No
  // click on Back is needed for it to apply.
  ASSERT_TRUE(driver.SetSlider(scale, 143));
  Frames(1);
  EXPECT_EQ(InterfaceSettings::guiScalePercent, 140);
  EXPECT_FLOAT_EQ(gui().Scale(), 1.4f);
  Frames(1);
  EXPECT_NE(gui().FindLabel("GUI Scale: 140%"), nullptr);
  // The areas follow the smaller logical screen, so the panels still guard
  // the buttons drawn on it.
  const float w = gui().ScreenWidth(), h = gui().ScreenHeight();
  // The logical screen is now about 571.4 x 342.9, so the top panel starts near x 441.4 and the
  // bottom one near y 317.9. The top panel's old x of 670 would lie outside it.
  EXPECT_FLOAT_EQ(w, 800 / 1.4f);
  EXPECT_EQ(ui->topPanelRect, (Rect{w - 130, 7, 125, 41}));
  EXPECT_EQ(ui->bottomPanelRect, (Rect{-3, h - 25, w + 6, 28}));
  gui().SetScale(1);
}

TEST_F(OptionsTest, PaletteToggleFlips) {
  Start();
  OpenOptions();
  const Call* toggle = gui().Find(Kind::Toggle, "Colour-blind palette");
  ASSERT_NE(toggle, nullptr);
  // The first click must give true, so the setting has to be off when the test starts. It is one
  // shared value, not a field of this interface object.
  ASSERT_TRUE(Click(toggle));
  EXPECT_TRUE(InterfaceSettings::colourBlindPalette);
  Frames(1);
  ASSERT_TRUE(Click(gui().Find(Kind::Toggle, "Colour-blind palette")));
  EXPECT_FALSE(InterfaceSettings::colourBlindPalette);
}

// What the page changes is saved at once and read back by the next level.
struct PersistCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and free of spaces
  // and punctuation.
  const char* name;
  // A plain function pointer, so a lambda given here must not capture anything. What it needs
  // comes in through the arguments.
  void (*act)(OptionsTest& t, GuiDriver& d, HeadlessGui& g);
  const char* key;
  // The preference is read as an integer, so a palette switched on is expected as 1.
  int stored;
};

class PersistTest : public OptionsTest, public ::testing::WithParamInterface<PersistCase> {};

TEST_P(PersistTest, SavedAndReadBack) {
  Start();
  OpenOptions();
  // An ASSERT that fails inside act leaves only act; the test itself still goes on to the checks
  // below.
  GetParam().act(*this, driver, gui());
  Frames(1);
  // The fallback of -1 equals none of the expected values, so a key that was not written cannot
  // pass.
  EXPECT_EQ(engine.preferences().GetInt(GetParam().key, -1), GetParam().stored);
  const int speed = InterfaceSettings::fastForwardSpeed, scale = InterfaceSettings::guiScalePercent;
  const bool palette = InterfaceSettings::colourBlindPalette;
  // The choice a case made is overwritten with a different value, 8 by 0, 170 by 100 or true by
  // false, so only Load can bring it back. The two choices the case leaves alone must read back
  // unchanged as well.
  InterfaceSettings::fastForwardSpeed = 0;
  InterfaceSettings::guiScalePercent = 100;
  InterfaceSettings::colourBlindPalette = false;
  InterfaceSettings::Load(engine.preferences());
  EXPECT_EQ(InterfaceSettings::fastForwardSpeed, speed);
  EXPECT_EQ(InterfaceSettings::guiScalePercent, scale);
  EXPECT_EQ(InterfaceSettings::colourBlindPalette, palette);
  gui().SetScale(1);
}

// An entry for a new choice on the page is not enough by itself: the test wipes and compares the
// three settings by name, so it has to be extended too.
INSTANTIATE_TEST_SUITE_P(
    Options, PersistTest,
    ::testing::Values(
        PersistCase{"Speed", [](OptionsTest&, GuiDriver& d, HeadlessGui&) { ASSERT_TRUE(d.Click("8x")); },
                    "FastForwardSpeed", 8},
        PersistCase{"Scale",
                    [](OptionsTest&, GuiDriver& d, HeadlessGui&) { ASSERT_TRUE(d.SetSlider(2, 170)); }, "GuiScale",
                    170},
        PersistCase{"Palette",
                    [](OptionsTest&, GuiDriver& d, HeadlessGui& g) {
                      ASSERT_TRUE(d.Click(g.Find(CoreGui::CallKind::Toggle, "Colour-blind palette")));
                    },
                    "ColourBlindPalette", 1}),
    [](const ::testing::TestParamInfo<PersistCase>& i) { return std::string(i.param.name); });

TEST_F(UITest, StoredChoicesTakeEffectAtCreation) {
  engine.preferences().SetInt("FastForwardSpeed", 16);
  engine.preferences().SetInt("GuiScale", 120);
  // Only the preferences are filled, and before Start. The speed of 16 and the scale of 1.2 must
  // therefore be read from them at creation, and the scene's 3 gives way.
  Start({}, [](UI& u) { u.fastForwardSpeed = 3; });
  EXPECT_EQ(ui->fastForwardSpeed, 16);
  EXPECT_FLOAT_EQ(gui().Scale(), 1.2f);
  gui().SetScale(1);
}

TEST_F(UITest, NoStoredSpeedKeepsTheScenes) {
  // With no stored choice the scene's own speed stands, and the button's label is built from it.
  Start({}, [](UI& u) { u.fastForwardSpeed = 5; });
  EXPECT_EQ(ui->fastForwardSpeed, 5);
  EXPECT_NE(gui().FindButton("Timex5"), nullptr);
}

TEST_F(OptionsTest, ExtraRowsLeaveTheDesignedRowsInPlace) {
  Start();
  OpenOptions();
  const float v = 480 * 0.35f;
  const Call* box = gui().FindBox("Option");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->rect.x, 300);
  EXPECT_EQ(box->rect.y, v);
  // The width is left open so that rows can be added: the box must reach 170 pixels past the
  // toggle's left edge and still end on the screen.
  EXPECT_GE(box->rect.x + box->rect.w, gui().Find(Kind::Toggle, "Colour-blind palette")->rect.x + 170);
  EXPECT_LE(box->rect.x + box->rect.w, 800);
  EXPECT_EQ(gui().FindButton("Back")->rect, (Rect{350, v + 145, 100, 30}));
}

TEST_F(UITest, StoredScaleAppliedAtCreation) {
  engine.preferences().SetInt("GuiScale", 150);
  InterfaceSettings::guiScalePercent = 150;  // as loaded
  Start();
  EXPECT_FLOAT_EQ(gui().Scale(), 1.5f);
  gui().SetScale(1);
}

// ---- the level's end ----

class EndTest : public UITest {
 protected:
  // The level ends with `score`, whatever the end's own bonus made of it.
  void End(bool won, int score) {
    // Needs a started level. A win is staged by setting the state and raising the event, while a
    // loss takes all the remaining life so that the game control ends the level itself.
    if (won) {
      GameControl::gameState = _GameState::Ended;
      GameControl::onGameOverE.Raise(true);
    } else {
      control->OnDeductLife(GameControl::GetPlayerLife());
    }
    ASSERT_EQ(GameControl::gameState, _GameState::Ended);
    // Written after the end, to replace any bonus, and before the pass, because that pass compares
    // the score with the stored best and may already hand it to the host.
    ScoreManager::playerScore = score;
    Frames(1);
  }
};

TEST_F(EndTest, LostShowsTitleAndButtonsOnly) {
  // With this flag off the button row takes its narrow form, starting at x 295 instead of 240.
  Start({}, [](UI& u) { u.alwaysEnableNextButton = false; });
  End(false, 0);
  const float v = 480 * 0.3f;
  const Call* title = gui().FindLabel("Level Lost");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->rect, (Rect{275, v + 10, 250, 30}));
  EXPECT_EQ(title->style.textColor, (glm::vec4{1, 0, 0, 1}));
  EXPECT_EQ(title->style.fontSize, 20);
  EXPECT_EQ(gui().FindTextContaining("Total Kill"), nullptr);
  // Here v is 144, so the row stands at y 354, with Restart Level from x 295 to 395 and Main Menu
  // from 515 to 615.
  EXPECT_EQ(gui().FindButton("Restart Level")->rect, (Rect{400 - 105, v + 210, 100, 30}));
  EXPECT_EQ(gui().FindButton("Main Menu")->rect, (Rect{400 - 105 + 220, v + 210, 100, 30}));
  EXPECT_EQ(gui().FindButton("Next Level"), nullptr);
  EXPECT_EQ(ads->fullAdRequests, 1);
  Frames(3);
  EXPECT_EQ(ads->fullAdRequests, 1) << "once per level";
  EXPECT_EQ(host().Count("isLogin"), 0u) << "a score of 0 is no better than the stored 0";
  // The level's other panels stand aside, the HUD stays.
  EXPECT_EQ(gui().FindButton("Resume Game"), nullptr);
  EXPECT_NE(gui().FindLabel("Life: 0"), nullptr);
}

TEST_F(EndTest, LostWithTheWideLayout) {
  Start();
  End(false, 0);
  EXPECT_EQ(gui().FindButton("Restart Level")->rect.x, 400 - 160);
}

TEST_F(EndTest, WonShowsTheStatistics) {
  Start();
  // The figures are set by hand before the end, so each row's text is known: 90 seconds must read
  // 1m30s.
  score->timeStart = 0;
  score->timeEnd = 90;
  score->totalCreepKill = 12;
  score->totalCleanWave = 2;
  score->highestCleanWaveStreak = 2;
  End(true, 0);
  // y0 is 194, the first four rows are 25 pixels apart, and the total follows at 299 in the larger
  // size.
  const float v = 480 * 0.3f, y0 = v + 50;
  const Call* title = gui().FindLabel("Level Complete");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->style.textColor, (glm::vec4{0, 1, 0, 1}));
  const struct {
    const char* caption;
    const char* value;
    float dy;
    int size;
  } rows[] = {{"Time played: ", "1m30s", 0, 14},
              {"Total Kill: ", "12", 25, 14},
              {"Clean Wave: ", "2", 50, 14},
              {"Highest Clean Wave Streak: ", "2", 75, 14},
              {"Total Score: ", "0", 105, 20}};
  for (const auto& r : rows) {
    const Call* caption = gui().FindLabel(r.caption);
    ASSERT_NE(caption, nullptr) << r.caption;
    EXPECT_EQ(caption->rect, (Rect{275, y0 + r.dy, 250, 30})) << r.caption;
    EXPECT_EQ(caption->style.fontSize, r.size);
    EXPECT_EQ(caption->style.alignment, TextAnchor::UpperLeft);
    // Caption and value share one rectangle, aligned left and right. The text alone would not
    // identify a value, since "2" belongs to two rows.
    bool valueFound = false;
    for (const Call* l : Labels(r.value))
      valueFound = valueFound || (l->rect == caption->rect && l->style.alignment == TextAnchor::UpperRight);
    EXPECT_TRUE(valueFound) << r.caption << r.value;
  }
  EXPECT_EQ(gui().FindButton("Restart Level")->rect.x, 240);
  EXPECT_EQ(gui().FindButton("Next Level"), nullptr) << "the level names no next scene";
}

struct TimeCase {
  const char* name;
  float seconds;
  const char* text;
};

class TimePlayedTest : public EndTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimePlayedTest, Reads) {
  Start();
  score->timeStart = 10;
  // Starting at 10 shows that the text comes from the difference: the 90 second case ends at 100,
  // which taken alone would read 1m40s.
  score->timeEnd = 10 + GetParam().seconds;
  End(true, 0);
  const Call* caption = gui().FindLabel("Time played: ");
  ASSERT_NE(caption, nullptr);
  bool found = false;
  for (const Call* l : Labels(GetParam().text)) found = found || l->rect == caption->rect;
  EXPECT_TRUE(found) << GetParam().text;
}

// Minutes appear from 60 seconds on and the seconds are not padded: 605 is 10 * 60 + 5 and reads
// 10m5s. The fraction of 45.4 does not show.
INSTANTIATE_TEST_SUITE_P(GameOver, TimePlayedTest,
                         ::testing::Values(TimeCase{"Minutes", 90, "1m30s"}, TimeCase{"Seconds", 45.4f, "45s"},
                                           TimeCase{"ExactMinute", 60, "1m0s"}, TimeCase{"Long", 605, "10m5s"}),
                         [](const ::testing::TestParamInfo<TimeCase>& i) { return std::string(i.param.name); });

TEST_F(EndTest, WonOffersTheNextLevel) {
  UiLevelSetup level;
  level.control = [](GameControl& c) { c.nextScene = "ExMazeMultiPath&PlatformUI"; };
  Start(level);
  End(true, 0);
  const float v = 480 * 0.3f;
  const Call* next = gui().FindButton("Next Level");
  ASSERT_NE(next, nullptr);
  // The button stands 110 pixels into the wide row, at x 350.
  EXPECT_EQ(next->rect, (Rect{400 - 160 + 110, v + 210, 100, 30}));
  ASSERT_TRUE(Click(next));
  EXPECT_EQ(engine.sceneName(), "ExMazeMultiPath&PlatformUI");
}

TEST_F(EndTest, LostOffersNoNextLevel) {
  UiLevelSetup level;
  // The next scene is named just as in the won case, so only the loss can keep the button away.
  level.control = [](GameControl& c) { c.nextScene = "ExMazeMultiPath&PlatformUI"; };
  Start(level);
  End(false, 0);
  EXPECT_EQ(gui().FindButton("Next Level"), nullptr);
}

TEST_F(EndTest, RestartReloadsAndLetsTheNextLevelAskForItsAd) {
  Start();
  End(false, 0);
  ASSERT_EQ(ads->fullAdRequests, 1);
  LogCapture log;
  // Game time is stopped first, so the scale of 1 afterwards must be the button's doing.
  engine.SetTimeScale(0);
  ASSERT_TRUE(Click("Restart Level"));
  EXPECT_EQ(engine.time().timeScale, 1);
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.rfind("Scene  could not be loaded", 0) == 0; }));
}

TEST_F(EndTest, NoAdEngineNoRequestAndNoFault) {
  UiLevelSetup level;
  level.ads = false;
  Start(level);
  End(false, 0);
  EXPECT_NE(gui().FindLabel("Level Lost"), nullptr);
  // The flag is set even though there was no ad engine to ask.
  EXPECT_TRUE(ui->is_fullads);
}

// ---- the score hand-off ----

TEST_F(EndTest, BetterScoreIsHandedOverFirstWhenSignedIn) {
  Start();
  // The answer has to be in place before End, whose own pass already asks the host.
  host().Answer("isLogin", true);
  End(false, 120);
  // The order counts: the score goes out only after the host has confirmed the sign-in.
  EXPECT_EQ(host().Methods(), (std::vector<std::string>{"isLogin", "submitScoreOnGBoard"}));
  EXPECT_EQ(host().Calls().back(), (HostCall{"submitScoreOnGBoard", {120, std::string("Best Score")}}));
  EXPECT_TRUE(ui->is_login);
  EXPECT_TRUE(UI::is_close_submit);
  EXPECT_EQ(UI::current_score, 120);
  EXPECT_TRUE(UI::hide_gui);
  EXPECT_TRUE(UIPerk::hideGui) << "the perk button stands aside too";
  EXPECT_EQ(gui().FindLabel("Level Lost"), nullptr) << "no game-over screen in the hand-off's pass";
  EXPECT_EQ(ads->fullAdRequests, 0);
  // This one pass lifts both hide flags, draws the game-over screen and makes the ad request that
  // the hand-off had held back.
  Frames(1);
  EXPECT_NE(gui().FindLabel("Level Lost"), nullptr);
  EXPECT_FALSE(UI::hide_gui);
  EXPECT_FALSE(UIPerk::hideGui);
  EXPECT_EQ(ads->fullAdRequests, 1);
  Frames(2);
  EXPECT_EQ(host().Count("isLogin"), 1u) << "one hand-off per level";
  EXPECT_EQ(engine.preferences().GetInt("highscore"), 0) << "the stored best is never raised";
}

TEST_F(EndTest, SignedOutSubmitsNothing) {
  Start();
  host().Answer("isLogin", false);
  End(true, 50);
  // A negative answer ends the hand-off after the query, and the game-over screen follows one pass
  // later as it does after a submission.
  EXPECT_EQ(host().Methods(), (std::vector<std::string>{"isLogin"}));
  EXPECT_FALSE(ui->is_login);
  Frames(1);
  EXPECT_NE(gui().FindLabel("Level Complete"), nullptr);
}

struct FailureCase {
  const char* name;
  const char* method;  // the call that fails
  // What isLogin is set to answer; when that query is itself the failing call, the answer has no
  // effect.
  bool signedIn;
  // The calls expected in order, the failing one included, as the host records it too.
  std::vector<std::string> calls;
};

class HandOffFailureTest : public EndTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever the host raises, the player sees the game-over screen next pass.
TEST_P(HandOffFailureTest, GameOverStillFollows) {
  const FailureCase& c = GetParam();
  Start();
  host().Answer("isLogin", c.signedIn);
  host().Fail(c.method, "activity gone");
  LogCapture log;
  End(true, 70);
  EXPECT_EQ(host().Methods(), c.calls);
  // The flag stays false even where the query answered true and only the submission failed.
  EXPECT_FALSE(ui->is_login);
  EXPECT_TRUE(UI::is_close_submit);
  // Both parts must be in the same line, so the host's own message has to be passed on with the
  // report.
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& l) {
    return l.find("Leaderboard hand-off failed: ") != std::string::npos &&
           l.find("activity gone") != std::string::npos;
  }));
  Frames(1);
  EXPECT_NE(gui().FindLabel("Level Complete"), nullptr);
  EXPECT_EQ(ads->fullAdRequests, 1);
}

// A failing query must stop the hand-off before any submission, while a failing submission comes
// after both calls.
INSTANTIATE_TEST_SUITE_P(
    Host, HandOffFailureTest,
    ::testing::Values(FailureCase{"SignInQuery", "isLogin", true, {"isLogin"}},
                      FailureCase{"Submission", "submitScoreOnGBoard", true, {"isLogin", "submitScoreOnGBoard"}}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rd::test
