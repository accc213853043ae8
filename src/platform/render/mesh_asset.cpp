#include "platform/render/mesh_asset.h"

#include "platform/content/resources.h"
#include "platform/core/log.h"
#include "platform/core/value.h"
#include "platform/render/mesh_builtin.h"

namespace rd {
namespace {

struct Reader {
  const std::string& where;
  std::string* error;

  bool Fail(const std::string& path, const std::string& what) {
    if (error) *error = where + ": " + path + ": " + what;
    return false;
  }

  template <int N>
  bool Vectors(const Value& root, const char* key, bool required, std::vector<glm::vec<N, float>>& out) {
    const Value* list = root.Find(key);
    if (!list) return required ? Fail(key, "missing; expected an array of points") : true;
    if (!list->IsArray()) return Fail(key, std::string("expected an array, found ") + list->Describe());
    for (size_t i = 0; i < list->size(); ++i) {
      const Value& v = (*list)[i];
      const std::string at = std::string(key) + "[" + std::to_string(i) + "]";
      if (!v.IsArray() || v.size() != N) return Fail(at, "expected an array of " + std::to_string(N) + " numbers");
      glm::vec<N, float> p;
      for (int c = 0; c < N; ++c) {
        if (!v[c].IsNumber()) return Fail(at + "[" + std::to_string(c) + "]", "expected a number");
        p[c] = static_cast<float>(v[c].AsDouble());
      }
      out.push_back(p);
    }
    return true;
  }
};

}  // namespace

bool ParseMeshAsset(std::string_view text, const std::string& where, MeshData& out, std::string* error) {
  Value root;
  std::string jsonError;
  if (!ParseJson(text, root, jsonError)) {
    if (error) *error = where + ": not valid JSON: " + jsonError;
    return false;
  }
  Reader r{where, error};
  if (!root.IsObject()) return r.Fail("(top)", std::string("expected an object, found ") + root.Describe());
  for (const auto& [key, value] : root.members())
    if (key != "positions" && key != "faces" && key != "normals" && key != "uvs" && key != "comment")
      return r.Fail(key, "unknown key; expected positions, faces, normals, uvs or comment");
  MeshData m;
  if (!r.Vectors<3>(root, "positions", true, m.positions)) return false;
  if (!r.Vectors<3>(root, "normals", false, m.normals)) return false;
  if (!r.Vectors<2>(root, "uvs", false, m.uvs)) return false;
  const size_t n = m.positions.size();
  if (!m.normals.empty() && m.normals.size() != n)
    return r.Fail("normals", "expected one per position (" + std::to_string(n) + "), found " +
                                 std::to_string(m.normals.size()));
  if (!m.uvs.empty() && m.uvs.size() != n)
    return r.Fail("uvs", "expected one per position (" + std::to_string(n) + "), found " + std::to_string(m.uvs.size()));
  const Value* faces = root.Find("faces");
  if (!faces || !faces->IsArray() || faces->size() == 0)
    return r.Fail("faces", "expected a non-empty array of faces (arrays of position indices)");
  for (size_t f = 0; f < faces->size(); ++f) {
    const Value& face = (*faces)[f];
    const std::string at = "faces[" + std::to_string(f) + "]";
    if (!face.IsArray() || face.size() < 3) return r.Fail(at, "expected an array of 3 or more position indices");
    std::vector<uint32_t> corners;
    for (size_t c = 0; c < face.size(); ++c) {
      const Value& v = face[c];
      if (!v.IsInt() || v.AsInt() < 0 || static_cast<size_t>(v.AsInt()) >= n)
        return r.Fail(at + "[" + std::to_string(c) + "]",
                      "expected a position index from 0 to " + std::to_string(n == 0 ? 0 : n - 1));
      corners.push_back(static_cast<uint32_t>(v.AsInt()));
    }
    // A fan from the first corner: right for the convex polygons low-poly
    // models are made of, and it keeps the face's winding.
    for (size_t c = 1; c + 1 < corners.size(); ++c)
      m.indices.insert(m.indices.end(), {corners[0], corners[c], corners[c + 1]});
  }
  out = std::move(m);
  return true;
}

MeshRef ResolveMeshAsset(Renderer& renderer, Resources& resources, std::string_view resourcePath) {
  if (MeshId id = renderer.FindMesh(resourcePath)) return MeshRef::Custom(id);
  std::string error, text;
  MeshData mesh;
  bool ok = false;
  if (auto file = resources.Resolve(resourcePath, {".json"}, &error)) {
    ok = resources.ReadText(*file, text, &error) && ParseMeshAsset(text, file->string(), mesh, &error);
  }
  if (!ok) {
    Log::Write("Mesh '" + std::string(resourcePath) + "' shows as a cube: " + error);
    mesh = *BuiltinMesh(MeshKind::Cube);
  }
  mesh.name = std::string(resourcePath);
  const MeshId id = renderer.CreateMesh(mesh);
  return id ? MeshRef::Custom(id) : MeshRef(MeshKind::Cube);
}

}  // namespace rd
