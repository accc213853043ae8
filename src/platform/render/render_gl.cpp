/*
 * Records a frame's cameras, meshes, lines and particles, then draws them with OpenGL when the
 * frame closes. Between BeginFrame and EndFrame the draw methods merely append to lists; EndFrame
 * sorts the cameras and replays the lists once per camera through RenderCamera, which draws
 * meshes, then lines, then particles. Textures and meshes are created outside that path and
 * referred to by id, with lookups at draw time. The GL context must be current for construction,
 * resource loading, EndFrame, read-back and destruction. GL state is shared by all steps, so
 * several of them depend on what the step before left set.
 */
#include "platform/render/render_gl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/file_bytes.h"
#include "platform/core/log.h"
#include "platform/render/desktop_window.h"
#include "platform/render/image_file.h"
#include "platform/render/mesh_builtin.h"

namespace rd {
namespace {

// Copied to the GPU byte for byte; Build describes the layout to GL with offsetof, so a new member
// also needs an attribute there and in the mesh shader.
struct Vertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

// Vertices ready for upload. Meshes without normals become face normals on
// unshared vertices (flat shading; smoothing across a low-poly model's hard
// edges would smear them) and missing uvs become zero.
struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// With normals present, vertices and indices are taken over as they are. Without them each
// triangle gets three vertices of its own, so a cube of 12 triangles becomes 36 vertices with
// indices 0 to 35.
Geometry FromMeshData(const MeshData& m) {
  Geometry g;
  if (!m.normals.empty()) {
    g.vertices.reserve(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i)
      g.vertices.push_back({m.positions[i], m.normals[i], m.uvs.empty() ? glm::vec2(0) : m.uvs[i]});
    g.indices = m.indices;
    return g;
  }
  // The bound t + 2 ignores one or two left-over indices at the end instead of reading past them.
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
    glm::vec3 n = glm::cross(m.positions[ib] - m.positions[ia], m.positions[ic] - m.positions[ia]);
    const float len = glm::length(n);
    // A triangle without area has a zero cross product; dividing by its length would put NaN into
    // the normal, so it gets straight up instead.
    n = len > 0 ? n / len : glm::vec3(0, 1, 0);
    for (uint32_t i : {ia, ib, ic}) {
      g.indices.push_back(static_cast<uint32_t>(g.vertices.size()));
      g.vertices.push_back({m.positions[i], n, m.uvs.empty() ? glm::vec2(0) : m.uvs[i]});
    }
  }
  return g;
}

// Per-instance data of a mesh batch: model matrix columns, tint, uv scale and
// offset; 96 bytes.
constexpr int kInstanceFloats = 24;
// Has to agree with the layout numbers 3 to 8 written out in kMeshVertex; nothing checks the two
// against each other at build time.
constexpr int kInstanceLocation = 3;  // first of the six per-instance attributes

// The shaders are written in the common subset of GLSL 3.30 and GLSL ES 3.00;
// the version line is prepended for the context at hand.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iUv;  // xy scale, zw offset
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
  // det(M) times the inverse transpose of M, without a division: a flattened
  // transform (a scale of 0 on one axis, as the blips have) still lights the
  // faces that remain. The sign keeps normals outward under mirroring.
  vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
  mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  vNormal = (dot(c0, cross(c1, c2)) < 0.0 ? -cof : cof) * aNormal;
  vUv = aUv * iUv.xy + iUv.zw;
  vColor = iColor;
}
)";

// Ambient light runs from the ground value for a normal pointing down (n.y = -1, factor 0) to the
// sky value for one pointing up (n.y = 1, factor 1); the diffuse part is added on top.
// GlRenderer::Brightness computes the same formula on the CPU, so a change here belongs there too.
// Light scales the colour and leaves alpha alone.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec3 uLight;
uniform vec3 uShade;  // ground ambient, sky ambient, diffuse
out vec4 oColor;
void main() {
  float len = length(vNormal);
  vec3 n = len > 0.0 ? vNormal / len : vec3(0.0, 1.0, 0.0);
  if (!gl_FrontFacing) n = -n;  // two-sided custom meshes light their back like their front
  float light = mix(uShade.x, uShade.y, 0.5 + 0.5 * n.y) + uShade.z * max(dot(n, uLight), 0.0);
  vec4 c = vColor * texture(uTexture, vUv);
  oColor = vec4(c.rgb * light, c.a);
}
)";

