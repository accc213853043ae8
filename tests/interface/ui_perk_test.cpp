/*
 * Drives the perk window through the headless interface and checks both what it draws and what its
 * buttons change. The usual order is Perks for the catalogue, Window to create the window, whose
 * selection and content length are settled by the time it returns, then Open to show it. Lookups
 * read the calls recorded while drawing, so after a click the state can be checked at once but the
 * picture needs another RunFrame. Two parameter tables cover the list and the detail box, and the
 * last test loads a whole scene without the fixture.
 */
#include "interface/ui_perk.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/ui_perk_test_support.h"
#include "platform/core/subscription.h"

namespace rd::test {
namespace {

using Kind = CoreGui::CallKind;

constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kCyan{0, 1, 1, 1};
constexpr glm::vec4 kYellow{1, 1, 0, 1};

// Names follow the position from 0, so the label "Perk 3" always stands for index 3 of the list.
std::vector<Perk> Plain(int n) {
  std::vector<Perk> out;
  for (int i = 0; i < n; ++i) out.push_back(WindowPerk("Perk " + std::to_string(i)));
  return out;
}

TEST_F(UIPerkTest, MenuButtonTogglesTheWindowTheCameraAndTheEvent) {
  Perks(Plain(3));
  Window();
  std::vector<bool> raised;
  Subscription sub = UIPerk::onPerkWindowE.Subscribe([&](bool on) { raised.push_back(on); });

  const Call* button = gui().FindButton("Perk\nMenu");
  ASSERT_NE(button, nullptr);
  // On the 800 x 480 screen this is the corner (720, 395), which leaves 10 to the right edge and
  // 35 below the button.
  EXPECT_EQ(button->screen, (Rect{800 - 80, 480 - 85, 70, 50}));
  EXPECT_NE(gui().FindBox(""), nullptr);
  EXPECT_EQ(window->camControl.get(), camera) << "the scene's orbit camera, found by type";
  EXPECT_EQ(gui().FindLabel("Perk Menu"), nullptr);

  Open();
  EXPECT_TRUE(window->showWindow);
  EXPECT_TRUE(UIPerk::IsWindowOn());
  EXPECT_FALSE(camera->enabled());
  const Call* title = gui().FindLabel("Perk Menu");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->rect, (Rect{217, 10, 140, 25}));
  // `rect` is relative to the window's group and `screen` is absolute. The group starts at (113,
  // 5), so the title's (217, 10) lands at (330, 15).
  EXPECT_EQ(title->screen, (Rect{400 - 287 + 217, 240 - 235 + 10, 140, 25}));
  EXPECT_EQ(title->style.fontStyle, FontStyle::Bold);
  EXPECT_EQ(title->style.fontSize, 18);
  EXPECT_EQ(title->style.textColor, kCyan);
  const Call* count = gui().FindLabel("Perk point: 0");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->rect, (Rect{445, 20, 120, 25}));
  EXPECT_EQ(count->style.alignment, TextAnchor::UpperRight);

  ASSERT_TRUE(Click("X "));
  EXPECT_FALSE(window->showWindow);
  EXPECT_TRUE(camera->enabled());
  // The flag and the camera changed with the click, but the old title stays recorded until a new
  // frame is drawn.
  engine.RunFrame();
  EXPECT_EQ(gui().FindLabel("Perk Menu"), nullptr);

  Open();
  // The menu button is the second way to close the window and must release the camera just as the
  // X does.
  ASSERT_TRUE(Click("Perk\nMenu"));
  EXPECT_FALSE(window->showWindow);
  EXPECT_TRUE(camera->enabled());
  // Two openings and two closings, one event for each, whichever button was used.
  EXPECT_EQ(raised, (std::vector<bool>{true, false, true, false}));
}

TEST_F(UIPerkTest, WindowDestroyedWhileOpenGivesTheCameraBack) {
  Perks(Plain(2));
  Window();
  Open();
  ASSERT_FALSE(camera->enabled());
  // Nothing clicks the window shut here, so its own removal has to switch the camera back on.
  // Otherwise the player would be left with a camera that no longer moves.
  engine.Destroy(&window->object());
  engine.RunFrame();
  EXPECT_TRUE(camera->enabled());
  EXPECT_EQ(UIPerk::uiPerk.get(), nullptr);
}

