// The software cursor: its picture follows what lies under the pointer (the
// plain pointer over panels and the ground, "hostile" over a creep while a
// tower is selected, "friendly" over a tower). It owns only the choice of
// picture; the GUI draws it (Gui::SetCursor), and it hands the system's
// cursor back when it stops.
#pragma once

#include "platform/core/component.h"

namespace rd {

struct Texture;

class CursorManager final : public Component {
  RD_COMPONENT(CursorManager)
 public:
  const Texture* pointer = nullptr;
  const Texture* hostile = nullptr;
  const Texture* friendly = nullptr;
  const Texture* currentTexture = nullptr;

  static void Describe(Fields<CursorManager>& f);

 protected:
  void OnFirstFrame() override;
  void OnDeactivate() override;
  void OnFrame() override;
  void OnGui() override;
};

}  // namespace rd
