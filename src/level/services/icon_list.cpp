/*
 * Fetches the icon record from its template through the engine's resources and reports why when it
 * cannot. The caller gets a pointer into the template, not a copy, and must not delete it.
 */
#include "level/services/icon_list.h"

#include <string>

#include "platform/content/asset_fields.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(IconList)

void IconList::Describe(Fields<IconList>& f) {
  // Presentation only: a changed picture does not change the game.
  f.Add("rscIconList", &IconList::rscIconList, false);
  f.Add("perkIconList", &IconList::perkIconList, false);
}

const IconList* IconList::Load(Engine& engine, std::string* error) {
  std::string why;
  Object* holder = engine.resources().LoadTemplate(kResourcePath, &why);
  if (!holder) {
    if (error) *error = why;
    return nullptr;
  }
  const IconList* list = holder->GetComponent<IconList>();
  // The template loaded here, so `why` has no reason to pass on.
  if (!list && error) *error = std::string(kResourcePath) + " carries no IconList component";
  return list;
}

}  // namespace rd
