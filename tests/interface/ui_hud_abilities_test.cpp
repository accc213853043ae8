// The ability bar: its items and area by orientation, uses left and
// cooldowns, the messages of a refused selection, targeting on the field
// and its cancel, and the tooltip's box; then the panel registry and the
// software cursor that reads it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interface/cursor_manager.h"
#include "interface/ui_rect_zeph.h"
#include "interface/ui_test_support.h"
#include "units/unit_tower.h"

namespace rd::test {
namespace {

// Fixture of the bar tests. Bar() starts the level with a known layout; a test then edits
// abilities, energy or the pointer, lets frames run, and compares the recorded GUI calls and the
// selection fields with figures worked out from that layout.
class AbilityBarTest : public UITest {
 protected:
  // Call this before the other helpers, since they read the ability list and the GUI of a started
  // level. The layout is passed as a callback that edits the UI during Start.
  void Bar(_Orientation o = _Orientation::Right, _OrientationD tooltip = _OrientationD::BottomRight) {
    Start({}, [&](UI& u) {
      // First item at (130, 70), 50 by 50. The expected figures in the tests derive from these and
      // a gap of 3, so items lie 53 apart; changing one means reworking the rects below.
      u.abilityPanelPos = PanelPosInfo{o, 130, 70, 50, 50};
      u.abilityTooltipOrientation = tooltip;
    });
  }
  // Gives the live ability and not a copy, so edits made through the reference show in the next
  // frame. An index past the end throws from at().
  Ability& Offered(size_t i) { return *AbilityManager::GetActiveAbilityList().at(i); }
  // The bar's i-th item, a button while the ability is ready.
  const Call* Item(int i) {
    // Each button carries its index as tooltip text, so an item is found by identity, whatever its
    // place or picture. The result is null when no button was drawn for it.
    for (const Call* b : gui().FindAll(Kind::Button))
      if (b->tooltip == std::to_string(i)) return b;
    return nullptr;
  }
  std::vector<std::string> Queue() const { return ui->msgList; }
};

TEST_F(AbilityBarTest, ItemsFollowEachOtherToTheRight) {
  Bar();
  const int n = AbilityManager::GetActiveAbilityCount();
  ASSERT_GE(n, 3);
  for (int i = 0; i < n; ++i) {
    const Call* item = Item(i);
    ASSERT_NE(item, nullptr) << i;
    // For example, the items start at x = 130, 183 and 236, all at y = 70.
    EXPECT_EQ(item->rect, (Rect{130.0f + 53 * i, 70, 50, 50}));
    // An ability without an icon must still get a button, recorded with no texture.
    EXPECT_EQ(item->image, Offered(static_cast<size_t>(i)).icon ? Offered(static_cast<size_t>(i)).icon->id : kNoTexture);
  }
  const std::vector<const Call*> energy = Labels("Energy: 100/100");
  // The energy text is drawn twice, the second copy 2 pixels further left and up.
  ASSERT_EQ(energy.size(), 2u);
  EXPECT_EQ(energy[0]->rect, (Rect{130, 50, 500, 30}));
  EXPECT_EQ(energy[1]->rect, (Rect{128, 48, 500, 30}));
  int frames = 0;
  // The comparison adds 1 for every box that has exactly the bar's area, so the area is expected
  // to be drawn as three stacked boxes.
  for (const Call* b : gui().FindAll(Kind::Box)) frames += b->rect == ui->abilityListRect;
  EXPECT_EQ(frames, 3);
}

// One layout direction. The area encloses the items with a margin of 3 on all sides: with three
// items to the right, L is 159 and the area runs from x = 127 to 289, where the last item ends at
// 286.
struct AreaCase {
  // Becomes the suffix of the generated test's name, so it has to be unique and made of letters,
  // digits or underscores.
  const char* name;
  _Orientation orientation;
  // Expected area from x, y, item size and L = n (itemWidth + 3).
  Rect (*area)(float L);
  glm::vec2 step;  // from one item to the next
};

class AbilityAreaTest : public AbilityBarTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AbilityAreaTest, AreaAndItems) {
  Bar(GetParam().orientation);
  const float L = static_cast<float>(AbilityManager::GetActiveAbilityCount()) * 53;
  EXPECT_EQ(ui->abilityListRect, GetParam().area(L));
  // The second item is enough to show direction and spacing, as the first stays at (130, 70) in
  // every orientation.
  const Call* second = Item(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->rect, (Rect{130 + GetParam().step.x, 70 + GetParam().step.y, 50, 50}));
}

INSTANTIATE_TEST_SUITE_P(
    Abilities, AbilityAreaTest,
    ::testing::Values(
        AreaCase{"Right", _Orientation::Right, [](float L) { return Rect{127, 67, L + 3, 56}; }, {53, 0}},
        AreaCase{"Left", _Orientation::Left, [](float L) { return Rect{130 - L + 50, 67, L + 3, 56}; }, {-53, 0}},
        AreaCase{"Up", _Orientation::Up, [](float L) { return Rect{127, 70 - L + 50, 56, L + 3}; }, {0, -53}},
        AreaCase{"Down", _Orientation::Down, [](float L) { return Rect{127, 67, 56, L + 3}; }, {0, 53}}),
    [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(AbilityBarTest, NoAbilityManagerNoBar) {
  UiLevelSetup level;
  // Without a manager the bar must draw nothing and leave its area as the empty rect.
  level.abilities = nullptr;
  Start(level);
  EXPECT_EQ(gui().FindTextContaining("Energy: "), nullptr);
  EXPECT_EQ(ui->abilityListRect, Rect{});
}

TEST_F(AbilityBarTest, UsesLeftAndCooldown) {
  Bar();
  // Three uses less one already made leaves the "2" looked for below.
  Offered(0).maxUseCount = 3;
  Offered(0).usedCount = 1;
  Offered(1).cooldown = 4.5f;
  Frames(1);
  const Call* uses = nullptr;
  // The text "2" alone may match another label, so the one lying exactly on the first item is
  // picked.
  for (const Call* l : Labels("2"))
    if (l->rect == Rect{130, 70, 50, 50}) uses = l;
  ASSERT_NE(uses, nullptr);
  EXPECT_EQ(uses->style.alignment, TextAnchor::UpperRight);
  EXPECT_EQ(uses->style.textColor, (glm::vec4{1, 0, 0, 1}));
  EXPECT_EQ(uses->style.fontStyle, FontStyle::Bold);

  EXPECT_EQ(Item(1), nullptr) << "cooling down: no button";
  const Call* label = gui().FindLabel("4.5s");
  ASSERT_NE(label, nullptr);
  // The second item's place, 130 + 53. The countdown sits on the picture that replaces the button.
  EXPECT_EQ(label->rect, (Rect{183, 70, 50, 50}));
  EXPECT_EQ(label->style.alignment, TextAnchor::LowerRight);
  bool picture = false;
  for (const Call* b : gui().FindAll(Kind::Box))
    picture = picture || (b->rect == label->rect &&
                          b->image == (Offered(1).iconUnavailable ? Offered(1).iconUnavailable->id : kNoTexture));
  EXPECT_TRUE(picture);
}

TEST_F(AbilityBarTest, RefusedSelectionsSayWhy) {
  Bar();
  // One short of the price, the smallest shortage that has to be refused.
  abilities->energy = Offered(0).energy - 1;
  ASSERT_TRUE(Click(Item(0)));
  EXPECT_EQ(Queue(), (std::vector<std::string>{"Insufficient energy"}));
  EXPECT_EQ(ui->selectedAbilityID, -1);

  // Energy is restored first so that the resource cost is the only reason left for a refusal.
  abilities->energy = 100;
  Offered(1).costs = {0, 60};  // more Gem than the level holds
  Frames(1);
  ASSERT_TRUE(Click(Item(1)));
  // Looks at the newest message only, because the one from the first refusal may still be queued.
  EXPECT_EQ(Queue().back(), "Insufficient resource");
  EXPECT_EQ(ui->selectedAbilityID, -1);
}

TEST_F(AbilityBarTest, CastOnTheField) {
  Bar();
  ASSERT_TRUE(Click(Item(0)));
  EXPECT_EQ(ui->selectedAbilityID, 0);
  EXPECT_EQ(ui->selectedAbility, &Offered(0));
  // Taken after the selection and before the field click, so the drop measured below belongs to
  // the cast and not to choosing the ability.
  const float before = abilities->energy;
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));  // the platform
  EXPECT_EQ(ui->selectedAbilityID, -1);
  // The UI and the manager each keep a selected index; both have to be cleared.
  EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), -1);
  EXPECT_LT(abilities->energy, before) << "cast";
  EXPECT_TRUE(Queue().empty());
}