// Lines and particles arrive with corners already in world space and are not lit, so there is no
// model matrix and no normal.
constexpr const char* kQuadVertex = R"(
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

constexpr const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = vColor * texture(uTexture, vUv); }
)";

// One triangle covering the viewport, from the vertex index alone.
constexpr const char* kSkyVertex = R"(
out float vHeight;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Vertex ids 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole
// viewport. Its height value is therefore 0 at the viewport's bottom edge and 1 at its top edge.
constexpr const char* kSkyFragment = R"(
in float vHeight;
uniform vec3 uTop;
uniform vec3 uBottom;
out vec4 oColor;
void main() { oColor = vec4(mix(uBottom, uTop, clamp(vHeight, 0.0, 1.0)), 1.0); }
)";

constexpr int kQuadFloats = 9;  // position 3, uv 2, colour 4

// Asks the current context which dialect it speaks. GLSL ES has no default float precision in
// fragment shaders, so that variant must declare one before the shared body.
std::string VersionLine() {
  return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

// A failed compile is logged and the shader is returned all the same; linking then fails too and
// is logged by Link. Neither throws, so a broken shader shows up in the log and not as an error to
// the caller.
GLuint Compile(GLenum kind, const char* body) {
  const std::string source = VersionLine() + body;
  const char* text = source.c_str();
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Write(std::string("Renderer: shader does not compile: ") + log);
  }
  return s;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // A shader attached to a program is only marked for deletion here and goes away together with
  // the program, so the program is all that has to be kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Write(std::string("Renderer: shader program does not link: ") + log);
  }
  return p;
}

// Expects tightly packed RGBA rows, the bottom row first. The new texture stays bound to the
// active unit, replacing whatever was bound there.
GLuint MakeTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Repeating lets a texture scale above 1 tile the picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // GL's default minifying filter needs mipmaps. A texture without them would count as
    // incomplete and sample as black, so the filter has to be set in this branch as well.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

// Sets blending alone; depth writes are up to the caller.
void SetBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      break;
    case BlendMode::AlphaBlend:
      glEnable(GL_BLEND);
      // Alpha gets factors of its own so that it accumulates coverage: a source alpha of 0.5 over
      // 1 gives 0.5 + 1 * 0.5 = 1. With the colour factors it would drop to 0.25 + 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      // Adds the colour weighted by its alpha and keeps the framebuffer's alpha unchanged.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
  }
}

}  // namespace

// What a camera's draws need from it, computed once per camera.
struct GlRenderer::CameraPass {
  uint32_t mask = 0;
  glm::mat4 viewProjection;
  bool projectionMirrors = false;  // det(P) < 0: a right-handed projection
  bool orthographic = false;
  glm::vec3 position, forward, right, up;  // world space

  // Unit vector from a point towards the viewer.
  glm::vec3 ToEye(glm::vec3 world) const {
    // Orthographic view rays are parallel, so the direction is the same for every point and the
    // camera's position plays no part.
    if (orthographic) return -forward;
    const glm::vec3 d = position - world;
    const float len = glm::length(d);
    // A point at the eye itself has no direction to it; the fallback avoids dividing by nearly
    // zero.
    return len > 1e-6f ? d / len : -forward;
  }
};

// Points from the surface towards the light, since both light formulas count a positive dot
// product with the normal as lit.
glm::vec3 GlRenderer::LightDirection() { return glm::normalize(glm::vec3(0.4f, 0.8f, -0.45f)); }

// Expects a unit normal. For (0, 1, 0) hemi is 1, so the result is kSkyAmbient plus about 0.8 *
// kDiffuse, 0.8 being the y part of the normalised light direction.
float GlRenderer::Brightness(glm::vec3 n) {
  const float hemi = 0.5f + 0.5f * n.y;
  return kGroundAmbient + (kSkyAmbient - kGroundAmbient) * hemi +
         kDiffuse * std::max(0.0f, glm::dot(n, LightDirection()));
}

