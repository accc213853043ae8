// The headless renderer: no pixels, a record of the last frame instead. For
// each camera, in render order, it keeps the draws that camera's culling mask
// let through, so tests can ask "does the overlay camera show the HP bar" or
// "how many cubes did the main camera draw". Textures are sized from the
// picture's header (PNG IHDR, JPEG frame header) without decoding; other
// formats are refused. RenderStats::drawCalls and triangles are what the GL
// renderer would report for the same frame (render_batch.h). The screen size
// is whatever the test sets (800 x 480 until then, the reference screen the
// interface layouts are drawn for). Only the last frame is kept, so a long
// run's memory stays flat; DrawsRecorded counts every draw of every frame.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/render/image_file.h"  // ReadImageSize, which the headless textures use
#include "platform/render/render.h"
#include "platform/render/render_batch.h"

namespace rd {

class HeadlessRenderer final : public Renderer {
 public:
  enum class DrawKind : uint8_t { Mesh, Line, Particles };

  struct Draw {
    DrawKind kind = DrawKind::Mesh;
    int order = 0;  // submission index within the frame
    int layer = 0;
    MeshRef mesh;
    glm::mat4 model{1.0f};
    MaterialParams material;
    glm::vec3 a{0.0f}, b{0.0f};  // line ends
    float width = 0;
    glm::vec4 color{1.0f};       // line colour; meshes use material.color
    int particleCount = 0;
    TextureId particleTexture = kNoTexture;
    BlendMode particleBlend = BlendMode::AlphaBlend;
  };

  struct CameraRecord {
    CameraView view;
    int added = 0;            // index in AddCamera order
    std::vector<Draw> draws;  // in submission order, only those the mask lets through

    int Count(DrawKind kind) const;
    int CountMeshes(MeshKind kind) const;
    bool ShowsLayer(int layer) const;  // some draw on that layer reached this camera
  };

  struct Frame {
    glm::ivec2 screen{0};
    std::vector<CameraRecord> cameras;  // render order: depth ascending, ties in add order
    std::vector<Draw> submitted;        // every accepted draw, before culling
    RenderStats stats;
  };

  glm::ivec2 ScreenSize() const override { return screen_; }
  void SetScreenSize(glm::ivec2 size) { screen_ = size; }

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
  RenderStats LastFrameStats() const override { return last_.stats; }

  // The last finished frame; empty before the first EndFrame.
  const Frame& LastFrame() const { return last_; }
  int FramesRendered() const { return frames_; }
  // Accepted draws of all finished frames, before culling.
  uint64_t DrawsRecorded() const { return drawsRecorded_; }
  // Draw calls made while no frame was open; they are never rendered.
  int DroppedOutsideFrames() const { return droppedOutside_; }
  const MeshData* GetMesh(MeshId id) const;

 private:
  bool Accept(int layer);
  int Triangles(MeshRef mesh) const;
  void CountDraws(const CameraRecord& cam, RenderStats& stats);
  const Texture* Store(std::string_view name, const std::filesystem::path& source, int width, int height);
  // Empties a finished frame for reuse; its cameras' draw lists go to
  // spareDraws_ with their capacity.
  void Recycle(Frame& frame);

  glm::ivec2 screen_{800, 480};
  bool inFrame_ = false;
  Frame current_;
  Frame last_;
  int frames_ = 0;
  int droppedOutside_ = 0;
  uint64_t drawsRecorded_ = 0;
  // std::map keeps element addresses stable, so handed-out pointers survive
  // later loads.
  std::map<std::string, Texture, std::less<>> textures_;
  std::map<std::string, std::filesystem::path, std::less<>> textureFiles_;
  std::map<TextureId, const Texture*> byId_;
  TextureId nextTexture_ = 1;
  std::map<MeshId, MeshData> meshes_;
  std::map<std::string, MeshId, std::less<>> meshNames_;
  MeshId nextMesh_ = 1;
  // Scratch for counting draw calls, reused across frames.
  std::vector<MeshDrawItem> meshScratch_;
  std::vector<uint32_t> order_;
  std::vector<MeshBatch> batches_;
  MeshBatchScratch batchScratch_;
  std::vector<std::vector<Draw>> spareDraws_;  // emptied, for the next frame's cameras
};

}  // namespace rd
