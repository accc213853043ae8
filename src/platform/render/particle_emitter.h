// A particle emitter: spawns short-lived camera-facing squares at its object,
// moves them under their start velocity and gravity, ages them out, and hands
// the live ones to the renderer as one batch per frame (Engine::RenderPass
// calls Draw). Hit sparks, death puffs and the path indicator's trail are
// made of these.
//
// Simulation runs in OnFrame on game time (Time::deltaTime), so effects slow
// down with the time scale and freeze on pause. It is deterministic: every
// random draw (the direction inside the emission cone) comes from the
// emitter's own Rng, seeded from the `seed` field before its first particle
// and again whenever the field changes (or SetSeed is called). It never draws from the level stream (Random), so adding or
// removing an effect cannot shift the game's random sequence and with it a
// replay. Particles are presentation only and are kept out of the state hash.
//
// Emitters own nothing but their particles; the texture belongs to the
// renderer.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/random.h"
#include "platform/render/render.h"
#include "platform/render/render_fields.h"

namespace rd {

// Where live particles are kept. Local particles move with the emitter (a
// glow around a tower); World particles stay where they were emitted (a trail
// left by a moving emitter).
enum class SimulationSpace : uint8_t { Local, World };

class ParticleEmitter final : public Component {
  RD_COMPONENT(ParticleEmitter)
 public:
  // One live particle. Position and velocity are in the simulation space:
  // the object's local frame for Local, world for World.
  struct Live {
    glm::vec3 position{0};
    glm::vec3 velocity{0};  // units per game second
    float age = 0;          // game seconds since it was emitted
    float lifetime = 1;
    float size = 1;
    float rotation = 0;
  };

  float emissionRate = 10;     // particles per game second while emitting
  float duration = 5;          // game seconds of emission per Play when not looping
  bool loop = true;
  bool playOnAwake = true;     // Play whenever the emitter becomes active
  float startLifetime = 5;     // game seconds
  float startSpeed = 5;        // world units per game second, along the cone
  float startSize = 1;         // world units across
  float startRotation = 0;     // radians about the view axis
  glm::vec4 startColor{1};
  bool colorOverLifetime = false;  // blend startColor to endColor over each life
  glm::vec4 endColor{1, 1, 1, 0};
  float spreadAngle = 25;      // degrees between the forward axis (+z) and the cone's edge
  glm::vec3 gravity{0};        // world units per game second squared, in world axes
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;     // emission stops (and Emit is cut short) at this count
  uint32_t seed = 1;
  const Texture* texture = nullptr;
  BlendMode blend = BlendMode::AlphaBlend;

  static void Describe(Fields<ParticleEmitter>& f);

  // Starts emission from the beginning of its duration; existing particles
  // carry on. Stop ends emission and lets the live particles run out; Clear
  // removes them at once.
  void Play();
  void Stop();
  void Clear();
  // Emits `count` particles now, emitting or not, up to maxParticles.
  void Emit(int count);
  // Sets `seed` and restarts the emitter's stream from it. Writing `seed`
  // directly does the same before the next particle is emitted.
  void SetSeed(uint32_t newSeed);

  bool emitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Live>& particles() const { return particles_; }
  // A particle's colour at its age.
  glm::vec4 ColorAt(const Live& p) const;
  // A particle's position in world units.
  glm::vec3 WorldPosition(const Live& p) const;

  void OnDraw(Renderer& r) const override;

 protected:
  void OnActivate() override;
  void OnFrame() override;

 private:
  void Spawn();

  std::vector<Live> particles_;
  Rng rng_;
  uint32_t seededWith_ = 0;
  bool seeded_ = false;
  double pending_ = 0;  // particles owed by the rate, carried between steps
  float playTime_ = 0;  // game seconds since Play
  bool emitting_ = false;
  // What OnDraw hands the renderer, kept so drawing does not allocate every
  // frame; only meaningful during OnDraw.
  mutable std::vector<Particle> drawScratch_;
};

}  // namespace rd

RD_ENUM_NAMES(rd::SimulationSpace, "Local", "World")
