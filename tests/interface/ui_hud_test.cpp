// The heads-up display: the labels at their places with their texts, the
// spawn, time-scale and pause buttons, the wave preview, the resource bar,
// the message queue and the pointer areas that keep clicks off the field.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/ui_test_support.h"
#include "interface/ui_perk.h"
#include "level/services/interface_settings.h"
#include "perks/perk_manager.h"
#include "platform/core/log.h"
#include "platform/gui/gui_skin_loader.h"
#include "platform/core/time.h"
#include "units/unit_tower.h"

namespace rd::test {
namespace {

// The back copy of each shadowed label, and of the message text, is drawn in this colour.
constexpr glm::vec4 kBlack{0, 0, 0, 1};
constexpr glm::vec4 kShadowed{1, 1, 0.5f, 1};

// ---- the shadowed labels ----

struct HudCase {
  const char* name;
  // May be left empty for the standard level; the test checks for that, since calling an empty
  // std::function throws.
  std::function<void(UiLevelSetup&)> level;
  // Handed to Start as it is, even when empty, to change fields of the interface for the case.
  std::function<void(UI&)> setup;
  std::string text;     // exactly
  Rect back, front;     // black, then light yellow
  int fontSize;
};

// In each case the front copy lies 2 pixels up and left of the back one. The score moves from x
// 250 to 400 in continuous mode, and those 150 pixels are the width of the countdown label.
std::vector<HudCase> HudCases() {
  const auto continuous = [](UiLevelSetup& l) {
    l.spawner = [](SpawnManager& s) { s.spawnMode = _SpawnMode::Continuous; };
  };
  return {
      {"LifeWithoutCap", {}, {}, "Life: 10", {14, 12, 100, 30}, {12, 10, 100, 30}, 20},
      {"LifeWithCap", [](UiLevelSetup& l) { l.control = [](GameControl& c) { c.playerLifeCap = 20; }; }, {},
       "Life: 10/20", {14, 12, 100, 30}, {12, 10, 100, 30}, 20},
      {"WaveWithTotal", {}, {}, "Wave: 1 / 2", {122, 16, 100, 30}, {120, 14, 100, 30}, 16},
      {"WaveEndless",
       [](UiLevelSetup& l) {
         // Generated waves without a limit have no total, so the text is "Wave: 1" and not "Wave:
         // 1 / 2".
         l.spawner = [](SpawnManager& s) {
           s.autoGenWave = true;
           s.spawnLimit = _SpawnLimit::Infinite;
         };
       },
       {}, "Wave: 1", {122, 16, 100, 30}, {120, 14, 100, 30}, 16},
      {"ScoreRoundBased", {}, {}, "Score: 0", {252, 16, 100, 30}, {250, 14, 100, 30}, 16},
      // Room is kept for the countdown whether or not it shows.
      {"ScoreContinuous", continuous, {}, "Score: 0", {402, 16, 100, 30}, {400, 14, 100, 30}, 16},
      {"ScoreNoWaveCount", continuous, [](UI& u) { u.showWaveCount = false; }, "Score: 0", {402, 16, 100, 30},
       {400, 14, 100, 30}, 16},
  };
}

class HudLabelTest : public UITest, public ::testing::WithParamInterface<HudCase> {};

TEST_P(HudLabelTest, ShadowedAtItsPlace) {
  const HudCase& c = GetParam();
  UiLevelSetup level;
  if (c.level) c.level(level);
  Start(level, c.setup);
  const std::vector<const Call*> pair = Labels(c.text);
  // The calls come in drawing order, so the first of the pair is the black copy underneath and the
  // second the yellow one on top.
  ASSERT_EQ(pair.size(), 2u) << c.text;
  EXPECT_EQ(pair[0]->rect, c.back);
  EXPECT_EQ(pair[1]->rect, c.front);
  EXPECT_EQ(pair[0]->style.textColor, kBlack);
  EXPECT_EQ(pair[1]->style.textColor, kShadowed);
  for (const Call* l : pair) {
    EXPECT_EQ(l->style.fontStyle, FontStyle::Bold);
    EXPECT_EQ(l->style.fontSize, c.fontSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Hud, HudLabelTest, ::testing::ValuesIn(HudCases()),
                         [](const ::testing::TestParamInfo<HudCase>& i) { return std::string(i.param.name); });

TEST_F(UITest, WaveCounterHiddenWhenSwitchedOff) {
  Start({}, [](UI& u) { u.showWaveCount = false; });
  EXPECT_EQ(gui().FindTextContaining("Wave: "), nullptr);
  // Shows that the HUD was drawn at all, without which the missing counter would prove nothing.
  EXPECT_NE(gui().FindLabel("Life: 10"), nullptr);
}

TEST_F(UITest, LabelsFollowLifeAndScore) {
  Start();
  GameControl::OnGainLife(3);
  // Both the score and its displayed value are set, so the label must read 120 whichever of them
  // it follows.
  ScoreManager::playerScore = ScoreManager::displayScore = 120;
  Frames(1);
  EXPECT_EQ(Labels("Life: 13").size(), 2u);
  EXPECT_EQ(Labels("Score: 120").size(), 2u);
}

TEST_F(UITest, NoScoreManagerNoScore) {
  UiLevelSetup level;
  level.score = false;
  Start(level);
  EXPECT_EQ(gui().FindTextContaining("Score"), nullptr);
}

// The countdown shows only where waves follow a timer, and only while one runs.
struct CountdownCase {
  const char* name;
  _SpawnMode mode;
  // Without the wave counter the countdown moves 120 pixels left, from x 242 to 122, into the
  // counter's place.
  bool waveCount;
  bool shown;
  // Not read where the countdown is not shown; those cases leave it at 0.
  float x;  // of the black label
};

class CountdownTest : public UITest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTest, AfterTheFirstSpawn) {
  const CountdownCase& c = GetParam();
  UiLevelSetup level;
  level.spawner = [&](SpawnManager& s) {
    s.spawnMode = c.mode;
    // A long interval on all waves keeps the countdown just below 30 one pass after the spawn,
    // which the last check relies on.
    for (Wave& w : s.waves) w.waveInterval = 30;
  };
  Start(level, [&](UI& u) { u.showWaveCount = c.waveCount; });
  // No timer runs before the first wave, so one has to be spawned before a countdown can be
  // expected.
  ASSERT_TRUE(Click("Spawn"));
  Frames(1);
  const Call* countdown = gui().FindTextContaining("Next Wave: ");
  if (!c.shown) {
    EXPECT_EQ(countdown, nullptr);
    return;
  }
  ASSERT_NE(countdown, nullptr);
  EXPECT_EQ(countdown->rect, (Rect{c.x, 16, 150, 30}));
  EXPECT_EQ(countdown->text.back(), 's');
  // One decimal: "Next Wave: 29.9s".
  const std::string number = countdown->text.substr(11, countdown->text.size() - 12);
  // The prefix has 11 characters and the "s" one more, so "Next Wave: 29.9s" leaves "29.9". Its
  // size 4 less the point's position 2 gives 2: the point and one digit.
  EXPECT_EQ(number.size() - number.find('.'), 2u) << countdown->text;
  EXPECT_GT(std::stof(number), 29.0f);
}

// The round-based and wave-cleared modes do not follow a timer, so no countdown may appear there
// although the waves have an interval.
INSTANTIATE_TEST_SUITE_P(Hud, CountdownTest,
                         ::testing::Values(CountdownCase{"Continuous", _SpawnMode::Continuous, true, true, 242},
                                           CountdownCase{"ContinuousNoCount", _SpawnMode::Continuous, false, true, 122},
                                           CountdownCase{"Skippable", _SpawnMode::SkippableContinuous, true, true, 242},
                                           CountdownCase{"RoundBased", _SpawnMode::RoundBased, true, false, 0},
                                           CountdownCase{"WaveCleared", _SpawnMode::WaveCleared, true, false, 0}),
                         [](const ::testing::TestParamInfo<CountdownCase>& i) { return std::string(i.param.name); });

// ---- the skin ----

TEST_F(UITest, SkinAppliedEveryPass) {
  Start({}, [](UI& u) { u.skin = "ui/skin"; });
  // The same skin is loaded a second time on its own, to have a value to compare with that did not
  // pass through the interface.
  GuiSkin expected;
  std::string error;
  ASSERT_TRUE(LoadGuiSkin(engine.resources(), "ui/skin", expected, error)) << error;
  // If the skin had the default font size, the checks below would pass even with no skin applied.
  ASSERT_NE(expected.box.fontSize, GuiSkin::Default().box.fontSize);
  EXPECT_EQ(gui().Skin().box.fontSize, expected.box.fontSize);
  // Takes the skin away between passes, so the following pass has to put it back itself.
  gui().ResetSkin();
  Frames(1);
  EXPECT_EQ(gui().Skin().box.fontSize, expected.box.fontSize) << "applied again by the next pass";
}

TEST_F(UITest, SkinThatFailsIsNamedOnceAndTheGuiKeepsItsOwn) {
  // Must exist before Start, because the failure may be logged while the interface is created.
  LogCapture log;
  Start({}, [](UI& u) { u.skin = "ui/no_such_skin"; });
  Frames(3);
  EXPECT_EQ(gui().Skin().box.fontSize, GuiSkin::Default().box.fontSize);
  int lines = 0;
  // Each comparison adds 0 or 1, so this counts the matching lines. Several passes have run by
  // now, and a retry in each of them would give more than one.
  for (const std::string& l : log.lines())
    lines += l.rfind("Interface skin ui/no_such_skin not applied, the GUI keeps its own: ", 0) == 0;
  EXPECT_EQ(lines, 1);
  EXPECT_NE(gui().FindLabel("Life: 10"), nullptr) << "the HUD is drawn all the same";
}

// ---- buttons ----

TEST_F(UITest, SpawnButtonStartsAWaveAndStandsAsideUntilClear) {
  Start();
  const Call* spawn = gui().FindButton("Spawn");
  ASSERT_NE(spawn, nullptr);
  EXPECT_EQ(spawn->rect, (Rect{800 - 210, 10, 70, 35}));
  EXPECT_EQ(All(Kind::Box, "").size() >= 2, true);
  int backdrops = 0;
  // The backdrop spans x 585 to 665 and y 7 to 48, which is 5 pixels wider than the button at each
  // side and 3 pixels higher above and below. It is drawn twice.
  for (const Call* b : gui().FindAll(Kind::Box)) backdrops += b->rect == Rect{800 - 215, 7, 80, 41};
  EXPECT_EQ(backdrops, 2);

  ASSERT_TRUE(Click(spawn));
  EXPECT_FALSE(ui->enableSpawnButton);
  EXPECT_EQ(spawner->currentWave, 1);
  Frames(1);
  EXPECT_EQ(gui().FindButton("Spawn"), nullptr);
  backdrops = 0;
  for (const Call* b : gui().FindAll(Kind::Box)) backdrops += b->rect == Rect{800 - 215, 7, 80, 41};
  EXPECT_EQ(backdrops, 0);

  // The event is raised by hand in place of clearing the wave; it alone must bring the button
  // back.
  SpawnManager::onClearForSpawningE.Raise(true);
  Frames(1);
  EXPECT_TRUE(ui->enableSpawnButton);
  EXPECT_NE(gui().FindButton("Spawn"), nullptr);
}

TEST_F(UITest, SpawnRefusedKeepsTheButton) {
  Start();
  // The click still lands, but the spawner turns the request down. The button must stay, or the
  // player could not try again.
  spawner->isClearForSpawning = false;
  ASSERT_TRUE(Click("Spawn"));
  EXPECT_TRUE(ui->enableSpawnButton);
  EXPECT_EQ(spawner->currentWave, 0);
}

TEST_F(UITest, TimeScaleButtonRelabelsAndSetsTheScale) {
  Start();
  // The label names the speed the button will set, not the one in force, so it changes to Timex1
  // once the game runs at 3.
  const Call* fast = gui().FindButton("Timex3");
  ASSERT_NE(fast, nullptr);
  EXPECT_EQ(fast->rect, (Rect{800 - 125, 10, 70, 35}));
  ASSERT_TRUE(Click(fast));
  EXPECT_EQ(engine.time().timeScale, 3);
  Frames(1);
  EXPECT_EQ(gui().FindButton("Timex3"), nullptr);
  ASSERT_TRUE(Click("Timex1"));
  EXPECT_EQ(engine.time().timeScale, 1);
  Frames(1);
  EXPECT_NE(gui().FindButton("Timex3"), nullptr);
}

TEST_F(UITest, SceneSpeedGivesWayToThePlayersChoice) {
  // The stored choice is in place before Start, so the scene's 3 is replaced before the first
  // button is drawn.
  engine.preferences().SetInt("FastForwardSpeed", 8);
  InterfaceSettings::fastForwardSpeed = 8;  // as loaded
  Start({}, [](UI& u) { u.fastForwardSpeed = 3; });
  EXPECT_EQ(ui->fastForwardSpeed, 8);
  ASSERT_TRUE(Click("Timex8"));
  EXPECT_EQ(engine.time().timeScale, 8);
}

TEST_F(UITest, PauseHidesSpawnAndSpeedButKeepsItsButton) {
  Start();
  const Call* pause = gui().FindButton("II");
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->rect, (Rect{800 - 45, 10, 35, 35}));
  ASSERT_TRUE(Click(pause));
  EXPECT_TRUE(ui->paused);
  EXPECT_TRUE(UI::IsPaused());
  EXPECT_EQ(engine.time().timeScale, 0);
  Frames(1);
  EXPECT_EQ(gui().FindButton("Spawn"), nullptr);
  EXPECT_EQ(gui().FindButton("Timex3"), nullptr);
  // The same button ends the pause, which is why it must stay while the other two go.
  ASSERT_TRUE(Click("II"));
  EXPECT_FALSE(ui->paused);
  EXPECT_EQ(engine.time().timeScale, 1);
  Frames(1);
  EXPECT_NE(gui().FindButton("Spawn"), nullptr);
}

TEST_F(UITest, HiddenGuiHidesThePauseButton) {
  Start();
  // The flag belongs to the class and not to one object, and it is read when the HUD is drawn,
  // hence the pass before the check.
  UI::hide_gui = true;
  Frames(1);
  EXPECT_EQ(gui().FindButton("II"), nullptr);
}

// ---- resource bar and top panel ----

TEST_F(UITest, PanelsStandWhereTheScreenWasAtTheStart) {
  Start();
  EXPECT_EQ(ui->topPanelRect, (Rect{800 - 130, 7, 125, 41}));
  // The bar reaches 3 pixels past the left, right and lower edges of the screen.
  EXPECT_EQ(ui->bottomPanelRect, (Rect{-3, 480 - 25, 806, 28}));
  // A new screen size alone does not move the panels. A change of GUI scale on the options page
  // does, as the options tests check.
  gui().SetScreenSize(1024, 600);
  Frames(1);
  EXPECT_EQ(ui->topPanelRect, (Rect{800 - 130, 7, 125, 41}));
}

TEST_F(UITest, ResourceBarWithPictures) {
  Start();
  const Call* caption = gui().FindLabel("Resource:");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->rect, (Rect{10, 2, 70, 25}));
  // The rectangle is relative to the bar's group, whose origin is (-3, 455): 10 - 3 gives 7, and 2
  // + 455 gives 457.
  EXPECT_EQ(caption->screen, (Rect{7, 480 - 25 + 2, 70, 25}));
  const std::vector<Resource>& kinds = GameControl::GetResourceList();
  // Each kind takes 60 pixels, 20 for the picture and 40 for the value, so the second kind starts
  // at 140.
  const float xs[] = {80, 140};
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_NE(kinds[i].icon, nullptr);
    const Call* picture = nullptr;
    // The image alone might also be drawn elsewhere, so the search below also asks for the bar's
    // own y of 0.
    for (const Call* t : gui().FindAll(Kind::Texture))
      if (t->image == kinds[i].icon->id && t->rect.y == 0) picture = t;
    ASSERT_NE(picture, nullptr) << kinds[i].name;
    EXPECT_EQ(picture->rect, (Rect{xs[i], 0, 20, 25}));
    const Call* value = gui().FindLabel(std::to_string(kinds[i].value));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->rect, (Rect{xs[i] + 20, 2, 40, 25}));
  }
}

