// The component that puts a retained widget tree on the screen: it owns one
// tree (widgets.h), loads it from content when created (`layout`, with the
// skin and sprite set the file or the fields name), draws it over the scene
// in every GUI pass through the engine's Gui, and calls the handlers its
// buttons, text inputs and scroll bars are bound to. Game code reaches the
// widgets by name or path and binds handlers by the names the content uses:
//
//   auto* canvas = object().GetComponent<WidgetCanvas>();
//   canvas->Bind("submitButtonClick", [this](Widget&) { Submit(); });
//   canvas->Find("NoticeBoardText")->Hide();
//
// Handlers run in the GUI pass, after the tree is drawn (so they may change
// the tree), once per click. A click on a button whose handler name nothing
// bound is logged once per name. A copy of a template loads its own tree,
// so instances never share widgets. The tree dies with the component.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/component.h"
#include "platform/gui/gui.h"
#include "platform/gui/widgets.h"
#include "platform/gui/widgets_sprite_set.h"

namespace rd {

struct WidgetDocument;

class WidgetCanvas final : public Component {
  RD_COMPONENT(WidgetCanvas)
 public:
  std::string layout;   // resource path of the widget file ("ui/submit_form"); empty: an empty tree
  std::string skin;     // resource path of a skin; empty: the layout's, else the GUI's current skin
  std::string sprites;  // resource path of a sprite set; empty: the layout's
  int depth = 0;        // GUI depth of the pass (lower draws on top)

  static void Describe(Fields<WidgetCanvas>& f);

  WidgetCanvas();

  // The nameless root; its children are the top-level widgets.
  Widget& root() { return *root_; }
  // A widget by path ("Panel/NameText"), else, for a plain name, the first
  // of that name anywhere in the tree; null when none.
  Widget* Find(std::string_view pathOrName);

  void Bind(std::string handlerName, WidgetHandler handler);
  void Unbind(std::string_view handlerName);

  // Replaces the tree (and skin and sprites, when the file names them) now.
  // On failure the current tree stays and `error` says why.
  bool LoadLayout(std::string_view resourcePath, std::string* error = nullptr);
  bool LoadLayoutJson(std::string_view json, std::string_view fileName, std::string* error = nullptr);
  bool LoadSkin(std::string_view resourcePath, std::string* error = nullptr);
  bool LoadSprites(std::string_view resourcePath, std::string* error = nullptr);

  SpriteSet& spriteSet() { return spriteSet_; }
  // The skin the pass draws with; null: the GUI's own.
  const GuiSkin* canvasSkin() const { return skin_.get(); }
  void SetSkin(const GuiSkin& skin) { skin_ = std::make_unique<GuiSkin>(skin); }

  // Where `w` is on the screen now (GUI coordinates).
  Rect ScreenRect(const Widget& w) const;

 protected:
  void OnCreate() override;
  void OnGui() override;

 private:
  bool Adopt(WidgetDocument& doc, std::string* error);
  void Dispatch(const WidgetEvent& e);

  std::unique_ptr<Widget> root_;
  std::unique_ptr<GuiSkin> skin_;
  SpriteSet spriteSet_;
  std::unordered_map<std::string, WidgetHandler> handlers_;
  std::unordered_set<std::string> reportedMissing_;
};

}  // namespace rd
