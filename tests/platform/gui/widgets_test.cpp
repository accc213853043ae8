// The retained widget kit: trees read from content, placed by their anchors,
// drawn through the GUI (so the headless recorder sees them), clicked and
// typed into through the GUI, with handlers that receive the widget; scroll
// bars driving scroll views; and the content errors a designer would see.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/gui_headless.h"
#include "platform/input/input_headless.h"
#include "platform/gui/widgets.h"
#include "platform/gui/widgets_canvas.h"
#include "platform/gui/widgets_loader.h"
#include "platform/gui/widgets_sprite_set.h"
#include "platform/core/value.h"

namespace rd {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Rect and not in the unnamed one below. Being inline, the same definition can appear in
// several test sources linked into one program.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace {

using Kind = HeadlessGui::CallKind;

glm::vec2 Centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// A score form: a centred panel with a portrait chooser, a name entry, a
// submit button and a notice line.
constexpr const char* kForm = R"({"widgets": [
  {"name": "Panel - SubmitBoard", "anchor": "MiddleCenter", "rect": [-200, -150, 400, 300], "children": [
    {"name": "Icon List", "rect": [10, 10, 380, 60], "frame": false, "children": [
      {"name": "character_1", "kind": "Button", "rect": [0, 0, 50, 50], "onClick": "character_id"},
      {"name": "character_2", "kind": "Button", "rect": [60, 0, 50, 50], "onClick": "character_id"},
      {"name": "character_3", "kind": "Button", "rect": [120, 0, 50, 50], "onClick": "character_id", "visible": false}]},
    {"name": "NameSprite", "kind": "TextInput", "rect": [10, 80, 200, 30], "text": "Enter Name", "maxLength": 12,
     "onChange": "nameChanged"},
    {"name": "SubmitButton", "kind": "Button", "anchor": "LowerRight", "rect": [-130, -50, 120, 40], "text": "Submit",
     "onClick": "submitButtonClick"},
    {"name": "NoticeBoardText", "kind": "Label", "rect": [10, 200, 380, 30], "text": "Submitting Data..."},
    {"name": "Help", "kind": "Button", "rect": [10, 240, 60, 30], "text": "Help", "onClick": "nobodyBoundThis"}]}]})";

// Gives each test its own engine with one empty canvas on an 800 x 480 screen, the size the
// expected rectangles are worked out from. A test loads a layout, runs a frame so that the widgets
// are drawn and recorded, then acts through the driver and runs another frame to see the effect.
class WidgetCanvasTest : public ::testing::Test {
 protected:
  // The casts need the engine to have been built with the headless GUI and input. The driver can
  // only be made here, once both exist, which is why it is an optional filled in by emplace.
  WidgetCanvasTest() : engine(EngineOptions{REDOUBT_CONTENT_DIR}) {
    gui = dynamic_cast<HeadlessGui*>(&engine.gui());
    gui->SetScreenSize(800, 480);
    driver.emplace(*gui, dynamic_cast<HeadlessInput&>(engine.input()));
    canvas = engine.CreateObject("UI")->AddComponent<WidgetCanvas>();
  }

  // A fatal assertion returns only from the function it stands in, so after a failed load the
  // calling test still goes on. The loader's message is printed with the failure.
  void Load(const char* json) {
    std::string error;
    ASSERT_TRUE(canvas->LoadLayoutJson(json, "form.json", &error)) << error;
  }

  // Declared first, so destroyed last: the driver and the raw pointers below refer to objects the
  // engine holds.
  Engine engine;
  HeadlessGui* gui = nullptr;
  std::optional<GuiDriver> driver;  // clicks and types through the engine's input
  WidgetCanvas* canvas = nullptr;
};

