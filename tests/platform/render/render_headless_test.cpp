/*
 * Drives HeadlessRenderer through BeginFrame, AddCamera, draw calls and EndFrame, then reads from
 * LastFrame which camera recorded which draws, in what order and at what cost. Draws belong
 * between BeginFrame and EndFrame; outside them they are only counted. Further tests feed picture
 * headers and mesh JSON to the loaders and call the batch builder directly. Two tests build a
 * whole Engine, so that camera and mesh components reach the renderer the way they do at run time.
 * Small builders such as Tint, At and Jpeg keep the cases down to the values that matter.
 */
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_asset.h"
#include "platform/render/mesh_builtin.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_headless.h"

#include "platform/render/png_header_bytes.h"

namespace rd {
namespace {

using Bytes = std::vector<uint8_t>;
using DrawKind = HeadlessRenderer::DrawKind;

constexpr int kTerrain = 8;
constexpr int kOverlay = 25;
constexpr int kTower = 29;
// The layer must be from 0 to 31, since shifting a 32-bit value further is undefined. The unsigned
// literal lets layer 31 use the top bit.
constexpr uint32_t Bit(int layer) { return 1u << layer; }

// Within this namespace the function hides the component class of the same name, which is why
// later tests spell that class rd::Camera.
CameraView Camera(float depth, uint32_t mask) {
  CameraView c;
  c.depth = depth;
  c.cullingMask = mask;
  return c;
}

// The two masks are complements, so each of the four draws shows in exactly one camera and the
// rendered total is 4. The order field counts submissions over the whole frame, not per camera:
// the overlay plane is its camera's first draw but the third submitted, hence order 2.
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
  EXPECT_EQ(f.stats.rendered, 4);
  EXPECT_EQ(f.stats.cameras, 2);
  EXPECT_EQ(r.LastFrameStats().rendered, 4);
}

TEST(HeadlessRendererTest, CamerasRenderByDepthWithTiesInTheOrderAdded) {
  HeadlessRenderer r;
  r.BeginFrame();
  r.AddCamera(Camera(90, Bit(3)));  // mini-map
  r.AddCamera(Camera(0, Bit(1)));
  r.AddCamera(Camera(1, Bit(2)));
  r.AddCamera(Camera(0, Bit(4)));
  r.EndFrame();
  // The added field is the position in the AddCamera sequence. Depths 90, 0, 1, 0 sort to 0, 0, 1,
  // 90, and the two zeros keep their order, which gives 1, 3, 2, 0.
  std::vector<int> added;
  for (const auto& c : r.LastFrame().cameras) added.push_back(c.added);
  EXPECT_EQ(added, (std::vector<int>{1, 3, 2, 0}));
}

// Draws refused inside a frame and draws made outside one go to separate counters. Layers 32 and
// -1 and the unknown mesh id 77 make 3 in the frame; the calls before BeginFrame and after
// EndFrame make 2 outside it. Layer 31 is the highest valid one and still draws.
TEST(HeadlessRendererTest, ImpossibleDrawsAreDroppedAndCounted) {
  HeadlessRenderer r;
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, 0);  // before any frame
  r.BeginFrame();
  r.AddCamera(Camera(0, ~0u));
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, 32);
  r.DrawMesh(MeshKind::Cube, glm::mat4(1), {}, -1);
  r.DrawMesh(MeshRef::Custom(77), glm::mat4(1), {}, 0);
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
  // The matrix has 2 on its diagonal rather than 1, so a renderer that recorded a default identity
  // matrix would fail the comparison below.
  r.DrawMesh(MeshKind::Cube, glm::mat4(2), platform, 28);
  r.DrawParticles(sparks, 9, BlendMode::AlphaBlend, 0);
  r.EndFrame();
  const auto& draws = r.LastFrame().cameras[0].draws;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].material.textureOffset, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(draws[0].material.textureScale, glm::vec2(3, 2));
  EXPECT_EQ(draws[0].material.blend, BlendMode::Additive);
  EXPECT_EQ(draws[0].model, glm::mat4(2));
  EXPECT_EQ(draws[1].particleCount, 3);
  EXPECT_EQ(r.LastFrame().stats.particles, 3);

  // A frame with no cameras and no draws still counts as rendered, and it must replace the earlier
  // recording rather than add to it. The draws reference above is therefore not read again after
  // this point.
  r.BeginFrame();
  r.EndFrame();
  EXPECT_TRUE(r.LastFrame().cameras.empty());
  EXPECT_TRUE(r.LastFrame().submitted.empty());
  EXPECT_EQ(r.FramesRendered(), 2);
}

