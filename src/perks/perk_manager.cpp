/*
 * Turns perks into running totals and serves those totals to the rest of the level. Applying a
 * perk adds to static totals or per-tower tables, pays out at once, or starts a routine, and many
 * cases also raise an event for towers already standing. The order matters: OnCreate zeroes the
 * totals, then OnFirstFrame adds a table row per tower, builds the catalogue and applies the perks
 * the level grants. Later unlocks come through Unlock, which checks first and then uses the same
 * UnlockPerk. The unit core reads the results through a lookup object installed before main.
 */
#include "perks/perk_manager.h"

#include <algorithm>
#include <string>

#include "abilities/ability_manager.h"
#include "building/build_manager.h"
#include "building/tower_list_prefab.h"
#include "level/services/audio_manager.h"
#include "level/services/level_life.h"
#include "level/services/level_statics.h"
#include "level/services/resource_gain_perks.h"
#include "level/services/resource_manager.h"
#include "perks/perk_catalogue.h"
#include "platform/content/asset_fields.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/rounding.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"
#include "units/tower_perk_lookup.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(PerkManager)

RD_LEVEL_STATIC(int, PerkManager::allTowerLevelBonus, 0);
// Totals come in pairs: percentage perks add to the Modifier half, value perks to the Value half.
// Perks add up and do not compound, so 0.1 followed by 0.2 leaves a modifier of 0.3.
RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerAttackBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerAttackBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalChance, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgModifier, 0);
// The six cost lists are indexed by resource kind. InitResourceModifier gives them one zero per
// kind, and a perk that names more kinds makes them longer.
RD_LEVEL_STATIC(std::vector<float>, PerkManager::allCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::allCostReductionValue);
RD_LEVEL_STATIC(std::vector<float>, PerkManager::buildCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::buildCostReductionValue);
RD_LEVEL_STATIC(std::vector<float>, PerkManager::upgradeCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::upgradeCostReductionValue);
// Summed over the wave-clear perks by UnlockPerk and drawn against in OnWaveCleared; UnlockPerk
// keeps Min no higher than Max.
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearChance, 0);
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearMin, 0);
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearMax, 0);
// Counts applied perks, including those the level grants and those whose type number is out of
// range.
RD_LEVEL_STATIC(int, PerkManager::perkPoint, 0);
// Each table is searched by tower prefabID, not by position, and a tower without a row reads as
// having no bonus.
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerLevelBonusList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffHPList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffAttackList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffDefenceList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffRangeList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerCriticalChanceList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerCriticalDamageList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuildCostReducList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerUpgradeCostReducList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerStunList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerSlowList);
// Null until OnFirstFrame, so before then GetAllPerks gives null, Life() finds nothing and the
// regeneration perks start no routine.
RD_LEVEL_STATIC(Ref<PerkManager>, PerkManager::perkManager);
RD_STATIC_EVENT(Event<const std::string&>, PerkManager::onPerkUnlockedE);
RD_STATIC_EVENT(Event<const Perk&>, PerkManager::onNewTowerE);
RD_STATIC_EVENT(Event<int>, PerkManager::onRegenLifeE);
RD_STATIC_EVENT(Event<const std::vector<int>&>, PerkManager::onRegenResourceE);
RD_STATIC_EVENT(Event<int>, PerkManager::onLifeBonusWaveClearedE);
RD_STATIC_EVENT(Event<const Perk&>, PerkManager::onNewAbilityE);

// On entry this list holds the level's own perk settings; OnFirstFrame replaces it with the
// assembled catalogue.
void PerkManager::Describe(Fields<PerkManager>& f) { f.Add("allPerkList", &PerkManager::allPerkList); }

