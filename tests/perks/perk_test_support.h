// Set-up shared by the perk manager suites: the build suites' level on the
// shipped content (tower list, towers, a build platform) with a second
// resource kind, a stand-in for the player's life, a perk manager made as a
// level makes it (its settings set before creation, one frame to start it),
// perk records built by hand, and recorders of the manager's events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "building/build_test_support.h"
#include "level/services/level_life.h"
#include "perks/perk.h"
#include "perks/perk_manager.h"
#include "platform/core/component.h"
#include "units/tower_perk_events.h"

namespace rd::test {

// The player's life as the level controller keeps it, with every call kept.
class FakeLife final : public Component, public LevelLife {
  RD_COMPONENT(FakeLife)
 public:
  int life = 20;
  int cap = 0;
  std::vector<int> gains;
  std::vector<int> capRaises;

  int PlayerLife() const override { return life; }
  int PlayerLifeCap() const override { return cap; }
  void GainLife(int val) override {
    gains.push_back(val);
    life += val;
  }
  void IncreaseLifeCap(int val) override {
    capRaises.push_back(val);
    cap += val;
  }
};

// A perk record as a catalogue would hold it, with what a case sets.
inline Perk MakePerk(_PerkType type, std::vector<float> value = {}, std::vector<float> rsc = {}) {
  Perk p;
  p.name = "test perk";
  p.type = type;
  p.value = std::move(value);
  p.rsc = std::move(rsc);
  p.costs = {0, 0};
  return p;
}

class PerkTest : public BuildTest {
 protected:
  PerkTest() {
    Resource gem;
    gem.value = 50;
    resources->resources->push_back(gem);
  }

  // A perk manager started with `settings` (the level's own perk list).
  PerkManager* Perks(std::vector<Perk> settings = {}) {
    Object* o = engine.CreateObject("PerkManager");
    o->SetActive(false);
    perks = o->AddComponent<PerkManager>();
    perks->allPerkList = std::move(settings);
    o->SetActive(true);
    engine.RunFrame();
    return perks;
  }

  // The manager's catalogue replaced by `catalogue` after its start.
  void Catalogue(std::vector<Perk> catalogue) { perks->allPerkList = std::move(catalogue); }

  FakeLife* Life() {
    if (!life) life = engine.CreateObject("GameControl")->AddComponent<FakeLife>();
    return life;
  }

  void RunSeconds(double seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) engine.RunFrame();
  }

  PerkManager* perks = nullptr;
  FakeLife* life = nullptr;
};

}  // namespace rd::test
