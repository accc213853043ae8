// The overlay manager: the construction and sale progress bars above towers
// and the floating resource numbers that rise where a tower, a sale or a
// killed creep paid out. One per level; it owns the three bar pairs (the
// fill drawn with the "GreenBar" texture over the "GreyBar" background),
// which pairs are busy, and the floating texts on screen. It hears towers
// only through their static events (a build started, a sale started, a
// resource gain) and creeps through theirs; it never changes a tower or a
// creep. The bar size factors and offset live in OverlayBarSizes, a floor
// below, because the level controller sets them. The units' own HP and
// shield bars are not drawn here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "level/services/overlay_bar_sizes.h"
#include "platform/core/component.h"
#include "platform/gui/gui.h"
#include "platform/render/camera.h"
#include "units/gain_resource_pos.h"

namespace rd {

class UnitTower;

struct OverlayText {
  std::string text;
  glm::vec4 color{1};
  glm::vec3 pos{0};   // world position where it appeared
  double startT = 0;  // level time (Time::time) when it appeared
  bool setToBold = false;  // kept as given; every floating text is drawn bold
};

class OverlayManager final : public Component {
  RD_COMPONENT(OverlayManager)
 public:
  static constexpr int kBarPairs = 3;
  using BarRects = std::array<Rect, kBarPairs>;
  using BarFlags = std::array<bool, kBarPairs>;
  using TextList = std::vector<OverlayText>;

  // Level statics (level_statics.h). The rectangles are GUI pixels (origin
  // top-left); an empty one draws nothing.
  static BarRects overlays;   // fills
  static BarRects overlaysB;  // backgrounds
  static BarFlags inUseFlags;
  static Ref<OverlayManager> overlayManager;
  static Ref<Camera> camT;    // the main camera, cached when the manager is created
  static TextList overlayText;  // oldest first

  bool enableOverlayText = true;         // D: floating resource numbers on
  bool scaleTextSizeToDistance = true;   // D
  float overlayTextSizeMod = 25;         // D: font pixels at 12 world units from the camera

  static void Describe(Fields<OverlayManager>& f);

  // Bar width and height factors (1 = the designed size).
  static void SetModifier(float w, float h) {
    OverlayBarSizes::widthModifier = w;
    OverlayBarSizes::heightModifier = h;
  }
  // World offset of a bar from its tower's position.
  static void SetOffset(glm::vec3 os) { OverlayBarSizes::offset = os; }
  static float WidthModifier() { return OverlayBarSizes::widthModifier; }
  static float HeightModifier() { return OverlayBarSizes::heightModifier; }
  static glm::vec3 Offset() { return OverlayBarSizes::offset; }

  // A bar over `tower` filling up while it is built, or emptying while it is
  // sold; creates a manager in the running engine when none exists. With all
  // three pairs busy the first pair is shared with the tower already on it.
  static void Building(UnitTower& tower);
  static void Unbuilding(UnitTower& tower);
  static void DisplayOverlayText(const std::string& text, glm::vec3 pos, glm::vec4 col, bool setToBold);
  // One cyan number per resource above zero.
  static void OnGainResource(const GainResourcePos& grp);

  // The background and the fill (the left `fill` share of it) of a bar whose
  // lower middle is `screen` (pixels, origin bottom-left) for a tower
  // `distance` world units from the camera.
  static void BarRectsFor(glm::vec2 screen, float distance, float fill, float screenHeight, Rect& back,
                          Rect& front);

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDestroyed() override;
  void OnGui() override;

 private:
  static OverlayManager* Instance();
  static int TakePair();
  void StartBar(UnitTower& tower, bool selling);
  Routine BarRoutine(int pair, Ref<UnitTower> tower, bool selling);
  Routine RemoveOldestText();
  void ListenBuildStarted(UnitTower& tower) { StartBar(tower, false); }
  void ListenSellStarted(UnitTower& tower) { StartBar(tower, true); }
  void ListenGain(const GainResourcePos& grp) { OnGainResource(grp); }
  Camera* Cam();
  void DrawBars(Gui& gui) const;
  void DrawTexts(Gui& gui);

  TextureId green_ = kNoTexture;
  TextureId grey_ = kNoTexture;
};

}  // namespace rd
