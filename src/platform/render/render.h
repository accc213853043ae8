// The renderer: textures and meshes it owns, and a frame of cameras and draws.
// Game code and the Camera / MeshRenderer components see only Renderer;
// the desktop backend draws with OpenGL, the headless one (render_headless.h)
// records the frame so tests can see what each camera would have shown.
//
// A frame is BeginFrame, any number of AddCamera and Draw* calls in any order,
// then EndFrame. Draws are submitted once per frame, not per camera: at
// EndFrame every camera renders, in ascending depth (ties in the order they
// were added), each draw whose layer is in its culling mask. That is how the
// overlay camera shows only the HP bars and the mini-map camera only its blips
// while the main camera shows the rest, without the scene knowing about
// cameras. Layers are 0..31, bit n of a mask standing for layer n. Draws
// outside a frame, on a layer outside 0..31 or of an unknown custom mesh are
// dropped and counted in the stats.
//
// World units, y up, right-handed; matrices are column-major glm. Built-in
// meshes (mesh_builtin.h): Cube 1 unit on each edge, Sphere 1 unit across,
// Cylinder and Capsule 1 across and 2 high, all centred on the origin; Plane
// 10 x 10 units in x and z, facing +y. Texture ids and mesh ids are never
// reused and 0 means none.
//
// Drawing is batched: per camera, the meshes that share a mesh and a material
// state (texture, blend mode, mirroring) go to the GPU as one instanced draw,
// with each instance's model matrix, tint and texture offset and scale as
// per-instance data. So a thousand creeps of one model cost one draw call per
// part, and RenderStats::drawCalls says what a frame really cost. Opaque
// meshes draw first, then blended ones far to near (by the position of their
// model origin), neighbours in that order with equal state merged.
//
// This file knows no scene objects, GUI or windowing; the GUI (gui.h) refers to
// textures by TextureId.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace rd {

using TextureId = uint32_t;
inline constexpr TextureId kNoTexture = 0;

struct Texture {
  TextureId id = kNoTexture;
  int width = 0;   // pixels
  int height = 0;
  std::string name;
};

enum class MeshKind : uint8_t { Cube, Plane, Sphere, Cylinder, Capsule, Custom };

using MeshId = uint32_t;

// A built-in mesh, or a custom one made by CreateMesh.
struct MeshRef {
  MeshKind kind = MeshKind::Cube;
  MeshId custom = 0;  // only for MeshKind::Custom

  constexpr MeshRef() = default;
  constexpr MeshRef(MeshKind k) : kind(k) {}
  static constexpr MeshRef Custom(MeshId id) {
    MeshRef r(MeshKind::Custom);
    r.custom = id;
    return r;
  }
};

// Triangles in model space; indices in threes. Normals and uvs may be empty or
// one per position.
struct MeshData {
  std::string name;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
};

// Triangles whose indices stay inside the positions, with normals and uvs
// either absent or one per position: what CreateMesh accepts.
inline bool IsValidMesh(const MeshData& mesh) {
  const size_t n = mesh.positions.size();
  if (mesh.indices.empty() || mesh.indices.size() % 3 != 0) return false;
  if (!mesh.normals.empty() && mesh.normals.size() != n) return false;
  if (!mesh.uvs.empty() && mesh.uvs.size() != n) return false;
  for (uint32_t i : mesh.indices)
    if (i >= n) return false;
  return true;
}

enum class BlendMode : uint8_t { Opaque, AlphaBlend, Additive };

// How a mesh's surface looks: a tint times the texture, whose coordinates are
// uv * textureScale + textureOffset (a platform's texture is retiled to one
// repeat per build cell this way; a shield bubble scrolls by the offset).
struct MaterialParams {
  glm::vec4 color{1.0f};
  TextureId texture = kNoTexture;
  glm::vec2 textureOffset{0.0f};
  glm::vec2 textureScale{1.0f};
  BlendMode blend = BlendMode::Opaque;
};

// Skybox and Color both clear to clearColor (this renderer draws no sky
// box); DepthOnly keeps the colour of the cameras drawn before, so an overlay
// camera draws on top; Nothing keeps both.
enum class ClearFlags : uint8_t { Skybox, Color, DepthOnly, Nothing };