// Id 0 means the mesh was refused. Equal data passed twice gives two ids, so CreateMesh does not
// merge duplicates. The refused meshes break one rule each: an index count that is not a multiple
// of 3, an index past the last of three positions, and one uv for three positions.
TEST(HeadlessRendererTest, CustomMeshesMustBeTriangles) {
  HeadlessRenderer r;
  MeshData tri;
  tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tri.indices = {0, 1, 2};
  const MeshId id = r.CreateMesh(tri);
  EXPECT_NE(id, 0u);
  EXPECT_NE(r.CreateMesh(tri), id);

  MeshData bad = tri;
  bad.indices = {0, 1};
  EXPECT_EQ(r.CreateMesh(bad), 0u);
  bad.indices = {0, 1, 3};
  EXPECT_EQ(r.CreateMesh(bad), 0u);
  // Restores the valid indices, so that the uv count is the only thing wrong in the last case.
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

Bytes Png(uint32_t w, uint32_t h) { return test::PngHeader(w, h); }

// SOI, an APP0 segment, then a baseline frame header (SOF0).
Bytes Jpeg(uint16_t w, uint16_t h) {
  // The start marker takes 2 bytes and the APP0 segment 18: its marker plus a length of 0x0010,
  // which counts its own two bytes. The frame header therefore starts at offset 20. It stores
  // height before width, high byte first.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 8, static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h & 0xff),
                     static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xff), 3});
  // Three components at 3 bytes each. With the 8 bytes from the length field to the component
  // count, they make up the 0x11 = 17 that the segment declares.
  b.resize(b.size() + 9, 0);  // component specs
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

TEST(ImageSizeTest, ReadsPngAndJpegHeadersAndRefusesTheRest) {
  int w = 0, h = 0;
  std::string error;
  // Width and height differ in both pictures, so a reader that swapped them would fail.
  ASSERT_TRUE(ReadImageSize(Png(37, 19), &w, &h, &error)) << error;
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 19);
  ASSERT_TRUE(ReadImageSize(Jpeg(640, 360), &w, &h, &error)) << error;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);

  Bytes pngCut = Png(1, 1);
  // Twenty bytes hold the signature (8), the chunk length (4), the chunk type (4) and the width
  // (4), so the cut falls just before the height.
  pngCut.resize(20);
  Bytes jpegNoFrame = Jpeg(1, 1);
  // Offset 21 is the second byte of the frame header's marker, after the 20 bytes of start marker
  // and APP0 segment.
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

