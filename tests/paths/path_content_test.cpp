// A path as a designer writes it: a scene file names the waypoints, a
// platform, the branches and the switch, and the loaded path builds, draws
// and switches like one assembled in code.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "path_test_support.h"
#include "platform/input/input_headless.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

// Objects refer to each other by name, and a name may come before its object: Trunk lists Branch A
// and Branch B ahead of their own entries. Both branches start at Fork, where Trunk ends, and only
// Branch B crosses the platform and turns its drawing off.
constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "position": [0, 0, -20], "components": {"Camera": {"main": true}}},
  {"name": "Start", "position": [0, 0, 0]},
  {"name": "Slab", "layer": 28, "position": [5, 0, 0], "components": {"PlatformTD": {}}},
  {"name": "Fork", "position": [10, 0, 0]},
  {"name": "Left", "position": [10, 0, 5]},
  {"name": "Right", "position": [10, 0, -5]},
  {"name": "Switch", "layer": 9, "position": [0, 3, 0], "components": {"BoxCollider": {"size": [2, 2, 2]}}},
  {"name": "Trunk", "components": {"PathTD": {"waypoints": ["Start", "Fork"], "nextPath": ["Branch A", "Branch B"],
                                             "pSwitch": "Switch"}}},
  {"name": "Branch A", "components": {"PathTD": {"waypoints": ["Fork", "Left"]}}},
  {"name": "Branch B", "components": {"PathTD": {"waypoints": ["Fork", "Slab", "Right"], "generatePathObject": false}}}
]})";

TEST(PathContentTest, AScenePathBuildsDrawsAndSwitches) {
  TempContent content;
  // The engine below reads from the temporary root, so the path's material and marker prefab must
  // be copied there first; copy_file does not create missing folders, hence the create_directories
  // call.
  for (const char* f : {"PathMaterial.json", "ScenePrefab/wpNode.json"}) {
    std::filesystem::create_directories((content.root() / f).parent_path());
    std::filesystem::copy_file(std::filesystem::path(REDOUBT_CONTENT_DIR) / f, content.root() / f);
  }
  content.Scene("paths", kScene);
  Engine engine{EngineOptions{content.root()}};
  std::string error;
  // This has to be fatal, since the lookups below dereference what Find returns.
  ASSERT_TRUE(engine.LoadSceneNow("paths", &error)) << error;
  engine.RunFrame();

  PathTD* trunk = engine.Find("Trunk")->GetComponent<PathTD>();
  PathTD* b = engine.Find("Branch B")->GetComponent<PathTD>();
  // Fork, Slab and Right give one section each, so index 1 is the platform.
  ASSERT_EQ(b->GetPath().size(), 3u);
  EXPECT_TRUE(b->GetPath()[1].IsPlatform());
  EXPECT_TRUE(engine.Find("Slab")->GetComponent<PlatformTD>()->walkable);
  ASSERT_EQ(trunk->visualObjList.size(), 3u);  // one line, two markers
  EXPECT_EQ(trunk->visualObjList[0]->name(), "path1");
  EXPECT_NE(trunk->visualObjList[0]->GetComponent<LineRenderer>()->material, nullptr);

  // The reference cast throws std::bad_cast if the engine runs with any other input.
  auto& input = dynamic_cast<HeadlessInput&>(engine.input());
  // Click takes screen coordinates, so the switch's centre is projected through the main camera
  // and the depth dropped.
  const glm::vec3 at = engine.MainCamera()->WorldToScreenPoint(engine.Find("Switch")->transform().position());
  input.Click({at.x, at.y});
  engine.RunFrame();
  // nextPath holds Branch A at 0 and Branch B at 1, so index 1 must resolve to b.
  EXPECT_EQ(trunk->nextPathID, 1);
  EXPECT_EQ(trunk->GetNextPath(), b);
  // The branch switched away from keeps its drawn objects in the list, but deactivated.
  for (const Ref<Object>& o : engine.Find("Branch A")->GetComponent<PathTD>()->visualObjList)
    EXPECT_FALSE(o->activeSelf()) << o->name();
}

}  // namespace
}  // namespace rd::test
