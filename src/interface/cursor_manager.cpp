#include "interface/cursor_manager.h"

#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(CursorManager)

void CursorManager::Describe(Fields<CursorManager>& f) {
  f.Add("pointer", &CursorManager::pointer);
  f.Add("hostile", &CursorManager::hostile);
  f.Add("friendly", &CursorManager::friendly);
}

// TODO(hud): everything below.
void CursorManager::OnFirstFrame() {}
void CursorManager::OnDeactivate() {}
void CursorManager::OnFrame() {}
void CursorManager::OnGui() {}

}  // namespace rd
