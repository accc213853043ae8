// Particle emitters on game time and on their own random stream: counts under
// a rate, lifetimes, the cap, determinism, simulation space, and the batch
// the render pass hands to the renderer.
#include "platform/render/particle_emitter.h"

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/render_headless.h"

namespace rd {
namespace {

using DrawKind = HeadlessRenderer::DrawKind;

// Sets up an engine with a main camera, because DrawnParticles reads camera 0 and would throw if
// the frame had recorded none. Tests adjust the emitter from MakeEmitter before they step time
// with RunFrames.
class ParticleEmitterTest : public ::testing::Test {
 protected:
  ParticleEmitterTest() {
    engine.CreateObject("Camera")->AddComponent<Camera>()->main = true;
    renderer = dynamic_cast<HeadlessRenderer*>(&engine.renderer());
  }
  // A playing emitter whose particles outlive every test unless told otherwise.
  ParticleEmitter* MakeEmitter(float rate, std::string name = "Sparks") {
    Object* o = engine.CreateObject(std::move(name));
    auto* e = o->AddComponent<ParticleEmitter>();
    e->emissionRate = rate;
    e->startLifetime = 100;
    return e;
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }
  // Particles in the batches the main camera drew last frame.
  int DrawnParticles() const {
    int n = 0;
    // A batch is one draw however many particles it holds, so the particle counts are summed, not
    // the draws.
    for (const auto& d : renderer->LastFrame().cameras.at(0).draws)
      if (d.kind == DrawKind::Particles) n += d.particleCount;
    return n;
  }

  Engine engine{EngineOptions{}};
  // Borrowed from engine; the constructor body fills it in once engine exists.
  HeadlessRenderer* renderer = nullptr;
};

struct RateCase {
  float rate;  // particles per game second
  int frames;
  int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RateCase.
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << c.rate << " per second for " << c.frames << " frames";
}

class ParticleRateTest : public ParticleEmitterTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ParticleRateTest, EmitsTheRateTimesTheGameTime) {
  // A frame is 1/60 s of game time, so 90 per second owes 1.5 particles a frame. The fraction has
  // to carry over: cutting it off each frame would give 60 after 60 frames, not 90.
  const RateCase c = GetParam();
  ParticleEmitter* e = MakeEmitter(c.rate);
  RunFrames(c.frames);
  EXPECT_EQ(e->particleCount(), c.expected);
  EXPECT_EQ(DrawnParticles(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, ParticleRateTest,
                         ::testing::Values(RateCase{0, 60, 0}, RateCase{1, 60, 1}, RateCase{10, 60, 10},
                                           RateCase{30, 30, 15}, RateCase{90, 60, 90}, RateCase{600, 10, 100},
                                           RateCase{7.5f, 120, 15}),
                         // "Rate7_5For120Frames": 7.5 particles per second.
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           // Test names may not contain a dot, so the rate is split into tenths:
                           // 7.5 becomes 75, then 7 and 5, then "7_5". Names must also be unique,
                           // so two rates that round to the same tenth need different frame
                           // counts.
                           const long tenths = std::lround(info.param.rate * 10);
                           std::string rate = std::to_string(tenths / 10);
                           if (tenths % 10) rate.append("_").append(std::to_string(tenths % 10));
                           std::string name = "Rate";
                           name.append(rate).append("For").append(std::to_string(info.param.frames));
                           return name.append("Frames");
                         });

TEST_F(ParticleEmitterTest, EmissionFollowsTheTimeScale) {
  ParticleEmitter* e = MakeEmitter(10);
  // At scale 2, thirty frames make 1 s of game time, so ten particles are due. At scale 0 no game
  // time passes and the count holds.
  engine.SetTimeScale(2);
  RunFrames(30);
  EXPECT_EQ(e->particleCount(), 10);
  engine.SetTimeScale(0);
  RunFrames(30);
  EXPECT_EQ(e->particleCount(), 10);
}

TEST_F(ParticleEmitterTest, ParticlesExpireAfterTheirLifetime) {
  ParticleEmitter* e = MakeEmitter(0);
  e->startLifetime = 0.5f;
  // With the rate at 0 this burst is the only source. The checks at 24 and 36 frames sit either
  // side of the 0.5 s lifetime, so neither depends on rounding at frame 30.
  e->Emit(5);
  RunFrames(24);  // 0.4 s
  EXPECT_EQ(e->particleCount(), 5);
  EXPECT_EQ(DrawnParticles(), 5);
  RunFrames(12);  // 0.6 s
  EXPECT_EQ(e->particleCount(), 0);
  EXPECT_EQ(renderer->LastFrame().stats.particleBatches, 0);
  e->Stop();
  EXPECT_FALSE(e->IsAlive());
}

TEST_F(ParticleEmitterTest, ACappedEmitterHoldsItsMaximum) {
  ParticleEmitter* e = MakeEmitter(1000);
  e->maxParticles = 25;
  e->startLifetime = 0.5f;
  // At 1000 a second, 20 frames would emit about 333, so the cap decides the count, not the rate.
  RunFrames(20);
  EXPECT_EQ(e->particleCount(), 25);
  e->Emit(10);
  EXPECT_EQ(e->particleCount(), 25);
  EXPECT_EQ(DrawnParticles(), 25);
  // The first ones die at 0.5 s and the rate refills the room at once.
  RunFrames(20);
  EXPECT_EQ(e->particleCount(), 25);
}

TEST_F(ParticleEmitterTest, AOneShotEmitterStopsAfterItsDuration) {
  ParticleEmitter* e = MakeEmitter(10);
  e->loop = false;
  e->duration = 0.5f;
  RunFrames(60);
  EXPECT_FALSE(e->emitting());
  EXPECT_EQ(e->particleCount(), 5);
  // Emission has ended, but the five remaining particles keep the emitter alive until Clear
  // removes them.
  EXPECT_TRUE(e->IsAlive());
  e->Clear();
  EXPECT_FALSE(e->IsAlive());
  e->Play();
  // Play starts the duration afresh: six frames are 0.1 s, which at 10 a second is one particle.
  RunFrames(6);
  EXPECT_EQ(e->particleCount(), 1);
}

TEST_F(ParticleEmitterTest, TheSameSeedGivesTheSameParticlesAndTheLevelStreamIsUntouched) {
  ParticleEmitter* a = MakeEmitter(20, "A");
  ParticleEmitter* b = MakeEmitter(20, "B");
  ParticleEmitter* other = MakeEmitter(20, "Other");
  a->SetSeed(7);
  b->SetSeed(7);
  other->SetSeed(8);
  for (ParticleEmitter* e : {a, b, other}) e->spreadAngle = 60;
  // Taken after the set-up, so the comparison covers just the frames that emit.
  const uint64_t level = Random::Stream().StateHash();
  RunFrames(30);
  EXPECT_EQ(Random::Stream().StateHash(), level);

  ASSERT_EQ(a->particleCount(), 10);
  ASSERT_EQ(b->particleCount(), 10);
  ASSERT_EQ(other->particleCount(), 10);
  bool differs = false;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(a->particles()[i].position, b->particles()[i].position) << i;
    EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity) << i;
    differs |= a->particles()[i].velocity != other->particles()[i].velocity;
  }
  EXPECT_TRUE(differs);
}

