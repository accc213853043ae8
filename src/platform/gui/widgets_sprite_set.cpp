#include "platform/gui/widgets_sprite_set.h"

#include <vector>

#include "platform/content/resources.h"
#include "platform/core/value.h"
#include "platform/render/render.h"

namespace rd {

void SpriteSet::Add(SpriteEntry entry) {
  std::string key = entry.name;
  sprites_[std::move(key)] = std::move(entry);
}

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

bool ReadSpriteSet(const Value& doc, std::string_view fileName, Resources& resources, SpriteSet& out,
                   std::string& error) {
  auto fail = [&](const std::string& path, const std::string& expected) {
    error = std::string(fileName) + ": " + path + ": " + expected;
    return false;
  };
  const Value* sprites = doc.IsObject() ? doc.Find("sprites") : nullptr;
  if (!sprites || !sprites->IsObject()) return fail("sprites", "expected an object of sprites by name");
  std::vector<SpriteEntry> read;
  for (const auto& [name, item] : sprites->members()) {
    const std::string at = "sprites." + name;
    if (!item.IsObject()) return fail(at, std::string("expected an object with \"texture\", found ") + item.Describe());
    const Value* tex = item.Find("texture");
    if (!tex || !tex->IsString()) return fail(at + ".texture", "expected the texture's resource path");
    std::string why;
    const Texture* t = resources.LoadTexture(tex->AsString(), &why);
    if (!t) return fail(at + ".texture", why);
    SpriteEntry e;
    e.name = name;
    e.texture = t->id;
    e.size = glm::vec2(static_cast<float>(t->width), static_cast<float>(t->height));
    if (const Value* rect = item.Find("rect")) {
      bool ok = rect->IsArray() && rect->size() == 4;
      for (size_t i = 0; ok && i < 4; ++i) ok = (*rect)[i].IsNumber();
      if (!ok) return fail(at + ".rect", "expected [x, y, width, height] in the texture's pixels");
      const float x = static_cast<float>((*rect)[0].AsDouble()), y = static_cast<float>((*rect)[1].AsDouble());
      const float w = static_cast<float>((*rect)[2].AsDouble()), h = static_cast<float>((*rect)[3].AsDouble());
      if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > e.size.x || y + h > e.size.y)
        return fail(at + ".rect", "expected a rectangle inside the " + std::to_string(t->width) + " x " +
                                      std::to_string(t->height) + " texture");
      e.uv = Rect{x / e.size.x, y / e.size.y, w / e.size.x, h / e.size.y};
      e.size = glm::vec2(w, h);
    }
    read.push_back(std::move(e));
  }
  for (SpriteEntry& e : read) out.Add(std::move(e));
  return true;
}

bool LoadSpriteSet(Resources& resources, std::string_view resourcePath, SpriteSet& out, std::string& error) {
  auto file = resources.Resolve(resourcePath, {".json"}, &error);
  if (!file) return false;
  std::string text;
  if (!resources.ReadText(*file, text, &error)) return false;
  Value doc;
  std::string why;
  if (!ParseJson(text, doc, why)) {
    error = file->string() + ": " + why;
    return false;
  }
  return ReadSpriteSet(doc, file->string(), resources, out, error);
}

}  // namespace rd