// The horizon is the clear colour moved 30% towards white and the top is the same colour darkened:
// a channel of 0.5 becomes 0.65 at the bottom and 0.35 at the top.
glm::vec3 GlRenderer::SkyBottom(glm::vec4 clear) { return glm::mix(glm::vec3(clear), glm::vec3(1.0f), 0.3f); }
glm::vec3 GlRenderer::SkyTop(glm::vec4 clear) { return glm::vec3(clear) * 0.7f; }

GlRenderer::GlRenderer(const DesktopWindow& window) : window_(window) {
  meshProgram_ = Link(kMeshVertex, kMeshFragment);
  quadProgram_ = Link(kQuadVertex, kQuadFragment);
  skyProgram_ = Link(kSkyVertex, kSkyFragment);
  uniforms_.viewProjection = glGetUniformLocation(meshProgram_, "uViewProjection");
  uniforms_.quadViewProjection = glGetUniformLocation(quadProgram_, "uViewProjection");
  uniforms_.skyTop = glGetUniformLocation(skyProgram_, "uTop");
  uniforms_.skyBottom = glGetUniformLocation(skyProgram_, "uBottom");
  // glUniform calls act on the program in use, and the values stay with that program. What does
  // not change between cameras is therefore set once here; the matrices and sky colours follow at
  // draw time.
  glUseProgram(meshProgram_);
  glUniform1i(glGetUniformLocation(meshProgram_, "uTexture"), 0);
  const glm::vec3 light = LightDirection();
  glUniform3fv(glGetUniformLocation(meshProgram_, "uLight"), 1, glm::value_ptr(light));
  glUniform3f(glGetUniformLocation(meshProgram_, "uShade"), kGroundAmbient, kSkyAmbient, kDiffuse);
  glUseProgram(quadProgram_);
  glUniform1i(glGetUniformLocation(quadProgram_, "uTexture"), 0);
  glUseProgram(0);

  glGenBuffers(1, &instanceVbo_);
  // Relies on the five built-in kinds having the values 0 to 4, which Find uses as indices too.
  // They are built one-sided, so their back faces are culled.
  for (int k = 0; k < 5; ++k) builtins_[k] = Build(*BuiltinMesh(static_cast<MeshKind>(k)), false);

  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  // Offsets count floats: position at 0, uv at 3, colour at 5. The `vertex` helper in RenderCamera
  // has to write them in this order.
  const GLsizei stride = kQuadFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  // A core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes, as the sky's does.
  glGenVertexArrays(1, &emptyVao_);
  glBindVertexArray(0);

  // Multiplying by white changes nothing, so untextured draws can run through the same shaders as
  // textured ones.
  const uint8_t white[4] = {255, 255, 255, 255};
  whiteTexture_ = MakeTexture(1, 1, white, false);
  constexpr int kDot = 64;
  std::vector<uint8_t> dot(kDot * kDot * 4, 255);
  for (int y = 0; y < kDot; ++y)
    for (int x = 0; x < kDot; ++x) {
      // Texel centres mapped to -1..1: x = 0 gives about -0.984 and x = 63 about 0.984, which
      // keeps the dot symmetric.
      const float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp(1 - r, 0.0f, 1.0f);
      // Only alpha varies, so the particle's own colour shows. The curve a * a * (3 - 2a) is 1 at
      // the centre, one half at r = 0.5 and 0 from r = 1 outwards, flat at both ends so that no
      // rim is visible.
      dot[(y * kDot + x) * 4 + 3] = static_cast<uint8_t>(std::lround(255 * a * a * (3 - 2 * a)));
    }
  dotTexture_ = MakeTexture(kDot, kDot, dot.data(), true);
}

// Everything named here was created by this object. byId_ needs no clean-up, as it merely points
// into textures_.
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
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteBuffers(1, &quadVbo_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(quadProgram_);
  glDeleteProgram(skyProgram_);
}

glm::ivec2 GlRenderer::ScreenSize() const { return window_.DrawableSize(); }

// ---- resources -------------------------------------------------------------

