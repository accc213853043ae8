// The branch switch and the showing and hiding of drawings: a click on a
// path's switch moves creeps to the next branch and shows only that
// branch's drawing; misses change nothing; and chains of branches that loop
// back are shown and hidden without recursing forever.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "path_test_support.h"
#include "platform/input/input_headless.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"

namespace rd::test {
namespace {

class PathSwitchTest : public testing::Test, public PathWorld {
 protected:
  PathSwitchTest() {
    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition({0, 0, -20});
    camera = cam->AddComponent<Camera>();
    camera->main = true;
  }

  Object* Switch(glm::vec3 at, const std::string& name) {
    Object* o = engine.CreateObject(name);
    o->SetLayer(LayerManager::LayerPathSwitch());
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->Refresh();
    return o;
  }

  // A drawn two-point path in its own lane.
  PathTD* Branch(float z, const std::string& name, const std::function<void(PathTD&)>& setup = {}) {
    return Path({Point({0, -5, z}), Point({10, -5, z})}, setup, 1, name);
  }

  void ClickAt(glm::vec3 world) {
    const glm::vec3 s = camera->WorldToScreenPoint(world);
    input.Click({s.x, s.y});
    Frames(1);
  }

  static bool Shown(const PathTD& p) {
    bool any = false, all = true;
    for (const Ref<Object>& o : p.visualObjList) {
      any = any || o->activeSelf();
      all = all && o->activeSelf();
    }
    EXPECT_EQ(any, all) << "a drawing is shown or hidden as a whole";
    EXPECT_FALSE(p.visualObjList.empty());
    return all;
  }

  HeadlessInput& input = dynamic_cast<HeadlessInput&>(engine.input());
  Camera* camera = nullptr;
};

TEST_F(PathSwitchTest, ClicksCycleTheBranchesAndShowOnlyTheChosenOne) {
  std::vector<PathTD*> branches = {Branch(10, "B0"), Branch(20, "B1"), Branch(30, "B2")};
  Object* sw = Switch({0, 0, 0}, "Switch");
  Object* other = Switch({6, 0, 0}, "Other switch");
  // Terrain between the camera and the switches: the ray looks at the
  // switch layer only, so it passes through.
  Object* wall = Switch({3, 0, -10}, "Wall");
  wall->SetLayer(LayerManager::LayerTerrain());
  wall->GetComponent<BoxCollider>()->size = {20, 20, 1};
  wall->GetComponent<BoxCollider>()->Refresh();
  PathTD* trunk = Path({Point({-10, -5, 0}), Point({0, -5, 0})}, [&](PathTD& t) {
    t.nextPath.assign(branches.begin(), branches.end());
    t.pSwitch = sw;
  });

  for (int expected : {1, 2, 0, 1}) {
    SCOPED_TRACE(expected);
    ClickAt(sw->transform().position());
    EXPECT_EQ(trunk->nextPathID, expected);
    EXPECT_EQ(trunk->GetNextPath(), branches[static_cast<size_t>(expected)]);
    for (size_t b = 0; b < branches.size(); ++b)
      EXPECT_EQ(Shown(*branches[b]), static_cast<int>(b) == expected) << branches[b]->object().name();
    EXPECT_TRUE(Shown(*trunk)) << "the clicked path's own drawing stays";
  }

  // Another switch, or open space, changes nothing; nor does a press that
  // is held on into later frames.
  ClickAt(other->transform().position());
  ClickAt({-30, 12, 0});
  EXPECT_EQ(trunk->nextPathID, 1);
  const glm::vec3 s = camera->WorldToScreenPoint(sw->transform().position());
  input.MovePointer({s.x, s.y});
  input.PressButton(PointerButton::Primary);
  Frames(4);
  input.ReleaseButton(PointerButton::Primary);
  Frames(1);
  EXPECT_EQ(trunk->nextPathID, 2) << "one press, one step";
}

TEST_F(PathSwitchTest, APathWithoutASwitchIgnoresClicks) {
  Object* sw = Switch({0, 0, 0}, "Switch");
  PathTD* trunk = Path({Point({-10, -5, 0}), Point({0, -5, 0})}, [&](PathTD& t) {
    t.nextPath = {Branch(10, "B0"), Branch(20, "B1")};
  });
  ClickAt(sw->transform().position());
  EXPECT_EQ(trunk->nextPathID, 0);
}

// Branch graphs by index: links[i] are path i's branches, chosen[i] its
// nextPathID. `call` is run on path 0; `shown` is what stays visible.
TEST_F(PathSwitchTest, ShowingAndHidingVisitEachPathOnce) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> links;
    std::vector<int> chosen;
    bool enable;
    std::vector<bool> shown;
  };
  const std::vector<Case> cases = {
      {"self loop on", {{0}}, {0}, true, {true}},
      {"self loop off", {{0}}, {0}, false, {false}},
      {"two-path cycle on", {{1}, {0}}, {0, 0}, true, {true, true}},
      {"two-path cycle off", {{1}, {0}}, {0, 0}, false, {false, false}},
      // Path 0 picks 2; path 1 (not chosen) loops back to 0, which stays shown.
      {"unchosen branch loops back", {{1, 2}, {0}, {}}, {1, 0, 0}, true, {true, false, true}},
      // Both branches lead on to 3: it belongs to the chosen side.
      {"shared tail", {{1, 2}, {3}, {3}, {}}, {1, 0, 0, 0}, true, {true, false, true, true}},
      {"chain picks down the line", {{1}, {2, 3}, {}, {}}, {0, 1, 0, 0}, true, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PathTD*> paths;
    for (size_t i = 0; i < c.links.size(); ++i) {
      // Appended rather than "P" + ...: GCC 12 warns, wrongly, of an overflow.
      std::string name = "P";
      name += std::to_string(i);
      paths.push_back(Branch(10.0f * i, name));
    }
    for (size_t i = 0; i < c.links.size(); ++i) {
      for (int to : c.links[i]) paths[i]->nextPath.emplace_back(paths[static_cast<size_t>(to)]);
      paths[i]->nextPathID = c.chosen[i];
    }
    // Start from the opposite of what the call should leave on path 0.
    for (PathTD* p : paths)
      for (const Ref<Object>& o : p->visualObjList) o->SetActive(!c.enable);
    if (c.enable) paths[0]->EnableVisual();
    else paths[0]->DisableVisual();
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(Shown(*paths[i]), c.shown[i]) << "path " << i;
    for (PathTD* p : paths) engine.Destroy(&p->object());
    Frames(1);
  }
}

}  // namespace
}  // namespace rd::test
