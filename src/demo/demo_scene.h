// The engine demo shown until the first level exists: orbs are spawned from
// the object pool at the field's edge and roll to a beacon in the middle; the
// beacon's routine fires at the nearest orb in range (a sphere overlap), and
// orbs that reach its core are caught by a trigger contact. The director ends
// the run after a fixed number of orbs and reports the tally. Pressing Space
// makes the director spawn one extra orb at once, on top of orbCount (and the
// run then waits for the extras too): the demo's one use of player input, so
// input journals have something to change; the "Spawn an orb" button does the
// same.
//
// The demo also shows what the renderer offers a level: orbs and the beacon
// are models (templates of parts, content/models/), orbs carry an HP bar on
// the overlay layer drawn by an overlay camera and a blip on the mini-map
// layer drawn by a corner camera, the beacon turns its turret, fires shots
// with trails and throws sparks where they land, and shows its range as a
// blended ring. The shots and sparks are presentation: the hit itself is
// decided when the beacon fires, so they never change the tally.
//
// And what the audio and animation kit offers: the scene carries the level's
// audio manager (its music loops), the beacon fires through its own voices
// (audio sources on the tower, taken in turn so a shot does not cut the one
// before) and plays its fire clip; where a shot that kills lands, the manager
// plays the shot-down sound at that spot, and an orb that reaches the core
// sounds at the beacon. Orbs walk with a looping clip and flinch when a shot
// lands that leaves them standing.
// The main camera orbits (orbit_camera.h).
//
// These components exist for the demo only; no game system depends on them.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class Animation;
class AudioSource;
class Camera;
class ParticleEmitter;
class Transform;

class DemoOrb final : public Component {
  RD_COMPONENT(DemoOrb)
 public:
  float speed = 3;   // world units per game second
  int hp = 2;
  int hpFull = 2;
  static void Describe(Fields<DemoOrb>& f);

  // Presentation of a hit that did not kill: the "hit" clip of the orb's
  // animation player, when it has one.
  void Flinch();

 protected:
  void OnActivate() override;
  void OnFrame() override;

 private:
  // The HP bar (child "HPBar" with "Fill"): shown while damaged, turned to
  // face the main camera, the fill shrinking towards its left end.
  void UpdateHpBar();
  Transform* hpBar_ = nullptr;  // children of this object, live as long as it
  Transform* fill_ = nullptr;
  glm::vec3 fillScale_{1};
  Ref<Camera> camera_;
};

class DemoBeacon final : public Component {
  RD_COMPONENT(DemoBeacon)
 public:
  float range = 8;
  float cooldown = 0.5f;  // game seconds between shots
  int orbLayer = 31;
  int shots = 0;
  int kills = 0;
  int caught = 0;
  Ref<Object> shotTemplate;        // flies from the barrel to the target, then goes back to the pool
  float shotSpeed = 30;            // world units per game second
  Ref<ParticleEmitter> sparks;     // bursts where a shot lands
  // Audio sources on the tower that carry the fire sound, used in turn.
  std::vector<Ref<AudioSource>> fireVoices;
  int nextVoice = 0;
  // Played through the level's audio manager, where it happens.
  const AudioClip* shotDownSound = nullptr;
  const AudioClip* reachedSound = nullptr;
  static void Describe(Fields<DemoBeacon>& f);

 protected:
  void OnFirstFrame() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine Fire();
  Routine FlyShot(Ref<Object> shot, glm::vec3 to, Ref<DemoOrb> target, bool killed);
  // Sparks, sound and the orb's flinch where a shot arrives.
  void Land(glm::vec3 at, DemoOrb* target, bool killed);
  void PlayFireSound();
  Transform* turret_ = nullptr;    // child "Turret", lives as long as this object
  Animation* animation_ = nullptr;  // on this object, or null; lives as long as it
};

class DemoDirector final : public Component {
  RD_COMPONENT(DemoDirector)
 public:
  Ref<Object> orbTemplate;
  Ref<DemoBeacon> beacon;
  int orbCount = 40;
  float interval = 0.4f;   // game seconds between spawns
  float fieldRadius = 20;
  int spawned = 0;     // on the schedule, up to orbCount
  int extraOrbs = 0;   // spawned by Space
  bool finished = false;
  static void Describe(Fields<DemoDirector>& f);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnGui() override;

 private:
  void SpawnOrb(Object& orbTemplate);
  void SpawnExtraOrb();
  Routine SpawnOrbs();
  Routine WaitForEnd();
};

}  // namespace rd
