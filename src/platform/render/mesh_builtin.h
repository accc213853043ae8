// The built-in meshes (Cube, Plane, Sphere, Cylinder, Capsule) as plain
// triangle data, shared by every renderer: the GL renderer uploads them, the
// headless one counts their triangles so its figures match. Sizes are those
// render.h promises; the winding is outward (cross(b - a, c - a) points out of
// the surface), normals are smooth on curved surfaces and per face on flat
// ones.
//
// This file owns geometry only: no GL, no scene objects. The data is made
// once per process on first use and never changes.
#pragma once

#include "platform/render/render.h"

namespace rd {

// Null for MeshKind::Custom.
const MeshData* BuiltinMesh(MeshKind kind);

// Triangles of a built-in mesh; 0 for Custom.
int BuiltinTriangles(MeshKind kind);

}  // namespace rd
