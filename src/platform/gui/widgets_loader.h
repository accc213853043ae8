// Widget trees as content: a JSON file (content/ui/*.json) read into the
// nameless root of a Widget tree (widgets.h), and written back for dumps.
//
//   {"skin": "ui/skin", "sprites": "ui/sprites",
//    "widgets": [
//      {"name": "Panel - SubmitBoard", "kind": "Panel", "anchor": "MiddleCenter",
//       "rect": [-200, -150, 400, 300], "children": [
//         {"name": "ScoreText", "kind": "Label", "rect": [20, 20, 200, 30], "text": "0"},
//         {"name": "SubmitButton", "kind": "Button", "rect": [140, 240, 120, 40],
//          "text": "Submit", "onClick": "submitButtonClick"}]}]}
//
// A widget's keys are its field names in widgets.h (rect is [x, y, w, h],
// color a colour as skins write it, contentSize and scroll [x, y], anchor a
// TextAnchor name, fillMethod None / Horizontal / Vertical / Radial360);
// "kind" defaults to Panel, other keys to the record's defaults. "skin" and
// "sprites" are resource paths that the canvas loads; they are optional.
// An unknown key is an error, so a misspelt field never goes unnoticed.
// Errors name the file, the path inside it ("widgets[0].children[1].rect")
// and what was expected; on failure the output is untouched. A widget file
// may be at most 1 MiB, with widgets nested at most 64 deep.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/value.h"
#include "platform/gui/widgets.h"

namespace rd {

struct WidgetDocument {
  std::unique_ptr<Widget> root;  // nameless, holds the top-level widgets
  std::string skin;              // resource paths, empty when not given
  std::string sprites;
};

bool ReadWidgetDocument(const Value& doc, std::string_view fileName, WidgetDocument& out, std::string& error);
bool ParseWidgetDocument(std::string_view json, std::string_view fileName, WidgetDocument& out, std::string& error);
// A widget file's text, refused without reading it when it is over the size
// a widget file may have. The error names the file.
bool ReadWidgetFileText(const std::filesystem::path& file, std::string& out, std::string& error);
// One widget record (and its children), e.g. a row template inside a file.
bool ReadWidget(const Value& v, std::string_view fileName, std::string_view path, std::unique_ptr<Widget>& out,
                std::string& error);
// The subtree's setup as the file format writes it (fields at their
// defaults left out); handlers that are functions are not written.
Value WidgetToValue(const Widget& w);

}  // namespace rd
