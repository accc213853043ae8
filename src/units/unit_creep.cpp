#include "units/unit_creep.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "paths/path_td.h"
#include "platform/animation/animation.h"
#include "platform/content/asset_fields.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitCreep)

RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreDeductLifeE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onPlayerScoreE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitCreep::onGainResourceE);

void UnitCreep::Describe(Fields<UnitCreep>& f) {
  f.Inherit<Unit>();
  f.Add("unitID", &UnitCreep::unitID);
  f.Add("waveID", &UnitCreep::waveID);
  f.Add("distanceMoved", &UnitCreep::distanceMoved);
  f.Add("lastPosition", &UnitCreep::lastPosition);
  f.Add("moveSpeed", &UnitCreep::moveSpeed);
  f.Add("flying", &UnitCreep::flying);
  f.Add("flightHeightOffset", &UnitCreep::flightHeightOffset);
  f.Add("value", &UnitCreep::value);
  f.Add("valueMin", &UnitCreep::valueMin);
  f.Add("valueMax", &UnitCreep::valueMax);
  f.Add("scoreValue", &UnitCreep::scoreValue);
  f.Add("scoreCost", &UnitCreep::scoreCost);
  f.Add("lifeCost", &UnitCreep::lifeCost);
  f.Add("spawnEffect", &UnitCreep::spawnEffect);
  f.Add("deadEffect", &UnitCreep::deadEffect);
  f.Add("scoreEffect", &UnitCreep::scoreEffect);
  f.Add("animationBody", &UnitCreep::animationBody);
  f.Add("animationSpawn", &UnitCreep::animationSpawn);
  f.Add("animationMove", &UnitCreep::animationMove);
  f.Add("animationHit", &UnitCreep::animationHit);
  f.Add("animationDead", &UnitCreep::animationDead);
  f.Add("animationScore", &UnitCreep::animationScore);
  f.Add("animationAttack", &UnitCreep::animationAttack);
  f.Add("animationIdle", &UnitCreep::animationIdle);
  f.Add("moveAnimationModifier", &UnitCreep::moveAnimationModifier);
  f.Add("audioSpawn", &UnitCreep::audioSpawn);
  f.Add("audioHit", &UnitCreep::audioHit);
  f.Add("audioDead", &UnitCreep::audioDead);
  f.Add("audioScore", &UnitCreep::audioScore);
  f.Add("dynamicOffset", &UnitCreep::dynamicOffset);
  f.Add("pathLooping", &UnitCreep::pathLooping);
  f.Add("spawnUponDestroyed", &UnitCreep::spawnUponDestroyed);
  f.Add("spawnNumber", &UnitCreep::spawnNumber);
  f.Add("stopForSpawnAnimation", &UnitCreep::stopForSpawnAnimation);
  f.Add("subPath", &UnitCreep::subPath);
  f.Add("currentPathID", &UnitCreep::currentPathID);
  f.Add("subWPCounter", &UnitCreep::subWPCounter);
  f.Add("rotateSpeed", &UnitCreep::rotateSpeed);
  f.Add("currentHitAnimationID", &UnitCreep::currentHitAnimationID);
  f.Add("activeBuffList", &UnitCreep::activeBuffList);
}

void UnitCreep::OnCreate() {
  // The subclass is known before the unit core prepares HP and shield, so
  // the creep factors apply from the first figures on.
  SetSubClassInt(this);
  Unit::OnCreate();
}

void UnitCreep::OnFirstFrame() { Unit::OnFirstFrame(); }

void UnitCreep::OnFrame() {}

void UnitCreep::Init(PathTD* p, int uID, int wID) {
  Unit::Init();
  path = p;
  unitID = uID;
  waveID = wID;
}

void UnitCreep::InitValue(int) {}
bool UnitCreep::MoveToPoint(glm::vec3) { return false; }
void UnitCreep::Dead() { ObjectPoolManager::Unspawn(&object()); }
void UnitCreep::Score() {}
void UnitCreep::WarpBackToSpawnPoint() {}
void UnitCreep::Buff(const BuffStat&) {}
void UnitCreep::UnBuff(int) {}
void UnitCreep::AbilityArmorReduc(float, _ModifierType, float) {}
float UnitCreep::PlaySpawn() { return 0; }
float UnitCreep::PlayDead() { return 0; }
float UnitCreep::PlayScore() { return 0; }
void UnitCreep::PlayHit() {}
void UnitCreep::PlayMove() {}
bool UnitCreep::PlayAttack() { return false; }
void UnitCreep::StopAnimation() {}
void UnitCreep::ResumeAnimation() {}
void UnitCreep::Stunned() {}
void UnitCreep::UpdateMoveAnimationSpeed() {}
void UnitCreep::SetAttackAnimation(const std::string& clip) { animationAttack = {clip}; }
void UnitCreep::SetAttackAnimation(const std::vector<std::string>& clips) { animationAttack = clips; }
void UnitCreep::SetIdleAnimation(const std::string& clip) { animationIdle = clip; }

}  // namespace rd
