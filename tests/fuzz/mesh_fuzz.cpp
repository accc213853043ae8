/*
 * Parses the input as a mesh asset; a refusal must name fuzz.json, and a mesh that is accepted
 * must also pass IsValidMesh.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/render/mesh_asset.h"
#include "platform/render/render.h"

namespace rd::fuzz {

void RunMesh(std::span<const uint8_t> input) {
  MeshData mesh;
  std::string error;
  if (!ParseMeshAsset(AsText(input), "fuzz.json", mesh, &error)) return ExpectReason("mesh", error, "fuzz.json");
  Expect(IsValidMesh(mesh), "mesh", "a parsed mesh is one the renderer refuses");
}

}  // namespace rd::fuzz
