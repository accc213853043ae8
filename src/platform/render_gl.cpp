/*
 * Records a frame's cameras, meshes, lines and particles, then replays them with OpenGL. Draw
 * calls between BeginFrame and EndFrame only fill lists; EndFrame clears the window, sorts the
 * cameras by depth and has RenderCamera go through the same lists once per camera: opaque meshes,
 * blended meshes, lines, then particles. Two shader programs share the work: DrawMeshNow uses the
 * lit one for uploaded meshes, DrawQuads the unlit one for lines and particles, which are turned
 * into world-space triangles per camera. Textures and meshes live in maps behind ids, with a white
 * or soft-dot texture standing in where none is found.
 */
#include "platform/render_gl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <numbers>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/desktop_window.h"
#include "platform/log.h"
#include "platform/file_bytes.h"

namespace rd {
namespace {

// Build uploads these bytes as they are and takes the attribute offsets from offsetof, so fields
// may move, but a new or retyped field also needs its attribute call and its shader input.
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

// Built-in geometry before upload. Tri() fixes the winding from the vertex
// normals, so the generators below need not get every index order right by
// hand: cross(b - a, c - a) must point the way the normals do.
struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;

  // Returns the new vertex's index for use in Tri and Quad. Equal vertices are not merged, which
  // lets faces that meet at an edge keep separate normals and uvs.
  uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const glm::vec3 face = glm::cross(vertices[b].position - vertices[a].position,
                                      vertices[c].position - vertices[a].position);
    const glm::vec3 normal = vertices[a].normal + vertices[b].normal + vertices[c].normal;
    // The summed normals stand for the side that should face out. A zero-area triangle, as at a
    // sphere's pole, gives a dot of about 0; its order does not matter because it covers no
    // pixels.
    if (glm::dot(face, normal) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  }
  // The corners must run around the outline, in either direction: the split is along a-c, so a
  // crossed order would make the two triangles overlap.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
};

constexpr float kPi = std::numbers::pi_v<float>;

// Each face gets four vertices of its own, 24 in all, so the normals stay flat and each side shows
// the whole texture.
Geometry MakeCube() {
  Geometry g;
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    // The face centre; the corners lie half a unit from it along u and v. For the +x face, a is
    // (0.5, -0.5, -0.5) and d, diagonally opposite, is (0.5, 0.5, 0.5).
    const glm::vec3 c = f.n * 0.5f;
    const uint32_t a = g.Add(c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
    const uint32_t b = g.Add(c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
    const uint32_t d = g.Add(c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
    const uint32_t e = g.Add(c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
    g.Quad(a, b, d, e);
  }
  return g;
}

// 10 x 10 units in 10 x 10 cells, so vertex lighting and texture tiling have
// the same resolution the game's range indicators and platforms were made for.
Geometry MakePlane() {
  Geometry g;
  constexpr int kCells = 10;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x)
      g.Add({x - 5.0f, 0, z - 5.0f}, {0, 1, 0}, {x / float(kCells), z / float(kCells)});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // A row holds 11 vertices for its 10 cells. Cell x = 2, z = 1 starts at 13, and its outline
      // is 13, 14, 25, 24.
      const uint32_t i = z * (kCells + 1) + x;
      g.Quad(i, i + 1, i + kCells + 2, i + kCells + 1);
    }
  return g;
}

// Rows of rings from top to bottom, each ring `segments` + 1 vertices (the
// seam is duplicated for its uvs); consecutive rows are joined by quads.
void JoinRows(Geometry& g, int rows, int segments) {
  // Indices are counted from 0, so the rows must be the first vertices in g; MakeCylinder
  // therefore adds its caps after this call. Fewer than two rows join nothing.
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      // With 32 segments a row is 33 vertices long: r = 1, s = 2 gives a = 35 and b = 68, the
      // vertex straight below it.
      const uint32_t a = r * (segments + 1) + s;
      const uint32_t b = a + segments + 1;
      g.Quad(a, a + 1, b + 1, b);
    }
}

Geometry MakeSphere() {
  Geometry g;
  constexpr int kRings = 16, kSegments = 32;
  for (int r = 0; r <= kRings; ++r) {
    // Runs from 0 at the top pole to pi at the bottom; r = 8 is the equator, where v is 0.5. The
    // first and last rows shrink to a point but keep 33 vertices, so JoinRows needs no special
    // case.
    const float theta = kPi * r / kRings;
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * s / kSegments;
      const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      g.Add(n * 0.5f, n, {s / float(kSegments), 1 - r / float(kRings)});
    }
  }
  JoinRows(g, kRings + 1, kSegments);
  return g;
}

