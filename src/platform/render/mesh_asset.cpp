#include "platform/render/mesh_asset.h"

#include "platform/content/resources.h"
#include "platform/core/log.h"
#include "platform/core/field_document.h"
#include "platform/core/value.h"
#include "platform/render/mesh_builtin.h"

namespace rd {
namespace {

// Low-poly model parts are a few hundred corners; the bounds are far above
// any of them and keep a stray export from taking the game's memory.
constexpr size_t kMaxPositions = 65536;
constexpr size_t kMaxFaces = 65536;
constexpr size_t kMaxFaceCorners = 256;
constexpr DocumentFormat kMeshFormat{"a mesh file", size_t{1} << 20};

// The file as written. Faces are kept flat (every corner in one list, each
// face's count in another) so reading costs two growing lists, not one per
// face; corners are checked against the positions once the whole file is
// read, since "faces" may come before "positions".
struct MeshFile {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> corners;
  std::vector<uint32_t> faceSizes;
};

bool ReadFaces(MeshFile& m, const Value& faces, ReadContext& ctx) {
  if (!faces.IsArray()) return ctx.Fail("an array of faces (arrays of position indices)");
  for (size_t f = 0; f < faces.size(); ++f) {
    const Value& face = faces[f];
    ScopedPath fp(ctx, IndexPart(f));
    if (!face.IsArray() || face.size() < 3 || face.size() > kMaxFaceCorners) {
      ctx.Fail("an array of 3 to " + std::to_string(kMaxFaceCorners) + " position indices");
      ctx.NoteFound(face);
      return false;
    }
    for (size_t c = 0; c < face.size(); ++c) {
      const Value& v = face[c];
      if (!v.IsInt() || v.AsInt() < 0 || v.AsInt() >= static_cast<int64_t>(kMaxPositions)) {
        ScopedPath cp(ctx, IndexPart(c));
        ctx.Fail("a position index from 0 to " + std::to_string(kMaxPositions - 1));
        ctx.NoteFound(v);
        return false;
      }
      m.corners.push_back(static_cast<uint32_t>(v.AsInt()));
    }
    m.faceSizes.push_back(static_cast<uint32_t>(face.size()));
  }
  return true;
}

void DescribeMesh(Fields<MeshFile>& f) {
  f.Named("a mesh").Ignore("comment");
  f.Add("positions", &MeshFile::positions).Required("an array of points").Items(0, kMaxPositions);
  f.Custom("faces", ReadFaces).Required("a non-empty array of faces (arrays of position indices)").Items(1, kMaxFaces);
  f.Add("normals", &MeshFile::normals).Items(0, kMaxPositions);
  f.Add("uvs", &MeshFile::uvs).Items(0, kMaxPositions);
  f.Check([](MeshFile& m, ReadContext& ctx) {
    const size_t n = m.positions.size();
    const std::string each = "one per position (" + std::to_string(n) + "), found ";
    if (!m.normals.empty() && m.normals.size() != n)
      return ctx.FailBelow("normals", each + std::to_string(m.normals.size()));
    if (!m.uvs.empty() && m.uvs.size() != n) return ctx.FailBelow("uvs", each + std::to_string(m.uvs.size()));
    size_t at = 0;
    for (size_t f = 0; f < m.faceSizes.size(); ++f)
      for (uint32_t c = 0; c < m.faceSizes[f]; ++c, ++at)
        if (m.corners[at] >= n)
          return ctx.FailBelow("faces" + IndexPart(f) + IndexPart(c),
                               "a position index from 0 to " + std::to_string(n == 0 ? 0 : n - 1) + ", found " +
                                   std::to_string(m.corners[at]));
    return true;
  });
}

const TypeInfo& MeshType() {
  // Built on first use; lives for the process.
  static const TypeInfo type = DescribeType<MeshFile>(DescribeMesh);
  return type;
}

}  // namespace

bool ParseMeshAsset(std::string_view text, const std::string& where, MeshData& out, std::string* error) {
  std::string why;
  MeshFile file;
  if (!ReadDocument(text, where, kMeshFormat, MeshType(), file, why)) {
    if (error) *error = std::move(why);
    return false;
  }
  MeshData m;
  m.positions = std::move(file.positions);
  m.normals = std::move(file.normals);
  m.uvs = std::move(file.uvs);
  m.indices.reserve(3 * (file.corners.size() - 2 * file.faceSizes.size()));
  // A fan from the first corner: right for the convex polygons low-poly
  // models are made of, and it keeps the face's winding.
  size_t at = 0;
  for (uint32_t size : file.faceSizes) {
    for (uint32_t c = 1; c + 1 < size; ++c)
      m.indices.insert(m.indices.end(), {file.corners[at], file.corners[at + c], file.corners[at + c + 1]});
    at += size;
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
    ok = ReadDocumentText(*file, kMeshFormat, text, error) && ParseMeshAsset(text, file->string(), mesh, &error);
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
