// Whether a tower template (by its prefabID) may be built: in a level, and
// on one platform. A plain record the build manager fills and platforms
// keep their own copies of; it sits here, below both, because platforms do.
#pragma once

namespace rd {

template <typename T>
class Fields;

struct TowerAvailability {
  int ID = 0;
  bool enabledInLvl = true;

  TowerAvailability Clone() const { return *this; }
  static void Describe(Fields<TowerAvailability>& f);
};

}  // namespace rd
