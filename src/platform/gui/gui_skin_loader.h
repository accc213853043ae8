// Skins as content: a JSON file of named GUI styles (font size, bold or
// italic, alignment, colour, wrapping, padding, frame) read into a GuiSkin.
// The built-in kinds ("box", "label", "button", "toggle", "slider",
// "textField") set the styles controls take by default; any other name adds a
// named style for Gui calls that pass one (GuiSkin::Get). The format is in
// docs/gui.md:
//
//   {"styles": {
//      "label": {"fontSize": 14, "textColor": [1, 1, 1]},
//      "title": {"from": "label", "fontSize": 18, "fontStyle": "Bold",
//                "alignment": "MiddleCenter", "textColor": "#00FFFF"}}}
//
// A style starts from GuiSkin::Default()'s style of the same name (a plain
// GuiStyle for new names), or from the style named by "from", which must
// come earlier in the file or be built in. The styles are read through the
// field registry (field_document.h), so errors have the one content form
// (file, path inside it, what was expected, what was found) and leave `out`
// untouched. A skin file may be at most 256 KiB. This file knows nothing of
// drawing.
//
// A style's frame may be pictures, by resource path: "image" (the frame; a
// slider's track, a toggle's box), "hoverImage", "pressedImage",
// "thumbImage" (slider), "checkImage" (toggle), with "border" (texture
// pixels kept unstretched; a number or four sides, as "padding"). The
// pictures are looked up through a GuiPictureLoader; without one (the
// overloads that have no Resources, when none is passed) their paths are
// only checked and the style keeps the flat frame.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/gui/gui.h"

namespace rd {

class Resources;
class Value;

// The texture of a picture by resource path ("ui/skin/Button"), or
// kNoTexture with `error` saying why there is none.
using GuiPictureLoader = std::function<TextureId(std::string_view resourcePath, std::string& error)>;

bool ReadGuiSkin(const Value& doc, std::string_view fileName, GuiSkin& out, std::string& error,
                 const GuiPictureLoader& pictures = {});
bool ParseGuiSkin(std::string_view json, std::string_view fileName, GuiSkin& out, std::string& error,
                  const GuiPictureLoader& pictures = {});
bool LoadGuiSkin(const std::filesystem::path& file, GuiSkin& out, std::string& error,
                 const GuiPictureLoader& pictures = {});
// By resource path under the content root ("ui/skin" reads ui/skin.json);
// the pictures are the resources' textures.
bool LoadGuiSkin(Resources& resources, std::string_view resourcePath, GuiSkin& out, std::string& error);

// "UpperLeft"... / "Normal", "Bold"...; false for other names.
bool TextAnchorFromName(std::string_view name, TextAnchor& out);
bool FontStyleFromName(std::string_view name, FontStyle& out);
// [r, g, b], [r, g, b, a] (0..1) or "#RRGGBB" / "#RRGGBBAA"; false otherwise.
bool ReadGuiColor(const Value& v, glm::vec4& out);

}  // namespace rd