// Two hemispheres of radius 0.5 centred at y = +-0.5; the rows at the two
// equators are joined like any other, which makes the straight side.
Geometry MakeCapsule() {
  Geometry g;
  constexpr int kHalfRings = 8, kSegments = 32;
  int rows = 0;
  for (int half = 0; half < 2; ++half) {
    for (int r = 0; r <= kHalfRings; ++r, ++rows) {
      // The first half covers 0 to pi/2 and the second pi/2 to pi. Both equator rows thus have the
      // same horizontal normals, and the side between them is shaded as a straight wall.
      const float theta = kPi * 0.5f * (half + r / float(kHalfRings));
      const float offset = half == 0 ? 0.5f : -0.5f;
      for (int s = 0; s <= kSegments; ++s) {
        const float phi = 2 * kPi * s / kSegments;
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        const glm::vec3 p = n * 0.5f + glm::vec3(0, offset, 0);
        // Height runs from -1 to 1, so v follows height rather than angle: the upper equator at y
        // = 0.5 gets 0.75, and the texture is not squeezed on the side.
        g.Add(p, n, {s / float(kSegments), (p.y + 1) * 0.5f});
      }
    }
  }
  JoinRows(g, rows, kSegments);
  return g;
}

Geometry MakeCylinder() {
  Geometry g;
  constexpr int kSegments = 32;
  for (int s = 0; s <= kSegments; ++s) {
    const float phi = 2 * kPi * s / kSegments;
    const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
    // The upper ring of the wall, radius 0.5 at y = 1. It goes in before the lower one to give
    // JoinRows its row order.
    g.Add(n * 0.5f + glm::vec3(0, 1, 0), n, {s / float(kSegments), 1});
  }
  for (int s = 0; s <= kSegments; ++s) {
    const float phi = 2 * kPi * s / kSegments;
    const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
    g.Add(n * 0.5f - glm::vec3(0, 1, 0), n, {s / float(kSegments), 0});
  }
  JoinRows(g, 2, kSegments);
  for (float y : {1.0f, -1.0f}) {
    // The caps repeat the rim with vertical normals; sharing the wall's vertices would round off
    // the shading at the edge.
    const glm::vec3 n(0, y, 0);
    const uint32_t centre = g.Add({0, y, 0}, n, {0.5f, 0.5f});
    // Index of the first rim vertex, taken after the centre was added and before the rim is.
    const uint32_t first = static_cast<uint32_t>(g.vertices.size());
    for (int s = 0; s <= kSegments; ++s) {
      const float phi = 2 * kPi * s / kSegments;
      g.Add({std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f}, n,
            {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    // The same fan order serves both caps, since Tri swaps the corners on the one where they would
    // face inwards.
    for (int s = 0; s < kSegments; ++s) g.Tri(centre, first + s, first + s + 1);
  }
  return g;
}

// Custom meshes: missing normals become face normals on unshared vertices
// (flat shading; smoothing across a mesh's hard edges would smear them) and
// missing uvs become zero.
Geometry FromMeshData(const MeshData& m) {
  Geometry g;
  // With normals given, vertices stay shared and indices are taken over unchanged. Normals must be
  // as long as positions, and uvs as long or empty, because the loop indexes them without a check.
  if (!m.normals.empty()) {
    g.vertices.reserve(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i)
      g.vertices.push_back({m.positions[i], m.normals[i], m.uvs.empty() ? glm::vec2(0) : m.uvs[i]});
    g.indices = m.indices;
    return g;
  }
  // The bound t + 2 skips an incomplete triangle at the end: 7 indices give two triangles and the
  // last index is left out.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
    glm::vec3 n = glm::cross(m.positions[ib] - m.positions[ia], m.positions[ic] - m.positions[ia]);
    const float len = glm::length(n);
    // A zero-area triangle has no direction, and dividing by its length would put NaN in the
    // normal; it gets straight up instead.
    n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    for (uint32_t i : {ia, ib, ic}) {
      // Each corner becomes a new vertex, so the indices simply count 0, 1, 2 and so on. The
      // corner order is kept, and with it the mesh's own winding.
      g.indices.push_back(static_cast<uint32_t>(g.vertices.size()));
      g.vertices.push_back({m.positions[i], n, m.uvs.empty() ? glm::vec2(0) : m.uvs[i]});
    }
  }
  return g;
}

// The text starts right after the opening parenthesis because #version has to come before anything
// but blanks and comments. The normal leaves here with arbitrary length; the fragment shader
// normalises it.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;  // xy scale, zw offset
out vec3 vNormal;
out vec2 vUv;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
}
)";

// Light scales the colour from uAmbient, for faces turned away, up to 1 for faces straight towards
// uLight. Alpha is left out of it, so shading does not change how transparent a mesh is.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLight;
uniform float uAmbient;
out vec4 oColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;  // two-sided custom meshes light their back like their front
  float diffuse = max(dot(n, uLight), 0.0);
  vec4 c = uColor * texture(uTexture, vUv);
  oColor = vec4(c.rgb * (uAmbient + (1.0 - uAmbient) * diffuse), c.a);
}
)";