TEST_F(AbilityBarTest, OffTheGroundIsAnInvalidPosition) {
  Bar();
  ASSERT_TRUE(Click(Item(0)));
  const float before = abilities->energy;
  ClickScreen(Screen(glm::vec3(15, 0, -8)));
  EXPECT_EQ(Queue(), (std::vector<std::string>{"Invalid position"}));
  EXPECT_EQ(ui->selectedAbilityID, -1);
  // Allows energy to rise while the frames run; only a drop would show that the failed cast was
  // paid for.
  EXPECT_GE(abilities->energy, before);
}

TEST_F(AbilityBarTest, AnAbilityGoneWhileAimedIsAnInvalidTarget) {
  Bar();
  const int last = AbilityManager::GetActiveAbilityCount() - 1;
  ASSERT_TRUE(Click(Item(last)));
  ASSERT_EQ(ui->selectedAbilityID, last);
  // Removing the last entry leaves the stored index one past the end: with three abilities the
  // selection is still 2 while the list holds indices 0 and 1. The click must report this instead
  // of reading the entry.
  abilities->activeAbilityList.pop_back();
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_EQ(Queue(), (std::vector<std::string>{"Invalid Target"}));
  EXPECT_EQ(ui->selectedAbilityID, -1);
}

TEST_F(AbilityBarTest, SecondaryReleaseCancelsTheTargeting) {
  Bar();
  ASSERT_TRUE(Click(Item(0)));
  const float before = abilities->energy;
  // Aims at the same spot that casts with the primary button, so the button alone makes the
  // difference.
  ClickScreen(Screen(glm::vec3(0, 0.1f, 0)), PointerButton::Secondary);
  EXPECT_EQ(ui->selectedAbilityID, -1);
  EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), -1);
  EXPECT_GE(abilities->energy, before);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(AbilityBarTest, ClickOnTheBarDoesNotCast) {
  Bar();
  ASSERT_TRUE(Click(Item(0)));
  // Between two items: on the bar's area, on no button.
  ClickGui(glm::vec2(181, 95));
  // x = 181 falls in the gap between 180, where the first item ends, and 183, where the second
  // starts. The ability stays selected: the click neither casts, cancels nor reports an invalid
  // position.
  EXPECT_EQ(ui->selectedAbilityID, 0);
  EXPECT_TRUE(Queue().empty());
}

