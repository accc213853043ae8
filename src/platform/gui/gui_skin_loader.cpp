/*
 * Turns a JSON skin into a GuiSkin in steps that each stop at a failure with `error` filled: the
 * text is fetched, parsed to a Value, then read through field tables. Reading works on a SkinBuild
 * that begins as the default skin, and styles are filled one after another, so a later one can
 * copy an earlier one. Within a style the order is fixed: the copied base, then the pictures, then
 * the other settings, so what a style states itself wins over what it copied. The caller's skin is
 * replaced only after the whole document has been read.
 */
#include "platform/gui/gui_skin_loader.h"

#include <cmath>
#include <limits>

#include "platform/content/resources.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"

namespace rd {
namespace {

// TextAnchorFromName casts the index of a name straight to TextAnchor, so the order here must
// follow the enum: "MiddleCenter" is at index 4 and becomes TextAnchor value 4.
constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
// Indexed like kAnchorNames: the order must match FontStyle.
constexpr const char* kFontStyleNames[] = {"Normal", "Bold", "Italic", "BoldItalic"};

// A skin is a few dozen styles; the bound is far above any of them.
constexpr DocumentFormat kSkinFormat{"a GUI skin", size_t{256} << 10};

bool ReadPadding(const Value& v, RectOffset& out, ReadContext& ctx);

// The picture fields, read by ReadStyle (they need the loader) and only
// listed in the registry, as "from" is.
struct PictureField {
  const char* name;
  TextureId GuiFrame::*slot;
};
// One row does both jobs: DescribeStyle registers the key and ReadPictures loads it into the slot.
constexpr PictureField kPictureFields[] = {{"image", &GuiFrame::normal},     {"hoverImage", &GuiFrame::hover},
                                           {"pressedImage", &GuiFrame::pressed}, {"thumbImage", &GuiFrame::thumb},
                                           {"checkImage", &GuiFrame::check}};

// The style's own settings; "from" is applied before them (ReadStyle), since
// it replaces the whole style.
void DescribeStyle(Fields<GuiStyle>& f) {
  f.Named("a style").Expect("an object of style settings");
  // Accepts any value because ReadStyle has already checked and applied it; the entry only makes
  // the key known to the registry.
  f.Custom("from", [](GuiStyle&, const Value&, ReadContext&) { return true; });
  f.Custom("fontSize", [](GuiStyle& s, const Value& v, ReadContext& ctx) {
    // The range is tested on the wider integer before the cast, so a huge number is refused
    // instead of being cut down to some other size.
    if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() > std::numeric_limits<int>::max())
      return ctx.Fail("a font size in pixels (a whole number, 0 or more)");
    s.fontSize = static_cast<int>(v.AsInt());
    return true;
  });
  f.Custom("fontStyle", [](GuiStyle& s, const Value& v, ReadContext& ctx) {
    return (v.IsString() && FontStyleFromName(v.AsString(), s.fontStyle)) ||
           ctx.Fail("one of Normal, Bold, Italic, BoldItalic");
  });
  f.Custom("alignment", [](GuiStyle& s, const Value& v, ReadContext& ctx) {
    return (v.IsString() && TextAnchorFromName(v.AsString(), s.alignment)) ||
           ctx.Fail("an alignment such as UpperLeft, MiddleCenter or LowerRight");
  });
  f.Custom("textColor", [](GuiStyle& s, const Value& v, ReadContext& ctx) {
    return ReadGuiColor(v, s.textColor) || ctx.Fail("a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
  });
  f.Add("wordWrap", &GuiStyle::wordWrap);
  f.Custom("padding", [](GuiStyle& s, const Value& v, ReadContext& ctx) { return ReadPadding(v, s.padding, ctx); });
  f.Add("background", &GuiStyle::background);
  for (const PictureField& p : kPictureFields) f.Custom(p.name, [](GuiStyle&, const Value&, ReadContext&) { return true; });
  f.Custom("border", [](GuiStyle& s, const Value& v, ReadContext& ctx) {
    // Read into a local first, so a negative side never reaches the style. In the object form,
    // sides left out come from this fresh RectOffset, not from a border copied through "from";
    // padding, in contrast, is read straight into the style.
    RectOffset b;
    if (!ReadPadding(v, b, ctx)) return false;
    if (b.left < 0 || b.right < 0 || b.top < 0 || b.bottom < 0) {
      ctx.Fail("a border in texture pixels, 0 or more on each side");
      ctx.NoteFound(v);
      return false;
    }
    s.frame.border = b;
    return true;
  });
}

void DescribeSides(Fields<RectOffset>& f) {
  f.Named("a padding").Expect("a padding: a number, [left, right, top, bottom] or {\"left\": ...}");
  f.Add("left", &RectOffset::left);
  f.Add("right", &RectOffset::right);
  f.Add("top", &RectOffset::top);
  f.Add("bottom", &RectOffset::bottom);
}

const TypeInfo& StyleType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<GuiStyle>(DescribeStyle);
  return type;
}

const TypeInfo& SidesType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<RectOffset>(DescribeSides);
  return type;
}