TEST_F(ParticleEmitterTest, DirectionsStayInsideTheSpreadCone) {
  ParticleEmitter* e = MakeEmitter(0);
  e->spreadAngle = 30;
  e->startSpeed = 2;
  e->Emit(200);
  // With the cone around +z, z over speed is the cosine of the angle to the axis, so 30 degrees
  // means at least about 0.866. No frame runs, so these are the velocities given at emission.
  const float cosMax = std::cos(glm::radians(30.0f));
  for (const auto& p : e->particles()) {
    EXPECT_NEAR(glm::length(p.velocity), 2, 1e-4);
    EXPECT_GE(p.velocity.z / 2, cosMax - 1e-5);
  }
}

TEST_F(ParticleEmitterTest, WorldParticlesStayBehindAndLocalOnesMoveWithTheEmitter) {
  ParticleEmitter* world = MakeEmitter(0, "World");
  ParticleEmitter* local = MakeEmitter(0, "Local");
  world->simulationSpace = SimulationSpace::World;
  for (ParticleEmitter* e : {world, local}) {
    e->startSpeed = 0;
    // Emitted at the origin before the emitter moves. With zero speed, only that move can separate
    // the two results.
    e->Emit(1);
    e->transform().SetPosition({10, 0, 0});
  }
  RunFrames(1);
  EXPECT_EQ(world->WorldPosition(world->particles()[0]), glm::vec3(0));
  EXPECT_EQ(local->WorldPosition(local->particles()[0]), glm::vec3(10, 0, 0));
}

TEST_F(ParticleEmitterTest, GravityAndColourOverLifetime) {
  ParticleEmitter* e = MakeEmitter(0);
  e->startSpeed = 0;
  e->startLifetime = 2;
  e->gravity = {0, -10, 0};
  e->colorOverLifetime = true;
  e->startColor = {1, 0, 0, 1};
  e->endColor = {0, 0, 1, 0};
  e->Emit(1);
  RunFrames(60);
  // One second is half the lifetime, so red, blue and alpha all stand at 0.5. Stepping velocity
  // before position would fall 10 * 1830 / 3600 = 5.08, within the 0.1 allowed around 5.
  const auto& p = e->particles().at(0);
  // Stepped at 1/60 s: between the exact 5 and the late-step bound.
  EXPECT_NEAR(e->WorldPosition(p).y, -5, 0.1);
  glm::vec4 c = e->ColorAt(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-3);
  EXPECT_NEAR(c.b, 0.5f, 1e-3);
  EXPECT_NEAR(c.a, 0.5f, 1e-3);
}

TEST_F(ParticleEmitterTest, ABatchReachesOnlyCamerasThatSeeItsLayer) {
  Object* overlay = engine.CreateObject("Overlay");
  auto* cam = overlay->AddComponent<Camera>();
  cam->depth = 1;
  // Selects layer 5 alone, so the emitter's batch is this camera's first draw. Depth 1 puts the
  // camera after the main one, at index 1.
  cam->cullingMask = 1u << 5;
  ParticleEmitter* e = MakeEmitter(0);
  e->object().SetLayer(5);
  e->blend = BlendMode::Additive;
  e->Emit(3);
  engine.RunFrame();
  const auto& frame = renderer->LastFrame();
  ASSERT_EQ(frame.cameras.size(), 2u);
  EXPECT_EQ(frame.cameras[0].Count(DrawKind::Particles), 1);  // main sees every layer
  EXPECT_EQ(frame.cameras[1].Count(DrawKind::Particles), 1);
  EXPECT_EQ(frame.cameras[1].draws[0].particleBlend, BlendMode::Additive);

  // The particles live for 100 s, so zero batches must come from disabling the emitter, not from
  // expiry.
  e->SetEnabled(false);
  engine.RunFrame();
  EXPECT_EQ(renderer->LastFrame().stats.particleBatches, 0);
}

}  // namespace
}  // namespace rd