TEST_F(UITest, ResourceBarNamesKindsWithoutPictures) {
  Start();
  // A reference, not a copy, so that the changes below reach the list the bar is drawn from.
  std::vector<Resource>& kinds = GameControl::GetResourceList();
  const Texture* gemIcon = kinds[1].icon;
  kinds[0].icon = nullptr;
  Frames(1);
  const Call* gold = gui().FindLabel("200Gold");
  ASSERT_NE(gold, nullptr);
  // A kind without a picture is as wide as its text, so the expected width is measured with the
  // same style instead of being a fixed number.
  const float w = gui().CalcSize(GuiContent("200Gold"), gui().Skin().label).x;
  EXPECT_EQ(gold->rect, (Rect{80, 2, w, 25}));
  const Call* gem = gui().FindLabel("50");
  ASSERT_NE(gem, nullptr);
  // After the name's width come a gap of 20 and the next kind's picture of 20, and only then its
  // value.
  EXPECT_EQ(gem->rect.x, 80 + w + 20 + 20) << "the picture of the next kind follows 20 px on";
  kinds[1].icon = nullptr;
  Frames(1);
  const Call* gemName = gui().FindLabel("50Gem");
  ASSERT_NE(gemName, nullptr);
  // With the second picture gone as well, its name starts right after the gap, 20 pixels further
  // left than the value did.
  EXPECT_EQ(gemName->rect.x, 80 + w + 20);
  kinds[1].icon = gemIcon;
}

