// The layer registry: the physics and render layer numbers the game tells
// creeps, towers, platforms, terrain, path switches and overlays apart by, in
// ray casts, overlap queries and camera culling. The numbers are designer
// fields of the one LayerManager in the level scene (on the level
// controller's object); every system reads them through the static getters.
//
// It only answers numbers: building masks, and putting objects on layers, is
// the callers' business.
#pragma once

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class LayerManager final : public Component {
  RD_COMPONENT(LayerManager)
 public:
  // Layer numbers, 0..31.
  int layerCreep = 31;
  int layerCreepF = 30;     // flying creeps
  int layerTower = 29;
  int layerTowerAlt = 15;   // no rule queries it
  int layerPlatform = 28;
  int layerOverlay = 25;    // drawn by the overlay camera only
  int layerMiscUI = 27;     // removed from the main camera
  int layerTerrain = 8;
  int layerPathSwitch = 9;

  static void Describe(Fields<LayerManager>& f);

  // Makes sure an instance is published: the published one, else any layer
  // manager in the scene, else a new object "LayerManager" with one.
  static void Init();

  // The published instance's numbers. Before any is published they answer
  // the defaults, so a query built before the level controller exists still
  // uses the layers the content is authored with.
  static int LayerCreep();
  static int LayerCreepF();
  static int LayerTower();
  static int LayerTowerAlt();
  static int LayerPlatform();
  static int LayerOverlay();
  static int LayerMiscUIOverlay();
  static int LayerTerrain();
  static int LayerPathSwitch();

  // The instance, published when it is created (or found by Init); reads
  // null once it is destroyed, also when it was destroyed before its
  // creation step ever ran, which is why it is a Ref and not a pointer.
  static Ref<LayerManager> layerManager;

 protected:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace rd
