/*
 * Lists the buff record's fields by name; being a plain record, it is described but not registered
 * as a component.
 */
#include "units/buff_stat.h"

#include "platform/core/field.h"

namespace rd {

void BuffStat::Describe(Fields<BuffStat>& f) {
  f.Add("buffID", &BuffStat::buffID);
  f.Add("damageBuff", &BuffStat::damageBuff);
  f.Add("cooldownBuff", &BuffStat::cooldownBuff);
  f.Add("rangeBuff", &BuffStat::rangeBuff);
  f.Add("regenHP", &BuffStat::regenHP);
}

}  // namespace rd