// ---- the wave preview ----

TEST_F(UITest, PreviewBeforeTheFirstWave) {
  Start();
  const Call* first = gui().FindLabel("First Wave:");
  ASSERT_NE(first, nullptr);
  // The panel starts at y 42, its title 3 pixels down and its first row 25 pixels down, at 67.
  EXPECT_EQ(first->rect, (Rect{15, 42 + 3, 200, 25}));
  EXPECT_EQ(first->style.fontSize, 14);
  EXPECT_EQ(first->style.textColor, (glm::vec4{1, 1, 0.15f, 1}));
  EXPECT_EQ(gui().FindLabel("Wave 1:"), nullptr);
  const Call* count = gui().FindLabel("2");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->rect, (Rect{45, 42 + 25, 40, 25}));
}

TEST_F(UITest, PreviewOfTheCurrentAndTheFinalWave) {
  Start();
  ASSERT_TRUE(Click("Spawn"));
  Frames(1);
  const Call* current = gui().FindLabel("Wave 1:");
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->rect, (Rect{15, 45, 200, 25}));
  int boxes = 0;
  // With one sub-wave the panel is 50 pixels high, from y 42 to 92, which leaves 10 pixels before
  // the next panel at 102.
  for (const Call* b : gui().FindAll(Kind::Box)) boxes += b->rect == Rect{10, 42, 100, 50};
  EXPECT_EQ(boxes, 4);
  const Call* count = gui().FindLabel("2");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->rect, (Rect{45, 67, 40, 25}));
  // The next panel starts at 25 n + 77 with one sub-wave.
  const Call* final = gui().FindLabel("Final Wave:");
  // The level has two waves, so the one after the first is already titled as the final one.
  ASSERT_NE(final, nullptr);
  EXPECT_EQ(final->rect, (Rect{15, 102 + 3, 200, 25}));
  const Call* nextCount = gui().FindLabel("3");
  ASSERT_NE(nextCount, nullptr);
  EXPECT_EQ(nextCount->rect, (Rect{45, 102 + 25, 40, 25}));
}

