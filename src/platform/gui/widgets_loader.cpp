#include "platform/gui/widgets_loader.h"

#include <cmath>

#include "platform/gui/gui_skin_loader.h"

namespace rd {
namespace {

constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr const char* kFillNames[] = {"None", "Horizontal", "Vertical", "Radial360"};

class Reader {
 public:
  Reader(std::string_view file, std::string& error) : file_(file), error_(error) {}

  bool Fail(const std::string& path, const std::string& expected, const Value* found = nullptr) {
    error_ = std::string(file_) + ": " + path + ": expected " + expected;
    if (found) {
      error_ += ", found ";
      error_ += found->IsString() ? "the string \"" + found->AsString() + "\"" : std::string(found->Describe());
    }
    return false;
  }

  bool Floats(const Value& v, const std::string& path, size_t n, float* out, const char* what) {
    bool ok = v.IsArray() && v.size() == n;
    for (size_t i = 0; ok && i < n; ++i) ok = v[i].IsNumber();
    if (!ok) return Fail(path, what, &v);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(v[i].AsDouble());
    return true;
  }

  bool Text(const Value& v, const std::string& path, std::string& out) {
    if (!v.IsString()) return Fail(path, "a string", &v);
    out = v.AsString();
    return true;
  }

  bool Flag(const Value& v, const std::string& path, bool& out) {
    if (!v.IsBool()) return Fail(path, "true or false", &v);
    out = v.AsBool();
    return true;
  }

  bool Number(const Value& v, const std::string& path, float& out) {
    if (!v.IsNumber()) return Fail(path, "a number", &v);
    out = static_cast<float>(v.AsDouble());
    return true;
  }