// Positions arrive in world space, already turned towards the camera by RenderCamera, so there is
// no model matrix.
constexpr const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

constexpr const char* kQuadFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = vColor * texture(uTexture, vUv); }
)";

// The vertex lambda in RenderCamera, the attribute offsets in the constructor and the vertex count
// in DrawQuads all depend on this layout and must change together.
constexpr int kQuadFloats = 9;  // position 3, uv 2, colour 4

// A failed compile is logged but the shader is still returned; linking with it then fails and Link
// logs that as well. Neither stops the program.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    Log::Write(std::string("Renderer: shader does not compile: ") + text);
  }
  return s;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them when the program itself is
  // deleted, so the destructor need not know them.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    Log::Write(std::string("Renderer: shader program does not link: ") + text);
  }
  return p;
}

// Takes tightly packed RGBA rows, bottom row first, and leaves the new texture bound. The caller
// must delete the returned name.
GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // GL's default minifying filter expects mipmaps; without this line a texture that has none
    // would count as incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

void SetBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      break;
    case BlendMode::AlphaBlend:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that drawing over an opaque window keeps it opaque: source
      // 0.5 over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      // Adds the colour scaled by its alpha and leaves the window's alpha as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
}

// det(M) times the inverse transpose of M: the normal matrix without a
// division, so a flattened transform (a scale of 0 on one axis) still lights
// the faces that remain. The sign keeps normals outward under mirroring.
glm::mat3 NormalMatrix(const glm::mat3& m) {
  // For a scale of (2, 1, 0) the columns are 0, 0 and (0, 0, 2): z normals survive and the
  // collapsed sides vanish. The length of 2 does no harm, as the fragment shader normalises.
  glm::mat3 cof(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
  return glm::determinant(m) < 0 ? -cof : cof;
}

}  // namespace

// What a camera's draws need from it, computed once per camera.
struct GlRenderer::CameraPass {
  glm::mat4 viewProjection;
  bool projectionMirrors = false;  // det(P) < 0: a right-handed projection
  bool orthographic = false;
  glm::vec3 position, forward, right, up;  // world space

  // Normalised device depth: larger is farther, for perspective and
  // orthographic cameras alike; points behind the camera sort first.
  float Depth(glm::vec3 world) const {
    // Points within the view have depths from -1 to 1, so 2 places a point behind the camera ahead
    // of them in the far-to-near order. Testing w also avoids a division by 0.
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1);
    return clip.w > 0 ? clip.z / clip.w : 2.0f;
  }
  // Unit vector from a point towards the viewer.
  glm::vec3 ToEye(glm::vec3 world) const {
    // An orthographic camera's sight lines are parallel, so the direction is the same for each
    // point.
    if (orthographic) return -forward;
    const glm::vec3 d = position - world;
    const float len = glm::length(d);
    // A point at the eye itself has no direction; the fallback avoids dividing by 0.
    return len > 1e-6f ? d / len : -forward;
  }
};

// Points from the surface towards the light, as the shader's dot(n, uLight) requires.
glm::vec3 GlRenderer::LightDirection() { return glm::normalize(glm::vec3(0.4f, 0.8f, -0.45f)); }

