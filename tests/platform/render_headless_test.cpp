/*
 * Drives a headless renderer through whole frames and checks what it recorded. A frame runs from
 * BeginFrame through cameras and draws to EndFrame, after which LastFrame holds the cameras, their
 * accepted draws and the counters. Later tests build tiny PNG and JPEG byte strings, first to
 * check size parsing directly and then to load textures from temporary files or memory. No GPU or
 * real picture is needed, since only headers carry meaning here.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render_headless.h"

namespace rd {
namespace {

using Bytes = std::vector<uint8_t>;
using DrawKind = HeadlessRenderer::DrawKind;

constexpr int kTerrain = 8;
constexpr int kOverlay = 25;
constexpr int kTower = 29;
// Layers are bit positions in a 32-bit camera mask, so the argument must stay within 0 to 31; a
// shift by 32 would be undefined.
constexpr uint32_t Bit(int layer) { return 1u << layer; }

CameraView Camera(float depth, uint32_t mask) {
  CameraView c;
  c.depth = depth;
  c.cullingMask = mask;
  return c;
}

// Cube, terrain plane and line fall to the main camera and the bar to the overlay. The two masks
// share no bit, so no draw is recorded twice.
TEST(HeadlessRendererTest, EachCameraRecordsOnlyTheLayersInItsMask) {
  HeadlessRenderer r;
  r.BeginFrame();
  r.AddCamera(Camera(0, ~Bit(kOverlay)));  // main camera, overlay removed
  r.AddCamera(Camera(1, Bit(kOverlay)));   // overlay camera
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, kTower);
  r.DrawMesh(MeshKind::Plane, glm::mat4(1), {}, kTerrain);
  r.DrawMesh(MeshKind::Plane, glm::mat4(1), {}, kOverlay);  // an HP bar
  r.DrawLine({0, 0, 0}, {0, 0, 5}, {1, 0, 0, 1}, 0.1f, kTower);
  r.EndFrame();

  const auto& f = r.LastFrame();
  ASSERT_EQ(f.cameras.size(), 2u);
  const auto& main = f.cameras[0];
  const auto& overlay = f.cameras[1];
  EXPECT_EQ(main.CountMeshes(MeshKind::Cube), 1);
  EXPECT_EQ(main.CountMeshes(MeshKind::Plane), 1);
  EXPECT_EQ(main.Count(DrawKind::Line), 1);
  EXPECT_FALSE(main.ShowsLayer(kOverlay));
  ASSERT_EQ(overlay.draws.size(), 1u);
  EXPECT_EQ(overlay.draws[0].layer, kOverlay);
  EXPECT_EQ(overlay.draws[0].order, 2);

  EXPECT_EQ(f.stats.meshes, 3);
  EXPECT_EQ(f.stats.lines, 1);
  // Three draws in the main camera plus one in the overlay.
  EXPECT_EQ(f.stats.rendered, 4);
  EXPECT_EQ(f.stats.cameras, 2);
  EXPECT_EQ(r.LastFrameStats().rendered, 4);
}

// The cameras added as 0, 1, 2, 3 have depths 90, 0, 1, 0. Ascending depth gives 1, 3, 2, 0, and
// the tie between 1 and 3 holds only if sorting keeps insertion order.
TEST(HeadlessRendererTest, CamerasRenderByDepthWithTiesInTheOrderAdded) {
  HeadlessRenderer r;
  r.BeginFrame();
  r.AddCamera(Camera(90, Bit(3)));  // mini-map
  r.AddCamera(Camera(0, Bit(1)));
  r.AddCamera(Camera(1, Bit(2)));
  r.AddCamera(Camera(0, Bit(4)));
  r.EndFrame();
  std::vector<int> added;
  for (const auto& c : r.LastFrame().cameras) added.push_back(c.added);
  EXPECT_EQ(added, (std::vector<int>{1, 3, 2, 0}));
}

// Drops have two separate counters: layers 32 and -1 and the uncreated mesh 77 make 3 inside the
// frame, while the draws before and after it make 2 outside.
TEST(HeadlessRendererTest, ImpossibleDrawsAreDroppedAndCounted) {
  HeadlessRenderer r;
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, 0);  // before any frame
  r.BeginFrame();
  r.AddCamera(Camera(0, ~0u));
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, 32);
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, -1);
  r.DrawMesh(MeshRef::Custom(77), glm::mat4(1), {}, 0);
  // Layer 31 is the highest bit of the mask and must still be accepted.
  r.DrawMesh(MeshKind::Sphere, glm::mat4(1), {}, 31);
  r.EndFrame();
  r.DrawLine({}, {}, {}, 1, 0);  // after it
  EXPECT_EQ(r.LastFrame().stats.dropped, 3);
  EXPECT_EQ(r.LastFrame().stats.meshes, 1);
  EXPECT_EQ(r.LastFrame().cameras[0].CountMeshes(MeshKind::Sphere), 1);
  EXPECT_EQ(r.DroppedOutsideFrames(), 2);
}

TEST(HeadlessRendererTest, EachFrameStartsEmptyAndKeepsMaterialsAndParticles) {
  HeadlessRenderer r;
  MaterialParams platform;
  platform.textureOffset = {0.5f, 0.5f};
  platform.textureScale = {3, 2};
  platform.color = {0, 1, 0, 0.5f};
  platform.blend = BlendMode::Additive;
  const Particle sparks[3];
  r.BeginFrame();
  r.AddCamera(Camera(0, ~0u));
  r.DrawMesh(MeshKind::Cube, glm::mat4(2), platform, 28);
  r.DrawParticles(sparks, 9, BlendMode::AlphaBlend, 0);
  r.EndFrame();
  // This refers to the last frame's content, so its checks finish before the next frame replaces
  // it.
  const auto& draws = r.LastFrame().cameras[0].draws;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].material.textureOffset, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(draws[0].material.textureScale, glm::vec2(3, 2));
  EXPECT_EQ(draws[0].material.blend, BlendMode::Additive);
  EXPECT_EQ(draws[0].model, glm::mat4(2));
  // The three sparks form one draw; the count comes from the array's length.
  EXPECT_EQ(draws[1].particleCount, 3);
  EXPECT_EQ(r.LastFrame().stats.particles, 3);

  // A frame without cameras or draws still counts as rendered and leaves nothing of the previous
  // one.
  r.BeginFrame();
  r.EndFrame();
  EXPECT_TRUE(r.LastFrame().cameras.empty());
  EXPECT_TRUE(r.LastFrame().submitted.empty());
  EXPECT_EQ(r.FramesRendered(), 2);
}

TEST(HeadlessRendererTest, CustomMeshesMustBeTriangles) {
  HeadlessRenderer r;
  MeshData tri;
  tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tri.indices = {0, 1, 2};
  const MeshId id = r.CreateMesh(tri);
  EXPECT_NE(id, 0u);
  // Identical data is not shared: each successful call gives a new id, with 0 reserved for
  // refusal.
  EXPECT_NE(r.CreateMesh(tri), id);

  MeshData bad = tri;
  // Two indices do not make a whole triangle.
  bad.indices = {0, 1};
  EXPECT_EQ(r.CreateMesh(bad), 0u);
  // Index 3 is one past the last of three vertices.
  bad.indices = {0, 1, 3};
  EXPECT_EQ(r.CreateMesh(bad), 0u);
  // Restores valid indices, so that the single UV for three positions is the only reason to
  // refuse.
  bad = tri;
  bad.uvs = {{0, 0}};
  EXPECT_EQ(r.CreateMesh(bad), 0u);

  r.BeginFrame();
  r.AddCamera(Camera(0, ~0u));
  r.DrawMesh(MeshRef::Custom(id), glm::mat4(1), {}, 0);
  r.EndFrame();
  EXPECT_EQ(r.LastFrame().cameras[0].CountMeshes(MeshKind::Custom), 1);
}

// --- Texture headers -------------------------------------------------------

void Be32(Bytes& b, uint32_t v) {
  // Most significant byte first, as PNG requires: 13 becomes 00 00 00 0D.
  for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xff);
}

// Builds signature and IHDR chunk only, 33 bytes in all. Width starts at offset 16 and height at
// 20.
Bytes Png(uint32_t w, uint32_t h) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Be32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  Be32(b, w);
  Be32(b, h);
  b.insert(b.end(), {8, 6, 0, 0, 0});  // depth, colour type, methods
  Be32(b, 0);                          // CRC, not checked
  return b;
}

// SOI, an APP0 segment, then a baseline frame header (SOF0).
Bytes Jpeg(uint16_t w, uint16_t h) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  // JPEG stores height before width, high byte first: 640 x 360 is written 01 68 02 80. The
  // segment length 0x11 is 17: 2 length bytes, 6 for precision, size and component count, and 9
  // for the components.
  b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h & 0xff),
                     static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xff), 3});
  b.resize(b.size() + 9, 0);  // component specs
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

TEST(ImageSizeTest, ReadsPngAndJpegHeadersAndRefusesTheRest) {
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(ReadImageSize(Png(37, 19), &w, &h, &error)) << error;
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 19);
  ASSERT_TRUE(ReadImageSize(Jpeg(640, 360), &w, &h, &error)) << error;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);

  Bytes pngCut = Png(1, 1);
  // Twenty bytes end right after the width, so the height is missing.
  pngCut.resize(20);
  Bytes jpegNoFrame = Jpeg(1, 1);
  // Offset 21 is the marker code: 2 bytes of SOI and 18 of APP0 come first, then 0xFF at 20.
  jpegNoFrame[21] = 0xDA;  // the frame header becomes a scan: no size before the data
  struct Case {
    const char* what;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a PNG or JPEG picture"},
      {"empty", Bytes{}, "not a PNG or JPEG picture"},
      {"truncated png", pngCut, "truncated"},
      {"png of width 0", Png(0, 5), "size of 0 x 5"},
      {"jpeg without frame", jpegNoFrame, "no frame header"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadImageSize(c.bytes, &w, &h, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": got \"" << error << "\"";
  }
}

// Owns one file in the temp directory for the length of a scope.
class TempPicture {
 public:
  TempPicture(const std::string& name, const Bytes& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("redoubt_tex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name)) {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before a
    // test reads them.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  ~TempPicture() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(HeadlessRendererTest, LoadTextureSizesFromTheHeaderAndKeepsOneTexturePerName) {
  TempPicture bar("GreenBar.png", Png(64, 8));
  TempPicture other("other.png", Png(2, 2));
  TempPicture gif("cursor.gif", Bytes{'G', 'I', 'F', '8', '9', 'a'});
  HeadlessRenderer r;
  std::string error;
  const Texture* t = r.LoadTexture(bar.path(), "", &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->name, bar.path().stem().string());
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 8);
  EXPECT_NE(t->id, kNoTexture);
  EXPECT_EQ(r.GetTexture(t->id), t);
  // Repeating the same path and name returns the existing texture.
  EXPECT_EQ(r.LoadTexture(bar.path(), t->name, &error), t);

  // A different file may not take over a name in use, unlike a load from memory.
  EXPECT_EQ(r.LoadTexture(other.path(), t->name, &error), nullptr);
  EXPECT_NE(error.find("already used by"), std::string::npos) << error;
  EXPECT_EQ(r.LoadTexture(gif.path(), "cursor", &error), nullptr);
  EXPECT_EQ(error, gif.path().string() + ": not a PNG or JPEG picture");
  EXPECT_EQ(r.FindTexture("cursor"), nullptr);
}

// Both the address and the id survive the replacement, so holders of either see the new size, 300
// instead of 100.
TEST(HeadlessRendererTest, ADownloadedPictureReplacesItsNameInPlace) {
  HeadlessRenderer r;
  std::string error;
  const Texture* first = r.LoadTextureFromMemory(Png(100, 50), "promo", &error);
  ASSERT_NE(first, nullptr) << error;
  const TextureId id = first->id;
  const Texture* again = r.LoadTextureFromMemory(Jpeg(300, 200), "promo", &error);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->id, id);
  EXPECT_EQ(again->width, 300);
  EXPECT_EQ(r.LoadTextureFromMemory(Bytes{1, 2, 3}, "promo", &error), nullptr);
  EXPECT_EQ(first->width, 300);  // a failed refresh keeps the old picture
}

}  // namespace
}  // namespace rd