const Texture* GlRenderer::Upload(std::string_view name, const std::filesystem::path& file,
                                  std::span<const uint8_t> bytes, std::string* error, const std::string& what) {
  Image image;
  std::string why;
  // Decoding comes before any change to the tables, so a bad picture leaves a texture already
  // stored under this name as it was.
  if (!DecodeImage(bytes, image, &why)) {
    if (error) *error = what + ": " + why;
    return nullptr;
  }
  const int w = image.width, h = image.height;
  // GL's rows run bottom to top, the file's top to bottom; flipping here
  // puts uv (0, 0) at the picture's bottom-left as the game's uvs expect.
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 4, output row 0 is copied from file row 3 and row 3 from file row 0.
  std::vector<uint8_t> flipped(row * h);
  for (int y = 0; y < h; ++y) std::copy_n(image.rgba.data() + row * (h - 1 - y), row, flipped.data() + row * y);

  // A name already in the table keeps its entry and its id; only the pixels, size and file are
  // replaced. Ids and Texture pointers handed out earlier thus show the new picture.
  auto it = textures_.find(name);
  if (it == textures_.end()) {
    TextureEntry e;
    e.texture.id = nextTexture_++;
    e.texture.name = std::string(name);
    it = textures_.emplace(e.texture.name, std::move(e)).first;
    // byId_ stores the entry's address, so textures_ must be a container that does not move its
    // entries when others are added.
    byId_[it->second.texture.id] = &it->second;
  }
  TextureEntry& e = it->second;
  if (e.gl) glDeleteTextures(1, &e.gl);
  e.gl = MakeTexture(w, h, flipped.data(), true);
  e.texture.width = w;
  e.texture.height = h;
  // Stays empty for pictures from memory; LoadTexture takes an empty path to mean that a file may
  // replace the entry.
  e.file = file;
  return &e.texture;
}

const Texture* GlRenderer::LoadTexture(const std::filesystem::path& file, std::string_view name,
                                       std::string* error) {
  // Without a name the file's stem is used, so "a/sand.png" and "b/sand.png" both ask for "sand"
  // and the second one is refused below.
  const std::string key = name.empty() ? file.stem().string() : std::string(name);
  // A name that came from a file is bound to it: the same path returns the loaded texture without
  // reading the disk, another path is an error. Paths are compared as written, so two spellings of
  // one file count as different.
  if (auto it = textures_.find(key); it != textures_.end() && !it->second.file.empty()) {
    if (it->second.file == file) return &it->second.texture;
    if (error) *error = file.string() + ": texture name \"" + key + "\" is already used by " + it->second.file.string();
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, error)) return nullptr;
  return Upload(key, file, bytes, error, file.string());
}

// Decodes and uploads on each call, with no look at an existing entry first: a name already in
// use, by a file too, gets the new picture under its old id.
const Texture* GlRenderer::LoadTextureFromMemory(std::span<const uint8_t> bytes, std::string_view name,
                                                 std::string* error) {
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

// Returns 0, which GL does not use as a texture name, for an unknown id; callers choose their own
// substitute, white for meshes and the soft dot for particles.
unsigned GlRenderer::GlTextureName(TextureId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? 0 : it->second->gl;
}

unsigned GlRenderer::TextureOrWhite(TextureId id) const {
  const unsigned t = GlTextureName(id);
  return t ? t : whiteTexture_;
}

// Leaves no vertex array bound. A mesh without positions gets no GL objects.
GlRenderer::GpuMesh GlRenderer::Build(const MeshData& data, bool twoSided) const {
  GpuMesh m;
  m.twoSided = twoSided;
  if (data.positions.empty()) return m;
  const Geometry g = FromMeshData(data);
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
               GL_STATIC_DRAW);
  // The element buffer binding is part of the vertex array's state, so it is made while m.vao is
  // bound; the draw call then finds the indices through the vertex array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
               g.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // The per-instance attributes read the shared instance buffer; their
  // offsets are set per batch when it is drawn.
  for (int i = 0; i < 6; ++i) {
    glEnableVertexAttribArray(kInstanceLocation + i);
    // A divisor of 1 advances these attributes once per instance instead of once per vertex.
    glVertexAttribDivisor(kInstanceLocation + i, 1);
  }
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(g.indices.size());
  return m;
}

