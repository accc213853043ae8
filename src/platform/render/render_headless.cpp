/*
 * Keeps a frame as plain data: each call between BeginFrame and EndFrame appends to current_, and
 * EndFrame sorts the cameras, hands each one copies of the draws its mask admits, adds up the
 * statistics and swaps the result into last_ for reading. Textures are reduced to a name, an id
 * and a size, while meshes are stored as given so that their triangles can be counted. The two
 * Frame objects and the spare draw lists are recycled from frame to frame. Resources may be
 * created at any time, but a draw or camera submitted outside an open frame is only counted as
 * dropped.
 */
#include "platform/render/render_headless.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/file_bytes.h"
#include "platform/render/image_file.h"
#include "platform/render/mesh_builtin.h"

namespace rd {

int HeadlessRenderer::CameraRecord::Count(DrawKind kind) const {
  return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const Draw& d) { return d.kind == kind; }));
}

// Line and particle draws also carry a default MeshRef, so the draw kind has to be tested before
// the mesh kind.
int HeadlessRenderer::CameraRecord::CountMeshes(MeshKind kind) const {
  return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const Draw& d) {
    return d.kind == DrawKind::Mesh && d.mesh.kind == kind;
  }));
}

bool HeadlessRenderer::CameraRecord::ShowsLayer(int layer) const {
  return std::any_of(draws.begin(), draws.end(), [&](const Draw& d) { return d.layer == layer; });
}

// Adds a texture or updates the one already stored under that name in place. A replacement
// therefore keeps its id, and pointers handed out earlier see the new size.
const Texture* HeadlessRenderer::Store(std::string_view name, const std::filesystem::path& source, int width,
                                       int height) {
  auto it = textures_.find(name);
  if (it == textures_.end()) {
    Texture t;
    t.id = nextTexture_++;
    t.name = std::string(name);
    // The key is copied out of t.name before t is moved from, because a pair initialises its first
    // member before its second.
    it = textures_.emplace(t.name, std::move(t)).first;
    byId_[it->second.id] = &it->second;
  }
  it->second.width = width;
  it->second.height = height;
  textureFiles_[it->second.name] = source;
  return &it->second;
}

// An empty name falls back to the file's stem, so "art/rock.png" is stored as "rock". Loading the
// same path again under that name returns the stored texture without touching the disk; a
// different path under a taken name is an error.
const Texture* HeadlessRenderer::LoadTexture(const std::filesystem::path& file, std::string_view name,
                                             std::string* error) {
  const std::string key = name.empty() ? file.stem().string() : std::string(name);
  if (auto it = textureFiles_.find(key); it != textureFiles_.end()) {
    if (it->second == file) return FindTexture(key);
    if (error) *error = file.string() + ": texture name \"" + key + "\" is already used by " + it->second.string();
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(file, bytes, error)) return nullptr;
  int w = 0, h = 0;
  std::string why;
  if (!ReadImageSize(bytes, &w, &h, &why)) {
    if (error) *error = file.string() + ": " + why;
    return nullptr;
  }
  return Store(key, file, w, h);
}

const Texture* HeadlessRenderer::LoadTextureFromMemory(std::span<const uint8_t> bytes, std::string_view name,
                                                       std::string* error) {
  int w = 0, h = 0;
  std::string why;
  if (!ReadImageSize(bytes, &w, &h, &why)) {
    if (error) *error = "picture \"" + std::string(name) + "\": " + why;
    return nullptr;
  }
  // Replacing a file-loaded texture from memory leaves it without a file, so a
  // later LoadTexture of the name reads the file again rather than trusting it.
  const Texture* t = Store(name, {}, w, h);
  // Store has just recorded an empty path for this name. Left in place, it would make LoadTexture
  // report a name clash for a real file.
  textureFiles_.erase(t->name);
  return t;
}

const Texture* HeadlessRenderer::FindTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : &it->second;
}