TEST_F(UIPerkTest, PauseAndHiddenGuiKeepTheWindowAway) {
  Perks(Plain(2));
  Window([](UIPerk& w) { w.showPerkPoint = false; });
  Open();
  EXPECT_EQ(gui().FindTextContaining("Perk point"), nullptr);
  // A time scale of 0 is what counts as paused here. It hides the window but leaves the menu
  // button, while hideGui below takes the button away as well.
  engine.SetTimeScale(0);
  engine.RunFrame();
  EXPECT_EQ(gui().FindLabel("Perk Menu"), nullptr);
  EXPECT_NE(gui().FindButton("Perk\nMenu"), nullptr);
  EXPECT_TRUE(UIPerk::IsWindowOn()) << "paused, the window is still open";
  engine.SetTimeScale(1);
  UIPerk::hideGui = true;
  engine.RunFrame();
  EXPECT_EQ(gui().FindButton("Perk\nMenu"), nullptr);
  // The flag is static and would outlast this window. Once it is off, the window shows again
  // without being reopened, since it was never closed.
  UIPerk::hideGui = false;
  engine.RunFrame();
  EXPECT_NE(gui().FindLabel("Perk Menu"), nullptr);
}

TEST_F(UIPerkTest, NoPerkManagerNoButtonAfterTheFirstFrame) {
  Window();
  // Without a perk manager the window component disables itself during start-up, so no later frame
  // draws the button.
  EXPECT_FALSE(window->enabled());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gui().FindButton("Perk\nMenu"), nullptr);
    engine.RunFrame();
  }
}

TEST_F(UIPerkTest, EmptyCatalogueSwitchesTheWindowOff) {
  // A manager with no perks is treated like no manager at all.
  Perks({});
  Window();
  EXPECT_FALSE(window->enabled());
  EXPECT_EQ(gui().FindButton("Perk\nMenu"), nullptr);
}

// ---- the list's layout ----

struct LayoutCase {
  const char* name;
  bool iconOnly;
  int perRow;
  std::vector<PerkGroup> groups;
  int perks;
  // May list fewer corners than there are perks: the corners given are compared and the rest are
  // merely counted. LongList gives none and checks the count and the length.
  std::vector<glm::vec2> cells;  // expected top-left corners, in the list's content
  // In Groups, the Walls row spans y 10 to 60 and its caption starts at 60. Coins has three perks
  // at y 85 and a fourth at 145, whose row ends at 195, where the second caption starts.
  std::vector<std::pair<std::string, float>> captions;  // label, y
  // Short lists come to 310, the height of the view. LongList divides in integers, 23 / 3 = 7, so
  // its length is 30 + 60 * 10 + 10 = 640.
  int length;                    // scrollAreaLength
};

// Failures name the case, not a byte dump of it.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::vector<LayoutCase> LayoutCases() {
  // Cells start at (10, 10) with gaps of 10. A name cell of 160 x 50 steps 170 across and 60 down;
  // an icon of 50 x 50 steps 60 both ways. At 3 per row the seventh perk opens the third row, y =
  // 10 + 2 * 60 = 130. A row size of 0 gives a single column, as 1 would.
  return {
      {"Names", false, 3, {}, 7,
       {{10, 10}, {180, 10}, {350, 10}, {10, 70}, {180, 70}, {350, 70}, {10, 130}}, {}, 310},
      {"Icons", true, 3, {}, 4, {{10, 10}, {70, 10}, {130, 10}, {10, 70}}, {}, 310},
      {"ZeroPerRow", false, 0, {}, 3, {{10, 10}, {10, 70}, {10, 130}}, {}, 310},
      // Each caption sits under its group's last row; the next group starts a
      // row of its own, groupSpacing lower.
      {"Groups", false, 3, {{"Walls", 2}, {"Coins", 4}}, 6,
       {{10, 10}, {180, 10}, {10, 85}, {180, 85}, {350, 85}, {10, 145}}, {{"Walls", 60}, {"Coins", 195}}, 310},
      // 30 perks, 3 per row and two groups: 2*15 + 60*(2 + (30-6-1)/3 + 1) + 10.
      {"LongList", true, 3, {{"A", 3}, {"B", 3}}, 30, {}, {}, 30 + 60 * (2 + 23 / 3 + 1) + 10},
  };
}

