// The looping field the creep and battle benches walk their creeps on: a
// path of `points` waypoints drawn as a random walk over a 240 x 240 field
// (steps of up to 20 units, kept inside the field), with a lateral offset of
// up to 1 unit per creep. Bench-only; it owns nothing beyond the objects it
// asks the engine to make.
#pragma once

#include <glm/glm.hpp>

#include "paths/path_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace rd::bench {

inline PathTD* MakeRandomPath(Engine& engine, Rng& rng, int points) {
  Object* o = engine.CreateObject("Path");
  o->SetActive(false);
  auto* p = o->AddComponent<PathTD>();
  p->waypoints.clear();
  p->dynamicWP = 1;
  p->generatePathObject = false;
  glm::vec3 at(rng.Range(-120.0f, 120.0f), 0, rng.Range(-120.0f, 120.0f));
  for (int i = 0; i < points; ++i) {
    Object* w = engine.CreateObject("Waypoint");
    w->transform().SetPosition(at);
    p->waypoints.emplace_back(w);
    at += glm::vec3(rng.Range(-20.0f, 20.0f), 0, rng.Range(-20.0f, 20.0f));
    at = glm::clamp(at, glm::vec3(-120, 0, -120), glm::vec3(120, 0, 120));
  }
  o->SetActive(true);
  return p;
}

}  // namespace rd::bench