// Makes GL calls from the start, so a context must be current on this thread before construction.
GlRenderer::GlRenderer(const DesktopWindow& window) : window_(window) {
  meshProgram_ = Link(kMeshVertex, kMeshFragment);
  quadProgram_ = Link(kQuadVertex, kQuadFragment);
  uniforms_.mvp = glGetUniformLocation(meshProgram_, "uMvp");
  uniforms_.normalMatrix = glGetUniformLocation(meshProgram_, "uNormalMatrix");
  uniforms_.uvTransform = glGetUniformLocation(meshProgram_, "uUvTransform");
  uniforms_.color = glGetUniformLocation(meshProgram_, "uColor");
  uniforms_.viewProjection = glGetUniformLocation(quadProgram_, "uViewProjection");
  // glUniform writes to the program in use, and the values stay with that program. The light,
  // ambient and texture unit are therefore set once here, and draws send only what changes.
  glUseProgram(meshProgram_);
  glUniform1i(glGetUniformLocation(meshProgram_, "uTexture"), 0);
  const glm::vec3 light = LightDirection();
  glUniform3fv(glGetUniformLocation(meshProgram_, "uLight"), 1, glm::value_ptr(light));
  glUniform1f(glGetUniformLocation(meshProgram_, "uAmbient"), kAmbient);
  glUseProgram(quadProgram_);
  glUniform1i(glGetUniformLocation(quadProgram_, "uTexture"), 0);
  glUseProgram(0);

  // Find uses the mesh kind's integer value as an index into builtins_, so this order must match
  // the enum's.
  const Geometry shapes[] = {MakeCube(), MakePlane(), MakeSphere(), MakeCylinder(), MakeCapsule()};
  for (int k = 0; k < 5; ++k) {
    MeshData d;
    for (const Vertex& v : shapes[k].vertices) {
      d.positions.push_back(v.position);
      d.normals.push_back(v.normal);
      d.uvs.push_back(v.uv);
    }
    // The shapes pass through MeshData so that Build serves built-in and custom meshes alike. They
    // carry normals, so FromMeshData keeps their shared vertices and the winding Tri chose.
    d.indices = shapes[k].indices;
    // Built one-sided: back faces are culled, so the plane shows from above only.
    builtins_[k] = Build(d, false);
  }

  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  // The vertex array remembers the buffer and layout set below; DrawQuads just binds it and
  // refills the buffer.
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  // 36 bytes a vertex, with position at byte 0, uv at 12 and colour at 20.
  const GLsizei stride = kQuadFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  // Sampling white multiplies by 1, so untextured meshes and lines can use the same shaders as
  // textured ones.
  whiteTexture_ = MakeTexture(1, 1, white, false);
  constexpr int kDot = 64;
  // Starts as opaque white; the loop changes alpha alone, so the dot takes its tint from the
  // particle's colour.
  std::vector<uint8_t> dot(kDot * kDot * 4, 255);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      // Pixel centres mapped to -1..1: x = 0 gives about -0.984 and x = 63 about 0.984, which
      // keeps the dot symmetric.
      const float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1 - r, 0.0f, 1.0f);
      // A smooth falloff, flat at the centre and at the rim. At r = 0.5, a is 0.5 and the alpha
      // 128; in the corners r exceeds 1 and the clamp makes it 0.
      dot[(y * kDot + x) * 4 + 3] = static_cast<uint8_t>(std::lround(255 * a * a * (3 - 2 * a)));
    }
  dotTexture_ = MakeTexture(kDot, kDot, dot.data(), true);
}

// The GL context must still be current here, or these deletes have nothing to act on.
GlRenderer::~GlRenderer() {
  auto drop = [](GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  };
  for (GpuMesh& m : builtins_) drop(m);
  for (auto& [id, m] : custom_) drop(m);
  for (auto& [name, t] : textures_) glDeleteTextures(1, &t.gl);
  glDeleteTextures(1, &whiteTexture_);
  glDeleteTextures(1, &dotTexture_);
  glDeleteVertexArrays(1, &quadVao_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(quadProgram_);
}

glm::ivec2 GlRenderer::ScreenSize() const { return window_.DrawableSize(); }

// ---- resources -------------------------------------------------------------

const Texture* GlRenderer::Upload(std::string_view name, const std::filesystem::path& file,
                                  std::span<const uint8_t> bytes, std::string* error, const std::string& what) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, which is what MakeTexture
  // expects. A failed decode returns before textures_ is touched, so an existing entry keeps its
  // picture.
  uint8_t* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    if (error) *error = what + ": cannot decode the picture (" + stbi_failure_reason() + ")";
    return nullptr;
  }
  // GL's rows run bottom to top, the file's top to bottom; flipping here
  // puts uv (0, 0) at the picture's bottom-left as the game's uvs expect.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> flipped(row * h);
  // With h = 3, row 0 is filled from row 2, row 1 from row 1 and row 2 from row 0.
  for (int y = 0; y < h; ++y) std::copy_n(pixels + row * (h - 1 - y), row, flipped.data() + row * y);
  stbi_image_free(pixels);

  auto it = textures_.find(name);
  if (it == textures_.end()) {
    TextureEntry e;
    e.texture.id = nextTexture_++;
    e.texture.name = std::string(name);
    it = textures_.emplace(e.texture.name, std::move(e)).first;
    // byId_ keeps the entry's address, as do callers through the returned pointer, so entries in
    // textures_ must not move when others are added.
    byId_[it->second.texture.id] = &it->second;
  }
  TextureEntry& e = it->second;
  // A name that is already known keeps its id and its Texture object and just gets the new
  // picture, so ids held by materials show it from then on.
  if (e.gl) glDeleteTextures(1, &e.gl);
  e.gl = MakeTexture(w, h, flipped.data(), true);
  e.texture.width = w;
  e.texture.height = h;
  // Empty for a picture from memory; LoadTexture relies on that to tell the two kinds apart.
  e.file = file;
  return &e.texture;
}

const Texture* GlRenderer::LoadTexture(const std::filesystem::path& file, std::string_view name,
                                       std::string* error) {
  // Without a name the file's stem is the key, so a/tree.png and b/tree.png both want "tree", and
  // the second one to load is refused with an error.
  const std::string key = name.empty() ? file.stem().string() : std::string(name);
  // Only an entry that came from a file counts as taken. The same path returns it without reading
  // the disk again; an entry made from memory falls through and Upload replaces its picture.
  if (auto it = textures_.find(key); it != textures_.end() && !it->second.file.empty()) {
    if (it->second.file == file) return &it->second.texture;
    if (error) *error = file.string() + ": texture name \"" + key + "\" is already used by " + it->second.file.string();
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, error)) return nullptr;
  return Upload(key, file, bytes, error, file.string());
}