TEST_F(UITest, PreviewSkipsEmptySubWavesOfTheNextWave) {
  UiLevelSetup level;
  level.spawner = [this](SpawnManager& s) {
    // Three waves are needed so that the second is titled "Next Wave:" and not "Final Wave:".
    s.waves.resize(3);
    for (Wave& w : s.waves) {
      w.subWaves.resize(3);
      for (SubWave& sub : w.subWaves) {
        sub.unit = creep;
        sub.count = 4;
      }
      // Each wave gets one sub-wave with no units and one with no unit type, which leaves only the
      // third one complete.
      w.subWaves[0].count = 0;
      w.subWaves[1].unit = nullptr;
    }
  };
  Start(level);
  ASSERT_TRUE(Click("Spawn"));
  Frames(1);
  ASSERT_NE(gui().FindLabel("Next Wave:"), nullptr);
  // Current wave (3 sub-waves): rows at k 0 and 2 (a count of 0 still shows).
  // Next one at e = 152: only the third sub-wave, in the first row.
  std::vector<Rect> counts;
  for (const Call* l : gui().FindAll(Kind::Label))
    if (l->text == "4" || l->text == "0") counts.push_back(l->rect);
  // Rows are 25 pixels apart. The current panel leaves the row at y 92 empty for the missing unit,
  // while the next panel closes such gaps and moves its third sub-wave up to 177.
  EXPECT_EQ(counts, (std::vector<Rect>{{45, 67, 40, 25}, {45, 117, 40, 25}, {45, 152 + 25, 40, 25}}));
}

