/*
 * Defines the twelve static events that TowerPerkEvents declares, all with the same payload type.
 * The payload arrives by const reference, so a listener that needs its vectors after the handler
 * returns must copy them.
 */
#include "units/tower_perk_events.h"

#include "level/services/level_statics.h"

namespace rd {

// A new event needs its declaration in the header and a line here; with the declaration alone,
// code that uses it does not link.
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffAllTowerHPE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerHPE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerAttE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerDefE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerRangeE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerCritE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerCritChanceE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuffTowerCritDamageE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onBuildCostReducE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onUpgradeCostReducE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onStunE);
RD_STATIC_EVENT(Event<const TowerPerkChange&>, TowerPerkEvents::onSlowE);

}  // namespace rd
