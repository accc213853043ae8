// The windowed loop's stand-ins for a level interface (the double Escape
// that quits, the autoplay that presses Spawn) stand aside in a scene that
// has the interface, and come back when a scene without one is loaded.
#include <gtest/gtest.h>

#include "apps/redoubt/desktop_loop.h"
#include "level/services/level_statics.h"
#include "platform/core/object.h"

namespace rd::test {
namespace {

TEST(DesktopStandIns, FollowTheSceneInterface) {
  LevelStatics::ResetAll();
  {
    Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
    LoopStandIns bare = StandInsFor(engine, true);
    EXPECT_TRUE(bare.doubleEscapeQuits);
    EXPECT_TRUE(bare.autoplaySpawns);
    EXPECT_FALSE(StandInsFor(engine, false).autoplaySpawns) << "autoplay switched off";

    Object* o = engine.CreateObject("Interface");
    o->AddComponent<UI>();
    engine.RunFrame();
    const LoopStandIns level = StandInsFor(engine, true);
    EXPECT_FALSE(level.doubleEscapeQuits) << "Escape pauses there";
    EXPECT_FALSE(level.autoplaySpawns) << "the player spawns there";

    engine.Destroy(o);
    engine.RunFrame();
    EXPECT_TRUE(StandInsFor(engine, true).doubleEscapeQuits);
  }
  LevelStatics::ResetAll();
}

}  // namespace
}  // namespace rd::test
