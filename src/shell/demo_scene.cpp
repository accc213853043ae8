/*
 * Runs a small scene that ends itself: orbs appear on a circle around the origin and close in on
 * its vertical axis, while a beacon shoots the nearest one in range and removes those that touch
 * it. Orbs come from the object pool and go back to it when shot down or caught. The beacon's kill
 * and catch counts link the two sides: the director polls them each second and asks the engine to
 * quit once they cover the orbs due.
 */
#include "shell/demo_scene.h"

#include <cmath>
#include <string>

#include "level/object_pool_manager.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace rd {

RD_REGISTER_COMPONENT(DemoOrb)
RD_REGISTER_COMPONENT(DemoBeacon)
RD_REGISTER_COMPONENT(DemoDirector)

void DemoOrb::Describe(Fields<DemoOrb>& f) {
  f.Add("speed", &DemoOrb::speed);
  f.Add("hp", &DemoOrb::hp);
  f.Add("hpFull", &DemoOrb::hpFull);
}

// An orb shot down returns to the pool with hp at 0 or below, so activation refills it.
void DemoOrb::OnActivate() { hp = hpFull; }

void DemoOrb::OnFrame() {
  glm::vec3 p = transform().position();
  glm::vec3 to = glm::vec3(0, p.y, 0) - p;
  float d = glm::length(to);
  float step = speed * Time::deltaTime();
  // Capping the step at d prevents overshoot: with step 1.5 and d 1 the orb moves 1. The threshold
  // avoids dividing by zero.
  if (d > 1e-4f) transform().SetPosition(p + to / d * std::min(step, d));
}

void DemoBeacon::Describe(Fields<DemoBeacon>& f) {
  f.Add("range", &DemoBeacon::range);
  f.Add("cooldown", &DemoBeacon::cooldown);
  f.Add("orbLayer", &DemoBeacon::orbLayer);
  f.Add("shots", &DemoBeacon::shots);
  f.Add("kills", &DemoBeacon::kills);
  f.Add("caught", &DemoBeacon::caught);
}

void DemoBeacon::OnFirstFrame() { StartRoutine(Fire(), "Fire"); }

Routine DemoBeacon::Fire() {
  while (true) {
    DemoOrb* target = nullptr;
    float best = INFINITY;
    glm::vec3 here = transform().position();
    // Overlaps come in creation order, so ties go to the older orb.
    for (Collider* c : Physics::OverlapSphere(here, range, LayerBit(orbLayer))) {
      auto* orb = c->GetComponent<DemoOrb>();
      if (!orb) continue;
      float d = glm::distance(c->transform().position(), here);
      if (d < best) {
        best = d;
        target = orb;
      }
    }
    if (!target) {
      // Without this wait an empty field would keep the loop spinning inside one frame.
      co_await NextFrame();
      continue;
    }
    ++shots;
    // With hp 3 the third shot brings it to 0 and counts the kill.
    if (--target->hp <= 0) {
      ++kills;
      ObjectPoolManager::Unspawn(&target->object());
    }
    co_await WaitSeconds(cooldown);
  }
}

void DemoBeacon::OnTriggerEnter(Collider& other) {
  if (!other.GetComponent<DemoOrb>()) return;
  ++caught;
  ObjectPoolManager::Unspawn(&other.object());
}

void DemoDirector::Describe(Fields<DemoDirector>& f) {
  f.Add("orbTemplate", &DemoDirector::orbTemplate);
  f.Add("beacon", &DemoDirector::beacon);
  f.Add("orbCount", &DemoDirector::orbCount);
  f.Add("interval", &DemoDirector::interval);
  f.Add("fieldRadius", &DemoDirector::fieldRadius);
  f.Add("spawned", &DemoDirector::spawned);
  f.Add("extraOrbs", &DemoDirector::extraOrbs);
  f.Add("finished", &DemoDirector::finished);
}

void DemoDirector::OnCreate() {
  ObjectPoolManager::Init();
  if (Object* t = orbTemplate.get()) ObjectPoolManager::New(t, 8);
}

void DemoDirector::OnFirstFrame() {
  StartRoutine(SpawnOrbs(), "SpawnOrbs");
  StartRoutine(WaitForEnd(), "WaitForEnd");
}

void DemoDirector::OnFrame() {
  Engine& engine = Engine::Current();
  // The frame number limits a press to one orb, even if this runs again within the same frame.
  if (finished || !engine.input().KeyDown(Key::Space) || spaceFrame_ == engine.time().frameCount) return;
  spaceFrame_ = engine.time().frameCount;
  if (Object* t = orbTemplate.get()) {
    SpawnOrb(*t);
    // Counted apart from `spawned`, so extra orbs don't use up the quota in SpawnOrbs.
    ++extraOrbs;
  }
}

void DemoDirector::OnGui() {
  Gui& gui = object().engine()->gui();
  DemoBeacon* b = beacon.get();
  std::string tally = "Orbs " + std::to_string(spawned + extraOrbs) + " / " + std::to_string(orbCount + extraOrbs) + "    shot down " +
                      std::to_string(b ? b->kills : 0) + "    reached the beacon " + std::to_string(b ? b->caught : 0);
  gui.Box(Rect{10, 10, 520, 34}, tally);
  if (finished) gui.Box(Rect{10, 50, 520, 34}, "Demo finished");
}

void DemoDirector::SpawnOrb(Object& orbTemplate) {
  float angle = Random::Range(0.0f, 360.0f);
  // At 90 degrees the orb starts at x near 0 and z = fieldRadius.
  glm::vec3 pos(std::cos(glm::radians(angle)) * fieldRadius, 0.5f, std::sin(glm::radians(angle)) * fieldRadius);
  ObjectPoolManager::Spawn(&orbTemplate, pos, glm::quat(1, 0, 0, 0));
}

Routine DemoDirector::SpawnOrbs() {
  Object* t = orbTemplate.get();
  if (!t) {
    Log::Write("Demo: no orb template");
    co_return;
  }
  while (spawned < orbCount) {
    SpawnOrb(*t);
    ++spawned;
    co_await WaitSeconds(interval);
  }
}

Routine DemoDirector::WaitForEnd() {
  while (true) {
    co_await WaitSeconds(1);
    DemoBeacon* b = beacon.get();
    int done = b ? b->kills + b->caught : 0;
    Log::Write("Demo: " + std::to_string(spawned + extraOrbs) + " spawned, " + std::to_string(b ? b->kills : 0) + " shot down, " +
               std::to_string(b ? b->caught : 0) + " reached the beacon");
    // Extra orbs raise the bar: 10 planned and 2 extra need 12 shot down or caught.
    if (spawned >= orbCount && done >= orbCount + extraOrbs) break;
  }
  // Also stops OnFrame from adding orbs.
  finished = true;
  Log::Write("Demo finished");
  Engine::Current().RequestQuit();
}

}  // namespace rd