// Keeps a picture file on disk for as long as the object lives, because LoadTexture takes a path.
// The given name ends the file name, so its extension survives and the stem is the part a texture
// is named after.
class TempPicture {
 public:
  TempPicture(const std::string& name, const Bytes& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("redoubt_tex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + name)) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can read it. Binary mode keeps the line-end bytes in the PNG signature
    // unchanged on platforms that translate them.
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
  // An empty name makes the texture take the file's stem. Asking again with the same path and name
  // returns the same object, while another file under that name is refused. A picture that fails
  // to load leaves no entry behind under its name.
  const Texture* t = r.LoadTexture(bar.path(), "", &error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(t->name, bar.path().stem().string());
  EXPECT_EQ(t->width, 64);
  EXPECT_EQ(t->height, 8);
  EXPECT_NE(t->id, kNoTexture);
  EXPECT_EQ(r.GetTexture(t->id), t);
  EXPECT_EQ(r.LoadTexture(bar.path(), t->name, &error), t);

  EXPECT_EQ(r.LoadTexture(other.path(), t->name, &error), nullptr);
  EXPECT_NE(error.find("already used by"), std::string::npos) << error;
  EXPECT_EQ(r.LoadTexture(gif.path(), "cursor", &error), nullptr);
  EXPECT_EQ(error, gif.path().string() + ": not a PNG or JPEG picture");
  EXPECT_EQ(r.FindTexture("cursor"), nullptr);
}

// Unlike a load from a file, a load from memory may reuse a name. It updates the existing Texture
// object, so pointers and ids handed out earlier stay valid and show the new size.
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


// ---- batching ----------------------------------------------------------------

glm::mat4 At(float x, float y = 0, float z = 0) { return glm::translate(glm::mat4(1), glm::vec3(x, y, z)); }

// The defaults give an untextured opaque material, so a case names only the state it wants to
// vary.
MaterialParams Tint(glm::vec4 color, TextureId texture = kNoTexture, BlendMode blend = BlendMode::Opaque) {
  MaterialParams m;
  m.color = color;
  m.texture = texture;
  m.blend = blend;
  return m;
}

// Compares draw calls and triangle counts per frame. Opaque draws with the same mesh, texture and
// facing share one call wherever they were submitted; blended ones must keep their depth order, so
// only neighbours in that order can merge.
TEST(RenderBatchTest, DrawCallsFollowMeshAndMaterialStateNotTintOrPlace) {
  // The camera looks along +z from the origin, so larger z is farther.
  const glm::mat4 viewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
  struct Case {
    const char* name;
    std::function<void(HeadlessRenderer&)> draw;
    int drawCalls;
    int triangles;
  };
  const int cube = BuiltinTriangles(MeshKind::Cube), sphere = BuiltinTriangles(MeshKind::Sphere);
  const Case cases[] = {
      {"a hundred cubes in a hundred tints and texture offsets",
       [](HeadlessRenderer& r) {
         // Most of these cubes lie far outside the 60 degree view, yet all hundred are expected in
         // the triangle count: batching selects by layer and does not cull by position.
         for (int i = 0; i < 100; ++i) {
           MaterialParams m = Tint({i / 100.0f, 0, 0, 1});
           m.textureOffset = {i * 0.1f, 0};
           r.DrawMesh(MeshKind::Cube, At(i, 0, 10), m, 0);
         }
       },
       1, 100 * cube},
      {"two textures and a mirrored cube split the batch",
       [](HeadlessRenderer& r) {
         // Textures 1 and 2 alternate, giving two batches of three cubes although no two
         // neighbours match. The mirrored cube uses texture 1 as well, but its negative scale
         // reverses the triangle winding, so it needs a third call.
         for (int i = 0; i < 6; ++i) r.DrawMesh(MeshKind::Cube, At(i, 0, 10), Tint(glm::vec4(1), 1 + i % 2), 0);
         r.DrawMesh(MeshKind::Cube, glm::scale(At(0, 0, 10), {-1, 1, 1}), Tint(glm::vec4(1), 1), 0);
       },
       3, 7 * cube},
      {"blended draws merge only when neighbours far to near",
       [](HeadlessRenderer& r) {
         // The spheres at 30 and 20 merge. The cube at 15 has to be drawn before the sphere at 10,
         // so that sphere cannot join them. That makes three blended calls, plus one for the
         // opaque sphere.
         const MaterialParams glass = Tint({1, 1, 1, 0.5f}, kNoTexture, BlendMode::AlphaBlend);
         // Submitted near first; sorted: sphere 30, sphere 20, cube 15, sphere 10.
         r.DrawMesh(MeshKind::Sphere, At(0, 0, 10), glass, 0);
         r.DrawMesh(MeshKind::Cube, At(0, 0, 15), glass, 0);
         r.DrawMesh(MeshKind::Sphere, At(0, 0, 20), glass, 0);
         r.DrawMesh(MeshKind::Sphere, At(0, 0, 30), glass, 0);
         r.DrawMesh(MeshKind::Sphere, At(0, 0, 40), Tint(glm::vec4(1)), 0);  // opaque: its own batch
       },
       4, 4 * sphere + cube},
      {"lines share one call, particle batches one each, empty ones none",
       [](HeadlessRenderer& r) {
         // A line and a particle both count as two triangles, so three lines and four particles
         // give 6 + 8 = 14. The empty particle batch adds neither a call nor triangles.
         for (int i = 0; i < 3; ++i) r.DrawLine({0, 0, 5}, {1, 0, 5}, glm::vec4(1), 0.1f, 0);
         const Particle sparks[4];
         r.DrawParticles(sparks, kNoTexture, BlendMode::Additive, 0);
         r.DrawParticles({}, kNoTexture, BlendMode::Additive, 0);
       },
       2, 3 * 2 + 4 * 2},
      {"draws on a layer the camera does not show cost nothing",
       [](HeadlessRenderer& r) { r.DrawMesh(MeshKind::Cube, At(0, 0, 10), {}, 25); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new renderer for each case keeps meshes, textures and counts from one case out of the
    // next.
    HeadlessRenderer r;
    r.BeginFrame();
    CameraView cam = Camera(0, ~Bit(25));
    cam.projection = viewProjection;
    r.AddCamera(cam);
    c.draw(r);
    r.EndFrame();
    EXPECT_EQ(r.LastFrameStats().drawCalls, c.drawCalls);
    EXPECT_EQ(r.LastFrameStats().triangles, c.triangles);
  }
}

// The order vector holds indices into draws. The cube behind the camera sorts as the farthest
// blended draw, which fits depth taken after the perspective divide: z = -5 gives about 1.13,
// beyond the 1 of the far plane. Sorting by plain z would have put it last, as the nearest.
TEST(RenderBatchTest, BlendedDrawsComeAfterOpaqueOnesFarToNear) {
  const glm::mat4 viewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.3f, 100.0f);
  const MaterialParams glass = Tint({1, 1, 1, 0.5f}, kNoTexture, BlendMode::AlphaBlend);
  const std::vector<MeshDrawItem> draws = {
      {MeshKind::Cube, At(0, 0, 5), glass, 0},     // 0: near
      {MeshKind::Cube, At(0, 0, 50), {}, 0},       // 1: opaque
      {MeshKind::Cube, At(0, 0, 20), glass, 0},    // 2: far
      {MeshKind::Cube, At(0, 0, -5), glass, 0},    // 3: behind the camera
      {MeshKind::Sphere, At(0, 0, 10), glass, 0},  // 4: between
  };
  std::vector<uint32_t> order;
  std::vector<MeshBatch> batches;
  MeshBatchScratch scratch;
  BuildMeshBatches(draws, ~0u, viewProjection, order, batches, scratch);
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 2, 4, 0}));
  // The batches are the opaque cube, the cubes 3 and 2 together, the sphere, and the near cube.
  // The last cube has the same state as the pair, but the sphere between them keeps it apart.
  ASSERT_EQ(batches.size(), 4u);
  EXPECT_EQ(batches[1].count, 2u);  // behind and far: both cubes, neighbours in the sort
  EXPECT_EQ(batches[1].blend, BlendMode::AlphaBlend);
}

// ---- content meshes ----------------------------------------------------------

TEST(MeshAssetTest, FacesAreFannedIntoTrianglesWithTheirWinding) {
  MeshData m;
  std::string error;
  ASSERT_TRUE(ParseMeshAsset(R"({"positions": [[0,0,0], [1,0,0], [1,0,1], [0,0,1], [0,1,0]],
                                 "faces": [[0, 1, 2, 3], [0, 4, 1]], "uvs": [[0,0],[1,0],[1,1],[0,1],[0,0]]})",
                             "wedge.json", m, &error))
      << error;
  // A face is fanned from its first corner: 0 1 2 3 becomes 0 1 2 and 0 2 3, while the triangle 0
  // 4 1 passes through unchanged. Normals may be left out, and the mesh is still valid.
  EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 4, 1}));
  EXPECT_EQ(m.uvs.size(), 5u);
  EXPECT_TRUE(m.normals.empty());
  EXPECT_TRUE(IsValidMesh(m));
}