// Returns 0 when the mesh is invalid or its name is taken; an existing mesh is not replaced.
// Unnamed meshes can be reached by their id alone. FromMeshData indexes the arrays without bounds
// checks, so validation has to come first.
MeshId GlRenderer::CreateMesh(const MeshData& mesh) {
  if (!IsValidMesh(mesh)) return 0;
  if (!mesh.name.empty() && meshNames_.contains(mesh.name)) return 0;
  const MeshId id = nextMesh_++;
  // Custom meshes are two-sided: culling is off for them, and the fragment shader turns the normal
  // on back faces.
  custom_.emplace(id, Build(mesh, true));
  if (!mesh.name.empty()) meshNames_.emplace(mesh.name, id);
  return id;
}

MeshId GlRenderer::FindMesh(std::string_view name) const {
  auto it = meshNames_.find(name);
  return it == meshNames_.end() ? 0 : it->second;
}

const GlRenderer::GpuMesh* GlRenderer::Find(MeshRef mesh) const {
  if (mesh.kind != MeshKind::Custom) {
    const int k = static_cast<int>(mesh.kind);
    // The range test also catches a kind cast from a number outside the enumeration.
    return k >= 0 && k < 5 ? &builtins_[k] : nullptr;
  }
  auto it = custom_.find(mesh.custom);
  return it == custom_.end() ? nullptr : &it->second;
}

// ---- frame recording -------------------------------------------------------

void GlRenderer::BeginFrame() {
  const int droppedOutside = stats_.dropped;  // calls made since the last frame closed
  // Beginning again without EndFrame discards what was recorded so far.
  cameras_.clear();
  meshes_.clear();
  lines_.clear();
  particleBatches_.clear();
  frameParticles_.clear();
  stats_ = RenderStats{};
  stats_.dropped = droppedOutside;
  inFrame_ = true;
}

// Cameras of equal depth are drawn in the order they are added here.
void GlRenderer::AddCamera(const CameraView& camera) {
  if (!inFrame_) {
    ++stats_.dropped;
    return;
  }
  cameras_.push_back(camera);
}

// The common gate of the draw methods, which counts each refusal. Letting only layers 0 to 31
// through is what keeps the mask shift in RenderCamera defined.
bool GlRenderer::Accept(int layer) {
  if (!inFrame_ || layer < 0 || layer > 31) {
    ++stats_.dropped;
    return false;
  }
  return true;
}

void GlRenderer::DrawMesh(MeshRef mesh, const glm::mat4& model, const MaterialParams& material, int layer) {
  if (!Accept(layer)) return;
  // An unknown mesh is refused while recording. The reference is stored, not the pointer, and
  // looked up again when the batch is drawn.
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
  // The start offset must be taken before the particles are appended: with 100 already stored, a
  // batch of 20 gets first = 100 and count = 20. Offsets stay right when the array grows, where
  // pointers would not.
  particleBatches_.push_back({frameParticles_.size(), particles.size(), texture, blend, layer});
  frameParticles_.insert(frameParticles_.end(), particles.begin(), particles.end());
  ++stats_.particleBatches;
  stats_.particles += static_cast<int>(particles.size());
}

// ---- frame rendering -------------------------------------------------------

void GlRenderer::EndFrame() {
  // A call without a matching BeginFrame does nothing and keeps the last frame's statistics.
  if (!inFrame_) return;
  inFrame_ = false;
  const glm::ivec2 screen = ScreenSize();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, screen.x, screen.y);
  // glClear obeys the scissor box and the write masks, so these are reset first. The clear then
  // covers the whole window and leaves black wherever no camera draws.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Lower depths are drawn first, so a camera with a higher one paints over them.
  std::stable_sort(cameras_.begin(), cameras_.end(),
                   [](const CameraView& l, const CameraView& r) { return l.depth < r.depth; });
  for (const CameraView& cam : cameras_) RenderCamera(cam, screen);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
  stats_.cameras = static_cast<int>(cameras_.size());
  lastStats_ = stats_;
  // Counting restarts here, so calls refused between frames gather in the fresh stats_ and
  // BeginFrame carries them into the next frame.
  stats_ = RenderStats{};
}