TEST_F(WidgetCanvasTest, WidgetsAreDrawnWhereTheirAnchorsPlaceThemAndFollowTheScreenSize) {
  Load(kForm);
  engine.RunFrame();
  const HeadlessGui::Call* panel = gui->FindNamed("Panel - SubmitBoard");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->kind, Kind::Box);
  // MiddleCenter of an 800 x 480 screen is (400, 240), and the rect's offset of (-200, -150) from
  // there gives (200, 90).
  EXPECT_EQ(panel->screen, (Rect{200, 90, 400, 300}));
  // Children count from their anchor in the parent: LowerRight here.
  const HeadlessGui::Call* submit = gui->FindButton("Submit");
  ASSERT_NE(submit, nullptr);
  // The panel's lower right corner is (200 + 400, 90 + 300) = (600, 390), and the offset (-130,
  // -50) leads to (470, 340). Negative offsets therefore point back into the parent.
  EXPECT_EQ(submit->screen, (Rect{470, 340, 120, 40}));
  // The recorded name is the widget's path from the root, so FindNamed wants the whole path, while
  // Find on the canvas also takes the bare name.
  EXPECT_EQ(submit->name, "Panel - SubmitBoard/SubmitButton");
  EXPECT_EQ(canvas->ScreenRect(*canvas->Find("SubmitButton")), submit->screen);
  EXPECT_NE(gui->FindLabel("Submitting Data..."), nullptr);
  // A hidden widget is not drawn.
  EXPECT_EQ(gui->FindNamed("Panel - SubmitBoard/Icon List/character_3"), nullptr);

  gui->SetScreenSize(1000, 600);
  engine.RunFrame();
  // Nothing is reloaded after the resize: the anchor is resolved against the new size when the
  // frame is drawn. The centre is now (500, 300), hence (300, 150).
  EXPECT_EQ(gui->FindNamed("Panel - SubmitBoard")->screen, (Rect{300, 150, 400, 300}));

  // Shown and hidden by name from game code.
  canvas->Find("NoticeBoardText")->Hide();
  canvas->Find("character_3")->Show();
  engine.RunFrame();
  EXPECT_EQ(gui->FindLabel("Submitting Data..."), nullptr);
  EXPECT_NE(gui->FindNamed("Panel - SubmitBoard/Icon List/character_3"), nullptr);
  canvas->Find("Panel - SubmitBoard")->Hide();
  engine.RunFrame();
  EXPECT_EQ(gui->FindButton("Submit"), nullptr);  // the subtree goes with it
  // The button itself was not hidden, only its panel, so Shown answers for the widget together
  // with its ancestors.
  EXPECT_FALSE(canvas->Find("SubmitButton")->Shown());
}

TEST_F(WidgetCanvasTest, ButtonsCallTheirHandlerWithTheClickedWidget) {
  Load(kForm);
  std::vector<std::string> picked;
  // The icon buttons share one handler name in the content, so the handler has to tell them apart
  // by the widget it is given.
  canvas->Bind("character_id", [&](Widget& w) { picked.push_back(w.name); });
  int submits = 0;
  canvas->Find("SubmitButton")->click = [&](Widget& w) {
    EXPECT_EQ(w.name, "SubmitButton");
    ++submits;
  };
  // Adding 10 here and 1 in the widget's own handler makes the total tell what ran: 11 means each
  // ran once, 1 or 10 that one was skipped, and 22 that the click was delivered twice.
  canvas->Bind("submitButtonClick", [&](Widget&) { submits += 10; });
  engine.RunFrame();

  // The icon buttons have no caption to look up, so this one is clicked by place. Its corner is
  // (200 + 10 + 60, 90 + 10) = (270, 100), and with a size of 50 x 50 the centre is (295, 125).
  driver->ClickAt(Centre(canvas->ScreenRect(*canvas->Find("character_2"))));
  engine.RunFrame();
  EXPECT_EQ(picked, std::vector<std::string>{"character_2"});

  // Both the widget's own handler and the named one run, once per click.
  ASSERT_TRUE(driver->Click("Submit"));
  engine.RunFrame();
  // A second frame without a new click shows that the press is used up and does not fire again.
  engine.RunFrame();
  EXPECT_EQ(submits, 11);

  // A hidden button cannot be clicked: nothing takes a press where it would be.
  const glm::vec2 hidden = Centre(canvas->ScreenRect(*canvas->Find("character_3")));
  // ScreenRect still gives a hidden widget the place it would have, here with its centre at (355,
  // 125), which lets the test aim at it.
  EXPECT_FALSE(gui->ControlAt(hidden));
  driver->ClickAt(hidden);
  engine.RunFrame();
  EXPECT_EQ(picked.size(), 1u);

  // A handler name nothing bound is logged once, naming the widget.
  Log::Clear();
  // The button is clicked twice on purpose. The count of matching log lines must stay at one, so a
  // missing handler does not fill the log on every press.
  ASSERT_TRUE(driver->Click("Help"));
  engine.RunFrame();
  ASSERT_TRUE(driver->Click("Help"));
  engine.RunFrame();
  int reports = 0;
  for (const std::string& line : Log::Lines())
    if (line.find("\"nobodyBoundThis\"") != std::string::npos) {
      ++reports;
      EXPECT_NE(line.find("Panel - SubmitBoard/Help"), std::string::npos) << line;
    }
  EXPECT_EQ(reports, 1);
}