namespace {

// The tables every level fills with one entry per tower of the tower list.
// Process lifetime, constant: they only name the statics.
std::vector<TowerValue>* const kSingleTables[] = {
    &PerkManager::towerLevelBonusList,     &PerkManager::towerBuffHPList,
    &PerkManager::towerBuffAttackList,     &PerkManager::towerBuffDefenceList,
    &PerkManager::towerBuffRangeList,      &PerkManager::towerCriticalChanceList,
    &PerkManager::towerCriticalDamageList, &PerkManager::towerStunList,
    &PerkManager::towerSlowList,
};
// Kept apart from kSingleTables because these rows are constructed with the number of resource
// kinds as well as the prefab ID.
std::vector<TowerValue>* const kCostTables[] = {&PerkManager::towerBuildCostReducList,
                                                &PerkManager::towerUpgradeCostReducList};

// Gives the first row with this ID, so a tower listed twice uses only its first row. The pointer
// goes into the vector and must not be kept across anything that adds rows.
TowerValue* Entry(std::vector<TowerValue>& table, int prefabID) {
  for (TowerValue& t : table)
    if (t.ID == prefabID) return &t;
  return nullptr;
}

template <typename T>
float At(const std::vector<T>& list, size_t i) {
  // Reading past the end gives 0, which lets lists of different lengths be added and lets a perk
  // leave out trailing values.
  return i < list.size() ? static_cast<float>(list[i]) : 0.0f;
}

float First(const std::vector<float>& list) { return list.empty() ? 0.0f : list[0]; }

float FirstOf(std::vector<TowerValue>& table, int prefabID, std::vector<float> TowerValue::*field) {
  const TowerValue* t = Entry(table, prefabID);
  // An unknown tower and an empty list both come out as 0, so callers need no test of their own.
  return t ? First(t->*field) : 0.0f;
}

std::vector<float> ListOf(std::vector<TowerValue>& table, int prefabID, std::vector<float> TowerValue::*field) {
  const TowerValue* t = Entry(table, prefabID);
  // Returns a copy, so callers cannot change the table through it. An unknown tower gives an empty
  // list, which Sum counts as zeros.
  return t ? t->*field : std::vector<float>{};
}

// Element-wise sum as floats, as long as the longest part.
template <typename A, typename B>
std::vector<float> Sum(const std::vector<A>& a, const std::vector<B>& b, const std::vector<float>& c = {}) {
  // Short lists are padded with zeros and not cut: {1, 2} and {3} give {4, 2}.
  std::vector<float> out(std::max({a.size(), b.size(), c.size()}), 0.0f);
  for (size_t i = 0; i < out.size(); ++i) out[i] = At(a, i) + At(b, i) + At(c, i);
  return out;
}

// The tower events carry what a tower folds into its own figures, so a
// tower standing when the perk comes ends with the figures of one built
// after it.
TowerPerkChange ChangeOf(const Perk& perk) {
  TowerPerkChange c;
  c.perkType = perk.TypeNumber();
  c.towerID = perk.towerID;
  c.modTypeVal = perk.modTypeVal;
  c.value = perk.value;
  c.rsc = perk.rsc;
  return c;
}

// The cost perks choose value or percentage by modTypeRsc; the change's one
// choice carries that, since the tower reads it for the per-resource list.
TowerPerkChange CostChangeOf(const Perk& perk) {
  TowerPerkChange c = ChangeOf(perk);
  c.modTypeVal = perk.modTypeRsc;
  return c;
}

bool IsValue(_ModifierType t) { return t == _ModifierType::value; }
bool IsPercentage(_ModifierType t) { return t == _ModifierType::percentage; }

// Per resource kind of `r`: added to the modifiers (percentage) or, rounded,
// to the values (value); any other choice changes nothing.
void AddCost(const std::vector<float>& r, _ModifierType type, std::vector<float>& mod, std::vector<int>& val) {
  // Both Copy functions add to their target despite the name, so earlier perks are kept.
  if (IsPercentage(type)) PerkManager::CopyListValueFloat(r, mod);
  else if (IsValue(type)) PerkManager::CopyListValueInt(r, val);
}

void AddToGroup(const Perk& perk, ResourceGainPerks::Group& group) {
  // The perk's one value is its chance: the group's arrays apply only on a
  // draw below it, so without this the perk would never pay out.
  group.chance += perk.Value(0);
  // Perks of one group share a single chance and a single set of amounts: chances of 0.25 and 0.5
  // become one draw at 0.75 that covers both perks' amounts.
  AddCost(perk.rsc, perk.modTypeRsc, group.modifier, group.value);
}

// Looked up afresh through the manager's engine on each call. Null when there is no manager, no
// engine or no LevelLife, so each caller has to test it.
LevelLife* Life() {
  PerkManager* m = PerkManager::perkManager.get();
  Engine* engine = m ? m->object().engine() : nullptr;
  return engine ? LevelLife::Find(*engine) : nullptr;
}

void GainLife(int n) {
  if (LevelLife* life = Life()) life->GainLife(n);
}

// Ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
std::vector<int> Rounded(const std::vector<float>& r) {
  std::vector<int> out(r.size());
  for (size_t i = 0; i < r.size(); ++i) out[i] = RoundHalfEven(r[i]);
  return out;
}

}  // namespace

// ---- life of the manager ---------------------------------------------------------

void PerkManager::OnCreate() { InitResourceModifier(); }

// Only Unlock raises onPerkUnlockedE, so perks granted on the first frame, which go straight to
// UnlockPerk, are not forwarded to the audio manager.
void PerkManager::OnActivate() {
  ListenWhileActive(SpawnManager::onWaveClearedE, &PerkManager::OnWaveCleared);
  // The audio manager sits below the perks and cannot hear this itself.
  ListenWhileActive(onPerkUnlockedE, &PerkManager::ForwardUnlockToAudio);
}

void PerkManager::OnFirstFrame() {
  // Must be set before the granted perks are applied below: their life and regeneration cases
  // reach the manager through this static and would do nothing while it was null.
  perkManager = this;
  // The granted perks below count as well, so a level that grants two starts with 2 points.
  perkPoint = 0;

  Engine* engine = object().engine();
  // Clamped at 0 because the count is used as a size for the cost rows.
  const int kinds = std::max(0, ResourceManager::GetResourceCount());
  std::string why;
  Object* list = engine ? engine->resources().LoadTemplate(TowerListPrefab::kResourcePath, &why) : nullptr;
  // A resource that loads but lacks the component takes the same log branch as one that fails to
  // load. The tables then stay empty, and specific-tower perks find no row to add to.
  if (TowerListPrefab* prefab = list ? list->GetComponent<TowerListPrefab>() : nullptr) {
    for (const Ref<UnitTower>& ref : prefab->towerList) {
      const UnitTower* t = ref.get();
      if (!t) continue;
      // Rows are appended, so this relies on InitResourceModifier having emptied the tables when
      // the manager was created.
      for (std::vector<TowerValue>* table : kSingleTables) table->emplace_back(t->prefabID);
      for (std::vector<TowerValue>* table : kCostTables) table->emplace_back(t->prefabID, kinds);
    }
  } else {
    Log::Write(std::string(TowerListPrefab::kResourcePath) + ": no tower list for the perk tables (" + why + ")");
  }

  std::vector<Perk> catalogue = engine ? PerkCatalogue::Read(*engine) : std::vector<Perk>{};
  // allPerkList still holds the level's settings here and is read as such. Overwriting it before
  // this call would lose the level's enableInlvl and unlocked choices.
  PerkCatalogue::Assemble(catalogue, allPerkList, kinds);
  // From here on, the IDs taken by GetPerk and Unlock are positions in this list.
  allPerkList = std::move(catalogue);

  // Granted by the level: applied for nothing and announced to no one.
  for (Perk& perk : allPerkList)
    if (perk.enableInlvl && perk.unlocked) UnlockPerk(perk);
}

