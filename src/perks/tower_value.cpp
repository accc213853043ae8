/*
 * Registers the per-tower record's ID and its four total lists with the field system by name.
 */
#include "perks/tower_value.h"

#include "platform/core/field.h"

namespace rd {

void TowerValue::Describe(Fields<TowerValue>& f) {
  f.Add("ID", &TowerValue::ID);
  f.Add("mod", &TowerValue::mod);
  f.Add("val", &TowerValue::val);
  f.Add("rscMod", &TowerValue::rscMod);
  f.Add("rscVal", &TowerValue::rscVal);
}

}  // namespace rd