struct TooltipCase {
  const char* name;
  _OrientationD orientation;
  // Side of the pointer on which the box lies. GUI y grows downwards, so above means a smaller y.
  bool left, above;
};

class AbilityTooltipTest : public AbilityBarTest, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(AbilityTooltipTest, BoxAtThePointersCorner) {
  Bar(_Orientation::Right, GetParam().orientation);
  const Ability& a = Offered(0);
  const glm::vec2 at{150, 90};  // GUI point over the first item
  input().MovePointer(driver.ToScreen(at));
  Frames(2);
  GuiStyle nameStyle = gui().Skin().label;
  nameStyle.fontSize = 16;
  nameStyle.fontStyle = FontStyle::Bold;
  nameStyle.wordWrap = true;
  // Text heights depend on the font, so they are measured with the same style and width as the
  // tooltip rather than written as numbers.
  const float hn = gui().CalcHeight(GuiContent(a.name), nameStyle, 150);
  const float hd = a.desp.empty() ? 0 : gui().CalcHeight(GuiContent(a.desp), gui().Skin().label, 150);
  float c = 0;
  // Only costs of at least 1 add a row of 25; costs of {0, 4} add 25 and not 50.
  for (int cost : a.costs) c += cost >= 1 ? 25 : 0;
  const float height = hn + c + hd + 30;

  const Call* group = nullptr;
  for (const Call* g : gui().FindAll(Kind::BeginGroup))
    if (g->rect.w == 160) group = g;
  ASSERT_NE(group, nullptr);
  // The box is not pushed back onto the screen: on the left it starts at 150 - 160 = -10.
  EXPECT_EQ(group->rect,
            (Rect{GetParam().left ? at.x - 160 : at.x, GetParam().above ? at.y - height : at.y, 160, height}));
  const Call* name = gui().FindLabel(a.name);
  ASSERT_NE(name, nullptr);
  // Rects inside the group count from its corner, so these figures hold for all four orientations.
  EXPECT_EQ(name->rect, (Rect{5, 5, 150, hn}));
  EXPECT_EQ(name->style.textColor, (glm::vec4{1, 1, 0, 1}));
  const Call* energy = gui().FindTextContaining("Energy - ");
  ASSERT_NE(energy, nullptr);
  EXPECT_EQ(energy->rect, (Rect{5, hn + 7, 150, 25}));
  EXPECT_TRUE(gui().Tooltip().empty()) << "the bar takes the tooltip it showed";
}

