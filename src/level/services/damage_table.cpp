/*
 * Copies the armor and damage lists out of a stored template into two static vectors and answers
 * factor and record lookups from them. Creating a DamageTable component triggers the load; the
 * lookups are static and read whatever the last successful load left. An id is a position in its
 * list, so the typeID stored in a record plays no part in a lookup.
 */
#include "level/services/damage_table.h"

#include <string>

#include "level/services/level_statics.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"

namespace rd {

RD_REGISTER_COMPONENT(DamageArmorListPrefab)
RD_REGISTER_COMPONENT(DamageTable)

RD_PROCESS_STATIC(std::vector<ArmorType>, DamageTable::armorTypes);
RD_PROCESS_STATIC(std::vector<DamageType>, DamageTable::dmgTypes);

void DamageType::Describe(Fields<DamageType>& f) {
  f.Add("typeID", &DamageType::typeID);
  // False as for IconList's pictures: a changed text does not change the damage dealt.
  f.Add("name", &DamageType::name, false);
  f.Add("desp", &DamageType::desp, false);
}

void ArmorType::Describe(Fields<ArmorType>& f) {
  f.Add("typeID", &ArmorType::typeID);
  f.Add("name", &ArmorType::name, false);
  f.Add("desp", &ArmorType::desp, false);
  f.Add("modifiers", &ArmorType::modifiers);
}

void DamageArmorListPrefab::Describe(Fields<DamageArmorListPrefab>& f) {
  f.Add("armorList", &DamageArmorListPrefab::armorList);
  f.Add("damageList", &DamageArmorListPrefab::damageList);
}

void DamageTable::OnCreate() { LoadFrom("DamageArmorList"); }

bool DamageTable::LoadFrom(const char* resourcePath) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return false;
  std::string error;
  Object* stored = engine->resources().LoadTemplate(resourcePath, &error);
  if (!stored) return false;
  // A stored object without the record stands for an empty table.
  if (const auto* prefab = stored->GetComponent<DamageArmorListPrefab>()) {
    // Copies, so changes made through GetAllArmorType or GetAllDamageType do not reach the stored
    // record.
    armorTypes = prefab->armorList;
    dmgTypes = prefab->damageList;
  } else {
    armorTypes.clear();
    dmgTypes.clear();
  }
  return true;
}

float DamageTable::GetModifier(int armorID, int dmgID) {
  const size_t a = armorID > 0 ? static_cast<size_t>(armorID) : 0;
  const size_t d = dmgID > 0 ? static_cast<size_t>(dmgID) : 0;
  // A row may be shorter than the damage list, hence the third test. With three damage types and
  // row 0 holding {0.5, 2}, ids (0, 1) give 2, (0, 2) give 1 and (-1, 0) give 0.5.
  if (a < armorTypes.size() && d < dmgTypes.size() && d < armorTypes[a].modifiers.size())
    return armorTypes[a].modifiers[d];
  return 1.0f;
}

ArmorType DamageTable::GetArmorInfo(int ID) {
  // Unlike in GetModifier, a negative id does not mean 0 here: -1 is logged and gets the default
  // record.
  if (ID >= 0 && static_cast<size_t>(ID) < armorTypes.size()) return armorTypes[static_cast<size_t>(ID)];
  Log::Write("ArmorType requested does not exist");
  return ArmorType();
}

DamageType DamageTable::GetDamageInfo(int ID) {
  if (ID >= 0 && static_cast<size_t>(ID) < dmgTypes.size()) return dmgTypes[static_cast<size_t>(ID)];
  Log::Write("DamageType requested does not exist");
  return DamageType();
}

}  // namespace rd
