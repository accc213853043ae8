// The resource cache: turns resource paths ("PrefabList/Resource",
// "ScenePrefab/wpNode") and scene names into files under the content root,
// and keeps what was loaded (templates, clips, textures) for the life of the
// engine. Templates are dormant object trees: their hooks never run; they are
// only copied.
//
// Paths are designer data, so they are checked before they touch the file
// system: absolute paths and '..' parts are refused and a path can never
// leave the content root.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rd {

class Engine;
class Object;
struct AudioClip;
struct LineMaterial;
struct Texture;

// A text resource and the file it was read from (for messages that name it).
struct TextResource {
  std::filesystem::path file;
  std::string text;
};

class Resources {
 public:
  Resources(Engine& engine, std::filesystem::path root);
  ~Resources();

  const std::filesystem::path& root() const { return root_; }

  // The first existing file root/path.ext for the given extensions (in that
  // order); `error` says what was looked for when none exists.
  std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                               std::initializer_list<std::string_view> extensions,
                                               std::string* error) const;
  std::optional<std::filesystem::path> ScenePath(std::string_view sceneName, std::string* error) const;
  bool ReadText(const std::filesystem::path& file, std::string& out, std::string* error) const;
  // A catalogue or other text by resource path: root/path.xml, else
  // root/path.txt, read whole and not cached (catalogues are read once per
  // level). Nothing with `error` set when the path is unsafe, no such file
  // exists or it cannot be read.
  std::optional<TextResource> LoadText(std::string_view resourcePath, std::string* error) const;

  // A template by resource path, loaded once. Null with `error` on failure;
  // `brokenFile` then tells a fault of the template file itself (its error
  // names that file) from a path that names no template or a cycle.
  Object* LoadTemplate(std::string_view resourcePath, std::string* error, bool* brokenFile = nullptr);
  // The resource path a template was loaded from; empty for other objects.
  std::string TemplatePath(const Object* o) const;
  const AudioClip* LoadClip(std::string_view resourcePath, std::string* error);
  const Texture* LoadTexture(std::string_view resourcePath, std::string* error);
  // A line material (line_material.h) from root/path.json, read once and
  // kept until Clear; a file that fails is read again at the next call.
  // `brokenFile` tells a fault of the file itself (its error names that
  // file) from a path that names no file, as for templates.
  const LineMaterial* LoadMaterial(std::string_view resourcePath, std::string* error, bool* brokenFile = nullptr);
  std::string AssetPath(const void* asset) const;

  void Clear();

 private:
  struct TemplateEntry {
    std::string path;
    std::unique_ptr<Object> root;
    std::vector<std::unique_ptr<Object>> descendants;
  };

  Engine& engine_;
  std::filesystem::path root_;
  std::unordered_map<std::string, std::unique_ptr<TemplateEntry>> templates_;
  std::unordered_map<const void*, std::string> assetPaths_;
  std::unordered_map<std::string, std::unique_ptr<LineMaterial>> materials_;
};

// True when `path` is a relative path without '..' parts or empty parts.
bool IsSafeResourcePath(std::string_view path);

}  // namespace rd