TEST_F(UITest, PreviewSwitchedOff) {
  Start({}, [](UI& u) { u.previewWaveInfo = false; });
  EXPECT_EQ(gui().FindLabel("First Wave:"), nullptr);
}

// ---- messages ----

std::vector<std::string> Queue(const UI& ui) { return ui.msgList; }

// Each message has its own two seconds: posted at 0, 0.5 and 0.75, they are due to leave at 2.0,
// 2.5 and 2.75.
TEST_F(UITest, MessagesLeaveOldestFirstTwoSecondsAfterEach) {
  Start();
  UI::DisplayMessage("one");
  Seconds(0.5);
  UI::DisplayMessage("two");
  Seconds(0.25);
  GameControl::onGameMessageE.Raise("three");
  Frames(1);
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"one", "two", "three"}));
  // The whole queue is drawn as one text, with a line break after each message, and drawn twice
  // for the shadow.
  const std::vector<const Call*> drawn = Labels("one\ntwo\nthree\n");
  ASSERT_EQ(drawn.size(), 2u);
  // The text sits at the bottom of the upper half of the screen, so the newest message keeps its
  // place and older ones move up.
  EXPECT_EQ(drawn[0]->rect, (Rect{0, 0, 800, 240}));
  EXPECT_EQ(drawn[1]->rect, (Rect{-2, -2, 800, 240}));
  EXPECT_EQ(drawn[0]->style.alignment, TextAnchor::LowerCenter);
  EXPECT_EQ(drawn[0]->style.textColor, kBlack);
  EXPECT_EQ(drawn[1]->style.textColor, (glm::vec4{1, 1, 1, 1}));

  Seconds(1.2);  // 1.95 s after the first
  EXPECT_EQ(Queue(*ui).size(), 3u);
  // The clock is now just past 2.05, so only the first message may be gone. The next steps reach
  // about 2.55 and 2.85, each just past one more due time.
  Seconds(0.1);
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"two", "three"}));
  Seconds(0.5);
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"three"}));
  Seconds(0.3);
  EXPECT_TRUE(Queue(*ui).empty());
  Frames(1);
  EXPECT_EQ(gui().FindTextContaining("three"), nullptr);
}

