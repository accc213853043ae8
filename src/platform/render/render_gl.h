// The desktop renderer: the Renderer interface drawn with OpenGL 3.3 core (or
// OpenGL ES 3.0: the shaders are written for both and take their version line
// from the context) into the current framebuffer's default target. It owns
// the GL objects of its textures, the built-in and custom meshes, its shader
// programs and the per-frame instance buffer; it does not own the window or
// the context, and it never swaps buffers (the desktop loop presents, after
// the GUI has drawn over the 3D frame).
//
// Draws follow render.h: they are recorded between BeginFrame and EndFrame,
// and EndFrame renders every camera in ascending depth into its viewport,
// each with the draws its culling mask lets through. Per camera: the
// background (a vertical gradient for ClearFlags::Skybox, flat for Color),
// opaque mesh batches (depth written), blended mesh batches far to near (depth
// tested, not written), then lines in one draw, then particle batches far to
// near. Mesh batches are instanced draws (render_batch.h): per instance a
// model matrix, a tint and the texture's scale and offset.
//
// Shading: a clean low-poly look rather than realism. One directional light
// (LightDirection, white) gives a Lambert term; a hemisphere ambient blends
// from a ground shade to a sky shade with the normal's y, so faces turned away
// from the sun still read by their orientation. Brightness() is the same
// formula on the CPU, for tests. Lines and particles are unlit. Built-in
// meshes are wound outward and back faces are culled, with the winding
// flipped for mirroring transforms (negative scale, right-handed
// projections). Custom meshes come from content of any winding, so they draw
// two-sided with the normal turned towards the viewer; a custom mesh without
// normals is shaded flat (faceted).
//
// Textures are decoded by DecodeImage (PNG and JPEG, image_file.h), stored
// with uv (0, 0) at the picture's bottom-left, repeated and mipmapped.
// Untextured particles draw as soft round dots. The GL context must be
// current when the renderer is built, used and destroyed.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render.h"
#include "platform/render/render_batch.h"

namespace rd {

class DesktopWindow;

class GlRenderer final : public Renderer {
 public:
  explicit GlRenderer(const DesktopWindow& window);
  ~GlRenderer() override;

  glm::ivec2 ScreenSize() const override;

  const Texture* LoadTexture(const std::filesystem::path& file, std::string_view name,
                             std::string* error) override;
  const Texture* LoadTextureFromMemory(std::span<const uint8_t> bytes, std::string_view name,
                                       std::string* error) override;
  const Texture* FindTexture(std::string_view name) const override;
  const Texture* GetTexture(TextureId id) const override;
  MeshId CreateMesh(const MeshData& mesh) override;
  MeshId FindMesh(std::string_view name) const override;

  void BeginFrame() override;
  void AddCamera(const CameraView& camera) override;
  void DrawMesh(MeshRef mesh, const glm::mat4& model, const MaterialParams& material, int layer) override;
  void DrawLine(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width, int layer) override;
  void DrawParticles(std::span<const Particle> particles, TextureId texture, BlendMode blend,
                     int layer) override;
  void EndFrame() override;
  RenderStats LastFrameStats() const override { return lastStats_; }

  // The GL texture name of a texture, 0 for unknown ids; the GUI draws
  // pictures with it.
  unsigned GlTextureName(TextureId id) const;

  // RGBA8 pixels of the drawable's back buffer, rows bottom to top, x and y
  // from the bottom-left; read after EndFrame and before the swap. Pixels
  // outside the drawable read as zero.
  std::vector<uint8_t> ReadPixels(int x, int y, int width, int height) const;
  // The whole drawable as a PNG (top row first, as viewers expect), opaque.
  bool SaveScreenshot(const std::filesystem::path& file, std::string* error) const;

  // Where the light comes from (unit vector, world space).
  static glm::vec3 LightDirection();
  // The factor a surface's colour is multiplied by when its world normal is
  // `normal` (unit length); what the mesh shader computes.
  static float Brightness(glm::vec3 normal);
  static constexpr float kSkyAmbient = 0.42f;     // ambient on faces turned straight up
  static constexpr float kGroundAmbient = 0.22f;  // ... and straight down
  static constexpr float kDiffuse = 0.62f;        // the sun's share at normal incidence
  // The Skybox background: `clear` at the bottom of the viewport (the
  // horizon, lighter), darker towards the top.
  static glm::vec3 SkyBottom(glm::vec4 clear);
  static glm::vec3 SkyTop(glm::vec4 clear);

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    bool twoSided = false;
  };
  struct LineDraw {
    glm::vec3 a, b;
    glm::vec4 color;
    float width;
    int layer;
  };
  struct ParticleDraw {
    size_t first, count;  // into frameParticles_
    TextureId texture;
    BlendMode blend;
    int layer;
  };
  struct TextureEntry {
    Texture texture;
    unsigned gl = 0;
    std::filesystem::path file;  // empty when loaded from memory
  };
  struct CameraPass;

  bool Accept(int layer);
  const Texture* Upload(std::string_view name, const std::filesystem::path& file, std::span<const uint8_t> bytes,
                        std::string* error, const std::string& what);
  GpuMesh Build(const MeshData& data, bool twoSided) const;
  const GpuMesh* Find(MeshRef mesh) const;
  unsigned TextureOrWhite(TextureId id) const;
  void RenderCamera(const CameraView& camera, glm::ivec2 screen);
  void DrawSky(const CameraView& camera);
  void DrawMeshBatches(const CameraPass& pass);
  void DrawQuads(const std::vector<float>& vertices, unsigned texture, BlendMode blend, const CameraPass& pass);

  const DesktopWindow& window_;
  unsigned meshProgram_ = 0, quadProgram_ = 0, skyProgram_ = 0;
  struct {
    int viewProjection = -1;                   // mesh program
    int quadViewProjection = -1;               // quad program
    int skyTop = -1, skyBottom = -1;           // sky program
  } uniforms_;
  unsigned quadVao_ = 0, quadVbo_ = 0, emptyVao_ = 0, instanceVbo_ = 0;
  unsigned whiteTexture_ = 0, dotTexture_ = 0;
  GpuMesh builtins_[5];  // indexed by MeshKind, Custom excluded
  std::map<MeshId, GpuMesh> custom_;
  std::map<std::string, MeshId, std::less<>> meshNames_;
  MeshId nextMesh_ = 1;

  // std::map keeps element addresses stable, so handed-out Texture pointers
  // survive later loads.
  std::map<std::string, TextureEntry, std::less<>> textures_;
  std::map<TextureId, TextureEntry*> byId_;
  TextureId nextTexture_ = 1;

  bool inFrame_ = false;
  std::vector<CameraView> cameras_;
  std::vector<MeshDrawItem> meshes_;
  std::vector<LineDraw> lines_;
  std::vector<ParticleDraw> particleBatches_;
  std::vector<Particle> frameParticles_;
  RenderStats stats_;
  RenderStats lastStats_;
  // Scratch reused across cameras and frames, so a steady scene allocates
  // nothing per frame.
  std::vector<float> scratch_;      // quad vertices of one batch
  std::vector<float> instances_;    // per-instance data of one camera
  std::vector<uint32_t> order_;
  std::vector<MeshBatch> batches_;
  MeshBatchScratch batchScratch_;
  size_t instanceCapacity_ = 0;     // bytes allocated in instanceVbo_
};

}  // namespace rd