// A handler runs while its own button is still being dealt with, so the canvas has to cope with
// widgets being hidden, edited or destroyed under it during the click.
TEST_F(WidgetCanvasTest, HandlersMayChangeTheTreeTheyRunFrom) {
  Load(kForm);
  canvas->Bind("submitButtonClick", [&](Widget& w) {
    canvas->Find("Icon List")->Hide();
    w.Hide();
    Widget* panel = canvas->Find("Panel - SubmitBoard");
    // Remove hands back ownership of the detached widget, and since the result is dropped here,
    // Help is destroyed while the handler is still running. Pointers to it must not be used
    // afterwards.
    panel->Remove(*canvas->Find("Help"));
    canvas->Find("NoticeBoardText")->text = "Submit Data Successfully!!!";
  });
  engine.RunFrame();
  ASSERT_TRUE(driver->Click("Submit"));
  engine.RunFrame();
  // The click is handled during the first frame, when part of the old tree may already have been
  // drawn. The second frame is drawn wholly from the changed tree, so the recorder can be checked
  // against it.
  engine.RunFrame();
  EXPECT_EQ(gui->FindButton("Submit"), nullptr);
  EXPECT_EQ(gui->FindButton("Help"), nullptr);
  // Help has left the tree, so even the lookup fails, whereas a widget that is merely hidden can
  // still be found and shown again.
  EXPECT_EQ(canvas->Find("Help"), nullptr);
  EXPECT_NE(gui->FindLabel("Submit Data Successfully!!!"), nullptr);
  EXPECT_EQ(gui->FindNamed("Panel - SubmitBoard/Icon List/character_1"), nullptr);
}

TEST_F(WidgetCanvasTest, TextInputsTakeTypedTextWithinTheirLimitAndReportTheChange) {
  Load(kForm);
  std::vector<std::string> changes;
  canvas->Bind("nameChanged", [&](Widget& w) { changes.push_back(w.text); });
  engine.RunFrame();
  // The typed text takes the place of the initial "Enter Name" and does not follow it.
  ASSERT_TRUE(driver->TypeNamed("Panel - SubmitBoard/NameSprite", "Bartholomew the Brave"));
  engine.RunFrame();
  engine.RunFrame();
  // The limit is 12 characters: "Bartholomew" has 11 and the space after it is the twelfth. The
  // trailing space is kept, not trimmed.
  EXPECT_EQ(canvas->Find("NameSprite")->text, "Bartholomew ");
  // One entry means that the whole typed string is reported as a single change, after the cut to
  // the limit, and that the following frame reports nothing more.
  EXPECT_EQ(changes, std::vector<std::string>{"Bartholomew "});
  const HeadlessGui::Call* field = gui->FindNamed("Panel - SubmitBoard/NameSprite");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->kind, Kind::TextField);
  EXPECT_EQ(field->text, "Bartholomew ");
}

TEST_F(WidgetCanvasTest, AScrollBarScrollsItsViewAndTheRowsMoveWithIt) {
  Load(R"({"widgets": [
    {"name": "Score View", "kind": "ScrollView", "rect": [100, 50, 300, 100], "contentSize": [300, 400], "children": [
      {"name": "Strip_0", "kind": "Label", "rect": [0, 0, 300, 36], "text": "first"},
      {"name": "Strip_5", "kind": "Label", "rect": [0, 180, 300, 36], "text": "sixth"}]},
    {"name": "Bar", "kind": "ScrollBar", "vertical": true, "rect": [400, 50, 16, 100], "target": "Score View",
     "onChange": "scrolled"}]})");
  int scrolled = 0;
  canvas->Bind("scrolled", [&](Widget&) { ++scrolled; });
  engine.RunFrame();
  const HeadlessGui::Call* sixth = gui->FindLabel("sixth");
  ASSERT_NE(sixth, nullptr);
  // The row starts at 50 + 180 = 230, past the view's lower edge at 150. It is still recorded, but
  // with nothing of it visible.
  EXPECT_EQ(sixth->visible.h, 0);  // below the view

  // The bar has no caption, so it is found by a point inside it: (408, 100) is the middle of its
  // rect.
  ASSERT_TRUE(driver->SetSlider(gui->TopControlAt({408, 100}), 0.5f));
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(scrolled, 1);
  // The content is 400 high in a view of 100, which leaves 300 to scroll, and a bar value of 0.5
  // stands for half of that, 150.
  EXPECT_EQ(canvas->Find("Score View")->scroll, glm::vec2(0, 150));
  sixth = gui->FindLabel("sixth");
  // The scroll offset is taken off the row's place: 50 + 180 - 150 = 80. The row then ends at 116,
  // inside the view's 50 to 150, so its full height of 36 is visible.
  EXPECT_EQ(sixth->screen, (Rect{100, 80, 300, 36}));
  EXPECT_EQ(sixth->visible.h, 36);
  EXPECT_EQ(canvas->ScreenRect(*canvas->Find("Strip_5")), sixth->screen);
  EXPECT_EQ(gui->FindLabel("first")->visible.h, 0);

  // Scrolling the view from code moves the bar with it.
  canvas->Find("Score View")->scroll = glm::vec2(0, 300);
  engine.RunFrame();
  // An offset of 300 is the end of the range, so the bar reads 1. The link works both ways, but
  // onChange is kept for changes made on the bar, and the count stays at 1.
  EXPECT_FLOAT_EQ(canvas->Find("Bar")->value, 1.0f);
  EXPECT_EQ(scrolled, 1);
}