const Texture* GlRenderer::LoadTextureFromMemory(std::span<const uint8_t> bytes, std::string_view name,
                                                 std::string* error) {
  // No check for a name in use: this replaces whatever picture the name had, even one from a file.
  // The empty path lets a later LoadTexture replace it in turn.
  return Upload(name, {}, bytes, error, "picture \"" + std::string(name) + "\"");
}

const Texture* GlRenderer::FindTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : &it->second.texture;
}

const Texture* GlRenderer::GetTexture(TextureId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : &it->second->texture;
}

unsigned GlRenderer::GlTextureName(TextureId id) const {
  auto it = byId_.find(id);
  // GL never hands out 0 as a texture name, so 0 can mean "no such id" to TextureOrWhite and
  // RenderCamera.
  return it == byId_.end() ? 0 : it->second->gl;
}

unsigned GlRenderer::TextureOrWhite(TextureId id) const {
  const unsigned t = GlTextureName(id);
  return t ? t : whiteTexture_;
}

GlRenderer::GpuMesh GlRenderer::Build(const MeshData& data, bool twoSided) const {
  GpuMesh m;
  m.twoSided = twoSided;
  if (data.positions.empty()) return m;
  const Geometry g = FromMeshData(data);
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  // Bound before the buffers because it records the element buffer binding and the attribute
  // pointers made while it is bound.
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
               g.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // Unbound so that a later element buffer binding does not end up in this mesh's vertex array.
  glBindVertexArray(0);
  // Counted from the converted geometry, which may be shorter than data.indices when FromMeshData
  // skipped an incomplete triangle.
  m.indexCount = static_cast<int>(g.indices.size());
  return m;
}

MeshId GlRenderer::CreateMesh(const MeshData& mesh) {
  // An id of 0 tells the caller that the mesh was refused.
  if (!IsValidMesh(mesh)) return 0;
  const MeshId id = nextMesh_++;
  // Custom meshes skip Tri, so their winding may face either way; building them two-sided draws
  // both faces, and the shader turns the normal for the back.
  custom_.emplace(id, Build(mesh, true));
  return id;
}

const GlRenderer::GpuMesh* GlRenderer::Find(MeshRef mesh) const {
  if (mesh.kind != MeshKind::Custom) {
    const int k = static_cast<int>(mesh.kind);
    // The range check turns an unexpected kind into null, which DrawMesh counts as dropped,
    // instead of reading past builtins_.
    return k >= 0 && k < 5 ? &builtins_[k] : nullptr;
  }
  auto it = custom_.find(mesh.custom);
  return it == custom_.end() ? nullptr : &it->second;
}

// ---- frame recording -------------------------------------------------------

void GlRenderer::BeginFrame() {
  // Read before stats_ is reset below. If two draws were refused between frames, the new frame
  // starts with dropped = 2.
  const int droppedOutside = stats_.dropped;  // calls made since the last frame closed
  // The lists are emptied here and not in EndFrame, so a frame's draws stay in memory until the
  // next one begins.
  cameras_.clear();
  meshes_.clear();
  lines_.clear();
  particleBatches_.clear();
  frameParticles_.clear();
  stats_ = RenderStats{};
  stats_.dropped = droppedOutside;
  inFrame_ = true;
}

void GlRenderer::AddCamera(const CameraView& camera) {
  if (!inFrame_) {
    ++stats_.dropped;
    return;
  }
  cameras_.push_back(camera);
}

bool GlRenderer::Accept(int layer) {
  // RenderCamera shifts a 32-bit mask by the layer, and a shift outside 0 to 31 is undefined, so
  // such draws are refused here and need no check there.
  if (!inFrame_ || layer < 0 || layer > 31) {
    ++stats_.dropped;
    return false;
  }
  return true;
}

void GlRenderer::DrawMesh(MeshRef mesh, const glm::mat4& model, const MaterialParams& material, int layer) {
  if (!Accept(layer)) return;
  // Refuses an unknown mesh while recording. The draw keeps the reference and not the GPU mesh, so
  // DrawMeshNow looks it up again.
  if (!Find(mesh)) {
    ++stats_.dropped;
    return;
  }
  meshes_.push_back({mesh, model, material, layer});
  ++stats_.meshes;
}

void GlRenderer::DrawLine(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width, int layer) {
  if (!Accept(layer)) return;
  lines_.push_back({a, b, color, width, layer});
  ++stats_.lines;
}

