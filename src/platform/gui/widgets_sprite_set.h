// Sprite sets: pictures known by name ("star_on", "strip_selected",
// "character_7") for the widget kit, each a whole texture or a rectangle of
// an atlas texture. A set is content, a JSON file under content/ui/:
//
//   {"sprites": {
//      "star_on": {"texture": "ui/star_on"},
//      "strip_selected": {"texture": "ui/atlas", "rect": [0, 32, 128, 32]}}}
//
// `texture` is a resource path (resources.h, .png or .jpg added) and `rect`
// is x, y, width, height in the texture's pixels, origin top-left. Textures
// are loaded through the resource cache, so they live as long as the
// renderer; the set only keeps their ids. The file is read through the
// field registry, so errors name the file, the path inside it, what was
// expected and what was found; a set file may be at most 256 KiB.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "platform/gui/gui.h"

namespace rd {

class Resources;
class Value;

struct SpriteEntry {
  std::string name;
  TextureId texture = kNoTexture;
  Rect uv{0, 0, 1, 1};       // shares of the texture, origin top-left
  glm::vec2 size{0.0f};      // pixels of the picture
};

class SpriteSet {
 public:
  void Add(SpriteEntry entry);
  const SpriteEntry* Find(std::string_view name) const;
  // The sprite as a drawable image (texture kNoTexture when the set lacks it).
  SpriteImage Image(std::string_view name) const;
  size_t size() const { return sprites_.size(); }
  void Clear() { sprites_.clear(); }

 private:
  std::unordered_map<std::string, SpriteEntry> sprites_;
};

// Adds the file's sprites to `out` (replacing ones of the same name). On
// failure `out` is untouched.
bool ReadSpriteSet(const Value& doc, std::string_view fileName, Resources& resources, SpriteSet& out,
                   std::string& error);
// By resource path ("ui/sprites" reads ui/sprites.json).
bool LoadSpriteSet(Resources& resources, std::string_view resourcePath, SpriteSet& out, std::string& error);

}  // namespace rd
