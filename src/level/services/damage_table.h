// The damage and armor table: every unit has an armor type and every attack
// a damage type, both small ids, and the table gives the factor by which a
// damage type is multiplied against an armor type. Rows are armor types,
// columns damage types: armorTypes[a].modifiers[d].
//
// The game's table is content ("DamageArmorList", a template carrying a
// DamageArmorListPrefab component). A DamageTable object in a level loads it
// when created; the lists are static and keep what was loaded until the next
// level with a table replaces them. With nothing loaded every factor is 1.
// Unknown ids answer 1 too, so a unit with an id the table lacks takes plain
// damage rather than none. The unit core applies the factor (unit.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace rd {

struct DamageType {
  int typeID = -1;
  std::string name = "DamageName";
  std::string desp;

  static void Describe(Fields<DamageType>& f);
};

struct ArmorType {
  int typeID = -1;
  std::string name = "ArmorName";
  std::string desp;
  // Entry d is the factor for damage type d against this armor. Unbounded:
  // 0 makes a damage type harmless, negative values reach the damage
  // calculation, which floors the final damage at 0.
  std::vector<float> modifiers;

  // Defaults and a single factor 1.
  ArmorType() : modifiers{1.0f} {}
  // Defaults and `modsNum` factors of 1.
  explicit ArmorType(int modsNum) : modifiers(modsNum > 0 ? static_cast<size_t>(modsNum) : 0, 1.0f) {}
  ArmorType(int ID, std::string n, std::string d, std::vector<float> mods)
      : typeID(ID), name(std::move(n)), desp(std::move(d)), modifiers(std::move(mods)) {}

  static void Describe(Fields<ArmorType>& f);
};

// The stored record that carries the game's table.
class DamageArmorListPrefab final : public Component {
  RD_COMPONENT(DamageArmorListPrefab)
 public:
  std::vector<ArmorType> armorList;
  std::vector<DamageType> damageList;

  static void Describe(Fields<DamageArmorListPrefab>& f);
};

class DamageTable final : public Component {
  RD_COMPONENT(DamageTable)
 public:
  // Process statics (level_statics.h); index = type id. Replaced when a
  // level's table loads.
  static std::vector<ArmorType> armorTypes;
  static std::vector<DamageType> dmgTypes;

  // Negative ids mean id 0; ids outside the table answer 1.
  static float GetModifier(int armorID, int dmgID);
  // The record with that id; a logged default record when there is none.
  static ArmorType GetArmorInfo(int ID);
  static DamageType GetDamageInfo(int ID);
  static std::vector<ArmorType>& GetAllArmorType() { return armorTypes; }
  static std::vector<DamageType>& GetAllDamageType() { return dmgTypes; }

  // Replaces the lists from the template at `resourcePath`; a missing
  // template leaves them as they were. True when the template was found.
  static bool LoadFrom(const char* resourcePath);

 protected:
  void OnCreate() override;
};

}  // namespace rd