struct WaveMessageCase {
  const char* name;
  // The value raised is one more than the number announced: 2 gives "Incoming wave 1!!".
  int value;
  // Left empty for values below 2, which must not post anything.
  std::vector<std::string> posted;
};

class WaveMessageTest : public UITest, public ::testing::WithParamInterface<WaveMessageCase> {};

TEST_P(WaveMessageTest, NamesTheWaveThatBegan) {
  Start();
  SpawnManager::onWaveStartSpawnE.Raise(GetParam().value);
  EXPECT_EQ(Queue(*ui), GetParam().posted);
}

INSTANTIATE_TEST_SUITE_P(Messages, WaveMessageTest,
                         ::testing::Values(WaveMessageCase{"Two", 2, {"Incoming wave 1!!"}},
                                           WaveMessageCase{"Five", 5, {"Incoming wave 4!!"}},
                                           WaveMessageCase{"One", 1, {}}, WaveMessageCase{"Zero", 0, {}}),
                         [](const ::testing::TestParamInfo<WaveMessageCase>& i) { return std::string(i.param.name); });

TEST_F(UITest, EventsPostTheirMessages) {
  Start();
  // An empty text must not take up a line in the queue.
  UnitTower::onDragNDropE.Raise("");
  UnitTower::onDragNDropE.Raise("Cannot build here");
  PerkManager::onPerkUnlockedE.Raise("Thick Walls");
  PerkManager::onRegenLifeE.Raise(2);
  PerkManager::onLifeBonusWaveClearedE.Raise(1);
  // The regenerated life and the wave bonus share one wording, and the empty text has left no
  // entry.
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"Cannot build here", "Thick Walls has been unlocked",
                                                  "Generated 2 life!", "Generated 1 life!"}));
  // The switch must silence both the life and the resource messages, so the queue stays at the
  // four entries it had.
  ui->showPerkMessage = false;
  PerkManager::onRegenLifeE.Raise(2);
  PerkManager::onRegenResourceE.Raise(std::vector<int>{5});
  EXPECT_EQ(Queue(*ui).size(), 4u);
}

TEST_F(UITest, ResourceRegenerationPostsEachKindHalfASecondApart) {
  Start();
  Resource crystal;
  crystal.name = "Crystal";
  // The amounts in the event match the level's kinds by position, so a third kind is added to give
  // the third amount a name.
  GameControl::GetResourceList().push_back(crystal);
  PerkManager::onRegenResourceE.Raise(std::vector<int>{5, 0, 3});
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"Generated 5 Gold!"}));
  // The third kind is due at 2 * 0.5 = 1 second. The kind with an amount of 0 posts nothing but
  // still uses up its half second, so the checks stand at 0.95 and 1.05.
  Seconds(0.95);
  EXPECT_EQ(Queue(*ui).size(), 1u);
  Seconds(0.1);
  EXPECT_EQ(Queue(*ui), (std::vector<std::string>{"Generated 5 Gold!", "Generated 3 Crystal!"}));
}

TEST_F(UITest, ResourceRegenerationOfAKindTheLevelLacksPostsNothing) {
  Start();
  PerkManager::onRegenResourceE.Raise(std::vector<int>{0, 0, 4});
  // Waits well past the 1 second at which the third amount would be due, so a late message would
  // be noticed.
  Seconds(1.6);
  EXPECT_TRUE(Queue(*ui).empty());
}

