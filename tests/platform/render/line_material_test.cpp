// Named line materials: the file form and its errors, one shared material per
// resource path, and a line that names one drawing in its tint.
#include "platform/render/line_material.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_headless.h"
#include "platform/test_components.h"

namespace rd {
namespace {

// Each row compares the whole error string, so a row that reads must also leave the error empty. A
// fault is located by file name, then field, then a zero-based index: 1.5 is the third number of
// its array, hence color[2].
TEST(LineMaterialTest, FileFormAndItsErrors) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads, giving `color`
    // Compared only when the text reads; the failing rows leave it at zero.
    glm::vec4 color;
  };
  // An extra "comment" key is accepted in the first row, while an extra "width" in the last is
  // refused by name.
  const std::vector<Case> cases = {
      {R"({"comment": "sand", "color": [0.8, 0.7, 0.4, 1]})", "", {0.8f, 0.7f, 0.4f, 1}},
      {R"({})", "m.json: color: expected a colour [r, g, b, a], found nothing", {}},
      {R"({"color": [0.8, 0.7, 1.5, 1]})", "m.json: color[2]: expected a colour component from 0 to 1, found 1.5", {}},
      {R"({"color": [0.8, 0.7]})", "m.json: color: expected an array of 4 numbers, found an array", {}},
      {R"({"color": [1, 1, 1, 1], "width": 2})", "m.json: width: expected a field of a line material (color), found 'width'", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LineMaterial m;
    std::string error;
    const bool ok = ParseLineMaterial(c.text, "m.json", m, &error);
    EXPECT_EQ(ok, *c.error == 0);
    EXPECT_EQ(error, c.error);
    if (ok) {
      EXPECT_EQ(m.color, c.color);
    }
  }
}

// Gives each test its own temporary content directory, which has to hold the scene and material
// files by the time the engine loads the scene.
class LineMaterialSceneTest : public ::testing::Test {
 protected:
  test::TempContent content;
};

// The drawn colour is the line's own colour times the material's, component by component: (1, 0.5,
// 1, 1) times (0.5, 1, 0.25, 1) gives (0.5, 0.5, 0.25, 1). These values are exact in binary
// floating point, so plain equality holds.
TEST_F(LineMaterialSceneTest, ALineNamingAMaterialDrawsInItsTint) {
  content.Write("Looks/Sand.json", R"({"color": [0.5, 1, 0.25, 1]})");
  content.Scene("s", R"({"objects": [
    {"name": "Cam", "components": {"Camera": {"main": true}}},
    {"name": "Beam", "components": {"LineRenderer": {"points": [[0,0,0],[1,0,0]], "color": [1, 0.5, 1, 1],
                                                     "material": "Looks/Sand"}}}]})");
  Engine engine{EngineOptions{content.root()}};
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("s", &error)) << error;
  engine.RunFrame();
  // The cast to a reference throws if the engine runs on another renderer, and at(0) throws if no
  // camera was recorded, so neither failure can pass unnoticed.
  const auto& draws = dynamic_cast<HeadlessRenderer&>(engine.renderer()).LastFrame().cameras.at(0).draws;
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].color, glm::vec4(0.5f, 0.5f, 0.25f, 1));

  // One material per path, shared, and written back by its path.
  const LineMaterial* m = engine.resources().LoadMaterial("Looks/Sand", nullptr);
  // Compares addresses, not colours: a second load of the same path must return the very object
  // the scene's line already holds.
  EXPECT_EQ(engine.Find("Beam")->GetComponent<LineRenderer>()->material, m);
  EXPECT_EQ(engine.resources().AssetPath(m), "Looks/Sand");
}

TEST_F(LineMaterialSceneTest, AMissingOrBrokenMaterialFailsTheSceneNamingBothFiles) {
  struct Case {
    const char* file;  // written as Looks/Bad.json when given
    const char* expected;  // what the error must hold
  };
  const std::vector<Case> cases = {
      {nullptr, "objects[0].components.LineRenderer.material: expected a material resource path (no resource 'Looks/Bad'"},
      // The material's own fault leads, then where the scene named it.
      {R"({"color": "sand"})",
       "Looks/Bad.json: color: expected an array of 4 numbers, found the string \"sand\" (named at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A fresh directory per case keeps one case's Looks/Bad.json from being found by another,
    // which matters for the row that needs the file to be absent.
    test::TempContent dir;
    if (c.file) dir.Write("Looks/Bad.json", c.file);
    dir.Scene("s", R"({"objects": [{"name": "Beam", "components": {"LineRenderer": {"material": "Looks/Bad"}}}]})");
    Engine engine{EngineOptions{dir.root()}};
    std::string error;
    EXPECT_FALSE(engine.LoadSceneNow("s", &error));
    // A substring search, because both expected texts stop partway through the message, before the
    // rest of its closing parenthesis.
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace rd