void PerkManager::OnDestroyed() {
  // Clears the static only if it still names this manager, so destroying an old one cannot unhook
  // a newer one that has already taken its place.
  if (perkManager.get() == this) perkManager = nullptr;
}

// The totals are statics and do not go away with a manager object, so each new manager starts by
// zeroing them. The energy totals that UnlockPerk raises belong to AbilityManager and are not
// touched here.
void PerkManager::InitResourceModifier() {
  allTowerLevelBonus = 0;
  allTowerHPBuffModifier = allTowerHPBuffValue = 0;
  allTowerAttackBuffModifier = allTowerAttackBuffValue = 0;
  allTowerDefBuffModifier = allTowerDefBuffValue = 0;
  allTowerCriticalChance = allTowerCriticalDmgValue = allTowerCriticalDmgModifier = 0;
  lifeBonusWaveClearChance = lifeBonusWaveClearMin = lifeBonusWaveClearMax = 0;
  perkPoint = 0;
  for (std::vector<TowerValue>* table : kSingleTables) table->clear();
  for (std::vector<TowerValue>* table : kCostTables) table->clear();

  // assign sets both length and content, so the lists get the present number of kinds and keep
  // nothing from before, even if an earlier perk had made them longer.
  const size_t kinds = static_cast<size_t>(std::max(0, ResourceManager::GetResourceCount()));
  for (std::vector<float>* mod :
       {&allCostReductionModifier, &buildCostReductionModifier, &upgradeCostReductionModifier})
    mod->assign(kinds, 0.0f);
  for (std::vector<int>* val : {&allCostReductionValue, &buildCostReductionValue, &upgradeCostReductionValue})
    val->assign(kinds, 0);
  // These groups live in ResourceGainPerks but are raised only by AddToGroup in this code, so they
  // are reset together with the manager's own totals.
  for (ResourceGainPerks::Group* g : {&ResourceGainPerks::rscGain, &ResourceGainPerks::rscGainCreep,
                                      &ResourceGainPerks::rscGainWave, &ResourceGainPerks::rscGainTower}) {
    g->chance = 0;
    g->modifier.assign(kinds, 0.0f);
    g->value.assign(kinds, 0);
  }
}

// ---- unlocking -------------------------------------------------------------------

bool PerkManager::Unlock(int ID) {
  // Every check comes before the first change, so a false return leaves the perk and the totals as
  // they were.
  Perk* perk = GetPerk(ID);
  if (!perk) return false;
  // IsAvailable answers with a number, not a yes or no: 0 is the one answer that lets the unlock
  // go on.
  if (perk->IsAvailable() != 0 || !perk->HaveSufficientResource()) return false;
  UnlockPerk(*perk);
  perk->Unlock();
  // Raised last, so a listener that reads the totals finds this perk already counted.
  onPerkUnlockedE.Raise(perk->name);
  return true;
}

