/*
 * Describes a creep row by pairing every member with a name spelled exactly like it. The
 * description is a hand-written list, so a member added to the struct takes part only once it has
 * its own entry here.
 */
#include "waves/unit_parameter.h"

#include "platform/core/field.h"

namespace rd {

void UnitParameter::Describe(Fields<UnitParameter>& f) {
  f.Add("unit", &UnitParameter::unit);
  f.Add("enabled", &UnitParameter::enabled);
  f.Add("minWave", &UnitParameter::minWave);
  f.Add("minDelay", &UnitParameter::minDelay);
  f.Add("maxDelay", &UnitParameter::maxDelay);
  f.Add("minInterval", &UnitParameter::minInterval);
  f.Add("maxInterval", &UnitParameter::maxInterval);
  f.Add("minSpd", &UnitParameter::minSpd);
  f.Add("startSpd", &UnitParameter::startSpd);
  f.Add("spdIncrement", &UnitParameter::spdIncrement);
  f.Add("spdDeviation", &UnitParameter::spdDeviation);
  f.Add("minHP", &UnitParameter::minHP);
  f.Add("startHP", &UnitParameter::startHP);
  f.Add("HPIncrement", &UnitParameter::HPIncrement);
  f.Add("HPDeviation", &UnitParameter::HPDeviation);
  f.Add("minShd", &UnitParameter::minShd);
  f.Add("startShd", &UnitParameter::startShd);
  f.Add("shdIncrement", &UnitParameter::shdIncrement);
  f.Add("shdDeviation", &UnitParameter::shdDeviation);
  // These four stay in the description even though generation ignores them, so whatever walks the
  // described fields still meets the whole row.
  f.Add("startInterval", &UnitParameter::startInterval);
  f.Add("intIncrement", &UnitParameter::intIncrement);
  f.Add("intModifier", &UnitParameter::intModifier);
  f.Add("intDeviation", &UnitParameter::intDeviation);
}

}  // namespace rd
