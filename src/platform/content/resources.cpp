/*
 * Maps resource paths to files below the content root and hands out what they hold. Each load
 * first goes through Resolve, which checks the path and tries the extensions in order. Templates
 * and materials are owned and cached here, while clips and textures come from the audio system and
 * the renderer, with only their paths noted. Loading a template can call back into this class for
 * the resources it names, so its cache entry is set to null while it loads. Clear ends the life of
 * the cached objects and with it the pointers handed out for them.
 */
#include "platform/content/resources.h"

#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/content/content_loader.h"
#include "platform/core/engine.h"
#include "platform/core/file_bytes.h"
#include "platform/core/object.h"
#include "platform/render/line_material.h"
#include "platform/render/render.h"

namespace rd {
namespace {

// Built by appending: GCC 12 misreads `"'" + std::string(...)` (an insert at
// the front of a temporary) as an overlapping copy and warns in release.
std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

}  // namespace

bool IsSafeResourcePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  // A backslash separates directories on Windows, and a null character would cut the name short in
  // C file functions, so both are refused anywhere in the path.
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // The test is <= so that a trailing slash is caught: for "a/" start becomes 2, equal to the
  // size, and the last part is empty and refused.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

Resources::Resources(Engine& engine, std::filesystem::path root) : engine_(engine), root_(std::move(root)) {}
Resources::~Resources() = default;

std::optional<std::filesystem::path> Resources::Resolve(std::string_view resourcePath,
                                                        std::initializer_list<std::string_view> extensions,
                                                        std::string* error) const {
  if (!IsSafeResourcePath(resourcePath)) {
    if (error) *error = Quoted(resourcePath) + " is not a resource path (relative, no '..')";
    return std::nullopt;
  }
  std::string tried;
  for (std::string_view ext : extensions) {
    // The extension is appended, not replaced, so "map.v2" with ".json" looks for "map.v2.json".
    std::filesystem::path p = root_ / (std::string(resourcePath) + std::string(ext));
    // With an error code the test does not throw on a file system error; such a candidate counts
    // as not found and the next extension is tried.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
    tried += (tried.empty() ? "" : ", ") + p.string();
  }
  if (error) *error = "no resource '" + std::string(resourcePath) + "' (looked for " + tried + ")";
  return std::nullopt;
}

std::optional<std::filesystem::path> Resources::ScenePath(std::string_view sceneName, std::string* error) const {
  // A slash is refused here although resource paths allow it, so scenes lie directly in the scenes
  // folder.
  if (sceneName.empty() || sceneName.find('/') != std::string_view::npos || !IsSafeResourcePath(sceneName)) {
    if (error) *error = Quoted(sceneName) + " is not a scene name";
    return std::nullopt;
  }
  std::filesystem::path p = root_ / "scenes" / (std::string(sceneName) + ".json");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) {
    if (error) *error = "no scene '" + std::string(sceneName) + "' (looked for " + p.string() + ")";
    return std::nullopt;
  }
  return p;
}

bool Resources::ReadText(const std::filesystem::path& file, std::string& out, std::string* error) const {
  return ReadFileText(file, out, error);
}

std::optional<TextResource> Resources::LoadText(std::string_view resourcePath, std::string* error) const {
  auto file = Resolve(resourcePath, {".xml", ".txt"}, error);
  if (!file) return std::nullopt;
  TextResource out;
  if (!ReadText(*file, out.text, error)) return std::nullopt;
  out.file = std::move(*file);
  return out;
}

// A key has three states: absent is not loaded, null is being loaded, and an entry is ready. If A
// names B and B names A, the second request for A finds null and fails instead of recursing
// without end.
Object* Resources::LoadTemplate(std::string_view resourcePath, std::string* error, bool* brokenFile) {
  if (brokenFile) *brokenFile = false;
  std::string key(resourcePath);
  if (auto it = templates_.find(key); it != templates_.end()) {
    if (!it->second) {
      if (error) *error = "template '" + key + "' refers to itself";
      return nullptr;
    }
    return it->second->root.get();
  }
  auto file = Resolve(resourcePath, {".json"}, error);
  if (!file) return nullptr;
  templates_[key] = nullptr;  // loading: a reference back to it is a cycle
  ObjectTree tree;
  std::string loadError;
  if (!ContentLoader::LoadTemplate(engine_, *file, key, tree, loadError)) {
    // Without this the null marker would stay, and each later request would report a cycle instead
    // of reading the file again.
    templates_.erase(key);
    if (error) *error = loadError;
    if (brokenFile) *brokenFile = true;
    return nullptr;
  }
  auto entry = std::make_unique<TemplateEntry>();
  entry->path = key;
  entry->root = std::move(tree.root);
  entry->descendants = std::move(tree.descendants);
  entry->root->MarkTemplate();
  for (auto& d : entry->descendants) d->MarkTemplate();
  Object* root = entry->root.get();
  // Looked up by key again because nested loads may have added entries, and a rehash invalidates
  // iterators. The root pointer taken above survives the move, since only ownership changes hands.
  templates_[key] = std::move(entry);
  return root;
}

// A linear search that matches template roots only; a child inside a template gives an empty
// string. Null entries are templates still loading.
std::string Resources::TemplatePath(const Object* o) const {
  for (const auto& [path, entry] : templates_)
    if (entry && entry->root.get() == o) return path;
  return {};
}

const AudioClip* Resources::LoadClip(std::string_view resourcePath, std::string* error) {
  auto file = Resolve(resourcePath, {".wav", ".ogg"}, error);
  if (!file) return nullptr;
  const AudioClip* clip = engine_.audio().LoadClip(*file, resourcePath, error);
  // Stored by address so that AssetPath can turn a field's pointer back into a path. If the same
  // clip comes back for another path, the latest path replaces the earlier one.
  if (clip) assetPaths_[clip] = std::string(resourcePath);
  return clip;
}

const Texture* Resources::LoadTexture(std::string_view resourcePath, std::string* error) {
  auto file = Resolve(resourcePath, {".png", ".jpg"}, error);
  if (!file) return nullptr;
  const Texture* tex = engine_.renderer().LoadTexture(*file, resourcePath, error);
  if (tex) assetPaths_[tex] = std::string(resourcePath);
  return tex;
}

const LineMaterial* Resources::LoadMaterial(std::string_view resourcePath, std::string* error, bool* brokenFile) {
  if (brokenFile) *brokenFile = false;
  std::string key(resourcePath);
  if (auto it = materials_.find(key); it != materials_.end()) return it->second.get();
  auto file = Resolve(resourcePath, {".json"}, error);
  if (!file) return nullptr;
  auto material = std::make_unique<LineMaterial>();
  if (!ReadLineMaterialFile(*file, *material, error)) {
    if (brokenFile) *brokenFile = true;
    return nullptr;
  }
  const LineMaterial* out = material.get();
  // Must come before the next line, which moves both key and material away.
  assetPaths_[out] = key;
  materials_.emplace(std::move(key), std::move(material));
  return out;
}

std::string Resources::AssetPath(const void* asset) const {
  auto it = assetPaths_.find(asset);
  return it == assetPaths_.end() ? std::string() : it->second;
}

// Templates go first because their components may point at materials. Clips and textures are not
// freed here; only their paths are forgotten.
void Resources::Clear() {
  templates_.clear();
  assetPaths_.clear();
  materials_.clear();
}

}  // namespace rd