const Texture* HeadlessRenderer::GetTexture(TextureId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Returns 0 for invalid data or a name already taken; real ids start at 1. Unlike a texture from
// memory, a named mesh is never replaced. An unnamed mesh can be reached only through its id.
MeshId HeadlessRenderer::CreateMesh(const MeshData& mesh) {
  if (!IsValidMesh(mesh)) return 0;
  if (!mesh.name.empty() && meshNames_.contains(mesh.name)) return 0;
  const MeshId id = nextMesh_++;
  meshes_.emplace(id, mesh);
  if (!mesh.name.empty()) meshNames_.emplace(mesh.name, id);
  return id;
}

MeshId HeadlessRenderer::FindMesh(std::string_view name) const {
  auto it = meshNames_.find(name);
  return it == meshNames_.end() ? 0 : it->second;
}

int HeadlessRenderer::Triangles(MeshRef mesh) const {
  if (mesh.kind != MeshKind::Custom) return BuiltinTriangles(mesh.kind);
  const MeshData* m = GetMesh(mesh.custom);
  return m ? static_cast<int>(m->indices.size() / 3) : 0;
}

// The draw calls and triangles the GL renderer makes for one camera: the same
// batches, one call for all its lines, one per non-empty particle batch. A
// camera whose viewport covers no pixel draws nothing there either.
void HeadlessRenderer::CountDraws(const CameraRecord& cam, RenderStats& stats) {
  const glm::ivec2 s = current_.screen;
  const Viewport& v = cam.view.viewport;
  // Edges are rounded, not widths. On an 800 pixel wide screen a viewport at x 0 with width 0.0005
  // ends at 0.4, rounds to 0 and counts as empty; one lying wholly off screen has both edges
  // clamped to the same border.
  auto px = [](float f, int size) { return std::clamp(static_cast<int>(std::lround(f * size)), 0, size); };
  if (px(v.x + v.w, s.x) <= px(v.x, s.x) || px(v.y + v.h, s.y) <= px(v.y, s.y)) return;
  meshScratch_.clear();
  int lines = 0;
  for (const Draw& d : cam.draws) {
    if (d.kind == DrawKind::Mesh) {
      meshScratch_.push_back({d.mesh, d.model, d.material, d.layer});
    } else if (d.kind == DrawKind::Line) {
      ++lines;
    } else if (d.particleCount > 0) {
      ++stats.drawCalls;
      // Each particle or line is a quad of two triangles, so a batch of 10 particles adds one call
      // and 20 triangles.
      stats.triangles += 2 * d.particleCount;
    }
  }
  if (lines > 0) {
    ++stats.drawCalls;
    stats.triangles += 2 * lines;
  }
  // The mask has all bits set because cam.draws has already been culled for this camera.
  BuildMeshBatches(meshScratch_, 0xFFFFFFFFu, cam.view.projection * cam.view.view, order_, batches_, batchScratch_);
  for (const MeshBatch& b : batches_) {
    ++stats.drawCalls;
    stats.triangles += Triangles(b.mesh) * static_cast<int>(b.count);
  }
}

const MeshData* HeadlessRenderer::GetMesh(MeshId id) const {
  auto it = meshes_.find(id);
  return it == meshes_.end() ? nullptr : &it->second;
}

void HeadlessRenderer::Recycle(Frame& frame) {
  for (CameraRecord& cam : frame.cameras) {
    // Clearing keeps the capacity, which the move then carries into spareDraws_ for AddCamera to
    // pick up.
    cam.draws.clear();
    spareDraws_.push_back(std::move(cam.draws));
  }
  frame.cameras.clear();
  frame.submitted.clear();
  frame.stats = RenderStats{};
  frame.screen = glm::ivec2(0);
}

// Recycling here also discards a frame that was begun but never ended. The screen size is fixed at
// this point, so SetScreenSize during a frame affects the next one.
void HeadlessRenderer::BeginFrame() {
  Recycle(current_);
  current_.screen = screen_;
  inFrame_ = true;
}

void HeadlessRenderer::AddCamera(const CameraView& camera) {
  if (!inFrame_) {
    ++droppedOutside_;
    return;
  }
  CameraRecord r;
  r.view = camera;
  r.added = static_cast<int>(current_.cameras.size());
  if (!spareDraws_.empty()) {
    r.draws = std::move(spareDraws_.back());
    spareDraws_.pop_back();
  }
  current_.cameras.push_back(std::move(r));
}

// Layers are limited to 0 to 31 because EndFrame shifts a 32-bit mask by them.
bool HeadlessRenderer::Accept(int layer) {
  if (!inFrame_) {
    ++droppedOutside_;
    return false;
  }
  if (layer < 0 || layer > 31) {
    ++current_.stats.dropped;
    return false;
  }
  return true;
}

void HeadlessRenderer::DrawMesh(MeshRef mesh, const glm::mat4& model, const MaterialParams& material, int layer) {
  if (!Accept(layer)) return;
  if (mesh.kind == MeshKind::Custom && !meshes_.count(mesh.custom)) {
    ++current_.stats.dropped;
    return;
  }
  Draw d;
  d.kind = DrawKind::Mesh;
  d.order = static_cast<int>(current_.submitted.size());
  d.layer = layer;
  d.mesh = mesh;
  d.model = model;
  d.material = material;
  current_.submitted.push_back(d);
  ++current_.stats.meshes;
}

void HeadlessRenderer::DrawLine(glm::vec3 a, glm::vec3 b, glm::vec4 color, float width, int layer) {
  if (!Accept(layer)) return;
  Draw d;
  d.kind = DrawKind::Line;
  d.order = static_cast<int>(current_.submitted.size());
  d.layer = layer;
  d.a = a;
  d.b = b;
  d.color = color;
  d.width = width;
  current_.submitted.push_back(d);
  ++current_.stats.lines;
}

void HeadlessRenderer::DrawParticles(std::span<const Particle> particles, TextureId texture, BlendMode blend,
                                     int layer) {
  if (!Accept(layer)) return;
  Draw d;
  d.kind = DrawKind::Particles;
  d.order = static_cast<int>(current_.submitted.size());
  d.layer = layer;
  // An empty batch is still recorded and counted in particleBatches, but CountDraws gives it no
  // draw call.
  d.particleCount = static_cast<int>(particles.size());
  d.particleTexture = texture;
  d.particleBlend = blend;
  current_.submitted.push_back(d);
  ++current_.stats.particleBatches;
  current_.stats.particles += d.particleCount;
}

void HeadlessRenderer::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  // An insertion sort, stable like std::stable_sort but without its buffer;
  // a frame has a handful of cameras.
  auto& cams = current_.cameras;
  // The strict comparison stops at equal depths: cameras added with depths 1, 0, 0 end up in the
  // order second, third, first.
  for (size_t i = 1; i < cams.size(); ++i)
    for (size_t j = i; j > 0 && cams[j - 1].view.depth > cams[j].view.depth; --j) std::swap(cams[j - 1], cams[j]);
  for (CameraRecord& cam : current_.cameras) {
    for (const Draw& d : current_.submitted) {
      if (cam.view.cullingMask & (1u << d.layer)) cam.draws.push_back(d);
    }
    // A draw counts once per camera that shows it, so 3 draws seen by 2 cameras give 6 rendered.
    current_.stats.rendered += static_cast<int>(cam.draws.size());
    CountDraws(cam, current_.stats);
  }
  current_.stats.cameras = static_cast<int>(current_.cameras.size());
  drawsRecorded_ += current_.submitted.size();
  // The frame before last becomes the next one to fill, keeping its lists'
  // capacity: a steady scene records its frames without allocating.
  std::swap(last_, current_);
  // A reference from LastFrame stays valid across the swap but now shows the new frame; pointers
  // to its cameras or draws must not be kept past EndFrame.
  Recycle(current_);
  ++frames_;
}

std::unique_ptr<Renderer> CreateHeadlessRenderer() { return std::make_unique<HeadlessRenderer>(); }

}  // namespace rd