TEST_F(WidgetCanvasTest, SpritesComeFromTheSetWithTheirFillAndBarsFillTheirShare) {
  Load(R"({"sprites": "ui/sprites", "skin": "ui/skin", "widgets": [
    {"name": "Star", "kind": "Sprite", "sprite": "star_off", "rect": [0, 0, 32, 32]},
    {"name": "loading", "kind": "Sprite", "sprite": "dial", "rect": [40, 0, 64, 64], "fillMethod": "Radial360"},
    {"name": "Plain", "kind": "ProgressBar", "rect": [0, 100, 200, 20], "value": 0.25},
    {"name": "Pictured", "kind": "ProgressBar", "rect": [0, 130, 200, 20], "sprite": "white", "value": 0.4,
     "text": "40%", "style": "caption"}]})");
  // The content gives only the fill method, and the amount is set from code before the frame that
  // draws it.
  canvas->Find("loading")->fillAmount = 0.5f;
  engine.RunFrame();

  const HeadlessGui::Call* star = gui->FindNamed("Star");
  ASSERT_NE(star, nullptr);
  EXPECT_NE(star->image, kNoTexture);
  EXPECT_EQ(star->sprite.uv, (Rect{0.5f, 0, 0.5f, 1}));  // the right half of the atlas
  const HeadlessGui::Call* dial = gui->FindNamed("loading");
  EXPECT_EQ(dial->sprite.fill, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(dial->sprite.amount, 0.5f);

  // Without a picture the fill is a box over the bar's share.
  bool sawFill = false;
  for (const HeadlessGui::Call* box : gui->FindAll(Kind::Box))
    if (box->screen == Rect{0, 100, 50, 20}) sawFill = true;
  EXPECT_TRUE(sawFill);
  const HeadlessGui::Call* pictured = gui->FindNamed("Pictured");
  // With a picture the bar draws the sprite over its full rect and lets the horizontal fill cut it
  // to the value, and the text comes as a separate label call.
  EXPECT_EQ(pictured->kind, Kind::Sprite);
  EXPECT_EQ(pictured->sprite.fill, FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(pictured->sprite.amount, 0.4f);
  const HeadlessGui::Call* caption = gui->FindLabel("40%");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->style.fontSize, 12);  // the skin's "caption"
}

TEST_F(WidgetCanvasTest, SpriteSetFaultsNameThePlaceAndLeaveTheSetAsItWas) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"sprites": {"a": {"texture": "ui/sprites/stars", "rect": [32, 0, 64, 32]}}})",
       "set.json: sprites.a.rect: expected a rectangle inside the "},
      {R"({"sprites": {"a": {}}})", "set.json: sprites.a.texture: expected the texture's resource path, found nothing"},
      {R"({"sprites": {"a": {"texture": "ui/nope"}}})",
       "set.json: sprites.a.texture: expected the texture's resource path (no resource 'ui/nope'"},
      {R"({"sprites": {"a": {"texture": "ui/sprites/white", "rect": [0, 0, 1]}}})",
       "set.json: sprites.a.rect: expected [x, y, width, height] in the texture's pixels"},
      {R"({"sprites": {"a": {"texture": "ui/sprites/white", "size": 1}}})",
       "set.json: sprites.a.size: expected a field of a sprite (texture, rect), found 'size'"},
      {R"({"sprite": {}})", "set.json: sprite: expected a field of a sprite set (sprites), found 'sprite'"},
  };
  // Each case is well-formed JSON, so ParseJson must pass and the fault must come from
  // ReadSpriteSet. The entry added beforehand shows that a failed read neither clears the set nor
  // leaves the faulty sprite in it.
  for (const auto& c : cases) {
    Value doc;
    std::string error;
    ASSERT_TRUE(ParseJson(c.json, doc, error)) << error;
    SpriteSet set;
    set.Add(SpriteEntry{.name = "kept"});
    EXPECT_FALSE(ReadSpriteSet(doc, "set.json", engine.resources(), set, error)) << c.json;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test,
    // and the table may leave off the end of a long message.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_NE(set.Find("kept"), nullptr);
    EXPECT_EQ(set.Find("a"), nullptr);
  }
}

