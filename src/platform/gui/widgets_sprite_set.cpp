/*
 * Keeps sprites by name and fills a set from a JSON file. LoadSpriteSet resolves the path, reads
 * and parses the text, then ReadSpriteSet loads the textures and builds the entries. These collect
 * in a SpriteSetBuild and reach the caller's set after the last one has passed, so a bad file
 * leaves that set as it was. The build record also carries the Resources pointer, because a field
 * reader receives just the record, the value and the context.
 */
#include "platform/gui/widgets_sprite_set.h"

#include <optional>
#include <vector>

#include "platform/content/resources.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"
#include "platform/render/render.h"

namespace rd {

void SpriteSet::Add(SpriteEntry entry) {
  // The name is copied for the key so that the stored entry keeps its own. An entry already under
  // that name is overwritten.
  std::string key = entry.name;
  sprites_[std::move(key)] = std::move(entry);
}

// The map's nodes do not move when it grows, so the pointer survives later Adds; one of the same
// name changes the entry it points to. Clear ends it.
const SpriteEntry* SpriteSet::Find(std::string_view name) const {
  auto it = sprites_.find(std::string(name));
  return it == sprites_.end() ? nullptr : &it->second;
}

SpriteImage SpriteSet::Image(std::string_view name) const {
  SpriteImage img;
  if (const SpriteEntry* e = Find(name)) {
    img.texture = e->texture;
    img.uv = e->uv;
  }
  return img;
}

namespace {

// A set names a few hundred pictures; the bound is far above that.
constexpr DocumentFormat kSpriteSetFormat{"a sprite set", size_t{256} << 10};

// One sprite as written; its texture is loaded once the entry is read, and
// the rectangle checked against the texture's size.
struct SpriteFile {
  std::string texture;
  // Empty means the whole texture, in which case the entry keeps its default uv of 0, 0, 1, 1.
  std::optional<glm::vec4> rect;
};

void DescribeSprite(Fields<SpriteFile>& f) {
  f.Named("a sprite").Expect("an object with \"texture\"");
  f.Add("texture", &SpriteFile::texture).Required("the texture's resource path");
  f.Custom("rect", [](SpriteFile& s, const Value& v, ReadContext& ctx) {
    glm::vec4 r;
    if (!v.IsArray() || v.size() != 4 || !FieldTraits<glm::vec4>::Read(v, r, ctx))
      return ctx.Fail("[x, y, width, height] in the texture's pixels");
    s.rect = r;
    return true;
  });
}

const TypeInfo& SpriteType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<SpriteFile>(DescribeSprite);
  return type;
}

bool MakeSprite(const std::string& name, const SpriteFile& file, Resources& resources, SpriteEntry& e,
                ReadContext& ctx) {
  std::string why;
  const Texture* t = resources.LoadTexture(file.texture, &why);
  // The context stands at the sprite, not at a key, so FailBelow adds the key to the path.
  if (!t) return ctx.FailBelow("texture", "the texture's resource path (" + why + ")");
  e.name = name;
  e.texture = t->id;
  e.size = glm::vec2(static_cast<float>(t->width), static_cast<float>(t->height));
  if (const auto& r = file.rect) {
    const float x = r->x, y = r->y, w = r->z, h = r->w;
    // A rectangle may touch the far edge: in a texture 256 wide, x 128 with width 128 passes and
    // width 129 fails. Empty rectangles are refused.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > e.size.x || y + h > e.size.y)
      return ctx.FailBelow("rect", "a rectangle inside the " + std::to_string(t->width) + " x " +
                                       std::to_string(t->height) + " texture");
    // Must precede the next line, since e.size still holds the texture's size here. With rect [0,
    // 32, 128, 32] in a 256 x 128 texture, uv is 0, 0.25, 0.5, 0.25 and the size becomes 128 x 32.
    e.uv = Rect{x / e.size.x, y / e.size.y, w / e.size.x, h / e.size.y};
    e.size = glm::vec2(w, h);
  }
  return true;
}

struct SpriteSetBuild {
  Resources* resources = nullptr;
  std::vector<SpriteEntry> read;
};

void DescribeSpriteSet(Fields<SpriteSetBuild>& f) {
  f.Named("a sprite set").Expect("an object with \"sprites\"").Ignore("comment");
  // An empty object is accepted and adds nothing, while a missing "sprites" key is an error.
  // Reading stops at the first bad sprite.
  f.Custom("sprites", [](SpriteSetBuild& b, const Value& v, ReadContext& ctx) {
     if (!v.IsObject()) return ctx.Fail("an object of sprites by name");
     for (const auto& [name, item] : v.members()) {
       ScopedPath p(ctx, "." + name);
       SpriteFile file;
       if (!SpriteType().ReadAll(&file, item, ctx)) return false;
       SpriteEntry e;
       if (!MakeSprite(name, file, *b.resources, e, ctx)) return false;
       b.read.push_back(std::move(e));
     }
     return true;
   }).Required("an object of sprites by name");
}

const TypeInfo& SpriteSetType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<SpriteSetBuild>(DescribeSpriteSet);
  return type;
}

}  // namespace

bool ReadSpriteSet(const Value& doc, std::string_view fileName, Resources& resources, SpriteSet& out,
                   std::string& error) {
  DocumentContext ctx{std::string(fileName)};
  SpriteSetBuild build{&resources, {}};
  if (!SpriteSetType().ReadAll(&build, doc, ctx)) {
    error = ctx.Message();
    return false;
  }
  // The first point at which `out` is touched.
  for (SpriteEntry& e : build.read) out.Add(std::move(e));
  return true;
}

bool LoadSpriteSet(Resources& resources, std::string_view resourcePath, SpriteSet& out, std::string& error) {
  auto file = resources.Resolve(resourcePath, {".json"}, &error);
  if (!file) return false;
  std::string text;
  Value doc;
  // Each stage needs the output of the one before, so the chain stops at the first failure and
  // `error` holds that stage's message.
  return ReadDocumentText(*file, kSpriteSetFormat, text, error) &&
         ParseDocument(text, file->string(), kSpriteSetFormat, doc, error) &&
         ReadSpriteSet(doc, file->string(), resources, out, error);
}

}  // namespace rd
