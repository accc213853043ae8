/*
 * Reads widget JSON into Widget trees through field descriptions, and writes a tree back as a
 * Value. DescribeWidget ties each key to a field; its "children" key leads to ReadChildren, which
 * applies the same description to each element, so the recursion follows the nesting. One
 * ReadContext travels through the readers and carries the path and the error. WidgetToValue lists
 * the keys by hand, so a field added to the description needs a line there too if it is to survive
 * a write and a read.
 */
#include "platform/gui/widgets_loader.h"

#include <cmath>

#include "platform/core/field_document.h"
#include "platform/gui/gui_skin_loader.h"

namespace rd {
namespace {

// Indexed by the anchor's numeric value when writing, so the order must match TextAnchor.
constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
// The position is the FillMethod value in both directions: "Vertical" at index 2 is read as
// static_cast<FillMethod>(2) and written from the same slot. Reordering either side alone would
// change what files mean.
constexpr const char* kFillNames[] = {"None", "Horizontal", "Vertical", "Radial360"};

// A layout is a few hundred widgets a handful deep; the bounds are far above
// that. The nesting bound also keeps the reader's recursion (one level per
// widget level) well inside the stack.
constexpr DocumentFormat kWidgetFormat{"a widget tree", size_t{1} << 20};
constexpr size_t kMaxWidgetDepth = 64;

// N comes from the caller's array, so a float[4] accepts exactly four numbers and [1, 2, 3] fails.
// A failure midway leaves `out` partly filled, which is why callers read into a local and assign
// afterwards.
template <size_t N>
bool ReadFloats(const Value& v, float (&out)[N], const char* what, ReadContext& ctx) {
  if (!v.IsArray() || v.size() != N) return ctx.Fail(what);
  for (size_t i = 0; i < N; ++i) {
    // Tested before the index joins the path, so a wrong type is reported against the whole array,
    // while a number the float reader refuses is reported at its own element.
    if (!v[i].IsNumber()) return ctx.Fail(what);
    ScopedPath p(ctx, IndexPart(i));
    if (!FieldTraits<float>::Read(v[i], out[i], ctx)) {
      ctx.NoteFound(v[i]);
      return false;
    }
  }
  return true;
}

// Declared early because WidgetType, DescribeWidget and ReadChildren refer to each other in a
// circle.
const TypeInfo& WidgetType();

// Children are read into place as they come, each a level deeper; the path
// of the place is the context's stack of parts, so a deep tree costs one
// part per level.
bool ReadChildren(rd::Widget& parent, const Value& v, ReadContext& ctx) {
  if (!v.IsArray()) return ctx.Fail("an array of widgets");
  // A successful Enter must be matched by Leave. The loop therefore stops through `ok` instead of
  // returning, or later siblings would be counted as nested deeper than they are.
  if (!ctx.Enter(kMaxWidgetDepth, "widgets")) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < v.size(); ++i) {
    ScopedPath p(ctx, IndexPart(i));
    auto child = std::make_unique<rd::Widget>();
    ok = WidgetType().ReadAll(child.get(), v[i], ctx);
    // A child joins the parent once its whole subtree has been read; a failed one is freed at the
    // end of the iteration.
    if (ok) parent.Add(std::move(child));
  }
  ctx.Leave();
  return ok;
}

void DescribeWidget(Fields<rd::Widget>& f) {
  using W = rd::Widget;
  // JSON has no comment syntax, so a "comment" key is accepted and dropped, though other unknown
  // keys are errors.
  f.Named("a widget").Expect("a widget object").Ignore("comment");
  f.Add("name", &W::name);
  f.Custom("kind", [](W& w, const Value& v, ReadContext& ctx) {
    // IsString guards AsString, and the lookup writes w.kind itself. The anchor reader works the
    // same way.
    return (v.IsString() && WidgetKindFromName(v.AsString(), w.kind)) ||
           ctx.Fail("one of Panel, Label, Sprite, ProgressBar, Button, TextInput, ScrollBar, ScrollView");
  });
  f.Custom("rect", [](W& w, const Value& v, ReadContext& ctx) {
    float r[4];
    if (!ReadFloats(v, r, "[x, y, width, height]", ctx)) return false;
    w.rect = Rect{r[0], r[1], r[2], r[3]};
    return true;
  });
  f.Custom("anchor", [](W& w, const Value& v, ReadContext& ctx) {
    return (v.IsString() && TextAnchorFromName(v.AsString(), w.anchor)) ||
           ctx.Fail("an anchor such as UpperLeft, MiddleCenter or LowerRight");
  });
  f.Add("visible", &W::visible);
  f.Custom("color", [](W& w, const Value& v, ReadContext& ctx) {
    return ReadGuiColor(v, w.color) || ctx.Fail("a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
  });
  f.Add("style", &W::style);
  f.Add("text", &W::text);
  f.Add("tooltip", &W::tooltip);
  f.Add("sprite", &W::sprite);
  f.Add("background", &W::background);
  f.Add("frame", &W::frame);
  f.Custom("fillMethod", [](W& w, const Value& v, ReadContext& ctx) {
    // A value that is not a string matches none of the names and falls through to the error below.
    for (size_t i = 0; i < std::size(kFillNames); ++i)
      if (v.IsString() && v.AsString() == kFillNames[i]) {
        w.fillMethod = static_cast<FillMethod>(i);
        return true;
      }
    return ctx.Fail("one of None, Horizontal, Vertical, Radial360");
  });
  f.Add("fillAmount", &W::fillAmount);
  f.Add("fillReverse", &W::fillReverse);
  f.Add("value", &W::value);
  f.Add("vertical", &W::vertical);
  f.Add("maxLength", &W::maxLength).Check([](int n) { return n >= 0; }, "a whole number of characters, 0 or more");
  f.Custom("contentSize", [](W& w, const Value& v, ReadContext& ctx) {
    float p[2];
    if (!ReadFloats(v, p, "[x, y]", ctx)) return false;
    w.contentSize = glm::vec2(p[0], p[1]);
    return true;
  });
  f.Custom("scroll", [](W& w, const Value& v, ReadContext& ctx) {
    float p[2];
    if (!ReadFloats(v, p, "[x, y]", ctx)) return false;
    w.scroll = glm::vec2(p[0], p[1]);
    return true;
  });
  f.Add("target", &W::target);
  f.Add("onClick", &W::onClick);
  f.Add("onChange", &W::onChange);
  // ReadChildren has the shape of a custom reader, so it is registered directly; this is where the
  // description becomes recursive.
  f.Custom("children", ReadChildren);
}

const TypeInfo& WidgetType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<rd::Widget>(DescribeWidget);
  return type;
}

void DescribeDocument(Fields<WidgetDocument>& f) {
  f.Named("a widget file").Expect("an object with \"widgets\"").Ignore("comment");
  f.Add("skin", &WidgetDocument::skin);
  f.Add("sprites", &WidgetDocument::sprites);
  f.Custom("widgets", [](WidgetDocument& d, const Value& v, ReadContext& ctx) {
    if (!d.root) d.root = std::make_unique<rd::Widget>();
    return ReadChildren(*d.root, v, ctx);
  });
  // Covers a file without "widgets": {"skin": "ui/skin"} still yields an empty root, which Adopt
  // can move into the canvas.
  f.Check([](WidgetDocument& d, ReadContext&) {
    if (!d.root) d.root = std::make_unique<rd::Widget>();
    return true;
  });
}

const TypeInfo& DocumentType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<WidgetDocument>(DescribeDocument);
  return type;
}