TEST_F(UITest, InactiveInterfaceHearsNothing) {
  Start();
  ui->object().SetActive(false);
  // Events raised while the object is inactive are lost and not kept for later; the false sent
  // next would otherwise switch the spawn button off.
  GameControl::onGameMessageE.Raise("unheard");
  SpawnManager::onClearForSpawningE.Raise(false);
  ui->object().SetActive(true);
  EXPECT_TRUE(Queue(*ui).empty());
  EXPECT_TRUE(ui->enableSpawnButton);
  GameControl::onGameMessageE.Raise("heard");
  // A single entry also shows that switching the object back on has not subscribed it twice.
  EXPECT_EQ(Queue(*ui).size(), 1u);
}

TEST_F(UITest, PublishedUntilDestroyed) {
  Start();
  EXPECT_EQ(UI::ui.get(), ui);
  UI::DisplayMessage("x");
  engine.Destroy(&ui->object());
  Frames(1);
  EXPECT_EQ(UI::ui.get(), nullptr);
  // The static functions have to cope with no interface at all: not paused, messages dropped and
  // no area under the cursor.
  EXPECT_FALSE(UI::IsPaused());
  UI::DisplayMessage("nobody listens");  // and nothing breaks
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(10, 10, 0)));
}

// ---- the pointer ----

struct AreaCase {
  const char* name;
  glm::vec2 gui;  // a GUI point on the area
};

class AreaTest : public UITest, public ::testing::WithParamInterface<AreaCase> {};

// A click on a panel neither selects what lies behind nor opens a menu.
TEST_P(AreaTest, ClickSelectsNothing) {
  Start();
  // The build list and the loose buttons are given areas by hand, so these two cases need no open
  // menu.
  ui->buildListRect = {300, 300, 100, 60};
  ui->scatteredRectList = {{500, 200, 40, 40}};
  // GUI points count y from the top and screen points from the bottom, so the case's point has to
  // be converted before it is clicked.
  const glm::vec2 screen = driver.ToScreen(GetParam().gui);
  EXPECT_TRUE(UI::IsCursorOnUI(glm::vec3(screen, 0)));
  ClickScreen(screen);
  EXPECT_FALSE(ui->buildMenu);
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
}

// Each point lies inside one panel, for example (720, 8) in the top panel, which spans x 670 to
// 795 and y 7 to 48.
INSTANTIATE_TEST_SUITE_P(Pointer, AreaTest,
                         ::testing::Values(AreaCase{"ResourceBar", {400, 470}}, AreaCase{"TopPanel", {720, 8}},
                                           AreaCase{"AbilityBar", {1, 1}}, AreaCase{"BuildMenu", {350, 330}},
                                           AreaCase{"PieButton", {520, 220}}),
                         [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(UITest, AreasAreHalfOpenAndInScreenCoordinates) {
  Start();
  // The GUI rows 100 to 120 turn into 480 - 120 = 360 and 480 - 100 = 380. The lower bound of each
  // axis belongs to the area and the upper one does not.
  ui->towerUIRect = {100, 100, 50, 20};  // screen y from 360 to 380
  EXPECT_TRUE(UI::IsCursorOnUI(glm::vec3(100, 360, 0)));
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(100, 380, 0)));
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(150, 370, 0)));
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(100, 110, 0))) << "the GUI y, not the screen's";
}

TEST_F(UITest, GuiPointerIsOnTheLogicalScreen) {
  Start();
  input().MovePointer(glm::vec2(400, 200));
  Frames(1);
  EXPECT_EQ(ui->GuiPointer(), glm::vec2(400, 200));
  gui().SetScale(2);
  // The scale takes effect without a new pass: the pointer has not moved, but both its coordinates
  // are halved.
  EXPECT_EQ(ui->GuiPointer(), glm::vec2(200, 100));
  // The areas are on the logical screen (400 x 240) too: this one covers
  // logical screen y 120 to 140, physical 240 to 280.
  ui->towerUIRect = {100, 100, 50, 20};
  // Halved, the point is (125, 125), which lies in x 100 to 150 and y 120 to 140.
  EXPECT_TRUE(UI::IsCursorOnUI(glm::vec3(250, 250, 0)));
  // This point would lie inside if it were taken as logical already; halved to (62.5, 65) it is
  // outside.
  EXPECT_FALSE(UI::IsCursorOnUI(glm::vec3(125, 130, 0)));
  gui().SetScale(1);
}