void GlRenderer::DrawSky(const CameraView& cam) {
  const glm::vec3 top = SkyTop(cam.clearColor), bottom = SkyBottom(cam.clearColor);
  // With the depth test off GL writes no depth either, so the depth just cleared stays intact
  // behind the sky. RenderCamera turns the test on again before the meshes.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  glUniform3fv(uniforms_.skyTop, 1, glm::value_ptr(top));
  glUniform3fv(uniforms_.skyBottom, 1, glm::value_ptr(bottom));
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Leaves depth writes on and the scissor test enabled; EndFrame switches the latter off after the
// last camera.
void GlRenderer::RenderCamera(const CameraView& cam, glm::ivec2 screen) {
  const uint32_t mask = cam.cullingMask;
  auto seen = [mask](int layer) { return (mask >> layer) & 1u; };
  // Counted per camera, so a draw seen by two cameras adds 2. This happens before the viewport
  // test below, so a camera with an empty viewport counts as well.
  for (const MeshDrawItem& d : meshes_) stats_.rendered += seen(d.layer);
  for (const LineDraw& d : lines_) stats_.rendered += seen(d.layer);
  for (const ParticleDraw& d : particleBatches_) stats_.rendered += seen(d.layer);

  // The edges are rounded, not the width, so neighbouring viewports meet without a gap or overlap:
  // on a 101 pixel wide screen two halves cover 0 to 51 and 51 to 101.
  const int x0 = std::clamp(static_cast<int>(std::lround(cam.viewport.x * screen.x)), 0, screen.x);
  const int y0 = std::clamp(static_cast<int>(std::lround(cam.viewport.y * screen.y)), 0, screen.y);
  const int x1 = std::clamp(static_cast<int>(std::lround((cam.viewport.x + cam.viewport.w) * screen.x)), 0, screen.x);
  const int y1 = std::clamp(static_cast<int>(std::lround((cam.viewport.y + cam.viewport.h) * screen.y)), 0, screen.y);
  if (x1 <= x0 || y1 <= y0) return;
  glViewport(x0, y0, x1 - x0, y1 - y0);
  // glClear ignores the viewport; the scissor box is what confines it to this camera's rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  // Depth is not cleared while depth writes are off.
  glDepthMask(GL_TRUE);
  switch (cam.clear) {
    case ClearFlags::Skybox:
      // The sky paints every pixel of the viewport, so clearing the colour would be wasted.
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(cam);
      break;
    case ClearFlags::Color:
      glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, cam.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    // The previous depth stays too, so this camera's draws can be hidden by what an earlier camera
    // drew.
    case ClearFlags::Nothing:
      break;
  }

  CameraPass pass;
  pass.mask = mask;
  pass.viewProjection = cam.projection * cam.view;
  pass.projectionMirrors = glm::determinant(cam.projection) < 0;
  const glm::mat4& p = cam.projection;
  // A perspective matrix takes clip w from z (p[2][3] is not 0), an orthographic one from the
  // constant p[3][3].
  pass.orthographic = p[2][3] == 0 && p[3][3] != 0;
  // Which way the camera looks in its own space: +z for left-handed
  // projections (the Camera component's), -z for right-handed ones.
  const float ahead = pass.orthographic ? (p[2][2] >= 0 ? 1.0f : -1.0f) : (p[2][3] >= 0 ? 1.0f : -1.0f);
  // The inverse view matrix holds the camera's axes and position in world space as its columns.
  // The 0 as fourth component below turns the vector as a direction, without the translation.
  const glm::mat4 inv = glm::inverse(cam.view);
  pass.position = glm::vec3(inv[3]);
  pass.forward = glm::normalize(glm::vec3(inv * glm::vec4(0, 0, ahead, 0)));
  pass.right = glm::normalize(glm::vec3(inv[0]));
  pass.up = glm::normalize(glm::vec3(inv[1]));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Meshes go first, since lines and particles test against the depth the opaque ones write.
  DrawMeshBatches(pass);

  // Lines: quads across the segment, turned towards the eye, all in one draw.
  scratch_.clear();
  auto vertex = [this](glm::vec3 pos, glm::vec2 uv, glm::vec4 c) {
    scratch_.insert(scratch_.end(), {pos.x, pos.y, pos.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  };
  for (const LineDraw& l : lines_) {
    if (!seen(l.layer)) continue;
    const glm::vec3 along = l.b - l.a;
    const glm::vec3 mid = (l.a + l.b) * 0.5f;
    // Perpendicular to both the segment and the line of sight, so the quad shows its full width to
    // the viewer. A segment pointing at the eye, or one of zero length, gives no such direction
    // and uses the camera's up instead.
    glm::vec3 side = glm::cross(along, pass.ToEye(mid));
    const float len = glm::length(side);
    side = (len > 1e-6f ? side / len : pass.up) * (l.width * 0.5f);
    const glm::vec3 q[4] = {l.a - side, l.a + side, l.b + side, l.b - side};
    // Corners 0, 1, 2 and 0, 2, 3 form the quad's two triangles.
    for (int i : {0, 1, 2, 0, 2, 3}) vertex(q[i], glm::vec2(0.5f), l.color);
  }
  if (!scratch_.empty()) DrawQuads(scratch_, whiteTexture_, BlendMode::AlphaBlend, pass);

  // Particle batches far to near, each one draw.
  std::vector<std::pair<float, const ParticleDraw*>> batches;
  for (const ParticleDraw& b : particleBatches_) {
    // Skipping empty batches also keeps the average below from dividing by zero.
    if (!seen(b.layer) || b.count == 0) continue;
    glm::vec3 centre(0.0f);
    for (size_t i = 0; i < b.count; ++i) centre += frameParticles_[b.first + i].position;
    // Batches are sorted as a whole by their mean position; the particles inside one keep the
    // order they were submitted in.
    batches.emplace_back(ViewDepth(pass.viewProjection, centre / static_cast<float>(b.count)), &b);
  }
  std::stable_sort(batches.begin(), batches.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
  for (const auto& [depth, b] : batches) {
    scratch_.clear();
    for (size_t i = 0; i < b->count; ++i) {
      const Particle& pt = frameParticles_[b->first + i];
      // Half the size, turned by the rotation. With rotation 0 and size 2, c is 1 and s is 0, so
      // the corners lie one unit along right and up; a growing angle turns right towards up.
      const float c = std::cos(pt.rotation) * pt.size * 0.5f, s = std::sin(pt.rotation) * pt.size * 0.5f;
      const glm::vec3 ax = pass.right * c + pass.up * s, ay = pass.up * c - pass.right * s;
      const glm::vec3 q[4] = {pt.position - ax - ay, pt.position + ax - ay, pt.position + ax + ay,
                              pt.position - ax + ay};
      const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k : {0, 1, 2, 0, 2, 3}) vertex(q[k], uv[k], pt.color);
    }
    // Without a known texture a particle becomes the soft dot, where white would make it a hard
    // square.
    const unsigned tex = b->texture != kNoTexture && GlTextureName(b->texture) ? GlTextureName(b->texture) : dotTexture_;
    DrawQuads(scratch_, tex, b->blend, pass);
  }
  // DrawQuads leaves depth writes off, which would defeat the next camera's depth clear.
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawMeshBatches(const CameraPass& pass) {
  BuildMeshBatches(meshes_, pass.mask, pass.viewProjection, order_, batches_, batchScratch_);
  if (batches_.empty()) return;
  // Instances are written in the sequence of order_, so a batch's `first` and `count` address this
  // array directly.
  instances_.resize(order_.size() * kInstanceFloats);
  float* out = instances_.data();
  for (uint32_t i : order_) {
    const MeshDrawItem& d = meshes_[i];
    // glm stores matrices by column, which matches the four vec4 columns iModel0 to iModel3.
    std::copy_n(glm::value_ptr(d.model), 16, out);
    std::copy_n(glm::value_ptr(d.material.color), 4, out + 16);
    out[20] = d.material.textureScale.x;
    out[21] = d.material.textureScale.y;
    out[22] = d.material.textureOffset.x;
    out[23] = d.material.textureOffset.y;
    out += kInstanceFloats;
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // At 96 bytes each, 11 draws need 1056; a buffer of 960 then grows to 1920, not to 1056, so a
  // slowly rising count seldom changes its size.
  const size_t bytes = instances_.size() * sizeof(float);
  // Orphaned for every camera, so a second camera's upload does not wait for
  // the first camera's draws to finish reading; grown by doubling.
  if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

  glUseProgram(meshProgram_);
  glUniformMatrix4fv(uniforms_.viewProjection, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
  glActiveTexture(GL_TEXTURE0);
  glDepthMask(GL_TRUE);
  constexpr GLsizei stride = kInstanceFloats * sizeof(float);
  for (const MeshBatch& b : batches_) {
    const GpuMesh* m = Find(b.mesh);
    if (!m || m->indexCount == 0) continue;
    // Blended batches come after every opaque one: they test depth but do
    // not write it, so they neither hide each other nor what comes after.
    if (b.blend != BlendMode::Opaque) glDepthMask(GL_FALSE);
    SetBlend(b.blend);
    if (m->twoSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    }
    // The winding that faces the viewer flips with every mirroring step
    // between model space and the window (see the header).
    glFrontFace(b.mirrored != pass.projectionMirrors ? GL_CCW : GL_CW);
    glBindTexture(GL_TEXTURE_2D, TextureOrWhite(b.texture));
    glBindVertexArray(m->vao);
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // and binding a vertex array does not restore that binding.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GL 3.3 and ES 3.0 have no base instance for draw calls, so the attribute pointers are moved
    // to the batch's first instance. For first = 10 the base is 960, and the tint, attribute 4 of
    // the six, starts at 960 + 64.
    const size_t base = static_cast<size_t>(b.first) * stride;
    for (int i = 0; i < 6; ++i)
      glVertexAttribPointer(kInstanceLocation + i, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + static_cast<size_t>(i) * 4 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    ++stats_.drawCalls;
    stats_.triangles += m->indexCount / 3 * static_cast<int>(b.count);
  }
  glBindVertexArray(0);
}

// Draws ready-made triangles in one call and ends with depth writes off, whatever the blend mode;
// the caller turns them on again.
void GlRenderer::DrawQuads(const std::vector<float>& vertices, unsigned texture, BlendMode blend,
                           const CameraPass& pass) {
  glUseProgram(quadProgram_);
  glUniformMatrix4fv(uniforms_.quadViewProjection, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDisable(GL_CULL_FACE);
  SetBlend(blend);
  glDepthMask(blend == BlendMode::Opaque ? GL_TRUE : GL_FALSE);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(float));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);  // orphan: no wait on last use
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
  // One quad is 54 floats, hence 6 vertices and 2 triangles.
  const GLsizei count = static_cast<GLsizei>(vertices.size() / kQuadFloats);
  glDrawArrays(GL_TRIANGLES, 0, count);
  ++stats_.drawCalls;
  stats_.triangles += count / 3;
  glDepthMask(GL_FALSE);
}

// ---- read-back -------------------------------------------------------------

std::vector<uint8_t> GlRenderer::ReadPixels(int x, int y, int width, int height) const {
  // The result has the requested size even where the rectangle leaves the window; those pixels
  // stay zero. Rows run bottom to top, as GL delivers them.
  std::vector<uint8_t> out(static_cast<size_t>(std::max(0, width)) * std::max(0, height) * 4, 0);
  const glm::ivec2 screen = ScreenSize();
  // Clips the rectangle to the window: x = -2 with width 5 reads columns 0 to 2 and stores them in
  // columns 2 to 4 of the result.
  const int ix0 = std::max(x, 0), iy0 = std::max(y, 0);
  const int ix1 = std::min(x + width, screen.x), iy1 = std::min(y + height, screen.y);
  if (ix1 <= ix0 || iy1 <= iy0) return out;
  std::vector<uint8_t> part(static_cast<size_t>(ix1 - ix0) * (iy1 - iy0) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Reads the back buffer, so the call belongs after EndFrame and before the window swaps its
  // buffers, when the contents become undefined.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(ix0, iy0, ix1 - ix0, iy1 - iy0, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
  const size_t partRow = static_cast<size_t>(ix1 - ix0) * 4;
  for (int row = iy0; row < iy1; ++row) {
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
  Image image;
  image.width = s.x;
  image.height = s.y;
  image.rgba.resize(pixels.size());
  const size_t row = static_cast<size_t>(s.x) * 4;
  // Image files start at the top, so the rows are reversed once more, the counterpart of the flip
  // in Upload.
  for (int y = 0; y < s.y; ++y) std::copy_n(pixels.data() + row * (s.y - 1 - y), row, image.rgba.data() + row * y);
  // Blended draws leave the framebuffer's alpha below one here and there;
  // a screenshot shows what the screen showed, which is opaque.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return WritePng(file, image, error);
}

}  // namespace rd