void GlRenderer::DrawParticles(std::span<const Particle> particles, TextureId texture, BlendMode blend,
                               int layer) {
  if (!Accept(layer)) return;
  // The batch stores an offset, since frameParticles_ may move its memory as later batches are
  // added. It must be taken before the insert: batches of 3 and 5 particles start at 0 and 3.
  particleBatches_.push_back({frameParticles_.size(), particles.size(), texture, blend, layer});
  frameParticles_.insert(frameParticles_.end(), particles.begin(), particles.end());
  ++stats_.particleBatches;
  stats_.particles += static_cast<int>(particles.size());
}

// ---- frame rendering -------------------------------------------------------

void GlRenderer::EndFrame() {
  // Without a matching BeginFrame nothing is drawn and the last statistics stay as they were.
  if (!inFrame_) return;
  inFrame_ = false;
  const glm::ivec2 screen = ScreenSize();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen.x, screen.y);
  // glClear obeys the scissor and the write masks, so all three are reset before it; otherwise
  // leftover state could keep part of the old frame. Parts of the window no camera covers stay
  // black.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Lower depth renders first, so a higher one draws over it. The stable sort keeps cameras of
  // equal depth in the order they were added.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const CameraView& l, const CameraView& r) { return l.depth < r.depth; });
  for (const CameraView& cam : cameras_) RenderCamera(cam, screen);

  // Puts back plain state, so code that draws after the frame does not inherit the last camera's
  // scissor, blending or culling.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
  stats_.cameras = static_cast<int>(cameras_.size());
  // The finished counts are kept for readers while stats_ restarts from zero, to count calls
  // refused before the next BeginFrame.
  lastStats_ = stats_;
  stats_ = RenderStats{};
}