// The expected text is matched as a substring. Places in it count from zero, so faces[0][2] is the
// third corner of the first face. The value 1e39 is a legal JSON number but exceeds the float
// range, so it must be refused and not stored as infinity.
TEST(MeshAssetTest, FaultsNameTheFileAndThePlace) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0, 1, 3]]})",
       "m.json: faces[0][2]: expected a position index from 0 to 2"},
      {R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0, 1]]})",
       "m.json: faces[0]: expected an array of 3 to 256 position indices, found an array"},
      {R"({"positions": [[0,0,0],[1,0],[0,1,0]], "faces": [[0, 1, 2]]})",
       "m.json: positions[1]: expected an array of 3 numbers"},
      {R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0, 1, 2]], "normals": [[0,1,0]]})",
       "m.json: normals: expected one per position (3), found 1"},
      {R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": []})", "m.json: faces: expected an array of 1 to 65536 items, found 0"},
      {R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]], "colour": 1})", "m.json: colour: expected a field of a mesh (positions, faces, normals, uvs), found 'colour'"},
      {R"({"positions": [[0,0,0],[1,0,0],[0,1e39,0]], "faces": [[0, 1, 2]]})",
       "m.json: positions[2][1]: expected a number from -3.403e+38 to 3.403e+38"},
      {R"({"positions": [)", "m.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    MeshData m;
    std::string error;
    EXPECT_FALSE(ParseMeshAsset(c.text, "m.json", m, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
  }
}

TEST(MeshAssetTest, AFileOverTheMeshSizeIsRefusedBeforeParsing) {
  // Spaces would parse to nothing at all: the refusal comes from the size.
  const std::string text = R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})" +
                           std::string(size_t{1} << 20, ' ');
  MeshData m;
  std::string error;
  // The padding alone is exactly 1 MiB, so the mesh text in front of it takes the whole just past
  // the limit.
  EXPECT_FALSE(ParseMeshAsset(text, "m.json", m, &error));
  EXPECT_EQ(error, "m.json: expected a mesh file of at most 1 MiB, found " + std::to_string(text.size()) + " bytes");
}