// Applies the effect with no check of availability, cost or earlier use: calling it twice for one
// perk adds the effect twice. Unlock and OnFirstFrame are responsible for calling it only when it
// is due.
void PerkManager::UnlockPerk(Perk& perk) {
  perkPoint += 1;
  // A type number outside the known range has no effect to apply, but its perk point has already
  // been counted.
  if (perk.TypeNumber() < 0 || perk.TypeNumber() >= kPerkTypeCount) return;

  const float v0 = perk.Value(0);
  // A perk carries two separate choices between flat and percentage. Most cases read modTypeVal
  // for `value` and modTypeRsc for `rsc`, but the energy cases use modTypeRsc for an amount held
  // in `value`.
  const _ModifierType byVal = perk.modTypeVal;
  const _ModifierType byRsc = perk.modTypeRsc;
  using T = _PerkType;
  switch (perk.type) {
    case T::TowerUnlockNew:
      // Announced only if AddTower reports true. This event comes from here and not from Unlock,
      // so a perk granted by the level can raise it too.
      if (BuildManager::AddTower(perk.towerID)) onNewTowerE.Raise(perk);
      break;
    case T::TowerBuildLevelBonus:
      allTowerLevelBonus += RoundHalfEven(v0);
      break;
    case T::TowerBuffHP: {
      TowerPerkChange change = ChangeOf(perk);
      if (IsValue(byVal)) {
        // The total and the event must use the same rounded number: a value of 10.4 adds 10 to the
        // total, and the event then carries 10 as well.
        const int add = RoundHalfEven(v0);
        allTowerHPBuffValue += static_cast<float>(add);
        // A standing tower gains what a new one would.
        if (!change.value.empty()) change.value[0] = static_cast<float>(add);
      } else if (IsPercentage(byVal)) {
        allTowerHPBuffModifier += v0;
      }
      // Raised whichever way modTypeVal points. Among the all-tower buffs only this one is
      // announced; the attack, defence and critical cases below change just the totals.
      TowerPerkEvents::onBuffAllTowerHPE.Raise(change);
      break;
    }
    case T::TowerBuffAttack:
      if (IsValue(byVal)) allTowerAttackBuffValue += static_cast<float>(RoundHalfEven(v0));
      else if (IsPercentage(byVal)) allTowerAttackBuffModifier += v0;
      break;
    case T::TowerBuffDef:
      // The modifier is held at 0 or above after each perk: at 0.1, a perk of -0.3 leaves 0, and a
      // later 0.2 then gives 0.2. The flat value has no such floor.
      if (IsValue(byVal)) allTowerDefBuffValue += static_cast<float>(RoundHalfEven(v0));
      else if (IsPercentage(byVal)) allTowerDefBuffModifier = std::max(0.0f, allTowerDefBuffModifier + v0);
      break;
    case T::TowerCritical:
      // value[0] is the chance and value[1] the damage modifier; modTypeVal plays no part here.
      allTowerCriticalChance += v0;
      allTowerCriticalDmgModifier += perk.Value(1);
      break;
    case T::TowerCriticalChance:
      allTowerCriticalChance += v0;
      break;
    case T::TowerCriticalDamage:
      if (IsValue(byVal)) allTowerCriticalDmgValue += static_cast<float>(RoundHalfEven(v0));
      else if (IsPercentage(byVal)) allTowerCriticalDmgModifier += v0;
      break;
    case T::TowerAllCostReduction:
      AddCost(perk.rsc, byRsc, allCostReductionModifier, allCostReductionValue);
      // Comes after AddCost, so each line shows the new total with this perk's share in brackets:
      // a total of 3 raised by 2 logs "5 (+2)".
      if (IsValue(byRsc)) {
        for (size_t i = 0; i < perk.rsc.size() && i < allCostReductionValue.size(); ++i)
          Log::Write("all-tower cost reduction, resource " + std::to_string(i) + ": " +
                     std::to_string(allCostReductionValue[i]) + " (+" + std::to_string(RoundHalfEven(perk.rsc[i])) +
                     ")");
      }
      break;
    case T::TowerBuildCostReduction:
      AddCost(perk.rsc, byRsc, buildCostReductionModifier, buildCostReductionValue);
      break;
    case T::TowerUpgradeCostReduction:
      AddCost(perk.rsc, byRsc, upgradeCostReductionModifier, upgradeCostReductionValue);
      break;
    case T::LifeIncreaseCap:
      if (LevelLife* life = Life()) {
        const float cap = static_cast<float>(life->PlayerLifeCap());
        // A percentage is a fraction of the cap as it stands now: 0.25 of a cap of 10 is 2.5,
        // which rounds to 2.
        if (IsValue(byVal)) life->IncreaseLifeCap(RoundHalfEven(v0));
        else if (IsPercentage(byVal)) life->IncreaseLifeCap(RoundHalfEven(v0 * cap));
      }
      break;
    case T::LifeBonus:
      if (LevelLife* life = Life()) {
        // Here a percentage is taken from the player's current life, not from the cap: 0.5 at 7
        // life is 3.5, which rounds to 4.
        if (IsValue(byVal)) life->GainLife(RoundHalfEven(v0));
        else if (IsPercentage(byVal)) life->GainLife(RoundHalfEven(v0 * static_cast<float>(life->PlayerLife())));
      }
      break;
    case T::LifeBonusWaveCleared:
      lifeBonusWaveClearChance += v0;
      lifeBonusWaveClearMin += perk.Value(1);
      lifeBonusWaveClearMax += perk.Value(2);
      // Keeps the range handed to the draw in OnWaveCleared the right way round: a lone perk with
      // minimum 5 and maximum 3 ends up as 3 to 3.
      lifeBonusWaveClearMin = std::min(lifeBonusWaveClearMin, lifeBonusWaveClearMax);
      break;
    case T::LifeRegen:
      // The routine belongs to the manager, so nothing starts without one. It receives its own
      // copy of the values and does not depend on the perk afterwards.
      if (PerkManager* m = perkManager.get()) m->StartRoutine(m->LifeRegenRoutine(perk.value), "PerkLifeRegen");
      break;
    case T::ResourceBonus:
      // Paid once, on the spot, as flat amounts; modTypeRsc is not looked at.
      TowerLevelHooks::Current().GainResource(Rounded(perk.rsc));
      break;
    case T::ResourceGeneration:
      if (PerkManager* m = perkManager.get())
        m->StartRoutine(m->ResourceRegenRoutine(perk.value, perk.rsc), "PerkResourceRegen");
      break;
    case T::ResourceGain:
      AddToGroup(perk, ResourceGainPerks::rscGain);
      break;
    case T::ResourceGainCreepKilled:
      AddToGroup(perk, ResourceGainPerks::rscGainCreep);
      break;
    case T::ResourceGainWaveCleared:
      AddToGroup(perk, ResourceGainPerks::rscGainWave);
      break;
    case T::ResourceGainResourceTower:
      AddToGroup(perk, ResourceGainPerks::rscGainTower);
      break;
    case T::SpecificTowerLevelBonus:
      // Stored as a flat value whatever modTypeVal says, because GetTowerLevelBonus reads only
      // that half of the row.
      if (TowerValue* t = Entry(towerLevelBonusList, perk.towerID))
        UpdateTowerValue(*t, perk.value, _ModifierType::value);
      break;
    case T::SpecificTowerBuffHP:
      // The specific-tower cases work in two halves: the table row serves later lookups, the event
      // reaches standing towers. The event is raised even when the tower has no row.
      if (TowerValue* t = Entry(towerBuffHPList, perk.towerID)) UpdateTowerValue(*t, perk.value, byVal);
      TowerPerkEvents::onBuffTowerHPE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerBuffAttack:
      if (TowerValue* t = Entry(towerBuffAttackList, perk.towerID)) UpdateTowerValue(*t, perk.value, byVal);
      TowerPerkEvents::onBuffTowerAttE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerBuffDef:
      if (TowerValue* t = Entry(towerBuffDefenceList, perk.towerID)) UpdateTowerValue(*t, perk.value, byVal);
      TowerPerkEvents::onBuffTowerDefE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerBuffRange:
      if (TowerValue* t = Entry(towerBuffRangeList, perk.towerID)) UpdateTowerValue(*t, perk.value, byVal);
      TowerPerkEvents::onBuffTowerRangeE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerCritical:
      // [chance, damage modifier], as the all-tower critical perk reads it:
      // the damage half goes to the modifier, never to the flat bonus.
      if (TowerValue* t = Entry(towerCriticalChanceList, perk.towerID))
        UpdateTowerValue(*t, {v0}, _ModifierType::value);
      if (TowerValue* t = Entry(towerCriticalDamageList, perk.towerID))
        UpdateTowerValue(*t, {perk.Value(1)}, _ModifierType::percentage);
      TowerPerkEvents::onBuffTowerCritE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerCriticalChance:
      // Only the first value is passed on, so the stored list stays one entry long even if the
      // perk carries more.
      if (TowerValue* t = Entry(towerCriticalChanceList, perk.towerID))
        UpdateTowerValue(*t, {v0}, _ModifierType::value);
      TowerPerkEvents::onBuffTowerCritChanceE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerCriticalDamage:
      if (TowerValue* t = Entry(towerCriticalDamageList, perk.towerID)) UpdateTowerValue(*t, perk.value, byVal);
      TowerPerkEvents::onBuffTowerCritDamageE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerAllCostReduction:
      // One perk feeds both tables, since build and upgrade reductions are looked up separately.
      if (TowerValue* t = Entry(towerBuildCostReducList, perk.towerID)) UpdateTowerValueResource(*t, perk.rsc, byRsc);
      if (TowerValue* t = Entry(towerUpgradeCostReducList, perk.towerID)) UpdateTowerValueResource(*t, perk.rsc, byRsc);
      // Build prices are read from the tables when asked, but a standing
      // tower keeps its own upgrade reduction: without this it would go on
      // charging the old upgrade price until it was rebuilt.
      TowerPerkEvents::onUpgradeCostReducE.Raise(CostChangeOf(perk));
      break;
    case T::SpecificTowerBuildCostReduction:
      if (TowerValue* t = Entry(towerBuildCostReducList, perk.towerID)) UpdateTowerValueResource(*t, perk.rsc, byRsc);
      TowerPerkEvents::onBuildCostReducE.Raise(CostChangeOf(perk));
      break;
    case T::SpecificTowerUpgradeCostReduction:
      if (TowerValue* t = Entry(towerUpgradeCostReducList, perk.towerID)) UpdateTowerValueResource(*t, perk.rsc, byRsc);
      TowerPerkEvents::onUpgradeCostReducE.Raise(CostChangeOf(perk));
      break;
    case T::SpecificTowerStun:
      // The whole value list goes in, so chance and duration stay together in one row. It is
      // forced to the flat half because GetTowerStun reads only that one; slow works the same way.
      if (TowerValue* t = Entry(towerStunList, perk.towerID)) UpdateTowerValue(*t, perk.value, _ModifierType::value);
      TowerPerkEvents::onStunE.Raise(ChangeOf(perk));
      break;
    case T::SpecificTowerSlow:
      if (TowerValue* t = Entry(towerSlowList, perk.towerID)) UpdateTowerValue(*t, perk.value, _ModifierType::value);
      TowerPerkEvents::onSlowE.Raise(ChangeOf(perk));
      break;
    case T::EnergyRegenRate:
      if (IsValue(byRsc)) AbilityManager::energyRateValue += v0;
      else if (IsPercentage(byRsc)) AbilityManager::energyRateModifier += v0;
      break;
    case T::EnergyIncreaseCap:
      if (IsValue(byRsc)) AbilityManager::energyCapValue += v0;
      else if (IsPercentage(byRsc)) AbilityManager::energyCapModifier += v0;
      // Has to follow the additions above, so that the cap is brought up to date with this perk
      // included.
      AbilityManager::UpdateEnergyCap();
      break;
    case T::EnergyCostReduction:
      if (IsValue(byRsc)) AbilityManager::energyCostValue += v0;
      else if (IsPercentage(byRsc)) AbilityManager::energyCostModifier += v0;
      break;
    case T::EnergyGainCreepKilled:
      // The chance is the second value and the amount the first, the reverse of the resource gain
      // perks, where value[0] is the chance. The wave-cleared case below uses the same order.
      AbilityManager::energyGainCreepKilledChance += perk.Value(1);
      if (IsValue(byRsc)) AbilityManager::energyGainCreepKilledVal += v0;
      else if (IsPercentage(byRsc)) AbilityManager::energyGainCreepKilledMod += v0;
      break;
    case T::EnergyGainWaveCleared:
      AbilityManager::energyGainWaveClearedChance += perk.Value(1);
      if (IsValue(byRsc)) AbilityManager::energyGainWaveClearedVal += v0;
      else if (IsPercentage(byRsc)) AbilityManager::energyGainWaveClearedMod += v0;
      break;
    case T::AbilityUnlockNew: {
      // Upgrading needs both the flag and a non-negative abilitySID; with either missing the
      // ability is simply added. The event follows only if the call reports a change.
      const bool changed = perk.enableAbilityS && perk.abilitySID >= 0
                               ? AbilityManager::UpgradeAbility(perk.abilitySID, perk.abilityID)
                               : AbilityManager::AddAbility(perk.abilityID);
      if (changed) onNewAbilityE.Raise(perk);
      break;
    }
    case T::AbilityCost:
      AbilityManager::ReduceAbilityCost(perk.abilityGroup, byVal, v0);
      break;
    case T::AbililyCooldown:
      AbilityManager::ReduceAbilityCD(perk.abilityGroup, byVal, v0);
      break;
  }
}