TEST_F(WidgetCanvasTest, TheShippedLoadingPromptLoadsFromItsFieldWhenTheCanvasIsCreated) {
  // This second canvas stands beside the fixture's own, which has no layout loaded here and so
  // adds no labels that could be mistaken for the prompt's.
  Object* o = engine.CreateObject("Prompt");
  auto* prompt = o->AddComponent<WidgetCanvas>();
  // Fields are set before creation when content builds the object; here
  // the layout is loaded explicitly, as OnCreate would.
  prompt->layout = "ui/loading_prompt";
  std::string error;
  ASSERT_TRUE(prompt->LoadLayout(prompt->layout, &error)) << error;
  ASSERT_NE(prompt->Find("loading"), nullptr);
  ASSERT_NE(prompt->Find("PERCENTAGE"), nullptr);
  EXPECT_NE(prompt->spriteSet().Find("dial"), nullptr);
  prompt->Find("PERCENTAGE")->text = "50%";
  engine.RunFrame();
  const HeadlessGui::Call* label = gui->FindLabel("50%");
  ASSERT_NE(label, nullptr);
  // The label is centred across the screen: 350 + 100 / 2 = 400, half of 800.
  EXPECT_EQ(label->screen, (Rect{350, 270, 100, 24}));
}

TEST(WidgetTreeTest, ClonedRowsAreRenamedAndFoundByPath) {
  Widget root;
  Widget& view = root.Add(WidgetKind::ScrollView, "Score View");
  Widget row(WidgetKind::Panel, "Strip");
  // The part names end in an underscore so that adding the row's number completes them: "Name_"
  // becomes "Name_2" in the third row.
  row.Add(WidgetKind::Label, "Name_");
  row.Add(WidgetKind::Sprite, "Star_1_");
  for (int k = 0; k < 3; ++k) {
    // Clone copies the children as well, so renaming the parts of a copy leaves the template's own
    // parts alone.
    std::unique_ptr<Widget> copy = row.Clone();
    copy->name = "Strip_" + std::to_string(k);
    copy->rect.y = 8 + 36.0f * k;
    for (const auto& part : copy->children()) part->name += std::to_string(k);
    // The view takes ownership, and the moved-from pointer is empty afterwards, so the row must be
    // renamed and placed before this line.
    view.Add(std::move(copy));
  }
  Widget* name2 = root.Find("Score View/Strip_2/Name_2");
  ASSERT_NE(name2, nullptr);
  EXPECT_EQ(name2->Path(), "Score View/Strip_2/Name_2");
  // FindByName searches the whole tree for a bare name, while Find follows a path. Numbering the
  // parts keeps the bare names unique, so both reach the same widget.
  EXPECT_EQ(root.FindByName("Star_1_1"), root.Find("Score View/Strip_1/Star_1_1"));
  EXPECT_EQ(root.Find("Score View/Strip_3"), nullptr);
  EXPECT_EQ(row.children().size(), 2u);  // the template is untouched
  EXPECT_EQ(root.Find(""), &root);
  // Unlike a hidden widget, a removed one passes to the caller. Its parent link is cleared, so its
  // path shrinks to its own name.
  std::unique_ptr<Widget> gone = view.Remove(*root.Find("Score View/Strip_0"));
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->parent(), nullptr);
  EXPECT_EQ(gone->Path(), "Strip_0");
}