Value Vec(std::initializer_list<float> fs) {
  Value a = Value::MakeArray();
  // Widening a float to double is exact, so reading the number back gives the same float, but the
  // text can look longer: 0.1f becomes about 0.1000000015.
  for (float f : fs) a.Push(static_cast<double>(f));
  return a;
}

}  // namespace

bool ReadWidget(const Value& v, std::string_view fileName, std::string_view path, std::unique_ptr<Widget>& out,
                std::string& error) {
  DocumentContext ctx{std::string(fileName)};
  // The caller's path is the starting point for errors: with "widgets[2]", a bad rectangle is
  // reported at widgets[2].rect.
  ScopedPath p(ctx, path);
  auto w = std::make_unique<Widget>();
  if (!WidgetType().ReadAll(w.get(), v, ctx)) {
    error = ctx.Message();
    return false;
  }
  // `out` is assigned after a full read, so a failure leaves the caller's widget alone.
  out = std::move(w);
  return true;
}

bool ReadWidgetDocument(const Value& doc, std::string_view fileName, WidgetDocument& out, std::string& error) {
  // The document is already parsed here, so the size bound on text plays no part; the nesting
  // bound still applies through ReadChildren.
  DocumentContext ctx{std::string(fileName)};
  return ReadDocument(doc, DocumentType(), ctx, out, error);
}

bool ParseWidgetDocument(std::string_view json, std::string_view fileName, WidgetDocument& out, std::string& error) {
  return ReadDocument(json, fileName, kWidgetFormat, DocumentType(), out, error);
}

bool ReadWidgetFileText(const std::filesystem::path& file, std::string& out, std::string& error) {
  return ReadDocumentText(file, kWidgetFormat, out, error);
}

Value WidgetToValue(const Widget& w) {
  // A default widget to compare with: a field equal to its default is left out, and reading
  // supplies the same default again.
  const Widget d;
  Value v = Value::MakeObject();
  if (!w.name.empty()) v.Set("name", w.name);
  // Kind and rect are written even at their defaults, so each record in a dump shows what it is
  // and where it lies.
  v.Set("kind", WidgetKindName(w.kind));
  v.Set("rect", Vec({w.rect.x, w.rect.y, w.rect.w, w.rect.h}));
  if (w.anchor != d.anchor) v.Set("anchor", kAnchorNames[static_cast<int>(w.anchor)]);
  if (w.visible != d.visible) v.Set("visible", w.visible);
  if (w.color != d.color) v.Set("color", Vec({w.color.r, w.color.g, w.color.b, w.color.a}));
  // Strings are left out when empty, without a comparison with `d`.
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
    // Children are written in tree order, which ReadChildren restores by adding them in array
    // order. A leaf gets no "children" key.
    for (const auto& c : w.children()) kids.Push(WidgetToValue(*c));
    v.Set("children", std::move(kids));
  }
  return v;
}

}  // namespace rd