INSTANTIATE_TEST_SUITE_P(Abilities, AbilityTooltipTest,
                         ::testing::Values(TooltipCase{"TopLeft", _OrientationD::TopLeft, true, true},
                                           TooltipCase{"TopRight", _OrientationD::TopRight, false, true},
                                           TooltipCase{"BottomLeft", _OrientationD::BottomLeft, true, false},
                                           TooltipCase{"BottomRight", _OrientationD::BottomRight, false, false}),
                         [](const ::testing::TestParamInfo<TooltipCase>& i) { return std::string(i.param.name); });

TEST_F(AbilityBarTest, TooltipCostRows) {
  Bar();
  Ability& a = Offered(0);
  a.costs = {0, 4};
  a.name = "Blast";
  a.energy = 12.5f;
  // The resource list is shared state, so the icon is kept to be put back for the second half.
  // Without it the row falls back to the resource's name.
  Texture* gemIcon = const_cast<Texture*>(GameControl::GetResourceList()[1].icon);
  GameControl::GetResourceList()[1].icon = nullptr;
  input().MovePointer(driver.ToScreen(glm::vec2(150, 90)));
  Frames(2);
  const Call* name = gui().FindLabel("Blast");
  ASSERT_NE(name, nullptr);
  // Read from the drawn label, since the rows below are placed from the height of the name.
  const float hn = name->rect.h;
  EXPECT_NE(gui().FindLabel("Energy - 12.5"), nullptr);
  // Rows counted over every index: Gem's is the second.
  const Call* cost = gui().FindLabel(" - 4Gem");
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->rect, (Rect{5, hn + 25 + 20, 150, 25}));
  GameControl::GetResourceList()[1].icon = gemIcon;
  Frames(1);
  const Call* withPicture = gui().FindLabel("- 4");
  ASSERT_NE(withPicture, nullptr);
  // With an icon the name is dropped and the text moves from x = 5 to 30, leaving room for the
  // picture.
  EXPECT_EQ(withPicture->rect, (Rect{30, hn + 27 + 20, 150, 25}));
}

// ---- the panel registry ----

class RectRegistryTest : public UITest {
 protected:
  // The registry is static and outlives a test, so it is emptied on both sides to keep entries
  // from leaking between tests.
  RectRegistryTest() { UIRectZEPH::uiRect.clear(); }
  ~RectRegistryTest() override { UIRectZEPH::uiRect.clear(); }
};

TEST_F(RectRegistryTest, RemovesTheLastEqualEntryOnly) {
  const Rect a{10, 10, 50, 20}, b{100, 10, 50, 20};
  UIRectZEPH::AddRect(a);
  UIRectZEPH::AddRect(b);
  UIRectZEPH::AddRect(a);
  // The list is a, b, a here. Removing the first match would leave b, a, so the order checked next
  // proves that the search runs from the end.
  UIRectZEPH::RemoveRect(a);
  EXPECT_EQ(UIRectZEPH::uiRect, (std::vector<Rect>{a, b}));
  UIRectZEPH::RemoveRect(Rect{10, 10, 50, 21});
  EXPECT_EQ(UIRectZEPH::uiRect.size(), 2u) << "every figure must match";
  UIRectZEPH::RemoveRect(a);
  // No equal entry is left by now; removing an absent rect must change nothing.
  UIRectZEPH::RemoveRect(a);
  EXPECT_EQ(UIRectZEPH::uiRect, (std::vector<Rect>{b}));
}

TEST_F(RectRegistryTest, PointsInScreenCoordinates) {
  UIRectZEPH::AddRect(Rect{10, 10, 50, 20});  // screen y 450 to 470
  EXPECT_TRUE(UIRectZEPH::IsCursorOnUI(glm::vec3(10, 450, 0)));
  EXPECT_TRUE(UIRectZEPH::IsCursorOnUI(glm::vec3(59, 469, 0)));
  // x = 60 is 10 + 50: the right edge lies outside, while the left edge at x = 10 counts as
  // inside.
  EXPECT_FALSE(UIRectZEPH::IsCursorOnUI(glm::vec3(60, 460, 0)));
  // This point would be inside if y were not flipped. On a screen 480 high, screen y 15 is GUI y
  // 465, far below the panel.
  EXPECT_FALSE(UIRectZEPH::IsCursorOnUI(glm::vec3(20, 15, 0)));
}

