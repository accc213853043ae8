// Shared set-up for the path tests: an engine on the shipped content (the
// marker template and the line material), waypoint objects, a platform that
// records the calls a path makes on it and answers its route search when the
// test says, and a path built the way content builds one (fields set while
// the object is inactive, then one frame for the first-frame step).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "level/services/layer_manager.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd::test {

// Every call a path makes on a platform, across platforms, in order. Lives
// for the process; each fixture clears it.
inline std::vector<std::string>& PlatformCalls() {
  static std::vector<std::string> calls;
  return calls;
}

// A platform that writes down each call (with the neighbours as indices
// into the path's sections, and whether it was walkable at the time) and
// delivers `route` `answerAfter` steps after the search (0: inside it;
// negative: never).
class RecordingPlatform final : public PlatformTD {
  RD_COMPONENT(RecordingPlatform)
 public:
  static void Describe(Fields<RecordingPlatform>&) {}

  std::string label = "P";
  std::vector<glm::vec3> route;
  int answerAfter = 0;
  bool startGenerated = false;
  PathTD* seenPath = nullptr;
  PathSection* seenSection = nullptr;
  PathSection* seenPrevious = nullptr;
  PathSection* seenNext = nullptr;

  void SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next) override {
    seenPath = path;
    seenSection = section;
    seenPrevious = previous;
    seenNext = next;
    const PathSection* base = path->GetPath().data();
    PlatformCalls().push_back(label + " SetPathObject " + std::to_string(previous - base) + " " +
                              std::to_string(section - base) + " " + std::to_string(next - base) +
                              (walkable ? " walkable" : ""));
    PlatformTD::SetPathObject(path, section, previous, next);
  }
  void GenerateNode(float heightOffset) override {
    PlatformCalls().push_back(label + " GenerateNode " + std::to_string(heightOffset).substr(0, 4) +
                              (walkable ? " walkable" : ""));
    PlatformTD::GenerateNode(heightOffset);
  }
  bool IsNodeGenerated() const override { return startGenerated || PlatformTD::IsNodeGenerated(); }
  void SearchForNewPath(PathSection* section) override {
    PlatformCalls().push_back(label + " SearchForNewPath" + (walkable ? " walkable" : ""));
    pending_ = section;
    countdown_ = answerAfter;
    if (countdown_ == 0) Answer();
  }

 protected:
  void OnFrame() override {
    if (pending_ && countdown_ > 0 && --countdown_ == 0) Answer();
  }

 private:
  void Answer() {
    pending_->SetSectionPath(route, 7);
    pending_ = nullptr;
  }
  PathSection* pending_ = nullptr;
  int countdown_ = -1;
};

class PathWorld {
 public:
  PathWorld() { PlatformCalls().clear(); }

  Object* Point(glm::vec3 at, const std::string& name = "wp") {
    Object* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    return o;
  }

  RecordingPlatform* Platform(glm::vec3 at, std::vector<glm::vec3> route, int answerAfter = 0,
                              const std::string& label = "P") {
    Object* o = engine.CreateObject("Platform " + label);
    o->SetLayer(LayerManager::LayerPlatform());
    o->transform().SetPosition(at);
    auto* p = o->AddComponent<RecordingPlatform>();
    p->label = label;
    p->route = std::move(route);
    p->answerAfter = answerAfter;
    return p;
  }

  // The path's fields are set before its creation step, as content sets
  // them; `frames` frames then run (the first holds the first-frame step).
  PathTD* Path(std::vector<Object*> waypoints, const std::function<void(PathTD&)>& setup = {}, int frames = 1,
               const std::string& name = "Path") {
    Object* o = engine.CreateObject(name);
    o->SetActive(false);
    auto* p = o->AddComponent<PathTD>();
    p->waypoints.assign(waypoints.begin(), waypoints.end());
    if (setup) setup(*p);
    o->SetActive(true);
    Frames(frames);
    return p;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
};

}  // namespace rd::test
