// Builds dormant object trees from content files and copies trees. A file is
// JSON; an object entry looks like
//
//   { "name": "Tower", "active": true, "layer": 29,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": { "UnitTower": { "range": 12 } },
//     "children": [ ... ] }
//
// and a scene entry may instead start from a template:
//   { "template": "PrefabList/Tower", "name": "Tower 1", "position": [...],
//     "components": { "UnitTower": { "range": 15 } } }
// where "components" overrides fields of the template's components (adding
// the component when the template lacks it).
//
// Every error names the file, the path inside it and what was expected, and
// nothing of a file that failed is handed to the world.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rd {

class Engine;
class Object;
class Value;

struct ObjectTree {
  std::unique_ptr<Object> root;
  std::vector<std::unique_ptr<Object>> descendants;  // parents before children
};

class ContentLoader {
 public:
  // A scene file: {"objects": [entry, ...]}.
  static bool LoadScene(Engine& engine, const std::filesystem::path& file, std::vector<ObjectTree>& out,
                        std::string& error);
  // A template file: one object entry. `resourcePath` is how others name it.
  static bool LoadTemplate(Engine& engine, const std::filesystem::path& file, const std::string& resourcePath,
                           ObjectTree& out, std::string& error);
  // A dormant deep copy of `original` with its children and components;
  // references into the copied tree point at the copies.
  static ObjectTree Copy(const Object& original);
};

}  // namespace rd
