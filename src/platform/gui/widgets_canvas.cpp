/*
 * Turns a layout resource into a live widget tree, draws it in the GUI pass and routes the
 * resulting events to handlers. Loading goes from LoadLayout through LoadLayoutJson to Adopt,
 * which replaces the members after the document, skin and sprites have loaded. Drawing collects
 * events in a local list, and Dispatch runs them after the walk over the tree has ended. The
 * constructor creates root_ and the document reader supplies its replacement, so the other methods
 * use it without a null check.
 */
#include "platform/gui/widgets_canvas.h"

#include <algorithm>
#include <functional>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/gui/gui_skin_loader.h"
#include "platform/gui/widgets_loader.h"

namespace rd {

RD_REGISTER_COMPONENT(WidgetCanvas)

void WidgetCanvas::Describe(Fields<WidgetCanvas>& f) {
  f.Add("layout", &WidgetCanvas::layout);
  f.Add("skin", &WidgetCanvas::skin);
  f.Add("sprites", &WidgetCanvas::sprites);
  f.Add("depth", &WidgetCanvas::depth);
}

WidgetCanvas::WidgetCanvas() : root_(std::make_unique<Widget>()) {}

// A path that fails is not retried as a name: a missing "Panel/NameText" gives null at once, while
// "NameText" goes on to the search by name. The tree owns the result, so the pointer dies with the
// widget or when a new layout is adopted.
Widget* WidgetCanvas::Find(std::string_view pathOrName) {
  if (Widget* w = root_->Find(pathOrName)) return w;
  if (pathOrName.find('/') != std::string_view::npos) return nullptr;
  return root_->FindByName(pathOrName);
}

// Binding a name again replaces its handler. Forgetting the earlier report means that a later
// Unbind gets its own log line. The erase must come first, because the next statement moves the
// name away.
void WidgetCanvas::Bind(std::string handlerName, WidgetHandler handler) {
  reportedMissing_.erase(handlerName);
  handlers_[std::move(handlerName)] = std::move(handler);
}

void WidgetCanvas::Unbind(std::string_view handlerName) { handlers_.erase(std::string(handlerName)); }

bool WidgetCanvas::Adopt(WidgetDocument& doc, std::string* error) {
  std::string why;
  // Skin and sprites first: a layout naming a missing file changes nothing.
  GuiSkin loadedSkin;
  // The canvas's own field wins over the document's. When both are empty nothing is loaded and the
  // current skin stays; sprites follow the same rule below.
  const std::string skinPath = skin.empty() ? doc.skin : skin;
  Engine* engine = object().engine();
  if (!skinPath.empty()) {
    // The engine test comes first because resources() needs a live engine. In that case `why` is
    // still empty, hence the separate message.
    if (!engine || !LoadGuiSkin(engine->resources(), skinPath, loadedSkin, why)) {
      if (error) *error = engine ? why : "the canvas is not live, so it cannot load the skin " + skinPath;
      return false;
    }
  }
  SpriteSet loadedSprites;
  const std::string spritePath = sprites.empty() ? doc.sprites : sprites;
  if (!spritePath.empty()) {
    if (!engine || !LoadSpriteSet(engine->resources(), spritePath, loadedSprites, why)) {
      if (error) *error = engine ? why : "the canvas is not live, so it cannot load the sprites " + spritePath;
      return false;
    }
  }
  // The commit starts here, after the last step that can return false.
  if (!skinPath.empty()) skin_ = std::make_unique<GuiSkin>(std::move(loadedSkin));
  if (!spritePath.empty()) spriteSet_ = std::move(loadedSprites);
  // The old tree is destroyed by this move, and Widget pointers taken from it with it.
  root_ = std::move(doc.root);
  return true;
}

bool WidgetCanvas::LoadLayoutJson(std::string_view json, std::string_view fileName, std::string* error) {
  WidgetDocument doc;
  std::string why;
  if (!ParseWidgetDocument(json, fileName, doc, why)) {
    if (error) *error = why;
    return false;
  }
  // An engine is needed from here on only if the canvas or the document names a skin or sprites.
  return Adopt(doc, error);
}

bool WidgetCanvas::LoadLayout(std::string_view resourcePath, std::string* error) {
  Engine* engine = object().engine();
  std::string why;
  if (!engine) {
    if (error) *error = "the canvas is not live, so it cannot load " + std::string(resourcePath);
    return false;
  }
  auto file = engine->resources().Resolve(resourcePath, {".json"}, &why);
  std::string text;
  if (!file || !ReadWidgetFileText(*file, text, why)) {
    if (error) *error = why;
    return false;
  }
  return LoadLayoutJson(text, file->string(), error);
}

bool WidgetCanvas::LoadSkin(std::string_view resourcePath, std::string* error) {
  Engine* engine = object().engine();
  GuiSkin s;
  std::string why;
  // Loading into a local keeps the current skin when the file is bad.
  if (!engine || !LoadGuiSkin(engine->resources(), resourcePath, s, why)) {
    if (error) *error = engine ? why : "the canvas is not live";
    return false;
  }
  skin_ = std::make_unique<GuiSkin>(std::move(s));
  return true;
}

bool WidgetCanvas::LoadSprites(std::string_view resourcePath, std::string* error) {
  Engine* engine = object().engine();
  std::string why;
  // This merges into the current set: same names are replaced and others stay, whereas Adopt swaps
  // the whole set.
  if (!engine || !LoadSpriteSet(engine->resources(), resourcePath, spriteSet_, why)) {
    if (error) *error = engine ? why : "the canvas is not live";
    return false;
  }
  return true;
}

void WidgetCanvas::OnCreate() {
  std::string error;
  if (!layout.empty()) {
    if (!LoadLayout(layout, &error)) Log::Write("WidgetCanvas on " + object().name() + ": " + error);
    // Adopt has already handled the skin and sprites fields, so going on would load them twice.
    return;
  }
  if (!skin.empty() && !LoadSkin(skin, &error)) Log::Write("WidgetCanvas on " + object().name() + ": " + error);
  if (!sprites.empty() && !LoadSprites(sprites, &error))
    Log::Write("WidgetCanvas on " + object().name() + ": " + error);
}

Rect WidgetCanvas::ScreenRect(const Widget& w) const {
  Engine* engine = object().engine();
  // Without an engine the screen counts as 0 x 0, so the rectangle is worked out against an empty
  // screen.
  const glm::vec2 size = engine ? glm::vec2(engine->gui().ScreenWidth(), engine->gui().ScreenHeight()) : glm::vec2(0.0f);
  return WidgetScreenRect(w, size);
}

void WidgetCanvas::OnGui() {
  Engine* engine = object().engine();
  if (!engine) return;
  Gui& gui = engine->gui();
  // The engine's Gui is shared, so depth and skin are put back after drawing and before handlers
  // run.
  const int savedDepth = gui.Depth();
  gui.SetDepth(depth);
  WidgetDrawContext ctx;
  ctx.gui = &gui;
  ctx.sprites = &spriteSet_;
  ctx.skin = skin_.get();
  ctx.screenSize = glm::vec2(gui.ScreenWidth(), gui.ScreenHeight());
  // Controls without a style name take the kind's style from the canvas's
  // skin, so the GUI's skin is swapped for the pass.
  std::unique_ptr<GuiSkin> savedSkin;
  if (skin_) {
    savedSkin = std::make_unique<GuiSkin>(gui.Skin());
    gui.SetSkin(*skin_);
  }
  std::vector<WidgetEvent> events;
  DrawWidgets(*root_, ctx, events);
  if (savedSkin) gui.SetSkin(*savedSkin);
  gui.SetDepth(savedDepth);
  // A handler may remove widgets: each event's widget is looked up again
  // among the live ones before it runs.
  for (const WidgetEvent& e : events) {
    // Compares addresses without reading through e.widget, which may already be destroyed. It is a
    // std::function because the lambda has to call itself.
    std::function<bool(const Widget&)> live = [&](const Widget& w) {
      if (&w == e.widget) return true;
      return std::any_of(w.children().begin(), w.children().end(), [&](const auto& c) { return live(*c); });
    };
    // root_ is read afresh for each event, so after a handler loads another layout the remaining
    // events are checked against the new tree.
    if (live(*root_)) Dispatch(e);
  }
}

void WidgetCanvas::Dispatch(const WidgetEvent& e) {
  Widget& w = *e.widget;
  // Event types other than Click take the change handlers.
  const bool click = e.type == WidgetEvent::Type::Click;
  // Copies: a handler may rebind or remove the widget it runs for.
  const WidgetHandler direct = click ? w.click : w.change;
  const std::string name = click ? w.onClick : w.onChange;
  if (direct) direct(w);
  if (name.empty()) return;
  auto it = handlers_.find(name);
  if (it == handlers_.end()) {
    if (reportedMissing_.insert(name).second)
      Log::Write("WidgetCanvas on " + object().name() + ": \"" + w.Path() + "\" asks for the handler \"" + name +
                 "\", which nothing bound");
    return;
  }
  // Copied so that a handler can unbind or rebind its own name while it runs.
  const WidgetHandler handler = it->second;
  // The direct handler may have removed the widget; check before the named one.
  std::function<bool(const Widget&)> live = [&](const Widget& x) {
    if (&x == &w) return true;
    return std::any_of(x.children().begin(), x.children().end(), [&](const auto& c) { return live(*c); });
  };
  // Without a direct handler nothing has run since OnGui's check, so the walk is skipped.
  if (direct && !live(*root_)) return;
  handler(w);
}

}  // namespace rd