std::vector<Perk>* PerkManager::GetAllPerks() {
  // Hands out the live list, not a copy: changes made through the pointer change the manager's
  // perks.
  PerkManager* m = perkManager.get();
  return m ? &m->allPerkList : nullptr;
}

Perk* PerkManager::GetPerk(int ID) {
  std::vector<Perk>* all = GetAllPerks();
  // The ID is a position in the catalogue, not the perk's own ID field. The pointer returned stays
  // good only as long as the list is not replaced.
  if (!all || ID < 0 || static_cast<size_t>(ID) >= all->size()) return nullptr;
  return &(*all)[static_cast<size_t>(ID)];
}

int PerkManager::GetTotalPerkCount() {
  const std::vector<Perk>* all = GetAllPerks();
  return all ? static_cast<int>(all->size()) : 0;
}

int PerkManager::GetFirstAvailabelID() {
  const std::vector<Perk>* all = GetAllPerks();
  if (!all) return -1;
  for (size_t i = 0; i < all->size(); ++i)
    if ((*all)[i].enableInlvl) return static_cast<int>(i);
  return -1;
}

// ---- lookups ---------------------------------------------------------------------

int PerkManager::GetTowerLevelBonus(int id) {
  // The row holds floats and the fraction is dropped: a stored 1.9 gives 1.
  return TruncateToInt(FirstOf(towerLevelBonusList, id, &TowerValue::val));
}
// In all these lookups `val` holds the flat part and `mod` the percentage part, and a tower
// without a row gives 0.
float PerkManager::GetTowerBuffHPVal(int id) { return FirstOf(towerBuffHPList, id, &TowerValue::val); }
float PerkManager::GetTowerBuffHPMod(int id) { return FirstOf(towerBuffHPList, id, &TowerValue::mod); }
float PerkManager::GetTowerBuffAttVal(int id) { return FirstOf(towerBuffAttackList, id, &TowerValue::val); }
float PerkManager::GetTowerBuffAttMod(int id) { return FirstOf(towerBuffAttackList, id, &TowerValue::mod); }
float PerkManager::GetTowerBuffDefVal(int id) { return FirstOf(towerBuffDefenceList, id, &TowerValue::val); }
float PerkManager::GetTowerBuffDefMod(int id) { return FirstOf(towerBuffDefenceList, id, &TowerValue::mod); }
float PerkManager::GetTowerRangeExVal(int id) { return FirstOf(towerBuffRangeList, id, &TowerValue::val); }
float PerkManager::GetTowerRangeExMod(int id) { return FirstOf(towerBuffRangeList, id, &TowerValue::mod); }
float PerkManager::GetTowerCritDamageVal(int id) { return FirstOf(towerCriticalDamageList, id, &TowerValue::val); }
float PerkManager::GetTowerCritDamageMod(int id) { return FirstOf(towerCriticalDamageList, id, &TowerValue::mod); }
float PerkManager::GetTowerCritChance(int id) { return FirstOf(towerCriticalChanceList, id, &TowerValue::val); }
std::vector<float> PerkManager::GetTowerBuildCostReducVal(int id) {
  return ListOf(towerBuildCostReducList, id, &TowerValue::rscVal);
}
std::vector<float> PerkManager::GetTowerBuildCostReducMod(int id) {
  return ListOf(towerBuildCostReducList, id, &TowerValue::rscMod);
}
std::vector<float> PerkManager::GetTowerUpgradeCostReducVal(int id) {
  return ListOf(towerUpgradeCostReducList, id, &TowerValue::rscVal);
}
std::vector<float> PerkManager::GetTowerUpgradeCostReducMod(int id) {
  return ListOf(towerUpgradeCostReducList, id, &TowerValue::rscMod);
}
// Check the length before reading a duration: an unknown tower gives an empty list, and a row no
// stun perk has touched may hold just one number.
std::vector<float> PerkManager::GetTowerStun(int id) { return ListOf(towerStunList, id, &TowerValue::val); }
std::vector<float> PerkManager::GetTowerSlow(int id) { return ListOf(towerSlowList, id, &TowerValue::val); }

