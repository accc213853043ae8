#include "platform/render/mesh_builtin.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include <glm/geometric.hpp>

namespace rd {
namespace {

// Tri() fixes the winding from the vertex normals, so the generators below
// need not get every index order right by hand.
struct Builder {
  MeshData m;

  uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    const glm::vec3 normal = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(face, normal) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Rows of rings from top to bottom, each ring `segments` + 1 vertices (the
  // seam is duplicated for its uvs); consecutive rows are joined by quads.
  void JoinRows(int rows, int segments) {
    for (int r = 0; r + 1 < rows; ++r)
      for (int s = 0; s < segments; ++s) {
        const uint32_t a = r * (segments + 1) + s;
        const uint32_t b = a + segments + 1;
        Quad(a, a + 1, b + 1, b);
      }
  }
};

constexpr float kPi = std::numbers::pi_v<float>;

MeshData MakeCube() {
  Builder g;
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    const glm::vec3 c = f.n * 0.5f;
    const uint32_t a = g.Add(c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
    const uint32_t b = g.Add(c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
    const uint32_t d = g.Add(c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
    const uint32_t e = g.Add(c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
    g.Quad(a, b, d, e);
  }
  g.m.name = "Cube";
  return std::move(g.m);
}

// 10 x 10 units in one cell: shading and texture coordinates are worked out
// per pixel, so more cells would only cost triangles, and planes are what HP
// bars and mini-map blips are made of, thousands at a time.
MeshData MakePlane() {
  Builder g;
  constexpr int kCells = 1;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x)
      g.Add({x * 10.0f / kCells - 5.0f, 0, z * 10.0f / kCells - 5.0f}, {0, 1, 0}, {x / float(kCells), z / float(kCells)});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const uint32_t i = z * (kCells + 1) + x;
      g.Quad(i, i + 1, i + kCells + 2, i + kCells + 1);
    }
  g.m.name = "Plane";
  return std::move(g.m);
}

MeshData MakeSphere() {
  Builder g;
  constexpr int kRings = 8, kSegments = 16;
  for (int r = 0; r <= kRings; ++r) {
    const float theta = kPi * r / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * s / kSegments;
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      g.Add(n * 0.5f, n, {s / float(kSegments), 1 - r / float(kRings)});
    }
  }
  g.JoinRows(kRings + 1, kSegments);
  g.m.name = "Sphere";
  return std::move(g.m);
}

// Two hemispheres of radius 0.5 centred at y = +-0.5; the rows at the two
// equators are joined like any other, which makes the straight side.
MeshData MakeCapsule() {
  Builder g;
  constexpr int kHalfRings = 6, kSegments = 24;
  int rows = 0;
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r <= kHalfRings; ++r, ++rows) {
      const float theta = kPi * 0.5f * (half + r / float(kHalfRings));
      const float offset = half == 0 ? 0.5f : -0.5f;
      for (int s = 0; s <= kSegments; ++s) {
        const float phi = 2 * kPi * s / kSegments;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        const glm::vec3 p = n * 0.5f + glm::vec3(0, offset, 0);
        g.Add(p, n, {s / float(kSegments), (p.y + 1) * 0.5f});
      }
    }
  }
  g.JoinRows(rows, kSegments);
  g.m.name = "Capsule";
  return std::move(g.m);
}

MeshData MakeCylinder() {
  Builder g;
  constexpr int kSegments = 24;
  for (float y : {1.0f, -1.0f})
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * s / kSegments;
      const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
      g.Add(n * 0.5f + glm::vec3(0, y, 0), n, {s / float(kSegments), y > 0 ? 1.0f : 0.0f});
    }
  g.JoinRows(2, kSegments);
  for (float y : {1.0f, -1.0f}) {
    const glm::vec3 n(0, y, 0);
    const uint32_t centre = g.Add({0, y, 0}, n, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(g.m.positions.size());
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * s / kSegments;
      g.Add({std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n,
            {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    for (int s = 0; s < kSegments; ++s) g.Tri(centre, first + s, first + s + 1);
  }
  g.m.name = "Cylinder";
  return std::move(g.m);
}

}  // namespace

const MeshData* BuiltinMesh(MeshKind kind) {
  // Built on first use, kept for the life of the process: a few thousand
  // vertices shared by every renderer.
  static const std::array<MeshData, 5> meshes = {MakeCube(), MakePlane(), MakeSphere(), MakeCylinder(),
                                                 MakeCapsule()};
  const int k = static_cast<int>(kind);
  return k >= 0 && k < 5 ? &meshes[static_cast<size_t>(k)] : nullptr;
}

int BuiltinTriangles(MeshKind kind) {
  const MeshData* m = BuiltinMesh(kind);
  return m ? static_cast<int>(m->indices.size() / 3) : 0;
}

}  // namespace rd