TEST_F(UITest, BuildPointOpensTheMenuAndTheGroundClosesIt) {
  Start();
  // The click is aimed by projecting a point in the level onto the screen, just above the middle
  // of the build platform.
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_TRUE(ui->buildMenu);
  ClickScreen(Screen(glm::vec3(15, 0, -8)));  // no platform there
  // Closing is the build menu's own step; here only the request is made.
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
}

TEST_F(UITest, ClickOnATowerSelectsItAndTheGroundLetsGo) {
  Start();
  Object* o = engine.CreateObject("Tower");
  // Placed well away from the platform at the origin, so the click meets the tower and not a build
  // point.
  o->transform().SetPosition(glm::vec3(8, 0, 0));
  UnitTower* tower = o->AddComponent<UnitTower>();
  Frames(1);
  ClickScreen(Screen(glm::vec3(8, 0.5f, 0)));
  ASSERT_EQ(ui->currentSelectedTower.get(), tower);
  EXPECT_EQ(GameControl::selectedTower.get(), tower);
  // Stands in for an open tower panel, so that the reset to an empty rectangle can be seen. If the
  // area stayed, it would go on blocking clicks after the tower was let go.
  ui->towerUIRect = {600, 300, 10, 10};
  ClickScreen(Screen(glm::vec3(15, 0, -8)));
  EXPECT_EQ(ui->currentSelectedTower.get(), nullptr);
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
  EXPECT_EQ(ui->towerUIRect, Rect{});
}

TEST_F(UITest, DestroyedSelectionIsForgotten) {
  Start();
  UnitTower* tower = engine.CreateObject("Tower")->AddComponent<UnitTower>();
  UnitTower::onTowerSelectedE.Raise(*tower);
  EXPECT_EQ(ui->currentSelectedTower.get(), tower);
  UnitTower* other = engine.CreateObject("Other")->AddComponent<UnitTower>();
  // The event is raised for any tower, so the handler has to compare it with the selection before
  // dropping it.
  UnitTower::onDestroyE.Raise(*other);
  EXPECT_EQ(ui->currentSelectedTower.get(), tower);
  UnitTower::onDestroyE.Raise(*tower);
  EXPECT_EQ(ui->currentSelectedTower.get(), nullptr);
}

TEST_F(UITest, DragAndDropModeOpensNoMenu) {
  Start({}, [](UI& u) { u.buildMode = _BuildMode::DragNDrop; });
  // The same point opens the build menu in the default mode, so only the mode can make the
  // difference.
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_FALSE(ui->buildMenu);
}

TEST_F(UITest, PausedOrPerkWindowClicksReachNothing) {
  Start();
  ui->perkWindow = true;
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_FALSE(ui->buildMenu);
  // The window flag is taken back before pausing, so that each of the two conditions is shown to
  // block the click by itself.
  ui->perkWindow = false;
  ui->TogglePause();
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_FALSE(ui->buildMenu);
}

TEST_F(UITest, PressOnAControlIsTheControlsOnly) {
  Start();
  const glm::vec2 point = Screen(glm::vec3(0, 0.1f, 0));
  const glm::vec2 guiPoint = ScreenToGui(point, 480);
  // Without the pause menu no control lies here, so what blocks the click later must come from
  // that menu's pass.
  ASSERT_FALSE(gui().ControlAt(guiPoint));
  // The pause page's buttons lie over the middle of the screen; with the
  // game running again the last pass still had them, so that press is theirs.
  ui->TogglePause();
  Frames(1);
  ASSERT_TRUE(gui().ControlAt(guiPoint)) << "the pause menu covers the screen's middle";
  // Only the flag is changed and no new pass is drawn. The pause can no longer stop the click,
  // which leaves the controls of the last pass as the reason.
  ui->paused = false;  // as if the pause ended outside the pass
  ClickScreen(point);
  EXPECT_FALSE(ui->buildMenu);
}

TEST_F(UITest, PerkWindowClearsTheSelectionAndTheMenu) {
  Start();
  // Set by hand so that the closing can be seen. Opening the perk window must close the menu, and
  // closing the window only has to clear the window flag.
  ui->buildMenu = true;
  UIPerk::onPerkWindowE.Raise(true);
  EXPECT_TRUE(ui->perkWindow);
  EXPECT_FALSE(ui->buildMenu);
  UIPerk::onPerkWindowE.Raise(false);
  EXPECT_FALSE(ui->perkWindow);
}

}  // namespace
}  // namespace rd::test