std::vector<float> PerkManager::GetTotalBuildCostReductionModifier(int id) {
  // Three layers add up per resource kind: all costs, all builds, and this tower's builds.
  // Modifiers of 0.1, 0.05 and 0.2 for one kind give 0.35.
  return Sum(allCostReductionModifier, buildCostReductionModifier, GetTowerBuildCostReducMod(id));
}
std::vector<float> PerkManager::GetTotalBuildCostReductionValue(int id) {
  return Sum(allCostReductionValue, buildCostReductionValue, GetTowerBuildCostReducVal(id));
}
std::vector<float> PerkManager::GetAllBuildCostReductionModifier() {
  // The part common to all towers, for callers with no particular tower in hand.
  return Sum(allCostReductionModifier, buildCostReductionModifier);
}
std::vector<float> PerkManager::GetAllBuildCostReductionValue() {
  return Sum(allCostReductionValue, buildCostReductionValue);
}
std::vector<float> PerkManager::GetAllUpgradeCostReductionModifier() {
  // Leaves out the tower's own upgrade reduction, which is a separate lookup,
  // GetTowerUpgradeCostReducMod; the build totals above include theirs.
  return Sum(allCostReductionModifier, upgradeCostReductionModifier);
}
std::vector<float> PerkManager::GetAllUpgradeCostReductionValue() {
  return Sum(allCostReductionValue, upgradeCostReductionValue);
}