TEST(MeshAssetTest, AContentMeshIsLoadedOncePerRendererAndABrokenOneShowsAsALoggedCube) {
  // The process id keeps test runs that overlap on one machine out of each other's directory.
  const auto root = std::filesystem::temp_directory_path() / ("redoubt-mesh-assets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "meshes");
  std::ofstream(root / "meshes" / "tri.json") << R"({"positions": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]})";
  std::ofstream(root / "meshes" / "bad.json") << R"({"positions": [[0,0,0]], "faces": [[0,0,5]]})";
  // The log is shared by the whole process, so lines left by earlier tests would otherwise be
  // searched for complaints too.
  Log::Clear();
  EngineOptions options;
  options.contentRoot = root;
  Engine engine(options);
  auto* r = dynamic_cast<HeadlessRenderer*>(&engine.renderer());
  ASSERT_NE(r, nullptr);
  engine.CreateObject("Camera")->AddComponent<rd::Camera>()->main = true;
  // Asset paths are relative to contentRoot and leave out the .json extension. The five objects
  // draw in the order they are created, which lets the checks below address them by index.
  for (const char* path : {"meshes/tri", "meshes/tri", "meshes/bad", "meshes/bad", "meshes/missing"})
    engine.CreateObject(path)->AddComponent<MeshRenderer>()->meshAsset = path;
  engine.RunFrame();
  // The second frame draws the broken meshes again, which shows that the complaint is not repeated
  // per frame.
  engine.RunFrame();

  const auto& draws = r->LastFrame().cameras.at(0).draws;
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0].mesh.kind, MeshKind::Custom);
  EXPECT_EQ(draws[0].mesh.custom, draws[1].mesh.custom);
  EXPECT_EQ(r->FindMesh("meshes/tri"), draws[0].mesh.custom);
  EXPECT_EQ(r->GetMesh(draws[0].mesh.custom)->indices.size(), 3u);
  EXPECT_EQ(draws[2].mesh.custom, draws[3].mesh.custom);
  // A cube has 6 faces of 2 triangles with 3 indices each, which makes 36. Both users of the bad
  // path also share one replacement mesh.
  EXPECT_EQ(r->GetMesh(draws[2].mesh.custom)->indices.size(), 36u) << "a broken mesh shows as the unit cube";
  int complaints = 0;
  for (const std::string& line : Log::Lines()) {
    if (line.find("Mesh 'meshes/bad' shows as a cube") != std::string::npos) {
      ++complaints;
      EXPECT_NE(line.find("bad.json: faces[0][2]"), std::string::npos) << line;
    }
    // Adds 1 when the line matches and 0 when it does not. The bad mesh is drawn four times and
    // the missing one twice over the two frames, but the total must stay 2.
    complaints += line.find("Mesh 'meshes/missing' shows as a cube") != std::string::npos;
  }
  EXPECT_EQ(complaints, 2) << "each broken mesh is reported once, however often it is drawn";
  std::filesystem::remove_all(root);
}

