/*
 * Describes a sub-wave's fields by name and fills in its derived parts: the cached Unit of the
 * template and an override list fitted to a wanted length. The cached unitComponent stays out of
 * the description, since it can be looked up again from `unit`.
 */
#include "waves/sub_wave.h"

#include "paths/path_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "units/unit.h"

namespace rd {

void SubWave::Describe(Fields<SubWave>& f) {
  f.Add("unit", &SubWave::unit);
  f.Add("count", &SubWave::count);
  f.Add("interval", &SubWave::interval);
  f.Add("delay", &SubWave::delay);
  f.Add("path", &SubWave::path);
  f.Add("overrideHP", &SubWave::overrideHP);
  f.Add("overrideShield", &SubWave::overrideShield);
  f.Add("overrideMoveSpd", &SubWave::overrideMoveSpd);
  f.Add("overrideLifeCost", &SubWave::overrideLifeCost);
  f.Add("overrideScoreCost", &SubWave::overrideScoreCost);
  f.Add("overrideValue", &SubWave::overrideValue);
  f.Add("totalUnitCount", &SubWave::totalUnitCount);
  f.Add("spawned", &SubWave::spawned);
}

Unit* SubWave::GetUnitComponent() {
  // Only a null cache triggers a lookup, so after `unit` changes SetUnitComponent must be called
  // to replace the old pointer.
  if (!unitComponent) SetUnitComponent();
  return unitComponent;
}

void SubWave::SetUnitComponent() { unitComponent = unit ? unit->GetComponent<Unit>() : nullptr; }

void SubWave::MatchValue(int length) {
  if (length < 0) length = 0;
  if (overrideValue.empty()) {
    overrideValue.assign(static_cast<size_t>(length), 0);
    return;
  }
  // {5, 7} becomes {5, 7, -1} for length 3 and {5} for length 1.
  overrideValue.resize(static_cast<size_t>(length), -1);
}

void SubWave::CalculateTotalUnit() { totalUnitCount = count; }

}  // namespace rd