class PerkLayoutTest : public UIPerkTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PerkLayoutTest, CellsCaptionsAndLength) {
  const LayoutCase& c = GetParam();
  Perks(Plain(c.perks));
  Window([&](UIPerk& w) {
    w.iconOnly = c.iconOnly;
    w.maxItemPerRow = c.perRow;
    w.perkGroups = c.groups;
  });
  // Checked before the window is opened: the length is worked out at start-up, so the settings
  // have to be made in the lambda passed to Window.
  EXPECT_EQ(window->scrollAreaLength, c.length);
  Open();
  const std::vector<const Call*> cells = Cells();
  // Fatal, because the loop below and cells[0] index into this list.
  ASSERT_EQ(cells.size(), static_cast<size_t>(c.perks));
  const float w = c.iconOnly ? 50 : 160;
  for (size_t i = 0; i < c.cells.size(); ++i)
    EXPECT_EQ(cells[i]->rect, (Rect{c.cells[i].x, c.cells[i].y, w, 50})) << "cell " << i;

  // The view and its content, then each cell's picture stand-in and name.
  const Call* view = gui().FindAll(Kind::BeginScrollView).at(0);
  EXPECT_EQ(view->rect, (Rect{10, 50, 555, 310}));
  const Rect first = cells[0]->rect;
  // The picture is 42 high in a cell of 50, which leaves 4 above and below. The left margin is 4
  // for an icon and 5 beside a name.
  const Rect picture{first.x + (c.iconOnly ? 4.0f : 5.0f), first.y + 4, 42, 42};
  bool pictureFound = false;
  for (const Call* b : gui().FindAll(Kind::Box)) pictureFound = pictureFound || b->rect == picture;
  EXPECT_TRUE(pictureFound) << "a perk without a picture shows an empty 42 x 42 box";
  // The detail box names the selected perk too; only the cell's name counts.
  const Rect nameRect{first.x + 50, first.y, 100, 50};
  int names = 0;
  for (const Call* l : gui().FindAll(Kind::Label)) names += l->text == "Perk 0" && l->rect == nameRect;
  EXPECT_EQ(names, c.iconOnly ? 0 : 1);
  for (const auto& [label, y] : c.captions) {
    const Call* caption = gui().FindLabel(label);
    ASSERT_NE(caption, nullptr) << label;
    EXPECT_EQ(caption->rect, (Rect{10, y, 500, 20}));
    EXPECT_EQ(caption->style.textColor, kYellow);
    EXPECT_EQ(caption->style.fontStyle, FontStyle::Bold);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, PerkLayoutTest, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(UIPerkTest, TextColoursFollowTheState) {
  std::vector<Perk> list = Plain(5);
  list[0].enableInlvl = false;  // not offered: not drawn, and the selection starts past it
  list[2].unlocked = true;
  // A minimum wave of 99 has not been reached, which makes this perk unavailable.
  list[3].waveMin = 99;
  Perks(list);
  Window();
  EXPECT_EQ(window->selectedID, 1);
  Open();
  // Perk 0 is not drawn, so cell i shows perk i + 1: Cells()[1] is the unlocked Perk 2 and
  // Cells()[2] the unavailable Perk 3.
  EXPECT_EQ(Cells().size(), 4u);
  EXPECT_EQ(gui().FindLabel("Perk 0"), nullptr);
  struct Expect {
    const char* name;
    glm::vec4 color;
    bool bold;
  };
  // One perk for each state: selected is cyan and bold, unlocked green, unavailable red, and the
  // remaining one plain white.
  for (const Expect& e : {Expect{"Perk 1", kCyan, true}, Expect{"Perk 2", kGreen, false},
                          Expect{"Perk 3", kRed, false}, Expect{"Perk 4", kWhite, false}}) {
    const Call* label = gui().FindLabel(e.name);
    ASSERT_NE(label, nullptr) << e.name;
    EXPECT_EQ(label->style.textColor, e.color) << e.name;
    EXPECT_EQ(label->style.fontStyle == FontStyle::Bold, e.bold) << e.name;
  }
  // The unlocked cell has a box behind its button.
  const Rect unlockedCell = Cells()[1]->rect;
  int boxes = 0;
  for (const Call* b : gui().FindAll(Kind::Box)) boxes += b->rect == unlockedCell;
  EXPECT_EQ(boxes, 1);

  // Selecting an unavailable perk makes it bold but keeps it red.
  ASSERT_TRUE(Click(Cells()[2]));
  // The selection holds the index in the catalogue, 3, and not the index of the clicked cell, 2.
  EXPECT_EQ(window->selectedID, 3);
  engine.RunFrame();
  const Call* red = gui().FindLabel("Perk 3");
  EXPECT_EQ(red->style.textColor, kRed);
  EXPECT_EQ(red->style.fontStyle, FontStyle::Bold);
}

// ---- the detail box ----

struct DetailCase {
  const char* name;
  std::function<void(std::vector<Perk>&)> setup;  // on a catalogue of three; perk 0 is shown
  // Collected in drawing order from the heading onwards, so the order in the table matters as well
  // as the texts.
  std::vector<std::string> red;                    // red labels expected, in order
  std::vector<std::pair<std::string, Rect>> placed;  // labels at their rectangles
  bool unlock;                                     // the Unlock button shows
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

// In Prereq the index 7 lies outside the catalogue of three and is passed over, leaving Perk 1 and
// Perk 2. The three rows with an unmet requirement show no Unlock button; a price that can be paid
// does not take it away.
std::vector<DetailCase> DetailCases() {
  return {
      {"Prereq", [](std::vector<Perk>& p) { p[0].prereq = {1, 7, 2}; },
       {" (Unavailable)", "Require: ", "Perk 1", "Perk 2"}, {{"Require: ", Rect{5, 45, 60, 20}}}, false},
      {"Wave", [](std::vector<Perk>& p) { p[0].waveMin = 4; },
       {" (Unavailable)", "Available at wave 4"}, {}, false},
      {"PerkMin", [](std::vector<Perk>& p) { p[0].perkMin = 2; },
       {" (Unavailable)", "Require 2 perk points"}, {}, false},
      {"Cost", [](std::vector<Perk>& p) { p[0].costs = {30, 0}; }, {},
       {{"Cost:", Rect{5, 67, 40, 20}}}, true},
      {"Free", [](std::vector<Perk>&) {}, {}, {}, true},
  };
}

class PerkDetailTest : public UIPerkTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(PerkDetailTest, LinesByCode) {
  const DetailCase& c = GetParam();
  std::vector<Perk> list = Plain(3);
  c.setup(list);
  Perks(list);
  Window();
  Open();
  // Group 0 is the window itself and group 1 the detail box; at() throws if the box was not drawn.
  const Call* box = gui().FindAll(Kind::BeginGroup).at(1);
  EXPECT_EQ(box->rect, (Rect{10, 370, 555, 90}));
  // The perk's name appears both in its list cell and in the detail box. The cell's name starts at
  // x = 10 + 50 = 60, so x = 5 singles out the heading.
  const Call* heading = nullptr;
  for (const Call* l : gui().FindAll(Kind::Label))
    if (l->text == "Perk 0" && l->rect.x == 5) heading = l;
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->rect.y, 5);
  EXPECT_EQ(heading->style.textColor, kYellow);
  const Call* desp = gui().FindLabel("About Perk 0");
  ASSERT_NE(desp, nullptr);
  EXPECT_EQ(desp->rect.x, 5);
  EXPECT_EQ(desp->rect.y, 25);

  std::vector<std::string> red;
  // The list is drawn before the detail box, and an unavailable Perk 0 has a red name there too.
  // Counting starts at the heading to leave that one out.
  bool afterHeading = false;
  for (const Call* l : gui().FindAll(Kind::Label)) {
    afterHeading = afterHeading || l == heading;
    if (afterHeading && l->style.textColor == kRed) red.push_back(l->text);
  }
  EXPECT_EQ(red, c.red);
  for (const auto& [text, rect] : c.placed) {
    const Call* l = gui().FindLabel(text);
    ASSERT_NE(l, nullptr) << text;
    EXPECT_EQ(l->rect, rect) << text;
  }
  const Call* unlock = gui().FindButton("Unlock");
  EXPECT_EQ(unlock != nullptr, c.unlock);
  if (unlock) {
    EXPECT_EQ(unlock->rect, (Rect{450, 55, 100, 30}));
  }
}

INSTANTIATE_TEST_SUITE_P(Window, PerkDetailTest, ::testing::ValuesIn(DetailCases()),
                         [](const ::testing::TestParamInfo<DetailCase>& i) { return std::string(i.param.name); });

TEST_F(UIPerkTest, PrerequisitesAreLaidOutByTheirWidths) {
  std::vector<Perk> list = Plain(3);
  list[0].prereq = {1, 2};
  Perks(list);
  Window();
  Open();
  const Call* a = nullptr;
  const Call* b = nullptr;
  for (const Call* l : gui().FindAll(Kind::Label)) {
    // The same names stand in the list in white, because those perks are available. Red picks out
    // the copies on the requirement line.
    if (l->style.textColor != kRed) continue;
    if (l->text == "Perk 1") a = l;
    if (l->text == "Perk 2") b = l;
  }
  ASSERT_TRUE(a && b);
  // The names begin where the "Require: " label ends: 5 + 60 = 65.
  EXPECT_EQ(a->rect.x, 65);
  EXPECT_GT(a->rect.w, 0);
  // Widths depend on the measured text, so the second name is checked relative to the first, with
  // a gap of 10.
  EXPECT_EQ(b->rect.x, a->rect.x + a->rect.w + 10);
}

TEST_F(UIPerkTest, CostLineNamesEveryPricedResource) {
  std::vector<Perk> list = Plain(1);
  list[0].costs = {30, 5};
  Perks(list);
  Window();
  Open();
  const Call* gold = gui().FindLabel("30 Gold");
  const Call* gem = gui().FindLabel("5 Gem");
  ASSERT_TRUE(gold && gem);
  // The prices follow the "Cost:" label, which starts at 5 and is 40 wide.
  EXPECT_EQ(gold->rect.x, 45);
  EXPECT_EQ(gold->rect.y, 67);
  EXPECT_EQ(gem->rect.x, gold->rect.x + gold->rect.w + 10);
}

TEST_F(UIPerkTest, UnlockSpendsAndShowsThePerkUnlocked) {
  std::vector<Perk> list = Plain(2);
  list[0].costs = {30, 0};
  Perks(list);
  Window();
  Open();
  // The window stands in front of the HUD, which draws after it at depth 0.
  ASSERT_NE(gui().FindButton("Unlock"), nullptr);
  EXPECT_LT(gui().FindButton("Unlock")->depth, gui().FindButton("Perk\nMenu")->depth);
  ASSERT_TRUE(Click("Unlock"));
  EXPECT_TRUE(perks->allPerkList[0].unlocked);
  // A purchase raises the perk point count by one, and the counter in the window's corner shows it
  // on the next frame.
  EXPECT_EQ(PerkManager::perkPoint, 1);
  // The first resource starts at 200, and 200 - 30 = 170.
  EXPECT_EQ(ResourceManager::GetResourceVal(0), 170);
  engine.RunFrame();
  EXPECT_EQ(gui().FindButton("Unlock"), nullptr);
  EXPECT_NE(gui().FindLabel(" (Unlocked)"), nullptr);
  EXPECT_NE(gui().FindLabel("Perk point: 1"), nullptr);
  // Perk 0 is still the selected one, yet it is green: unlocked takes precedence over the cyan of
  // a selection.
  EXPECT_EQ(gui().FindLabel("Perk 0")->style.textColor, kGreen);
}

TEST_F(UIPerkTest, RepeatablePerkKeepsItsUnlockButton) {
  std::vector<Perk> list = Plain(1);
  list[0].repeatable = true;
  list[0].costs = {30, 0};
  Perks(list);
  Window();
  Open();
  ASSERT_TRUE(Click("Unlock"));
  // A frame between the clicks draws the button anew, so the second click finds it as a player
  // would.
  engine.RunFrame();
  ASSERT_TRUE(Click("Unlock"));
  engine.RunFrame();
  EXPECT_EQ(PerkManager::perkPoint, 2);
  // Both purchases are paid in full: 200 - 2 * 30 = 140.
  EXPECT_EQ(ResourceManager::GetResourceVal(0), 140);
  // A repeatable perk never turns unlocked, which is what keeps its button and leaves the heading
  // without the suffix.
  EXPECT_FALSE(perks->allPerkList[0].unlocked);
  EXPECT_NE(gui().FindButton("Unlock"), nullptr);
  EXPECT_EQ(gui().FindLabel(" (Unlocked)"), nullptr);
}

TEST_F(UIPerkTest, NothingOfferedDrawsNoDetailAndNoUnlock) {
  std::vector<Perk> list = Plain(2);
  for (Perk& p : list) p.enableInlvl = false;
  Perks(list);
  Window();
  // A negative selection means that no perk is on offer, and the detail box has to be skipped for
  // it.
  EXPECT_LT(window->selectedID, 0);
  Open();
  EXPECT_TRUE(Cells().empty());
  EXPECT_EQ(gui().FindAll(Kind::BeginGroup).size(), 1u) << "the window's group only, no detail box";
  EXPECT_EQ(gui().FindButton("Unlock"), nullptr);
}

TEST_F(UIPerkTest, SelectionOutsideTheCatalogueShowsNoDetail) {
  Perks(Plain(2));
  Window();
  // Index 9 lies past a catalogue of two. It is set after start-up, which would have chosen a
  // valid one, and must not be used to read the list.
  window->selectedID = 9;
  Open();
  EXPECT_EQ(gui().FindAll(Kind::BeginGroup).size(), 1u);
  EXPECT_EQ(gui().FindButton("Unlock"), nullptr);
}

// The first level as shipped: the window finds the scene's camera, lists
// the whole catalogue under the five captions, and its content is tall
// enough for the last caption.
TEST(UIPerkScene, ShippedLevelListsEveryGroupInsideItsContent) {
  // This test has no fixture, so it resets the static level state itself, before the engine exists
  // and again at the end.
  LevelStatics::ResetAll();
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  o.seed = 1;
  Engine engine(o);
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("ExLinearSinglePathUI", &error)) << error;
  engine.RunFrame();
  engine.RunFrame();
  UIPerk* w = UIPerk::uiPerk.get();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->enabled());
  EXPECT_EQ(w->camControl.get(), engine.FindComponent<OrbitCamera>());
  auto& gui = dynamic_cast<HeadlessGui&>(engine.gui());
  // Clicks go through a driver built on this engine's own GUI and input, in place of the fixture's
  // Click.
  GuiDriver driver(gui, dynamic_cast<HeadlessInput&>(engine.input()));
  ASSERT_TRUE(driver.Click("Perk\nMenu"));
  engine.RunFrame();
  engine.RunFrame();
  int cells = 0;
  // The level's ability bar has picture buttons too; theirs carry a tooltip.
  for (const CoreGui::Call* c : gui.FindAll(Kind::Button)) cells += c->text.empty() && c->tooltip.empty();
  // The total comes from the manager, so the check still holds when perks are added to the level's
  // catalogue.
  EXPECT_EQ(cells, PerkManager::GetTotalPerkCount());
  // Holds the lower edge of the previous caption. The labels are listed from top to bottom, so a
  // caption that overlaps or precedes the one before it fails.
  float bottom = 0;
  for (const char* label : {"Towers", "Economy", "Life", "Energy", "Abilities"}) {
    const CoreGui::Call* caption = gui.FindLabel(label);
    ASSERT_NE(caption, nullptr) << label;
    EXPECT_GT(caption->rect.y, bottom) << label << " follows the caption before it";
    bottom = caption->rect.y + caption->rect.h;
  }
  // The content must reach at least 10 below the last caption, or scrolling could not bring it
  // fully into view.
  EXPECT_LE(bottom + 10, w->scrollAreaLength);
  LevelStatics::ResetAll();
}

}  // namespace
}  // namespace rd::test
