#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/time.h"

namespace rd {

RD_REGISTER_COMPONENT(ParticleEmitter)

void ParticleEmitter::Describe(Fields<ParticleEmitter>& f) {
  f.Add("emissionRate", &ParticleEmitter::emissionRate);
  f.Add("duration", &ParticleEmitter::duration);
  f.Add("loop", &ParticleEmitter::loop);
  f.Add("playOnAwake", &ParticleEmitter::playOnAwake);
  f.Add("startLifetime", &ParticleEmitter::startLifetime);
  f.Add("startSpeed", &ParticleEmitter::startSpeed);
  f.Add("startSize", &ParticleEmitter::startSize);
  f.Add("startRotation", &ParticleEmitter::startRotation);
  f.Add("startColor", &ParticleEmitter::startColor);
  f.Add("colorOverLifetime", &ParticleEmitter::colorOverLifetime);
  f.Add("endColor", &ParticleEmitter::endColor);
  f.Add("spreadAngle", &ParticleEmitter::spreadAngle);
  f.Add("gravity", &ParticleEmitter::gravity);
  f.Add("simulationSpace", &ParticleEmitter::simulationSpace);
  f.Add("maxParticles", &ParticleEmitter::maxParticles);
  f.Add("seed", &ParticleEmitter::seed);
  f.Add("texture", &ParticleEmitter::texture);
  f.Add("blend", &ParticleEmitter::blend);
}

void ParticleEmitter::Play() {
  emitting_ = true;
  playTime_ = 0;
  pending_ = 0;
  // Room for what the rate keeps alive at once, taken on the first Play: a
  // pooled effect then emits without growing its list life after life.
  const double steady = std::ceil(std::max(0.0f, emissionRate) * std::max(0.0f, startLifetime)) + 1;
  particles_.reserve(static_cast<size_t>(std::clamp(steady, 0.0, static_cast<double>(std::max(0, maxParticles)))));
}

void ParticleEmitter::Stop() {
  emitting_ = false;
  pending_ = 0;
}

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::SetSeed(uint32_t newSeed) {
  seed = newSeed;
  rng_.Seed(seed);
  seededWith_ = seed;
  seeded_ = true;
}

void ParticleEmitter::Emit(int count) {
  for (int i = 0; i < count && particleCount() < maxParticles; ++i) Spawn();
}

void ParticleEmitter::Spawn() {
  if (!seeded_ || seededWith_ != seed) SetSeed(seed);
  Live p;
  p.lifetime = startLifetime;
  p.size = startSize;
  p.rotation = startRotation;
  // Uniform over the spherical cap around +z: z uniform in [cos(spread), 1]
  // gives equal area per step of z. Both draws are made even for a zero
  // spread, so a spread tweak does not reshuffle the rest of the stream.
  const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
  const float z = rng_.Range(cosMax, 1.0f);
  const float phi = rng_.Range(0.0f, glm::two_pi<float>());
  const float r = std::sqrt(std::max(0.0f, 1 - z * z));
  const glm::vec3 dir(r * std::cos(phi), r * std::sin(phi), z);
  if (simulationSpace == SimulationSpace::World) {
    p.position = transform().position();
    glm::vec3 worldDir = glm::mat3(transform().localToWorld()) * dir;
    float len = glm::length(worldDir);
    p.velocity = len > 0 ? worldDir / len * startSpeed : glm::vec3(0);
  } else {
    p.velocity = dir * startSpeed;
  }
  particles_.push_back(p);
}

glm::vec4 ParticleEmitter::ColorAt(const Live& p) const {
  if (!colorOverLifetime) return startColor;
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return glm::mix(startColor, endColor, t);
}

glm::vec3 ParticleEmitter::WorldPosition(const Live& p) const {
  return simulationSpace == SimulationSpace::World ? p.position : transform().TransformPoint(p.position);
}

void ParticleEmitter::OnActivate() {
  if (playOnAwake) Play();
}

void ParticleEmitter::OnFrame() {
  const float dt = Time::deltaTime();
  std::erase_if(particles_, [dt](Live& p) {
    p.age += dt;
    return p.age >= p.lifetime;
  });
  glm::vec3 g = gravity;
  if (simulationSpace == SimulationSpace::Local && g != glm::vec3(0)) {
    glm::mat3 m(transform().localToWorld());
    // A zero scale leaves no local frame to fall in; such an emitter shows nothing anyway.
    g = glm::determinant(m) != 0 ? glm::inverse(m) * gravity : glm::vec3(0);
  }
  for (Live& p : particles_) {
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }

  if (!emitting_) return;
  playTime_ += dt;
  pending_ += static_cast<double>(std::max(0.0f, emissionRate)) * dt;
  if (pending_ >= 1) {
    double whole = std::floor(pending_);
    pending_ -= whole;
    // At the cap the owed particles are forfeit rather than saved up, so a
    // freed slot is not followed by a burst.
    int room = std::max(0, maxParticles - particleCount());
    int n = static_cast<int>(std::min(whole, static_cast<double>(room)));
    for (int i = 0; i < n; ++i) Spawn();
  }
  if (!loop && playTime_ >= duration) Stop();
}

void ParticleEmitter::OnDraw(Renderer& r) const {
  if (particles_.empty()) return;
  std::vector<Particle>& batch = drawScratch_;
  batch.clear();
  for (const Live& p : particles_) {
    Particle q;
    q.position = WorldPosition(p);
    q.size = p.size;
    q.color = ColorAt(p);
    q.rotation = p.rotation;
    batch.push_back(q);
  }
  r.DrawParticles(batch, texture ? texture->id : kNoTexture, blend, object().layer());
}

}  // namespace rd
