#include "platform/gui/gui_skin_loader.h"

#include <cstdlib>

#include "platform/content/resources.h"
#include "platform/core/file_bytes.h"
#include "platform/core/value.h"

namespace rd {
namespace {

constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr const char* kFontStyleNames[] = {"Normal", "Bold", "Italic", "BoldItalic"};

std::string Found(const Value& v) {
  if (v.IsString()) return "the string \"" + v.AsString() + "\"";
  return v.Describe();
}

class SkinReader {
 public:
  SkinReader(std::string_view file, std::string& error) : file_(file), error_(error) {}

  bool Fail(const std::string& path, const std::string& expected, const Value* found) {
    error_ = std::string(file_) + ": " + path + ": expected " + expected;
    if (found) error_ += ", found " + Found(*found);
    return false;
  }

  bool Number(const Value& v, const std::string& path, float& out) {
    if (!v.IsNumber()) return Fail(path, "a number", &v);
    out = static_cast<float>(v.AsDouble());
    return true;
  }

  bool Style(const Value& v, const std::string& path, const GuiSkin& skin, GuiStyle& out) {
    if (!v.IsObject()) return Fail(path, "an object of style settings", &v);
    if (const Value* from = v.Find("from")) {
      if (!from->IsString()) return Fail(path + ".from", "the name of a style", from);
      const GuiStyle* base = skin.Find(from->AsString());
      if (!base) return Fail(path + ".from", "a built-in style or one defined earlier in the file", from);
      const std::string keep = out.name;
      out = *base;
      out.name = keep;
    }
    for (const auto& [key, item] : v.members()) {
      const std::string at = path + "." + key;
      if (key == "from") continue;
      if (key == "fontSize") {
        if (!item.IsInt() || item.AsInt() < 0) return Fail(at, "a font size in pixels (a whole number, 0 or more)", &item);
        out.fontSize = static_cast<int>(item.AsInt());
      } else if (key == "fontStyle") {
        if (!item.IsString() || !FontStyleFromName(item.AsString(), out.fontStyle))
          return Fail(at, "one of Normal, Bold, Italic, BoldItalic", &item);
      } else if (key == "alignment") {
        if (!item.IsString() || !TextAnchorFromName(item.AsString(), out.alignment))
          return Fail(at, "an alignment such as UpperLeft, MiddleCenter or LowerRight", &item);
      } else if (key == "textColor") {
        if (!ReadGuiColor(item, out.textColor)) return Fail(at, "a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"", &item);
      } else if (key == "wordWrap" || key == "background") {
        if (!item.IsBool()) return Fail(at, "true or false", &item);
        (key == "wordWrap" ? out.wordWrap : out.background) = item.AsBool();
      } else if (key == "padding") {
        if (!Padding(item, at, out.padding)) return false;
      } else {
        return Fail(at, "a style setting (from, fontSize, fontStyle, alignment, textColor, wordWrap, padding, "
                        "background)", nullptr);
      }
    }
    return true;
  }

  // A number for all four sides, [left, right, top, bottom], or an object
  // naming some of them.
  bool Padding(const Value& v, const std::string& path, RectOffset& out) {
    if (v.IsNumber()) {
      const float p = static_cast<float>(v.AsDouble());
      out = {p, p, p, p};
      return true;
    }
    if (v.IsArray()) {
      if (v.size() != 4) return Fail(path, "[left, right, top, bottom]", &v);
      float* sides[] = {&out.left, &out.right, &out.top, &out.bottom};
      for (size_t i = 0; i < 4; ++i)
        if (!Number(v[i], path + "[" + std::to_string(i) + "]", *sides[i])) return false;
      return true;
    }
    if (v.IsObject()) {
      for (const auto& [key, item] : v.members()) {
        float* side = key == "left" ? &out.left : key == "right" ? &out.right : key == "top" ? &out.top
                      : key == "bottom" ? &out.bottom : nullptr;
        if (!side) return Fail(path + "." + key, "left, right, top or bottom", nullptr);
        if (!Number(item, path + "." + key, *side)) return false;
      }
      return true;
    }
    return Fail(path, "a padding: a number, [left, right, top, bottom] or {\"left\": ...}", &v);
  }

 private:
  std::string_view file_;
  std::string& error_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool TextAnchorFromName(std::string_view name, TextAnchor& out) {
  for (size_t i = 0; i < std::size(kAnchorNames); ++i)
    if (name == kAnchorNames[i]) {
      out = static_cast<TextAnchor>(i);
      return true;
    }
  return false;
}

bool FontStyleFromName(std::string_view name, FontStyle& out) {
  for (size_t i = 0; i < std::size(kFontStyleNames); ++i)
    if (name == kFontStyleNames[i]) {
      out = static_cast<FontStyle>(i);
      return true;
    }
  return false;
}

bool ReadGuiColor(const Value& v, glm::vec4& out) {
  if (v.IsArray()) {
    if (v.size() != 3 && v.size() != 4) return false;
    glm::vec4 c(1.0f);
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].IsNumber()) return false;
      c[static_cast<int>(i)] = static_cast<float>(v[i].AsDouble());
    }
    out = c;
    return true;
  }
  if (v.IsString()) {
    const std::string& s = v.AsString();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    glm::vec4 c(1.0f);
    for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
      const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      c[static_cast<int>(k)] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = c;
    return true;
  }
  return false;
}

bool ReadGuiSkin(const Value& doc, std::string_view fileName, GuiSkin& out, std::string& error) {
  SkinReader r(fileName, error);
  if (!doc.IsObject()) return r.Fail("(top level)", "an object with \"styles\"", &doc);
  GuiSkin skin = GuiSkin::Default();
  for (const auto& [key, item] : doc.members()) {
    if (key == "comment") continue;
    if (key != "styles") return r.Fail(key, "\"styles\" (or \"comment\")", nullptr);
    if (!item.IsObject()) return r.Fail("styles", "an object of styles by name", &item);
    for (const auto& [name, style] : item.members()) {
      GuiStyle* target = skin.Find(name);
      if (!target) {
        skin.custom.push_back(GuiStyle{});
        target = &skin.custom.back();
        target->name = name;
      }
      if (!r.Style(style, "styles." + name, skin, *target)) return false;
    }
  }
  out = std::move(skin);
  return true;
}

bool ParseGuiSkin(std::string_view json, std::string_view fileName, GuiSkin& out, std::string& error) {
  Value doc;
  std::string why;
  if (!ParseJson(json, doc, why)) {
    error = std::string(fileName) + ": " + why;
    return false;
  }
  return ReadGuiSkin(doc, fileName, out, error);
}

bool LoadGuiSkin(const std::filesystem::path& file, GuiSkin& out, std::string& error) {
  std::string text;
  if (!ReadFileText(file, text, &error)) return false;
  return ParseGuiSkin(text, file.string(), out, error);
}

bool LoadGuiSkin(const Resources& resources, std::string_view resourcePath, GuiSkin& out, std::string& error) {
  auto file = resources.Resolve(resourcePath, {".json"}, &error);
  if (!file) return false;
  return LoadGuiSkin(*file, out, error);
}

}  // namespace rd
