// What a creep tells the spawn manager when it splits on death: that its wave
// has more live creeps, and the ids the children take. The spawn manager sits
// on a floor above the units, so it installs an implementation of this
// interface when it is created and takes it out when it goes; with nothing
// installed a split adds no count and ids count from 0 in a level static,
// which is what a level without a spawn manager (a unit test) expects.
#pragma once

namespace rd {

class CreepSpawnHooks {
 public:
  virtual ~CreepSpawnHooks() = default;
  // `num` more creeps of wave `waveID` are alive.
  virtual void AddActiveUnit(int waveID, int num) = 0;
  // The next unit id, counting every creep the level spawned.
  virtual int NewUnitID() = 0;

  // The installed hooks, or null.
  static CreepSpawnHooks* Current() { return installed_; }
  // Null takes the installed hooks out (only when `hooks` is the installed one).
  static void Install(CreepSpawnHooks* hooks) { installed_ = hooks; }
  static void Uninstall(CreepSpawnHooks* hooks) {
    if (installed_ == hooks) installed_ = nullptr;
  }

 private:
  // Process static (level_statics.h): the level's spawn manager, which
  // takes itself out when it is destroyed, so no scene sees another's.
  static CreepSpawnHooks* installed_;
};

}  // namespace rd