// Part of the screen a camera draws to, in fractions of the screen with the
// origin at the bottom-left.
struct Viewport {
  float x = 0, y = 0, w = 1, h = 1;
};

struct CameraView {
  glm::mat4 view{1.0f};        // world to camera
  glm::mat4 projection{1.0f};  // camera to clip space; perspective or orthographic
  uint32_t cullingMask = 0xFFFFFFFFu;
  float depth = 0;             // lower draws first
  ClearFlags clear = ClearFlags::Skybox;
  glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  Viewport viewport;
};

// A camera-facing square of `size` world units.
struct Particle {
  glm::vec3 position{0.0f};
  float size = 1;
  glm::vec4 color{1.0f};
  float rotation = 0;  // radians about the view axis
};

// Figures of one frame. drawCalls and triangles count what reached the GPU,
// summed over cameras (a camera's background is not a draw); both renderers
// count them the same way, so headless tests can hold the batching to its
// promise.
struct RenderStats {
  int cameras = 0;
  int meshes = 0;          // submitted, before culling
  int lines = 0;
  int particleBatches = 0;
  int particles = 0;
  int rendered = 0;        // items drawn, summed over cameras (an item seen by two cameras counts twice)
  int dropped = 0;
  int drawCalls = 0;       // mesh batches, one per camera's lines, one per particle batch
  int triangles = 0;       // lines and particles count two per segment or particle
};

class Renderer {
 public:
  Renderer() : serial_(NextSerial()) {}
  virtual ~Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Differs between any two renderers of the process, so a component can
  // tell that a mesh id it cached came from the renderer it is drawing with.
  uint64_t serial() const { return serial_; }

  // The drawable size in pixels, for projections and the GUI.
  virtual glm::ivec2 ScreenSize() const = 0;

  // Textures live until the renderer dies; the pointer stays valid. An empty
  // name takes the file's stem. Loading a name again from the same file
  // returns the texture already loaded; from another file it fails. On
  // failure: nullptr, and `error` (when given) names the file and the fault.
  virtual const Texture* LoadTexture(const std::filesystem::path& file, std::string_view name,
                                     std::string* error) = 0;
  // From an encoded picture in memory (a download). A name already used is
  // replaced in place: same id, new picture, so a refreshed download shows
  // wherever the old one was referred to.
  virtual const Texture* LoadTextureFromMemory(std::span<const uint8_t> bytes, std::string_view name,
                                               std::string* error) = 0;
  virtual const Texture* FindTexture(std::string_view name) const = 0;
  virtual const Texture* GetTexture(TextureId id) const = 0;

  // 0 when the data is not triangles (index count not a multiple of three, an
  // index out of range, attribute arrays of the wrong length).
  // A mesh with a non-empty name can be found again by FindMesh; creating a
  // second mesh under a name already used fails (0), so a content mesh is
  // uploaded once however many objects show it.
  virtual MeshId CreateMesh(const MeshData& mesh) = 0;
  // 0 when no mesh of that name exists.
  virtual MeshId FindMesh(std::string_view name) const = 0;

  virtual void BeginFrame() = 0;
  virtual void AddCamera(const CameraView& camera) = 0;
  virtual void DrawMesh(MeshRef mesh, const glm::mat4& model, const MaterialParams& material, int layer) = 0;
  // A world-space segment `width` world units wide, facing the camera.
  virtual void DrawLine(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width, int layer) = 0;
  virtual void DrawParticles(std::span<const Particle> particles, TextureId texture, BlendMode blend,
                             int layer) = 0;
  virtual void EndFrame() = 0;

  // Figures of the last finished frame.
  virtual RenderStats LastFrameStats() const = 0;

 private:
  static uint64_t NextSerial() {
    // Process-wide counter, lives as long as the program; renderers are made
    // on the main thread only.
    static uint64_t next = 1;
    return next++;
  }
  uint64_t serial_;
};

std::unique_ptr<Renderer> CreateHeadlessRenderer();

}  // namespace rd