// ---- table arithmetic ------------------------------------------------------------

namespace {
// The new list is as long as the addition: what the old one had past it is
// dropped, which is how a single 0 becomes a [chance, duration] pair.
void AddInto(std::vector<float>& list, const std::vector<float>& addition) {
  // Row [0] plus [0.25, 3] becomes [0.25, 3], and adding [0.25, 1] then gives [0.5, 4]. An empty
  // addition leaves the row empty.
  std::vector<float> out(addition.size());
  for (size_t i = 0; i < addition.size(); ++i) out[i] = At(list, i) + addition[i];
  list = std::move(out);
}
}  // namespace

void PerkManager::UpdateTowerValue(TowerValue& towerVal, const std::vector<float>& addition, _ModifierType type) {
  if (IsValue(type)) AddInto(towerVal.val, addition);
  else if (IsPercentage(type)) AddInto(towerVal.mod, addition);
}

void PerkManager::UpdateTowerValueResource(TowerValue& towerVal, const std::vector<float>& addition,
                                           _ModifierType type) {
  if (IsValue(type)) AddInto(towerVal.rscVal, addition);
  else if (IsPercentage(type)) AddInto(towerVal.rscMod, addition);
}

// A target shorter than the source grows: a perk priced in more kinds than
// the level was sized for still keeps every kind it names.
void PerkManager::CopyListValueFloat(const std::vector<float>& src, std::vector<float>& tgt) {
  if (tgt.size() < src.size()) tgt.resize(src.size(), 0.0f);
  // A target longer than the source keeps its tail, unlike in AddInto: [1, 2, 5] plus [1] gives
  // [2, 2, 5].
  for (size_t i = 0; i < src.size(); ++i) tgt[i] += src[i];
}

void PerkManager::CopyListValueInt(const std::vector<float>& src, std::vector<int>& tgt) {
  if (tgt.size() < src.size()) tgt.resize(src.size(), 0);
  // Each addition is rounded before it is added, not the sum: two perks of 1.4 give 2, not 3.
  for (size_t i = 0; i < src.size(); ++i) tgt[i] += RoundHalfEven(src[i]);
}

// ---- listeners and routines ------------------------------------------------------

// Draws: the chance, then (only on a hit) the amount.
void PerkManager::OnWaveCleared(int) {
  // Without such a perk the function leaves before drawing any random number.
  if (lifeBonusWaveClearChance <= 0) return;
  // A draw equal to the chance loses: at 0.3, a draw of 0.29 pays and 0.3 does not.
  if (Random::Value() >= lifeBonusWaveClearChance) return;
  // Truncation would make the maximum almost unreachable, so the upper bound is raised by one: for
  // 1 to 3 the draw runs from 1 to 4, and 3.7 gives 3.
  const int n = TruncateToInt(Random::Range(lifeBonusWaveClearMin, lifeBonusWaveClearMax + 1));
  // Summed bounds can be zero or negative; then no life is given and no event is raised.
  if (n <= 0) return;
  GainLife(n);
  onLifeBonusWaveClearedE.Raise(n);
}

void PerkManager::ForwardUnlockToAudio(const std::string& name) {
  // A level may have no audio manager, in which case the unlock is silent.
  if (AudioManager* audio = AudioManager::audioManager) audio->OnPerkUnlocked(name);
}