// A number for all four sides, [left, right, top, bottom], or an object
// naming some of them.
bool ReadPadding(const Value& v, RectOffset& out, ReadContext& ctx) {
  if (v.IsNumber()) {
    float p = 0;
    if (!FieldTraits<float>::ReadNumber(v, p, ctx)) return false;
    out = {p, p, p, p};
    return true;
  }
  if (v.IsArray()) {
    if (v.size() != 4) return ctx.Fail("[left, right, top, bottom]");
    // The pointers follow the order of the array form: [4, 8, 2, 6] gives left 4, right 8, top 2,
    // bottom 6. Sides are written as they are read, so a bad third entry leaves the first two
    // changed; that does no harm while `out` belongs to a build that is dropped on failure.
    float* sides[] = {&out.left, &out.right, &out.top, &out.bottom};
    for (size_t i = 0; i < 4; ++i) {
      ScopedPath p(ctx, IndexPart(i));
      if (!FieldTraits<float>::ReadNumber(v[i], *sides[i], ctx)) {
        ctx.NoteFound(v[i]);
        return false;
      }
    }
    return true;
  }
  // Anything that is neither a number nor an array ends here, so a wrong type such as a string is
  // reported by the registry with the text given in DescribeSides.
  return SidesType().ReadAll(&out, v, ctx);
}

// A skin while it is read: it starts as the built-in look, and each style
// as the built-in one of its name, or as the one its "from" names.
struct SkinBuild {
  GuiSkin skin = GuiSkin::Default();
  // Not owned: it points at the caller's loader and is used only during the read. Null, or an
  // empty function, means paths are checked but not looked up.
  const GuiPictureLoader* pictures = nullptr;
};

bool ReadPictures(const GuiPictureLoader* pictures, const Value& v, GuiFrame& out, ReadContext& ctx) {
  for (const PictureField& field : kPictureFields) {
    const Value* path = v.Find(field.name);
    // An absent key leaves the slot as it is, so a picture copied through "from" stays.
    if (!path) continue;
    ScopedPath p(ctx, std::string(".") + field.name);
    if (!path->IsString() || path->AsString().empty()) {
      ctx.Fail("a picture's resource path, such as \"ui/skin/Button\"");
      ctx.NoteFound(*path);
      return false;
    }
    // Tests both the pointer and the function behind it, since the default argument of the public
    // functions is an empty std::function and calling that would throw.
    if (!pictures || !*pictures) continue;
    std::string why;
    const TextureId id = (*pictures)(path->AsString(), why);
    if (id == kNoTexture) {
      ctx.Fail("a picture under the content root" + (why.empty() ? std::string() : " (" + why + ")"));
      ctx.NoteFound(*path);
      return false;
    }
    out.*field.slot = id;
  }
  return true;
}

bool ReadStyle(SkinBuild& build, const Value& v, GuiStyle& out, ReadContext& ctx) {
  GuiSkin& skin = build.skin;
  if (!v.IsObject()) return ctx.Fail("an object of style settings");
  if (const Value* from = v.Find("from")) {
    ScopedPath p(ctx, ".from");
    if (!from->IsString()) return ctx.Fail("the name of a style");
    const GuiStyle* base = skin.Find(from->AsString());
    if (!base) return ctx.Fail("a built-in style or one defined earlier in the file");
    // The copy brings the base's name with it. Without putting the old one back, "title" made from
    // "label" would itself be called "label".
    const std::string keep = out.name;
    out = *base;
    out.name = keep;
  }
  // Both calls come after the "from" copy, which replaces the whole style and would wipe out their
  // work. A picture failure skips the other settings.
  return ReadPictures(build.pictures, v, out.frame, ctx) && StyleType().ReadAll(&out, v, ctx);
}

