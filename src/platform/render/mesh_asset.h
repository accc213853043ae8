// Content meshes: small JSON files under content/ that describe a custom mesh
// (a cone, a wedge, a low-poly creep body) by its corner positions and its
// faces, so designers can author model parts without code. A MeshRenderer
// names one by resource path in its `meshAsset` field. The file format is in
// docs/content.md; in short:
//
//   { "positions": [[x, y, z], ...],          model units, y up
//     "faces": [[0, 1, 2], [0, 2, 3, 4], ...],  convex polygons, fanned into triangles
//     "normals": [[x, y, z], ...],            optional, one per position (smooth);
//                                              without them faces shade flat
//     "uvs": [[u, v], ...] }                   optional, one per position
//
// A mesh is read once per renderer: it is created through Renderer::CreateMesh
// under its resource path and found again by name afterwards. A missing or
// broken file is logged once (file, place inside it, what was expected) and
// shows as a unit cube, so a content fault is visible without stopping the
// game. A mesh file may be at most 1 MiB, with at most 65536 positions and
// 65536 faces of 3 to 256 corners; every number must fit a float. This file
// reads files through Resources and owns nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/render/render.h"

namespace rd {

class Resources;

// Parses the text of a mesh file; `where` (the file name) starts every error.
bool ParseMeshAsset(std::string_view text, const std::string& where, MeshData& out, std::string* error);

// The renderer's mesh for a resource path, loading it on first use (see above).
MeshRef ResolveMeshAsset(Renderer& renderer, Resources& resources, std::string_view resourcePath);

}  // namespace rd