// ---- cameras -----------------------------------------------------------------

TEST(CameraViewportTest, APartialViewportMapsPointsAndRaysIntoItsRectangle) {
  Engine engine;
  auto* r = dynamic_cast<HeadlessRenderer*>(&engine.renderer());
  ASSERT_NE(r, nullptr);
  // The screen size has to be set before any mapping, because the viewport is given as fractions
  // of it.
  r->SetScreenSize({800, 480});
  Object* o = engine.CreateObject("Map");
  o->transform().SetPosition({0, 0, -10});
  auto* cam = o->AddComponent<rd::Camera>();
  cam->rect = {0.5f, 0.25f, 0.5f, 0.5f};  // 400 x 240 pixels from (400, 120)
  // Both projections are tried because they build rays differently: perspective rays spread out
  // from the camera, orthographic ones run parallel. The middle of the rectangle is 400 + 200 =
  // 600 across and 120 + 120 = 240 up in either case, and the depth is the distance from z = -10
  // to 5, so 15.
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    cam->orthographic = ortho;
    // The view axis lands in the middle of the rectangle.
    const glm::vec3 centre = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(centre.x, 600, 1e-3);
    EXPECT_NEAR(centre.y, 240, 1e-3);
    EXPECT_NEAR(centre.z, 15, 1e-4);
    // The rectangle's own aspect (400 / 240), not the screen's, shapes the view.
    const CameraView v = cam->View(800.0f / 480.0f);
    EXPECT_EQ(v.projection, cam->ProjectionMatrix(400.0f / 240.0f));
    EXPECT_EQ(v.viewport.x, 0.5f);
    EXPECT_EQ(v.viewport.h, 0.5f);
    // Screen point and ray are inverses of each other anywhere in it.
    const glm::vec3 world{3, -1.5f, 4};
    const glm::vec3 s = cam->WorldToScreenPoint(world);
    glm::vec3 origin, direction;
    cam->ScreenPointToRay(glm::vec2(s), origin, direction);
    // The cross product vanishes when the point lies on the ray's line, so this takes the point to
    // the screen and back without needing to know where along the ray it sits.
    EXPECT_LT(glm::length(glm::cross(world - origin, direction)), 1e-3f);
  }
}

}  // namespace
}  // namespace rd