void DescribeSkin(Fields<SkinBuild>& f) {
  f.Named("a GUI skin").Expect("an object with \"styles\"").Ignore("comment");
  f.Custom("styles", [](SkinBuild& b, const Value& v, ReadContext& ctx) {
    if (!v.IsObject()) return ctx.Fail("an object of styles by name");
    for (const auto& [name, style] : v.members()) {
      ScopedPath p(ctx, "." + name);
      GuiStyle* target = b.skin.Find(name);
      if (!target) {
        // A name not yet in the skin gets a plain style. The pointer is taken after the append,
        // and the name is set before ReadStyle, which saves and restores it around a "from" copy.
        b.skin.custom.push_back(GuiStyle{});
        target = &b.skin.custom.back();
        target->name = name;
      }
      const bool failedBefore = ctx.Failed();
      if (!ReadStyle(b, style, *target, ctx)) {
        if (!failedBefore) ctx.NoteFound(style);
        return false;
      }
    }
    return true;
  });
}

const TypeInfo& SkinType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<SkinBuild>(DescribeSkin);
  return type;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The match is exact, including case; `out` is left alone when nothing matches.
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
    // Alpha starts at 1, so three components give an opaque colour. Filling a local keeps `out`
    // unchanged if a later component is bad.
    glm::vec4 c(1.0f);
    // The limit is tested as a negated <=, which also refuses NaN. Components are not clamped to
    // 0..1.
    for (size_t i = 0; i < v.size(); ++i) {
      // Within a float's range, so a component never becomes an infinity.
      if (!v[i].IsNumber() || !(std::fabs(v[i].AsDouble()) <= std::numeric_limits<float>::max())) return false;
      c[static_cast<int>(i)] = static_cast<float>(v[i].AsDouble());
    }
    out = c;
    return true;
  }
  if (v.IsString()) {
    const std::string& s = v.AsString();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    glm::vec4 c(1.0f);
    // `i` steps over pairs of digits while `k` counts components. "#00FFFF" gives 0, 255/255 = 1
    // and 1, with alpha left at 1; a pair "80" is 8 * 16 + 0 = 128, about 0.502. The accepted
    // lengths, 7 and 9, keep s[i + 1] inside the string.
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

bool ReadGuiSkin(const Value& doc, std::string_view fileName, GuiSkin& out, std::string& error,
                 const GuiPictureLoader& pictures) {
  DocumentContext ctx{std::string(fileName)};
  SkinBuild read;
  read.pictures = &pictures;
  // Not ReadDocument: it reads into a fresh SkinBuild, which would lose the loader.
  if (!SkinType().ReadAll(&read, doc, ctx)) {
    error = ctx.Message();
    return false;
  }
  // Reached only on success, so a failed reload leaves the skin in use as it was.
  out = std::move(read.skin);
  return true;
}

bool ParseGuiSkin(std::string_view json, std::string_view fileName, GuiSkin& out, std::string& error,
                  const GuiPictureLoader& pictures) {
  Value doc;
  // `doc` is filled by the left call before the right one reads it, and whichever fails has set
  // `error`.
  return ParseDocument(json, fileName, kSkinFormat, doc, error) && ReadGuiSkin(doc, fileName, out, error, pictures);
}

bool LoadGuiSkin(const std::filesystem::path& file, GuiSkin& out, std::string& error,
                 const GuiPictureLoader& pictures) {
  std::string text;
  return ReadDocumentText(file, kSkinFormat, text, error) && ParseGuiSkin(text, file.string(), out, error, pictures);
}

bool LoadGuiSkin(Resources& resources, std::string_view resourcePath, GuiSkin& out, std::string& error) {
  auto file = resources.Resolve(resourcePath, {".json"}, &error);
  if (!file) return false;
  // The renderer keeps a texture by its path, so a skin read again loads
  // no picture twice.
  const GuiPictureLoader pictures = [&resources](std::string_view path, std::string& why) {
    const Texture* t = resources.LoadTexture(path, &why);
    // A missing texture becomes kNoTexture, which ReadPictures turns into a failure of the whole
    // skin with `why` added to the message.
    return t ? t->id : kNoTexture;
  };
  return LoadGuiSkin(*file, out, error, pictures);
}

}  // namespace rd
