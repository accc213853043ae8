#include "interface/cursor_manager.h"

#include "interface/ui_rect_zeph.h"
#include "level/control/game_control.h"
#include "level/services/layer_manager.h"
#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/gui/gui.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"

namespace rd {

RD_REGISTER_COMPONENT(CursorManager)

void CursorManager::Describe(Fields<CursorManager>& f) {
  f.Add("pointer", &CursorManager::pointer);
  f.Add("hostile", &CursorManager::hostile);
  f.Add("friendly", &CursorManager::friendly);
}

namespace {
constexpr float kCursorSize = 30;  // GUI pixels, the pointer at its centre
}  // namespace

void CursorManager::OnFirstFrame() { currentTexture = pointer; }

void CursorManager::OnDeactivate() { object().engine()->gui().SetCursor(GuiCursor{}); }

void CursorManager::OnFrame() {
  Engine* engine = object().engine();
  const glm::vec2 physical = engine->input().PointerPosition();
  // The panel registry is in GUI pixels of the logical screen.
  if (UIRectZEPH::IsCursorOnUI(glm::vec3(physical / engine->gui().Scale(), 0))) {
    currentTexture = pointer;
    return;
  }
  const Camera* camera = engine->MainCamera();
  RaycastHit hit;
  if (!camera || !Physics::RaycastFromScreen(*camera, physical, kInfinity, ~0u, hit)) return;
  const int layer = hit.layer();
  if (layer == LayerManager::LayerCreep() || layer == LayerManager::LayerCreepF()) {
    if (GameControl::selectedTower) currentTexture = hostile;
  } else if (layer == LayerManager::LayerTower()) {
    currentTexture = friendly;
  } else {
    currentTexture = pointer;
  }
}

// The GUI draws the picture over everything and hides the system cursor
// while one is set; without a picture the system cursor stays, so a scene
// whose cursor textures are missing never loses its pointer.
void CursorManager::OnGui() {
  Gui& gui = object().engine()->gui();
  if (!currentTexture || currentTexture->id == kNoTexture) {
    gui.SetCursor(GuiCursor{});
    return;
  }
  GuiCursor cursor;
  cursor.texture = currentTexture->id;
  cursor.size = glm::vec2(kCursorSize);
  cursor.hotspot = glm::vec2(0.5f);
  gui.SetCursor(cursor);
}

}  // namespace rd