  bool Widget(const Value& v, const std::string& path, std::unique_ptr<rd::Widget>& out) {
    if (!v.IsObject()) return Fail(path, "a widget object", &v);
    auto w = std::make_unique<rd::Widget>();
    if (const Value* kind = v.Find("kind")) {
      if (!kind->IsString() || !WidgetKindFromName(kind->AsString(), w->kind))
        return Fail(path + ".kind", "one of Panel, Label, Sprite, ProgressBar, Button, TextInput, ScrollBar, ScrollView",
                    kind);
    }
    for (const auto& [key, item] : v.members()) {
      const std::string at = path + "." + key;
      bool ok = true;
      if (key == "kind" || key == "comment") continue;
      if (key == "name") ok = Text(item, at, w->name);
      else if (key == "rect") {
        float r[4] = {0, 0, 0, 0};
        ok = Floats(item, at, 4, r, "[x, y, width, height]");
        if (ok) w->rect = Rect{r[0], r[1], r[2], r[3]};
      } else if (key == "anchor") {
        ok = item.IsString() && TextAnchorFromName(item.AsString(), w->anchor);
        if (!ok) Fail(at, "an anchor such as UpperLeft, MiddleCenter or LowerRight", &item);
      } else if (key == "visible") ok = Flag(item, at, w->visible);
      else if (key == "color") {
        ok = ReadGuiColor(item, w->color);
        if (!ok) Fail(at, "a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"", &item);
      } else if (key == "style") ok = Text(item, at, w->style);
      else if (key == "text") ok = Text(item, at, w->text);
      else if (key == "tooltip") ok = Text(item, at, w->tooltip);
      else if (key == "sprite") ok = Text(item, at, w->sprite);
      else if (key == "background") ok = Text(item, at, w->background);
      else if (key == "frame") ok = Flag(item, at, w->frame);
      else if (key == "fillMethod") {
        ok = false;
        for (size_t i = 0; i < std::size(kFillNames); ++i)
          if (item.IsString() && item.AsString() == kFillNames[i]) {
            w->fillMethod = static_cast<FillMethod>(i);
            ok = true;
          }
        if (!ok) Fail(at, "one of None, Horizontal, Vertical, Radial360", &item);
      } else if (key == "fillAmount") ok = Number(item, at, w->fillAmount);
      else if (key == "fillReverse") ok = Flag(item, at, w->fillReverse);
      else if (key == "value") ok = Number(item, at, w->value);
      else if (key == "vertical") ok = Flag(item, at, w->vertical);
      else if (key == "maxLength") {
        ok = item.IsInt() && item.AsInt() >= 0;
        if (ok) w->maxLength = static_cast<int>(item.AsInt());
        else Fail(at, "a whole number of characters, 0 or more", &item);
      } else if (key == "contentSize" || key == "scroll") {
        float p[2] = {0, 0};
        ok = Floats(item, at, 2, p, "[x, y]");
        if (ok) (key == "scroll" ? w->scroll : w->contentSize) = glm::vec2(p[0], p[1]);
      } else if (key == "target") ok = Text(item, at, w->target);
      else if (key == "onClick") ok = Text(item, at, w->onClick);
      else if (key == "onChange") ok = Text(item, at, w->onChange);
      else if (key == "children") {
        if (!item.IsArray()) return Fail(at, "an array of widgets", &item);
        for (size_t i = 0; i < item.size(); ++i) {
          std::unique_ptr<rd::Widget> child;
          if (!Widget(item[i], at + "[" + std::to_string(i) + "]", child)) return false;
          w->Add(std::move(child));
        }
      } else {
        return Fail(at, "a widget field (name, kind, rect, anchor, visible, color, style, text, tooltip, sprite, "
                        "background, frame, fillMethod, fillAmount, fillReverse, value, vertical, maxLength, "
                        "contentSize, scroll, target, onClick, onChange, children)");
      }
      if (!ok) return false;
    }
    out = std::move(w);
    return true;
  }

 private:
  std::string_view file_;
  std::string& error_;
};

Value Vec(std::initializer_list<float> fs) {
  Value a = Value::MakeArray();
  for (float f : fs) a.Push(static_cast<double>(f));
  return a;
}

}  // namespace

bool ReadWidget(const Value& v, std::string_view fileName, std::string_view path, std::unique_ptr<Widget>& out,
                std::string& error) {
  Reader r(fileName, error);
  return r.Widget(v, std::string(path), out);
}

bool ReadWidgetDocument(const Value& doc, std::string_view fileName, WidgetDocument& out, std::string& error) {
  Reader r(fileName, error);
  if (!doc.IsObject()) return r.Fail("(top level)", "an object with \"widgets\"", &doc);
  WidgetDocument d;
  d.root = std::make_unique<Widget>();
  for (const auto& [key, item] : doc.members()) {
    if (key == "comment") continue;
    if (key == "skin" || key == "sprites") {
      if (!r.Text(item, key, key == "skin" ? d.skin : d.sprites)) return false;
    } else if (key == "widgets") {
      if (!item.IsArray()) return r.Fail("widgets", "an array of widgets", &item);
      for (size_t i = 0; i < item.size(); ++i) {
        std::unique_ptr<Widget> w;
        if (!r.Widget(item[i], "widgets[" + std::to_string(i) + "]", w)) return false;
        d.root->Add(std::move(w));
      }
    } else {
      return r.Fail(key, "\"widgets\", \"skin\", \"sprites\" or \"comment\"");
    }
  }
  out = std::move(d);
  return true;
}

bool ParseWidgetDocument(std::string_view json, std::string_view fileName, WidgetDocument& out, std::string& error) {
  Value doc;
  std::string why;
  if (!ParseJson(json, doc, why)) {
    error = std::string(fileName) + ": " + why;
    return false;
  }
  return ReadWidgetDocument(doc, fileName, out, error);
}

Value WidgetToValue(const Widget& w) {
  const Widget d;
  Value v = Value::MakeObject();
  if (!w.name.empty()) v.Set("name", w.name);
  v.Set("kind", WidgetKindName(w.kind));
  v.Set("rect", Vec({w.rect.x, w.rect.y, w.rect.w, w.rect.h}));
  if (w.anchor != d.anchor) v.Set("anchor", kAnchorNames[static_cast<int>(w.anchor)]);
  if (w.visible != d.visible) v.Set("visible", w.visible);
  if (w.color != d.color) v.Set("color", Vec({w.color.r, w.color.g, w.color.b, w.color.a}));
  auto text = [&](const char* key, const std::string& s) {
    if (!s.empty()) v.Set(key, s);
  };
  text("style", w.style);
  text("text", w.text);
  text("tooltip", w.tooltip);
  text("sprite", w.sprite);
  text("background", w.background);
  if (w.frame != d.frame) v.Set("frame", w.frame);
  if (w.fillMethod != d.fillMethod) v.Set("fillMethod", kFillNames[static_cast<int>(w.fillMethod)]);
  if (w.fillAmount != d.fillAmount) v.Set("fillAmount", static_cast<double>(w.fillAmount));
  if (w.fillReverse != d.fillReverse) v.Set("fillReverse", w.fillReverse);
  if (w.value != d.value) v.Set("value", static_cast<double>(w.value));
  if (w.vertical != d.vertical) v.Set("vertical", w.vertical);
  if (w.maxLength != d.maxLength) v.Set("maxLength", w.maxLength);
  if (w.contentSize != d.contentSize) v.Set("contentSize", Vec({w.contentSize.x, w.contentSize.y}));
  if (w.scroll != d.scroll) v.Set("scroll", Vec({w.scroll.x, w.scroll.y}));
  text("target", w.target);
  text("onClick", w.onClick);
  text("onChange", w.onChange);
  if (!w.children().empty()) {
    Value kids = Value::MakeArray();
    for (const auto& c : w.children()) kids.Push(WidgetToValue(*c));
    v.Set("children", std::move(kids));
  }
  return v;
}

}  // namespace rd