TEST(WidgetLoaderTest, ErrorsNameThePathInsideTheFile) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"widgets": [{"kind": "Slider"}]})", "form.json: widgets[0].kind: expected one of Panel, Label"},
      {R"({"widgets": [{"children": [{}, {"rect": [1, 2, 3]}]}]})",
       "form.json: widgets[0].children[1].rect: expected [x, y, width, height], found an array"},
      {R"({"widgets": [{"txt": "Hi"}]})", "form.json: widgets[0].txt: expected a field of a widget ("},
      {R"({"widgets": [{"anchor": "Centre"}]})", "form.json: widgets[0].anchor: expected an anchor"},
      {R"({"widgets": [{"maxLength": -1}]})", "form.json: widgets[0].maxLength: expected a whole number"},
      {R"({"widgets": {}})", "form.json: widgets: expected an array of widgets, found an object"},
      {R"({"widgets": [], "layout": 1})",
       "form.json: layout: expected a field of a widget file (skin, sprites, widgets), found 'layout'"},
      {R"({"widgets": [)", "form.json: "},
  };
  // Messages are compared by their beginning, as the rest may list fields or carry the parser's
  // own words. After a failure the document must have no root, so a half-read tree cannot be used
  // by mistake.
  for (const Case& c : cases) {
    WidgetDocument doc;
    std::string error;
    EXPECT_FALSE(ParseWidgetDocument(c.json, "form.json", doc, error)) << c.json;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(doc.root, nullptr);
  }
}

// Each level of widgets is read a level deeper in the reader's recursion;
// past the bound the file is refused with the place of the level too many.
TEST(WidgetLoaderTest, WidgetsNestedPastTheBoundAreRefusedWithTheirPath) {
  // For one level this gives {"widgets": [{"children": []}]}. The innermost array is empty but
  // still counts as a level, so nested(n) has n widgets and n + 1 arrays of widgets.
  const auto nested = [](int levels) {
    std::string text = R"({"widgets": )";
    for (int i = 0; i < levels; ++i) text += R"([{"children": )";
    text += "[]";
    for (int i = 0; i < levels; ++i) text += "}]";
    return text + "}";
  };
  WidgetDocument doc;
  std::string error;
  // 63 widgets and the empty array inside the last make 64 levels, exactly the bound.
  EXPECT_TRUE(ParseWidgetDocument(nested(63), "deep.json", doc, error)) << error;
  std::string path = "widgets[0]";
  // The path names 64 widgets, the first from widgets[0] and 63 more from this loop, and the
  // children array of the last is the level too many.
  for (int i = 1; i < 64; ++i) path += ".children[0]";
  // The parse above filled the document, so it is emptied to let the check for a null root speak
  // for the failed parse alone.
  doc = WidgetDocument();
  EXPECT_FALSE(ParseWidgetDocument(nested(64), "deep.json", doc, error));
  EXPECT_EQ(error, "deep.json: " + path + ".children: expected widgets nested at most 64 deep, found an array");
  EXPECT_EQ(doc.root, nullptr);
  // Ten thousand levels (160 KB) stop at the parser's own depth bound.
  EXPECT_FALSE(ParseWidgetDocument(nested(10000), "deep.json", doc, error));
  EXPECT_EQ(error.rfind("deep.json: not valid JSON at line 1", 0), 0u) << error.substr(0, 200);
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error.substr(0, 200);
}

TEST(WidgetLoaderTest, WritingAndReadingAgainKeepsTheSetup) {
  WidgetDocument doc;
  std::string error;
  ASSERT_TRUE(ParseWidgetDocument(kForm, "form.json", doc, error)) << error;
  Value written = Value::MakeArray();
  // The root is only the holder of the file's top-level widgets and has no entry of its own, so
  // its children are written one by one.
  for (const auto& w : doc.root->children()) written.Push(WidgetToValue(*w));
  Value again = Value::MakeObject();
  again.Set("widgets", written);
  WidgetDocument reread;
  ASSERT_TRUE(ReadWidgetDocument(again, "again.json", reread, error)) << error;
  Value rewritten = Value::MakeArray();
  for (const auto& w : reread.root->children()) rewritten.Push(WidgetToValue(*w));
  // Two written forms are compared, not the source text, which may order or leave out fields
  // differently. A field the writer dropped would be missing from both, so the checks below look
  // at single fields of the tree read back.
  EXPECT_EQ(ToJson(written), ToJson(rewritten));
  const Widget* field = reread.root->Find("Panel - SubmitBoard/NameSprite");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->kind, WidgetKind::TextInput);
  EXPECT_EQ(field->maxLength, 12);
  EXPECT_EQ(field->onChange, "nameChanged");
  EXPECT_FALSE(reread.root->Find("Panel - SubmitBoard/Icon List/character_3")->visible);
}

}  // namespace
}  // namespace rd
