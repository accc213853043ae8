// The ad mediation's face to the rest of the game. For now it holds only the
// full-screen request the game-over screen and the pause menu make; the
// networks, the remote priorities and the reward chain come with the ads.
// It owns the count of requests made in this level and touches nothing else.
#pragma once

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class AdEngine final : public Component {
  RD_COMPONENT(AdEngine)
 public:
  int fullAdRequests = 0;  // state: full-screen ads asked for

  static void Describe(Fields<AdEngine>& f);

  // Level static (level_statics.h): published when created, null once it is
  // destroyed. Callers skip their request when no engine is there.
  static Ref<AdEngine> _instance;

  // Asks for a full-screen ad.
  void fullAd();

 protected:
  void OnCreate() override;
  void OnDestroyed() override;
};

}  // namespace rd