void GlRenderer::RenderCamera(const CameraView& cam, glm::ivec2 screen) {
  const uint32_t mask = cam.cullingMask;
  auto seen = [mask](int layer) { return (mask >> layer) & 1u; };
  // Counted per camera and before the viewport test: a mesh seen by two cameras adds 2, even if
  // one of them has an empty viewport.
  for (const MeshDraw& d : meshes_) stats_.rendered += seen(d.layer);
  for (const LineDraw& d : lines_) stats_.rendered += seen(d.layer);
  for (const ParticleDraw& d : particleBatches_) stats_.rendered += seen(d.layer);

  // Rounds the edges and not the width, so that neighbouring viewports meet. In a window 101 wide,
  // two halves both put the shared edge at 51: one covers 0 to 51, the other 51 to 101.
  const int x0 = std::clamp(static_cast<int>(std::lround(cam.viewport.x * screen.x)), 0, screen.x);
  const int y0 = std::clamp(static_cast<int>(std::lround(cam.viewport.y * screen.y)), 0, screen.y);
  const int x1 = std::clamp(static_cast<int>(std::lround((cam.viewport.x + cam.viewport.w) * screen.x)), 0, screen.x);
  const int y1 = std::clamp(static_cast<int>(std::lround((cam.viewport.y + cam.viewport.h) * screen.y)), 0, screen.y);
  // An empty rectangle ends the work before any clear, leaving what earlier cameras drew.
  if (x1 <= x0 || y1 <= y0) return;
  glViewport(x0, y0, x1 - x0, y1 - y0);
  // The viewport does not limit glClear; the scissor does, and keeps this camera from wiping the
  // others' areas.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glDepthMask(GL_TRUE);
  switch (cam.clear) {
    case ClearFlags::Skybox:
    case ClearFlags::Color:
      glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, cam.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::Nothing:
      break;
  }

  CameraPass pass;
  pass.viewProjection = cam.projection * cam.view;
  pass.projectionMirrors = glm::determinant(cam.projection) < 0;
  const glm::mat4& p = cam.projection;
  // glm indexes column first, so these are the z and constant terms of clip w. A perspective
  // projection takes w from z and has no constant; an orthographic one has the constant alone.
  pass.orthographic = p[2][3] == 0 && p[3][3] != 0;
  // Which way the camera looks in its own space: +z for left-handed
  // projections (the Camera component's), -z for right-handed ones.
  const float ahead = pass.orthographic ? (p[2][2] >= 0 ? 1.0f : -1.0f) : (p[2][3] >= 0 ? 1.0f : -1.0f);
  // The inverse view maps camera space to world space, so its columns are the camera's right and
  // up axes and, last, its position.
  const glm::mat4 inv = glm::inverse(cam.view);
  pass.position = glm::vec3(inv[3]);
  // The w of 0 makes this a direction, so the camera's position is not added.
  pass.forward = glm::normalize(glm::vec3(inv * glm::vec4(0, 0, ahead, 0)));
  pass.right = glm::normalize(glm::vec3(inv[0]));
  pass.up = glm::normalize(glm::vec3(inv[1]));

  glEnable(GL_DEPTH_TEST);
  // With less-or-equal, a surface at exactly the same depth as an earlier one is drawn over it, so
  // submission order decides.
  glDepthFunc(GL_LEQUAL);

  // Opaque meshes in submission order, writing depth.
  glUseProgram(meshProgram_);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  std::vector<std::pair<float, const MeshDraw*>> blended;
  for (const MeshDraw& d : meshes_) {
    if (!seen(d.layer)) continue;
    if (d.material.blend != BlendMode::Opaque) {
      // Sorted by the model's origin, not by pixel, so large or crossing blended meshes are
      // ordered by their origins alone. The pointers hold because nothing is added to meshes_
      // while rendering.
      blended.emplace_back(pass.Depth(glm::vec3(d.model[3])), &d);
      continue;
    }
    DrawMeshNow(d, pass);
  }

  // Blended meshes far to near, testing depth but not writing it, so they
  // neither hide each other nor what comes after.
  glDepthMask(GL_FALSE);
  std::stable_sort(blended.begin(), blended.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
  for (const auto& [depth, d] : blended) {
    SetBlend(d->material.blend);
    // Relies on the mesh program still being in use from the opaque pass; the first DrawQuads call
    // comes later.
    DrawMeshNow(*d, pass);
  }

  // Lines: quads across the segment, turned towards the eye.
  scratch_.clear();
  auto vertex = [this](glm::vec3 pos, glm::vec2 uv, glm::vec4 c) {
    scratch_.insert(scratch_.end(), {pos.x, pos.y, pos.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  };
  for (const LineDraw& l : lines_) {
    if (!seen(l.layer)) continue;
    const glm::vec3 along = l.b - l.a;
    const glm::vec3 mid = (l.a + l.b) * 0.5f;
    // Perpendicular to both the segment and the view. For a segment (2, 0, 0) with the eye towards
    // (0, 0, -1) the cross product is (0, 2, 0); at width 0.1 the corners lie 0.05 above and below
    // the line.
    glm::vec3 side = glm::cross(along, pass.ToEye(mid));
    const float len = glm::length(side);
    // The cross product vanishes for a segment of no length or one pointing straight at the eye;
    // the camera's up then gives the width a direction.
    side = (len > 1e-6f ? side / len : pass.up) * (l.width * 0.5f);
    const glm::vec3 q[4] = {l.a - side, l.a + side, l.b + side, l.b - side};
    // Two triangles sharing the diagonal 0-2. One uv does for all corners, as lines are drawn with
    // the white texture.
    for (int i : {0, 1, 2, 0, 2, 3}) vertex(q[i], glm::vec2(0.5f), l.color);
  }
  // All lines go out in one draw, in submission order and not sorted by depth.
  if (!scratch_.empty()) DrawQuads(scratch_, whiteTexture_, BlendMode::AlphaBlend, pass);

  // Particle batches far to near, each one draw.
  std::vector<std::pair<float, const ParticleDraw*>> batches;
  for (const ParticleDraw& b : particleBatches_) {
    // Skipping empty batches also keeps the average below from dividing by 0.
    if (!seen(b.layer) || b.count == 0) continue;
    // The average position stands for the whole batch when sorting; the particles inside it keep
    // the order they were given in.
    glm::vec3 centre(0.0f);
    for (size_t i = 0; i < b.count; ++i) centre += frameParticles_[b.first + i].position;
    batches.emplace_back(pass.Depth(centre / static_cast<float>(b.count)), &b);
  }
  std::stable_sort(batches.begin(), batches.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
  for (const auto& [depth, b] : batches) {
    scratch_.clear();
    for (size_t i = 0; i < b->count; ++i) {
      const Particle& pt = frameParticles_[b->first + i];
      // Half the size along each rotated axis. With rotation 0 and size 2, c is 1 and s is 0, so
      // ax is the camera's right, ay its up, and the quad is 2 units wide.
      const float c = std::cos(pt.rotation) * pt.size * 0.5f, s = std::sin(pt.rotation) * pt.size * 0.5f;
      const glm::vec3 ax = pass.right * c + pass.up * s, ay = pass.up * c - pass.right * s;
      const glm::vec3 q[4] = {pt.position - ax - ay, pt.position + ax - ay, pt.position + ax + ay,
                              pt.position - ax + ay};
      const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k : {0, 1, 2, 0, 2, 3}) vertex(q[k], uv[k], pt.color);
    }
    // A missing or unknown texture falls back to the soft dot here, not to white as for meshes,
    // which would show hard squares.
    const unsigned tex = b->texture != kNoTexture && GlTextureName(b->texture) ? GlTextureName(b->texture) : dotTexture_;
    DrawQuads(scratch_, tex, b->blend, pass);
  }
  // DrawQuads leaves depth writes off; they must be on again for the next camera's depth clear and
  // opaque meshes.
  glDepthMask(GL_TRUE);
}

// Sets culling, winding, uniforms and texture per draw. The program, blending and depth writes are
// the caller's to set beforehand.
void GlRenderer::DrawMeshNow(const MeshDraw& d, const CameraPass& pass) {
  const GpuMesh* m = Find(d.mesh);
  if (!m || m->indexCount == 0) return;
  const glm::mat3 m3(d.model);
  // The winding that faces the viewer flips with every mirroring step
  // between model space and the window (see the header).
  const bool mirrored = (glm::determinant(m3) < 0) != pass.projectionMirrors;
  if (m->twoSided) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  // A model scale of (-1, 1, 1) reverses the winding, so the front becomes counter-clockwise; a
  // mirroring projection on top reverses it back. Two-sided meshes need this too, because the
  // shader's gl_FrontFacing depends on it.
  glFrontFace(mirrored ? GL_CCW : GL_CW);
  const glm::mat4 mvp = pass.viewProjection * d.model;
  const glm::mat3 normal = NormalMatrix(m3);
  const glm::vec4 uv(d.material.textureScale, d.material.textureOffset);
  glUniformMatrix4fv(uniforms_.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix3fv(uniforms_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform4fv(uniforms_.uvTransform, 1, glm::value_ptr(uv));
  glUniform4fv(uniforms_.color, 1, glm::value_ptr(d.material.color));
  glBindTexture(GL_TEXTURE_2D, TextureOrWhite(d.material.texture));
  glBindVertexArray(m->vao);
  glDrawElements(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::DrawQuads(const std::vector<float>& vertices, unsigned texture, BlendMode blend,
                           const CameraPass& pass) {
  glUseProgram(quadProgram_);
  glUniformMatrix4fv(uniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_CULL_FACE);
  SetBlend(blend);
  // Only opaque quads write depth, so blended ones do not hide what is drawn after them.
  glDepthMask(blend == BlendMode::Opaque ? GL_TRUE : GL_FALSE);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(float));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);  // orphan: no wait on last use
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  // Six vertices make one quad, so a single line is 54 floats and 6 vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / kQuadFloats));
  // Whatever the blend mode was, the caller gets back depth writes off and the mesh program in
  // use.
  glDepthMask(GL_FALSE);
  glUseProgram(meshProgram_);
}

// ---- read-back -------------------------------------------------------------

std::vector<uint8_t> GlRenderer::ReadPixels(int x, int y, int width, int height) const {
  // The result has the requested size even where the rectangle leaves the window; those pixels
  // stay 0. A negative width or height gives an empty result.
  std::vector<uint8_t> out(static_cast<size_t>(std::max(0, width)) * std::max(0, height) * 4, 0);
  const glm::ivec2 screen = ScreenSize();
  // Clipped because GL leaves pixels outside the window undefined. With x = -2 and width = 5,
  // columns 0 to 2 are read and land at columns 2 to 4 of each output row.
  const int ix0 = std::max(x, 0), iy0 = std::max(y, 0);
  const int ix1 = std::min(x + width, screen.x), iy1 = std::min(y + height, screen.y);
  if (ix1 <= ix0 || iy1 <= iy0) return out;
  std::vector<uint8_t> part(static_cast<size_t>(ix1 - ix0) * (iy1 - iy0) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Reads the back buffer, so it must run after EndFrame and before the buffers are swapped; a
  // swap leaves the back buffer's contents undefined.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(ix0, iy0, ix1 - ix0, iy1 - iy0, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
  const size_t partRow = static_cast<size_t>(ix1 - ix0) * 4;
  for (int row = iy0; row < iy1; ++row) {
    // Rows stay bottom to top as GL delivers them; only the offset and row length change between
    // part and out.
    std::copy_n(part.data() + (row - iy0) * partRow, partRow,
                out.data() + (static_cast<size_t>(row - y) * width + (ix0 - x)) * 4);
  }
  return out;
}

bool GlRenderer::SaveScreenshot(const std::filesystem::path& file, std::string* error) const {
  const glm::ivec2 s = ScreenSize();
  if (s.x <= 0 || s.y <= 0) {
    if (error) *error = file.string() + ": the window has no drawable area";
    return false;
  }
  const std::vector<uint8_t> pixels = ReadPixels(0, 0, s.x, s.y);
  const size_t row = static_cast<size_t>(s.x) * 4;
  std::vector<uint8_t> topDown(pixels.size());
  // A PNG stores its top row first, so the rows are reversed here, the same flip Upload makes on
  // the way in.
  for (int y = 0; y < s.y; ++y) std::copy_n(pixels.data() + row * (s.y - 1 - y), row, topDown.data() + row * y);
  if (!stbi_write_png(file.string().c_str(), s.x, s.y, 4, topDown.data(), static_cast<int>(row))) {
    if (error) *error = file.string() + ": cannot write the PNG";
    return false;
  }
  return true;
}

}  // namespace rd