// ---- the software cursor ----

class CursorTest : public UITest {
 protected:
  CursorTest() { UIRectZEPH::uiRect.clear(); }
  ~CursorTest() override { UIRectZEPH::uiRect.clear(); }

  CursorManager* Cursor(bool pictures = true) {
    Level();
    Object* o = engine.CreateObject("Cursor");
    // Kept inactive while the component is added and its pictures are set, so that it does not
    // become active without them.
    o->SetActive(false);
    cursor = o->AddComponent<CursorManager>();
    if (pictures) {
      cursor->pointer = &pointer;
      cursor->hostile = &hostile;
      cursor->friendly = &friendly;
    }
    o->SetActive(true);
    Frames(1);
    return cursor;
  }
  void PointAt(glm::vec2 screen) {
    input().MovePointer(screen);
    // The cursor reacts to a move only when a frame runs.
    Frames(1);
  }

  // Distinct ids tell the pictures apart in the GUI's cursor, and their addresses do so in
  // currentTexture.
  Texture pointer{101, 32, 32, "pointer"};
  Texture hostile{102, 32, 32, "hostile"};
  Texture friendly{103, 32, 32, "friendly"};
  CursorManager* cursor = nullptr;
};

TEST_F(CursorTest, DrawnCentredOnThePointerAt30Pixels) {
  Cursor();
  PointAt(glm::vec2(200, 100));
  EXPECT_EQ(cursor->currentTexture, &pointer);
  const GuiCursor& c = gui().Cursor();
  EXPECT_EQ(c.texture, 101u);
  EXPECT_EQ(c.size, glm::vec2(30));
  // The hotspot is a fraction of the size, so 0.5 is the middle whatever the texture's own 32
  // pixels.
  EXPECT_EQ(c.hotspot, glm::vec2(0.5f));
  cursor->object().SetActive(false);
  EXPECT_EQ(gui().Cursor().texture, kNoTexture) << "the system cursor is back";
}

TEST_F(CursorTest, NoPictureKeepsTheSystemCursor) {
  Cursor(false);
  PointAt(glm::vec2(200, 100));
  EXPECT_EQ(gui().Cursor().texture, kNoTexture);
}

TEST_F(CursorTest, PictureFollowsWhatLiesUnder) {
  Cursor();
  // A tower on the tower layer beside the platform, a creep on the creep layer.
  Object* tower = engine.CreatePrimitive(PrimitiveKind::Cube, "TowerBody");
  tower->SetLayer(LayerManager::LayerTower());
  tower->transform().SetPosition(glm::vec3(8, 0.5f, 0));
  Object* creepBody = engine.CreatePrimitive(PrimitiveKind::Cube, "CreepBody");
  creepBody->SetLayer(LayerManager::LayerCreep());
  creepBody->transform().SetPosition(glm::vec3(-8, 0.5f, 0));
  Frames(1);

  PointAt(Screen(glm::vec3(8, 1, 0)));
  EXPECT_EQ(cursor->currentTexture, &friendly);
  // Pointing at the tower first matters: the friendly picture left from it shows that the creep
  // did not reset the cursor.
  PointAt(Screen(glm::vec3(-8, 1, 0)));
  EXPECT_EQ(cursor->currentTexture, &friendly) << "a creep changes nothing without a selected tower";
  // The selection only has to be there; kept out of the ray's way.
  Object* picked = engine.CreateObject("Picked");
  UnitTower* selected = picked->AddComponent<UnitTower>();
  picked->SetActive(false);
  GameControl::selectedTower = selected;
  PointAt(Screen(glm::vec3(-8, 1, 0)));
  EXPECT_EQ(cursor->currentTexture, &hostile);
  PointAt(Screen(glm::vec3(0, 0.1f, 0)));
  EXPECT_EQ(cursor->currentTexture, &pointer) << "the platform";
  PointAt(Screen(glm::vec3(15, 0, -9)));
  EXPECT_EQ(cursor->currentTexture, &pointer) << "nothing hit: kept";

  // Covers the whole 800 by 480 screen. The same tower gave the friendly picture above, so a
  // registered panel must take precedence over what lies under it in the field.
  UIRectZEPH::AddRect(Rect{0, 0, 800, 480});
  PointAt(Screen(glm::vec3(8, 1, 0)));
  EXPECT_EQ(cursor->currentTexture, &pointer) << "over a panel";
}

}  // namespace
}  // namespace rd::test