// v: [lowest, highest] life per tick, then the seconds between ticks.
Routine PerkManager::LifeRegenRoutine(std::vector<float> v) {
  const double every = At(v, 2);
  // Waiting before the loop puts the first payout one full interval after the unlock.
  co_await WaitSeconds(every);
  while (true) {
    const int n = TruncateToInt(Random::Range(At(v, 0), At(v, 1)));
    // A draw below 1 truncates to 0, so that tick passes without life or event, and the routine
    // goes on.
    if (n > 0) {
      GainLife(n);
      onRegenLifeE.Raise(n);
    }
    co_await WaitSeconds(every);
  }
}

// v: [shortest, longest] seconds between payouts; r: per resource kind.
Routine PerkManager::ResourceRegenRoutine(std::vector<float> v, std::vector<float> r) {
  // Rounded once up front, so every payout is the same and the event reports exactly what was
  // paid.
  const std::vector<int> gain = Rounded(r);
  while (true) {
    // The wait comes first and is drawn anew each time, so nothing is paid at the moment of
    // unlocking and the gaps between payouts vary.
    co_await WaitSeconds(Random::Range(At(v, 0), At(v, 1)));
    // Current() is asked at each payout and not kept across the wait, so the hooks in force at
    // that moment are used.
    TowerLevelHooks::Current().GainResource(gain);
    onRegenResourceE.Raise(gain);
  }
}

namespace {

// The unit core reads the perk totals through this view of the statics.
class PerkManagerLookup final : public TowerPerkLookup {
 public:
  using M = PerkManager;
  // Nothing is cached in this class: each call goes to the statics, so a newly applied perk shows
  // in the next read.
  float AllTowerHPBuffModifier() const override { return M::allTowerHPBuffModifier; }
  float AllTowerHPBuffValue() const override { return M::allTowerHPBuffValue; }
  float AllTowerDefBuffModifier() const override { return M::allTowerDefBuffModifier; }
  float AllTowerDefBuffValue() const override { return M::allTowerDefBuffValue; }
  float AllTowerAttackBuffModifier() const override { return M::allTowerAttackBuffModifier; }
  float AllTowerAttackBuffValue() const override { return M::allTowerAttackBuffValue; }
  float AllTowerCriticalChance() const override { return M::allTowerCriticalChance; }
  float AllTowerCriticalDmgModifier() const override { return M::allTowerCriticalDmgModifier; }
  float AllTowerCriticalDmgValue() const override { return M::allTowerCriticalDmgValue; }
  int AllTowerLevelBonus() const override { return M::allTowerLevelBonus; }
  std::vector<float> AllUpgradeCostReductionModifier() const override {
    return M::GetAllUpgradeCostReductionModifier();
  }
  std::vector<float> AllUpgradeCostReductionValue() const override { return M::GetAllUpgradeCostReductionValue(); }

  float TowerBuffHPVal(int id) const override { return M::GetTowerBuffHPVal(id); }
  float TowerBuffHPMod(int id) const override { return M::GetTowerBuffHPMod(id); }
  float TowerBuffDefMod(int id) const override { return M::GetTowerBuffDefMod(id); }
  float TowerBuffDefVal(int id) const override { return M::GetTowerBuffDefVal(id); }
  float TowerBuffAttMod(int id) const override { return M::GetTowerBuffAttMod(id); }
  float TowerBuffAttVal(int id) const override { return M::GetTowerBuffAttVal(id); }
  float TowerRangeExMod(int id) const override { return M::GetTowerRangeExMod(id); }
  float TowerRangeExVal(int id) const override { return M::GetTowerRangeExVal(id); }
  float TowerCritChance(int id) const override { return M::GetTowerCritChance(id); }
  float TowerCritDamageMod(int id) const override { return M::GetTowerCritDamageMod(id); }
  float TowerCritDamageVal(int id) const override { return M::GetTowerCritDamageVal(id); }
  int TowerLevelBonus(int id) const override { return M::GetTowerLevelBonus(id); }
  std::vector<float> TotalBuildCostReductionModifier(int id) const override {
    return M::GetTotalBuildCostReductionModifier(id);
  }
  std::vector<float> TotalBuildCostReductionValue(int id) const override {
    return M::GetTotalBuildCostReductionValue(id);
  }
  // Only this tower's own part; the part shared by all towers comes from
  // AllUpgradeCostReductionModifier and its Value partner above.
  std::vector<float> TowerUpgradeCostReducMod(int id) const override { return M::GetTowerUpgradeCostReducMod(id); }
  std::vector<float> TowerUpgradeCostReducVal(int id) const override { return M::GetTowerUpgradeCostReducVal(id); }
  std::vector<float> TowerStun(int id) const override { return M::GetTowerStun(id); }
  std::vector<float> TowerSlow(int id) const override { return M::GetTowerSlow(id); }
};

// Process lifetime, installed before main: the perk statics are process
// statics too, so the view is valid whether or not a level has a manager.
const PerkManagerLookup lookup;
// The bool exists only to make the Install call run during static initialisation. It must stay
// below `lookup`: objects in one source file are initialised in the order they are defined.
const bool installed = (TowerPerkLookup::Install(&lookup), true);

}  // namespace

}  // namespace rd
