/*
 * Runs a self-playing scene from frame callbacks and routines: the director spawns orbs from the
 * pool, orbs step towards the world's vertical axis, and the beacon takes a hit point off the
 * nearest orb in range. A hit is settled in Fire; the flying shot then carries the outcome along
 * just for its effects. An orb leaves play by a kill or by the beacon's trigger contact, and both
 * raise a beacon counter before the orb is unspawned. The director polls those counters against
 * its own spawn counts to end the run.
 */
#include "demo/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "level/services/audio_manager.h"
#include "level/services/object_pool_manager.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio_source.h"
#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render.h"

namespace rd {

RD_REGISTER_COMPONENT(DemoOrb)
RD_REGISTER_COMPONENT(DemoBeacon)
RD_REGISTER_COMPONENT(DemoDirector)

void DemoOrb::Describe(Fields<DemoOrb>& f) {
  f.Add("speed", &DemoOrb::speed);
  f.Add("hp", &DemoOrb::hp);
  f.Add("hpFull", &DemoOrb::hpFull);
}

// An orb reused from the pool passes through here again, so health is refilled before the bar is
// updated and the orb starts with its bar hidden.
void DemoOrb::OnActivate() {
  hp = hpFull;
  hpBar_ = transform().Find("HPBar");
  fill_ = hpBar_ ? hpBar_->Find("Fill") : nullptr;
  if (fill_) fillScale_ = fill_->localScale();
  if (!camera_) camera_ = Engine::Current().MainCamera();
  UpdateHpBar();
}

void DemoOrb::OnFrame() {
  glm::vec3 p = transform().position();
  // The centre takes the orb's own height, which keeps the motion and the turn level.
  glm::vec3 centre(0, p.y, 0);
  glm::vec3 to = centre - p;
  float d = glm::length(to);
  float step = speed * Time::deltaTime();
  // Keeps the division by d away from zero. The step is capped at d, so an orb does not overshoot:
  // at speed 3 a 0.1 s frame allows 0.3 units, but with 0.2 left it moves 0.2.
  if (d > 1e-4f) {
    transform().SetPosition(p + to / d * std::min(step, d));
    if (d > 0.05f) transform().LookAt(centre);
  }
  UpdateHpBar();
}

void DemoOrb::Flinch() {
  if (!object().activeInHierarchy()) return;  // back in the pool meanwhile
  if (Animation* a = GetComponent<Animation>()) {
    a->Rewind("hit");
    a->Play("hit");
  }
}

void DemoOrb::UpdateHpBar() {
  if (!hpBar_) return;
  const bool show = hp > 0 && hp < hpFull;
  if (hpBar_->object().activeSelf() != show) hpBar_->object().SetActive(show);
  if (!show) return;
  // The bar is a plane (facing +y) turned to face the camera: the camera's
  // rotation, then -90 degrees about x to stand the plane up.
  if (Camera* cam = camera_.get()) hpBar_->SetRotation(cam->transform().rotation() * QuatFromEuler({-90, 0, 0}));
  if (fill_) {
    const float f = static_cast<float>(hp) / static_cast<float>(std::max(1, hpFull));
    // Scaling alone would shrink the fill about its middle, so it is shifted as well. With
    // fillScale_.x 0.1 and f 0.5 the full fill runs from -0.5 to 0.5; the half-width one is
    // centred at -0.25 and still starts at -0.5.
    fill_->SetLocalScale({fillScale_.x * f, fillScale_.y, fillScale_.z});
    // The plane is 10 units across, so a scale of s spans 10 s: keep the left end.
    fill_->SetLocalPosition({-5 * fillScale_.x * (1 - f), fill_->localPosition().y, fill_->localPosition().z});
  }
}

void DemoBeacon::Describe(Fields<DemoBeacon>& f) {
  f.Add("range", &DemoBeacon::range);
  f.Add("cooldown", &DemoBeacon::cooldown);
  f.Add("orbLayer", &DemoBeacon::orbLayer);
  f.Add("shots", &DemoBeacon::shots);
  f.Add("kills", &DemoBeacon::kills);
  f.Add("caught", &DemoBeacon::caught);
  f.Add("shotTemplate", &DemoBeacon::shotTemplate);
  f.Add("shotSpeed", &DemoBeacon::shotSpeed);
  f.Add("sparks", &DemoBeacon::sparks);
  f.Add("fireVoices", &DemoBeacon::fireVoices);
  f.Add("nextVoice", &DemoBeacon::nextVoice);
  f.Add("shotDownSound", &DemoBeacon::shotDownSound);
  f.Add("reachedSound", &DemoBeacon::reachedSound);
}

void DemoBeacon::OnFirstFrame() {
  turret_ = transform().Find("Turret");
  animation_ = GetComponent<Animation>();
  if (Object* t = shotTemplate.get()) ObjectPoolManager::New(t, 4);
  StartRoutine(Fire(), "Fire");
}

// Moves the shot towards a point fixed at firing, so it does not follow the orb. The shot is
// looked up again after every wait, since it may be gone by then; Land runs in that case too.
Routine DemoBeacon::FlyShot(Ref<Object> shot, glm::vec3 to, Ref<DemoOrb> target, bool killed) {
  while (Object* s = shot.get()) {
    const glm::vec3 p = s->transform().position();
    const glm::vec3 d = to - p;
    const float len = glm::length(d), step = shotSpeed * Time::deltaTime();
    // Stopping once the rest fits into one step avoids overshooting and, for a shot already there,
    // dividing by zero.
    if (len <= step) break;
    s->transform().SetPosition(p + d / len * step);
    co_await NextFrame();
  }
  Land(to, target.get(), killed);
  if (Object* s = shot.get()) ObjectPoolManager::Unspawn(s);
}

void DemoBeacon::Land(glm::vec3 at, DemoOrb* target, bool killed) {
  if (ParticleEmitter* e = sparks.get()) {
    e->transform().SetPosition(at);
    e->Emit(12);
  }
  if (killed) AudioManager::PlaySound(shotDownSound, at);
  else if (target) target->Flinch();
}

void DemoBeacon::PlayFireSound() {
  if (animation_) {
    // The kick starts over at every shot, also when the last one still runs.
    animation_->Rewind("fire");
    animation_->Play("fire");
  }
  const int count = static_cast<int>(fireVoices.size());
  if (count == 0) return;
  // nextVoice is a public field, so a value outside the list starts over at 0. With three voices
  // the turn goes 0, 1, 2, 0; an empty entry uses up its turn silently.
  if (nextVoice < 0 || nextVoice >= count) nextVoice = 0;
  AudioSource* voice = fireVoices[static_cast<size_t>(nextVoice)].get();
  nextVoice = (nextVoice + 1) % count;
  if (voice) voice->Play();
}

Routine DemoBeacon::Fire() {
  // Lives in the routine's frame, so every scan reuses the last one's room.
  std::vector<Collider*> inRange;
  while (true) {
    DemoOrb* target = nullptr;
    float best = INFINITY;
    glm::vec3 here = transform().position();
    // Overlaps come in creation order, so ties go to the older orb.
    Physics::OverlapSphere(here, range, LayerBit(orbLayer), inRange);
    for (Collider* c : inRange) {
      auto* orb = c->GetComponent<DemoOrb>();
      if (!orb) continue;
      float d = glm::distance(c->transform().position(), here);
      if (d < best) {
        best = d;
        target = orb;
      }
    }
    // No cooldown is spent on an empty scan, so the beacon fires at the first scan that finds an
    // orb.
    if (!target) {
      co_await NextFrame();
      continue;
    }
    ++shots;
    const glm::vec3 aim = target->transform().position();
    glm::vec3 muzzle = here + glm::vec3(0, 2, 0);
    if (turret_) {
      // Aiming at the turret's own height turns it about the vertical alone. The muzzle is read
      // afterwards because it moves with the turret.
      turret_->LookAt(glm::vec3(aim.x, turret_->position().y, aim.z));
      muzzle = turret_->TransformPoint({0, 0.3f, 1.2f});
    }
    PlayFireSound();
    const bool killed = --target->hp <= 0;
    Object* shot = nullptr;
    if (Object* t = shotTemplate.get()) shot = ObjectPoolManager::Spawn(t, muzzle, glm::quat(1, 0, 0, 0));
    // A routine of its own lets the cooldown run while the shot is in the air. Without a shot
    // object the effects happen at once.
    if (shot) StartRoutine(FlyShot(shot, aim, target, killed), "FlyShot");
    else Land(aim, target, killed);
    if (killed) {
      ++kills;
      ObjectPoolManager::Unspawn(&target->object());
    }
    co_await WaitSeconds(cooldown);
  }
}

void DemoBeacon::OnTriggerEnter(Collider& other) {
  if (!other.GetComponent<DemoOrb>()) return;
  ++caught;
  AudioManager::PlaySound(reachedSound, transform().position());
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
  // A press is seen by one step only, however fast the game runs.
  if (Engine::Current().input().KeyDown(Key::Space)) SpawnExtraOrb();
}

void DemoDirector::SpawnExtraOrb() {
  if (finished) return;
  if (Object* t = orbTemplate.get()) {
    SpawnOrb(*t);
    // Counting an extra without spawning it would keep WaitForEnd waiting for an orb that never
    // comes.
    ++extraOrbs;
  }
}

void DemoDirector::OnGui() {
  Engine& engine = *object().engine();
  Gui& gui = engine.gui();
  DemoBeacon* b = beacon.get();
  // Formatted on the stack: the tally is drawn every frame, and building it
  // from std::strings cost five allocations a frame.
  char tally[160];
  const int n = std::snprintf(tally, sizeof tally, "Orbs %d / %d    shot down %d    reached the beacon %d",
                              spawned + extraOrbs, orbCount + extraOrbs, b ? b->kills : 0, b ? b->caught : 0);
  // snprintf returns the length the full text needs, or a negative value on error; the clamp to
  // 0..159 keeps the view inside the buffer.
  gui.Box(Rect{10, 10, 520, 34}, std::string_view(tally, static_cast<size_t>(std::clamp(n, 0, int{sizeof tally} - 1))));
  if (finished) gui.Box(Rect{10, 50, 520, 34}, "Demo finished");
  else if (gui.Button(Rect{10, 50, 160, 34}, GuiContent("Spawn an orb", "Sends one more orb (Space)"))) SpawnExtraOrb();
}

void DemoDirector::SpawnOrb(Object& orbTemplate) {
  float angle = Random::Range(0.0f, 360.0f);
  // A point on a circle about the origin, where the orbs head: at radius 20 an angle of 90 degrees
  // gives x 0, z 20.
  glm::vec3 pos(std::cos(glm::radians(angle)) * fieldRadius, 0.5f, std::sin(glm::radians(angle)) * fieldRadius);
  ObjectPoolManager::Spawn(&orbTemplate, pos, glm::quat(1, 0, 0, 0));
}

Routine DemoDirector::SpawnOrbs() {
  Object* t = orbTemplate.get();
  if (!t) {
    Log::Write("Demo: no orb template");
    co_return;
  }
  // The first orb comes without a wait, so 40 orbs at 0.4 s need 39 waits, about 15.6 s, until the
  // last one.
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
    char line[160];
    const int n = std::snprintf(line, sizeof line, "Demo: %d spawned, %d shot down, %d reached the beacon",
                                spawned + extraOrbs, b ? b->kills : 0, b ? b->caught : 0);
    Log::Write(std::string_view(line, static_cast<size_t>(std::clamp(n, 0, int{sizeof line} - 1))));
    // Extras count too: with 40 scheduled and 2 extra orbs the run ends once 42 are shot down or
    // caught.
    if (spawned >= orbCount && done >= orbCount + extraOrbs) break;
  }
  finished = true;
  Log::Write("Demo finished");
  Engine::Current().RequestQuit();
}

}  // namespace rd
