/*
 * Exercises GameControl inside a real Engine with headless services, from its creation step
 * through its first frame to the end of a level. The fixture writes indicator templates and a
 * small scene to temporary content, then helper functions build cameras, towers and units in code.
 * Tests mostly raise the static events of SpawnManager, UnitCreep, Unit and UnitTower by hand
 * instead of playing waves, and read back both the controller's fields and the static state. That
 * static state outlives a single engine, so it is reset around each test and again wherever one
 * test builds several levels.
 */
#include "level/control/game_control.h"

#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "interface/overlay_manager.h"
#include "level/control/score_manager.h"
#include "level/level_test_support.h"
#include "level/services/audio_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "platform/audio/audio_headless.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

using TowerType = UnitTower::_TowerType;
using Area = UnitTower::_TargetingArea;

// A null handle, an object without a renderer and a disabled renderer all read as hidden, so a
// false result does not prove that the indicator exists. Tests that care about existence check the
// handle separately.
bool Shown(const Ref<Object>& indicator) {
  const MeshRenderer* r = indicator ? indicator->GetComponent<MeshRenderer>() : nullptr;
  return r && r->enabled();
}

// A quaternion and its negation describe the same rotation, hence the absolute value. The dot
// product is the cosine of half the angle between them, so 0.9999 tolerates a difference of about
// 1.6 degrees.
bool SameRotation(glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 0.9999f; }

// Fixture that owns one content folder and one engine per test. The content is written in the
// constructor body, after the engine already exists, and is read later when a template or scene is
// loaded.
class GameControlTest : public ::testing::Test {
 protected:
  GameControlTest() {
    test::ResetLevelStatics();
    // The raw string pieces join into one JSON object per name, for example {"name": "RangeDisc",
    // "components": ...}. The MeshRenderer matters because Shown reads its enabled flag.
    for (const char* name : {"RangeDisc", "RangeCone", "SupportDisc"})
      content.Write(std::string("Indicators/") + name + ".json",
                    std::string(R"({"name": ")") + name + R"(", "components": {"MeshRenderer": {"mesh": "Plane"}}})");
    // The single object in this scene is a marker: finding "NextLevel" after a frame proves that
    // the scene change happened.
    content.Write("scenes/Next.json", R"({"objects": [{"name": "NextLevel"}]})");
  }
  // The destructor body runs before the members are destroyed, so the statics are reset while the
  // engine and its objects still exist.
  ~GameControlTest() override { test::ResetLevelStatics(); }

  // Returns the loaded template itself, not a live copy; the controller's creation step replaces
  // it with an instance. A failed load is reported with its error text but does not stop the test,
  // and null is returned.
  Object* Template(const char* name) {
    std::string error;
    Object* t = engine.resources().LoadTemplate(std::string("Indicators/") + name, &error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  }

  Camera* MainCamera() {
    Object* o = engine.CreateObject("Main Camera");
    o->transform().SetPosition({0, 30, 0});
    // Looking down from height 30 gives ground points distinct screen positions, which the
    // selection test converts back into picks.
    o->transform().SetEulerAngles({90, 0, 0});  // looking straight down
    auto* cam = o->AddComponent<Camera>();
    cam->main = true;
    return cam;
  }

  // A level with all three indicators, past its first frame.
  GameControl* Level(const std::function<void(GameControl&)>& setup = {}) {
    GameControl* gc = test::MakeLevel(engine, [&](GameControl& g, ResourceManager&) {
      g.rangeIndicatorH = Template("RangeDisc");
      g.rangeIndicatorConeH = Template("RangeCone");
      g.rangeIndicatorF = Template("SupportDisc");
      // The caller's setup runs after the templates are assigned, so it can override them as well
      // as any other field.
      if (setup) setup(g);
    });
    engine.RunFrame();
    return gc;
  }

  // Builds a tower with a collider of radius 1 on the tower layer, which is what pointer selection
  // needs to find it.
  UnitTower* Tower(glm::vec3 pos, TowerType type = TowerType::TurretTower, Area area = Area::AllAround,
                   float range = 15) {
    Object* o = engine.CreateObject("Tower");
    // The object stays inactive until every field is set. Activating it at the end runs the
    // creation step, which must already see the final type, area and base range.
    o->SetActive(false);
    o->SetLayer(LayerManager::LayerTower());
    o->transform().SetPosition(pos);
    o->AddComponent<SphereCollider>()->radius = 1;
    auto* t = o->AddComponent<UnitTower>();
    t->type = type;
    t->targetingArea = area;
    t->baseStat.range = range;  // the creation step derives the current range from it
    o->SetActive(true);
    return t;
  }

  // A plain unit on its own object. It counts as one of the level's life units only if the test
  // also puts it in the controller's lifeUnit list.
  Unit* LifeUnit(const char* name) {
    Object* o = engine.CreateObject(name);
    return o->AddComponent<Unit>();
  }

  // Must be declared before the engine: members are built in declaration order and the engine's
  // options read content.root(). Destruction runs in reverse, so the content also outlives the
  // engine.
  test::LevelContent content;
  Engine engine{EngineOptions{content.root()}};
};

// ---- creation and the first frame ------------------------------------------

TEST_F(GameControlTest, CreationBringsTheLevelsServicesUpInOrder) {
  struct Case {
    const char* what;
    bool layerManagerOnObject;
    bool useAudioManager;
    std::vector<std::string> created;  // objects made by the creation step, in order
  };
  // The first row supplies a layer registry on the level object and asks for audio; the second has
  // neither, so a LayerManager object appears in the created list and no audio objects do.
  const Case cases[] = {
      {"full level object, audio asked for", true, true,
       [] {
         std::vector<std::string> v{"ObjectPoolManager", "AudioManager"};
         // Adds one "AudioSource" entry per effect source, so the expected list follows the
         // constant if it changes.
         v.insert(v.end(), AudioManager::kEffectSourceCount, "AudioSource");
         for (const char* n : {"RangeDisc", "RangeCone", "SupportDisc"}) v.push_back(n);
         return v;
       }()},
      {"no layer registry anywhere", false, false,
       {"ObjectPoolManager", "LayerManager", "RangeDisc", "RangeCone", "SupportDisc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both rows share one engine, so the statics from the first level have to be dropped before
    // the second begins.
    test::ResetLevelStatics();

    // What the previous level left behind, then the next scene's load.
    Object previousCreep("Creep");
    // Leaves a filled pool, an ended game, a selected tower and a slowed clock behind, so that the
    // later expectations of -1, Idle, null and 1 are not met merely by a fresh start. The creep is
    // a local object outside the scene, which keeps its address valid as a lookup key after the
    // scene load.
    ObjectPoolManager::Init();
    ObjectPoolManager::New(&previousCreep, 2);
    GameControl::gameState = _GameState::Ended;
    GameControl::selectedTower = Tower({0, 0, 0});
    engine.SetTimeScale(0.25f);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Next", &error)) << error;

    Object* o = engine.CreateObject("GameControl");
    // Kept inactive so that nothing is created while the fields are filled in; SetActive(true)
    // below triggers the creation step being tested.
    o->SetActive(false);
    auto* gc = o->AddComponent<GameControl>();
    o->AddComponent<ResourceManager>();
    if (c.layerManagerOnObject) o->AddComponent<LayerManager>()->layerCreep = 5;
    gc->useAudioManager = c.useAudioManager;
    gc->rangeIndicatorH = Template("RangeDisc");
    gc->rangeIndicatorConeH = Template("RangeCone");
    gc->rangeIndicatorF = Template("SupportDisc");
    gc->buildingBarWidthModifier = 2;
    gc->buildingBarHeightModifier = 3;
    gc->buildingBarPosOffset = {0, 1.5f, 0};
    // The snapshot is taken after the templates are loaded and right before activation. Whatever
    // is live afterwards and not in the set was made by the creation step, listed in the engine's
    // own object order.
    std::set<const Object*> before;
    for (Object* existing : engine.objects()) before.insert(existing);
    o->SetActive(true);

    std::vector<std::string> created;
    for (Object* live : engine.objects())
      if (!before.count(live)) created.push_back(live->name());
    EXPECT_EQ(created, c.created);

    // -1 means the pool no longer knows the object, so the old pool was replaced and not merely
    // added to.
    EXPECT_EQ(ObjectPoolManager::CheckIfObjectExist(&previousCreep), -1);
    // With a registry on the level object its configured 5 is used; without one, the newly made
    // LayerManager answers with its default, 31.
    EXPECT_EQ(LayerManager::LayerCreep(), c.layerManagerOnObject ? 5 : 31);
    EXPECT_EQ(GameControl::gameControl.get(), gc);
    EXPECT_EQ(GameControl::gameState, _GameState::Idle);
    EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
    // The same three fields that held templates must now hold live copies, parented to the level
    // object and hidden until a tower is shown.
    for (Ref<Object>* ind : {&gc->rangeIndicatorH, &gc->rangeIndicatorConeH, &gc->rangeIndicatorF}) {
      ASSERT_TRUE(*ind);
      EXPECT_FALSE((*ind)->IsTemplate());
      EXPECT_EQ((*ind)->transform().parent(), &o->transform());
      EXPECT_FALSE(Shown(*ind));
    }
    EXPECT_EQ(OverlayManager::WidthModifier(), 2);
    EXPECT_EQ(OverlayManager::HeightModifier(), 3);
    EXPECT_EQ(OverlayManager::Offset(), glm::vec3(0, 1.5f, 0));
    EXPECT_EQ(GameControl::GetResourceCount(), 2);
    EXPECT_EQ(engine.time().timeScale, 1);
  }
}

TEST_F(GameControlTest, NoAudioManagerIsAddedWhenTheSceneHasOne) {
  Object* audio = engine.CreateObject("SceneAudio");
  audio->AddComponent<AudioManager>();
  // Audio is requested here although the scene already has a manager, so a count of one shows that
  // the existing one is respected.
  test::MakeLevel(engine, [](GameControl& g, ResourceManager&) { g.useAudioManager = true; });
  EXPECT_EQ(engine.FindComponents<AudioManager>().size(), 1u);
}

TEST_F(GameControlTest, FirstFramePreparesLifeUnitsWaveCountAndTheOverlayCamera) {
  Camera* main = MainCamera();
  // Distinctive values make each copied camera property recognisable on the overlay camera checked
  // below.
  main->orthographic = true;
  main->orthographicSize = 7;
  main->fieldOfView = 40;
  main->depth = 2;
  main->transform().SetPosition({1, 2, 3});
  main->transform().SetEulerAngles({60, 30, 0});

  auto* audio = dynamic_cast<HeadlessAudio*>(&engine.audio());
  Object* am = engine.CreateObject("AudioManager");
  // Inactive during setup so that the clip is assigned before the manager's creation step runs.
  am->SetActive(false);
  am->AddComponent<AudioManager>()->newWaveSound = audio->AddClip("newWave", 1);
  am->SetActive(true);

  Object* spawner = engine.CreateObject("SpawnManager");
  spawner->AddComponent<SpawnManager>()->waves.resize(3);

  Unit* a = LifeUnit("BaseA");
  Unit* b = LifeUnit("BaseB");
  GameControl* gc = test::MakeLevel(engine, [&](GameControl& g, ResourceManager&) {
    // The null in the middle must be skipped: three entries give a full count of 2, and the unit
    // after the gap is still tied to the player's life.
    g.lifeUnit = {a, nullptr, b};
  });
  // The creation step has already set the scale to 1. Changing it here shows that the first frame
  // sets it once more.
  engine.SetTimeScale(0.5f);
  EXPECT_EQ(engine.Find("OverlayCamera"), nullptr);
  engine.RunFrame();

  bool played = false;
  for (const auto& e : audio->EventsOf(HeadlessAudio::EventKind::Play)) played |= e.clip == "newWave";
  EXPECT_TRUE(played);
  EXPECT_TRUE(a->tieToPlayerLife);
  EXPECT_TRUE(b->tieToPlayerLife);
  EXPECT_EQ(gc->lifeUnitCountFull, 2);
  EXPECT_EQ(GameControl::GetFullLifeUnitCount(), 2);
  EXPECT_EQ(gc->totalWaveCount, 3);
  EXPECT_EQ(engine.time().timeScale, 1);

  const uint32_t overlay = LayerBit(LayerManager::LayerOverlay());
  const uint32_t misc = LayerBit(LayerManager::LayerMiscUIOverlay());
  // The main camera gives up both layers, while the overlay camera takes only the overlay one.
  // Neither of these two cameras therefore draws the misc layer.
  EXPECT_EQ(main->cullingMask, ~(overlay | misc));
  Object* oc = engine.Find("OverlayCamera");
  ASSERT_NE(oc, nullptr);
  auto* cam = oc->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->orthographicSize, 7);
  EXPECT_EQ(cam->fieldOfView, 40);
  EXPECT_EQ(cam->clearFlags, ClearFlags::DepthOnly);
  // One above the main camera's depth of 2.
  EXPECT_EQ(cam->depth, 3);
  EXPECT_EQ(cam->cullingMask, overlay);
  EXPECT_FALSE(cam->main);
  // As a child with zero offset and the same rotation, the overlay camera follows the main camera
  // wherever it moves.
  EXPECT_EQ(oc->transform().parent(), &main->transform());
  EXPECT_EQ(oc->transform().localPosition(), glm::vec3(0));
  EXPECT_TRUE(SameRotation(oc->transform().rotation(), main->transform().rotation()));
  // The main camera stays the main camera.
  EXPECT_EQ(engine.MainCamera(), main);
}

// One owner of the time scale: the level starts it at 1, the game's pause
// and fast-forward controls change it from there, and the program's speed
// multiplies the steps on top without ever writing it.
TEST_F(GameControlTest, GameOwnsTheTimeScaleAndTheHostSpeedRidesOnTop) {
  // The second scene needs its own GameControl and ResourceManager, because it is that
  // controller's start that puts the time scale back to 1.
  content.Write("scenes/Level2.json",
                R"({"objects": [{"name": "GameControl", "components": {"GameControl": {}, "ResourceManager": {}}}]})");
  engine.SetHostSpeed(4);
  engine.SetTimeScale(0.25f);  // what the previous scene left
  test::MakeLevel(engine);
  EXPECT_EQ(Time::timeScale(), 1);

  struct Phase {
    float scale;  // as the game's controls set it
    int steps;    // per frame
  };
  // Steps are the game's scale times the host speed of 4, so 0.5 gives 2 and 3 gives 12. Pause is
  // the exception: scale 0 still runs one step per frame, but that step advances no time.
  const Phase phases[] = {{1, 4}, {0, 1}, {2, 8}, {0.5f, 2}, {3, 12}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.scale);
    Time::SetTimeScale(p.scale);
    // Several frames per phase show that the chosen scale holds and is not overwritten by the
    // frame loop.
    for (int f = 0; f < 3; ++f) {
      const double before = Time::time();
      engine.RunFrame();
      EXPECT_EQ(engine.time().stepsThisFrame, p.steps);
      EXPECT_NEAR(Time::time() - before, Time::kFrameSeconds * p.scale * 4, 1e-12);
      EXPECT_EQ(Time::timeScale(), p.scale);
    }
  }

  // The next level starts at 1 again; the program's speed stays.
  engine.LoadScene("Level2");
  // LoadScene takes effect during this frame, so the step count of the new level is checked only
  // on the following one.
  engine.RunFrame();
  ASSERT_EQ(engine.sceneName(), "Level2");
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(engine.hostSpeed(), 4);
  engine.RunFrame();
  EXPECT_EQ(engine.time().stepsThisFrame, 4);
}

TEST_F(GameControlTest, WithoutTheAutomaticOverlayCameraOnlyTheMiscLayerLeavesTheMainCamera) {
  Camera* main = MainCamera();
  Object* spawner = engine.CreateObject("SpawnManager");
  spawner->AddComponent<SpawnManager>()->spawnLimit = _SpawnLimit::Infinite;
  GameControl* gc = Level([](GameControl& g) { g.autoCreateOverlayCamera = false; });
  EXPECT_EQ(engine.Find("OverlayCamera"), nullptr);
  // With no separate camera to draw it, the overlay layer has to stay in the main camera's mask.
  EXPECT_EQ(main->cullingMask, ~LayerBit(LayerManager::LayerMiscUIOverlay()));
  // An endless level has no last wave; -1 marks that, even though the spawner still holds a wave
  // list.
  EXPECT_EQ(gc->totalWaveCount, -1);
}

// ---- winning and losing ----------------------------------------------------

TEST_F(GameControlTest, LevelIsWonExactlyWhenTheLastWaveIsClearedAndEndlessNever) {
  struct Case {
    _SpawnLimit limit;
    int waves;
    int clearedBeforeWin;  // -1: never won
  };
  for (Case c : {Case{_SpawnLimit::Finite, 3, 3}, Case{_SpawnLimit::Finite, 1, 1}, Case{_SpawnLimit::Infinite, 3, -1}}) {
    SCOPED_TRACE(c.waves);
    // All cases share one engine. The frame lets the destruction finish before the statics are
    // reset and the next level is built.
    for (Object* o : engine.Roots()) engine.Destroy(o);
    engine.RunFrame();
    test::ResetLevelStatics();
    Object* spawner = engine.CreateObject("SpawnManager");
    auto* sm = spawner->AddComponent<SpawnManager>();
    sm->waves.resize(static_cast<size_t>(c.waves));
    sm->spawnLimit = c.limit;
    GameControl* gc = Level();
    std::vector<bool> results;
    test::EventCounter<bool> over(GameControl::onGameOverE, [&](bool win) { results.push_back(win); });

    // The raised number is 2 while currentWave becomes 1, so the argument is not simply copied
    // into the field.
    SpawnManager::onWaveStartSpawnE.Raise(2);
    EXPECT_EQ(GameControl::gameState, _GameState::Started);
    EXPECT_EQ(gc->currentWave, 1);
    // Six clears go past the last wave on purpose. With three waves the state turns to Ended at
    // the third clear and must stay there for the other three.
    for (int i = 1; i <= 6; ++i) {
      SpawnManager::onWaveClearedE.Raise(i - 1);
      const bool won = c.clearedBeforeWin > 0 && i >= c.clearedBeforeWin;
      EXPECT_EQ(GameControl::gameState, won ? _GameState::Ended : _GameState::Started) << i;
    }
    // Exactly one entry despite the extra clears: a win is announced once, and an endless level
    // announces nothing.
    EXPECT_EQ(results, c.clearedBeforeWin > 0 ? std::vector<bool>{true} : std::vector<bool>{});
  }
}

TEST_F(GameControlTest, LifeRunningOutLosesOnceAndTheEndIsFinal) {
  GameControl* gc = Level([](GameControl& g) { g.playerLife = 3; });
  Object* keeper = engine.CreateObject("ScoreManager");
  keeper->AddComponent<ScoreManager>()->lifeRemainToScoreModifier = 5;
  engine.RunFrame();

  std::vector<std::string> order;
  test::EventCounter<> life(GameControl::onLifeE, [&] { order.push_back("life"); });
  test::EventCounter<bool> over(GameControl::onGameOverE, [&](bool win) { order.push_back(win ? "won" : "lost"); });

  // Taking 5 from a life of 3 must stop at 0 and not reach -2. The life event comes first, so
  // listeners see the new value before the level is declared lost.
  UnitCreep::onScoreDeductLifeE.Raise(5);
  EXPECT_EQ(gc->playerLife, 0);
  EXPECT_EQ(GameControl::gameState, _GameState::Ended);
  EXPECT_EQ(order, (std::vector<std::string>{"life", "lost"}));

  // Creeps still arriving, life units still hit, the last wave cleared:
  // none of it ends the level a second time.
  Unit* base = LifeUnit("Base");
  base->HPAttribute.HP = 0;
  UnitCreep::onScoreDeductLifeE.Raise(1);
  Unit::onLifeUnitAttackedE.Raise(*base);
  SpawnManager::onWaveClearedE.Raise(0);
  // Makes the next clear look like the last wave, which would be a win if the level had not
  // already ended.
  gc->totalWaveCount = gc->waveClearedCount + 1;
  SpawnManager::onWaveClearedE.Raise(1);
  EXPECT_EQ(over.count, 1);
  EXPECT_EQ(gc->playerLife, 0);
}

TEST_F(GameControlTest, AWonLevelTakesNoLaterLifeLossAndCountsItsLifeBonusOnce) {
  Object* spawner = engine.CreateObject("SpawnManager");
  spawner->AddComponent<SpawnManager>();  // one wave
  Object* keeper = engine.CreateObject("ScoreManager");
  keeper->AddComponent<ScoreManager>()->lifeRemainToScoreModifier = 5;
  GameControl* gc = Level([](GameControl& g) { g.playerLife = 4; });
  test::EventCounter<bool> over(GameControl::onGameOverE);

  SpawnManager::onWaveClearedE.Raise(0);
  ASSERT_EQ(GameControl::gameState, _GameState::Ended);
  const int score = ScoreManager::GetPlayerScore();
  // Four lives left times a modifier of 5 gives 20.
  EXPECT_EQ(score, 20);
  // Five losses exceed the four lives, so taking them would turn the win into a loss and send a
  // second game-over event.
  for (int i = 0; i < 5; ++i) UnitCreep::onScoreDeductLifeE.Raise(1);
  EXPECT_EQ(over.count, 1);
  EXPECT_EQ(gc->playerLife, 4);
  EXPECT_EQ(ScoreManager::GetPlayerScore(), score);
}

TEST_F(GameControlTest, LifeGainsFromPerksRespectTheCap) {
  struct Case {
    const char* what;
    int cap;
    int life;
    bool raiseCap;
    int val;
    int expectedCap;
    int expectedLife;
  };
  // A cap of 0 means no limit. Gaining 5 at life 18 stops at 20 with a cap and reaches 23 without
  // one. Raising the cap also grants life: cap 20 becomes 25 and life 10 becomes 15, while a cap
  // of 0 stays 0 and only the life grows.
  const Case cases[] = {
      {"gain up to the cap", 20, 18, false, 5, 20, 20},
      {"gain without cap", 0, 18, false, 5, 0, 23},
      {"raise the cap", 20, 10, true, 5, 25, 15},
      {"raise without cap", 0, 10, true, 5, 0, 15},
  };
  GameControl* gc = Level();
  test::EventCounter<> life(GameControl::onLifeE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gc->playerLifeCap = c.cap;
    gc->playerLife = c.life;
    const int before = life.count;
    if (c.raiseCap) GameControl::OnIncreaseLifeCap(c.val);
    else GameControl::OnGainLife(c.val);
    EXPECT_EQ(GameControl::GetPlayerLifeCap(), c.expectedCap);
    EXPECT_EQ(GameControl::GetPlayerLife(), c.expectedLife);
    // The counter runs on across the cases, so it is compared with its earlier value. Each call
    // sends one life event, even when the cap cuts the gain short.
    EXPECT_EQ(life.count, before + 1);
  }
}

TEST_F(GameControlTest, LosingTheLastLifeUnitLosesTheLevel) {
  Unit* a = LifeUnit("BaseA");
  Unit* b = LifeUnit("BaseB");
  Unit* stranger = LifeUnit("Elsewhere");
  GameControl* gc = Level([&](GameControl& g) { g.lifeUnit = {a, b}; });
  a->HPAttribute.fullHP = 50;
  a->HPAttribute.HP = 20;
  b->HPAttribute.fullHP = 30;
  b->HPAttribute.HP = 30;
  // Sums over both units: 50 + 30 for full health, and 20 + 30 for current health.
  EXPECT_EQ(GameControl::GetLifeUnitHPFull(), 80);
  EXPECT_EQ(GameControl::GetLifeUnitHP(), 50);

  test::EventCounter<> life(GameControl::onLifeE);
  test::EventCounter<bool> over(GameControl::onGameOverE);
  struct Step {
    Unit* unit;
    float hp;
    int unitsLeft;
    bool lost;
  };
  // The steps build on each other. Zero or negative health removes a listed unit from the count,
  // and only the removal of the last one ends the level.
  const Step steps[] = {
      {a, 5, 2, false},         // damaged, still standing
      {stranger, 0, 2, false},  // not a life unit of this level
      {a, 0, 1, false},
      {b, -3, 0, true},
  };
  int expectedLifeEvents = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.unit->name());
    s.unit->HPAttribute.HP = s.hp;
    Unit::onLifeUnitAttackedE.Raise(*s.unit);
    // Each attack sends a life event, including the one on the stranger that changes no count.
    EXPECT_EQ(life.count, ++expectedLifeEvents);
    EXPECT_EQ(GameControl::GetLifeUnitCount(), s.unitsLeft);
    EXPECT_EQ(over.count, s.lost ? 1 : 0);
  }
  EXPECT_EQ(GameControl::gameState, _GameState::Ended);
  EXPECT_EQ(gc->playerLife, 10);  // life units and life are separate
}

// ---- selection and range indicators ----------------------------------------

TEST_F(GameControlTest, IndicatorByTowerTypeScaledToTheRange) {
  struct Case {
    const char* what;
    TowerType type;
    Area area;
    float direction;
    int shown;  // 0 disc, 1 cone, 2 support disc
    float yaw;
  };
  // The support row shows that tower type wins over targeting area, since its cone setting still
  // gives the support disc. For the cones, both yaws equal 270 minus the targeting direction: 270
  // - 0 = 270 and 270 - 45 = 225.
  const Case cases[] = {
      {"turret all around", TowerType::TurretTower, Area::AllAround, 0, 0, 0},
      {"AOE all around", TowerType::AOETower, Area::AllAround, 0, 0, 0},
      {"directional facing 0", TowerType::DirectionalAOETower, Area::DirectionalCone, 0, 1, 270},
      {"straight line facing 45", TowerType::TurretTower, Area::StraightLine, 45, 1, 225},
      {"support", TowerType::SupportTower, Area::DirectionalCone, 0, 2, 0},
      {"mine", TowerType::Mine, Area::AllAround, 0, 0, 0},
  };
  GameControl* gc = Level();
  Ref<Object>* indicators[] = {&gc->rangeIndicatorH, &gc->rangeIndicatorConeH, &gc->rangeIndicatorF};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitTower* t = Tower({4, 0, -2}, c.type, c.area, 15);
    t->targetingDirection = c.direction;
    GameControl::ShowIndicator(t);
    // Checks all three indicators, so showing one must also hide whichever the previous case left
    // visible.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(*indicators[i]), i == c.shown) << i;
    Transform& shown = (*indicators[c.shown])->transform();
    EXPECT_EQ(shown.position(), glm::vec3(4, 0, -2));
    // The horizontal scale is a fifth of the range, so 15 gives 3, and the height scale stays 1.
    EXPECT_EQ(shown.localScale(), glm::vec3(3, 1, 3));
    if (c.shown == 1) {
      EXPECT_TRUE(SameRotation(shown.rotation(), QuatFromEuler({0, c.yaw, 0})));
    }
  }

  // Resource towers and blocks leave the indicators as they are.
  for (TowerType type : {TowerType::ResourceTower, TowerType::Block}) {
    // The mine case left the disc visible at (4, 0, -2); it must neither vanish nor jump to this
    // tower's place.
    GameControl::ShowIndicator(Tower({9, 0, 9}, type));
    EXPECT_TRUE(Shown(gc->rangeIndicatorH));
    EXPECT_EQ(gc->rangeIndicatorH->transform().position(), glm::vec3(4, 0, -2));
  }
  GameControl::ClearIndicator();
  // The disc was cleared just before, so its staying hidden proves that the switch blocks
  // ShowIndicator.
  gc->showIndicator = false;
  GameControl::ShowIndicator(Tower({0, 0, 0}));
  EXPECT_FALSE(Shown(gc->rangeIndicatorH));
}

TEST_F(GameControlTest, IndicatorTemplatesThatAreNotSetAreSkipped) {
  GameControl* gc = test::MakeLevel(engine, [&](GameControl& g, ResourceManager&) {
    g.rangeIndicatorH = Template("RangeDisc");
  });
  engine.RunFrame();
  UnitTower* cone = Tower({1, 0, 1}, TowerType::TurretTower, Area::DirectionalCone);
  // A missing cone indicator must not fall back to the disc that is available.
  GameControl::ShowIndicator(cone);
  GameControl::DragNDropIndicator(Tower({2, 0, 2}, TowerType::SupportTower));
  // The drag started above has no support disc to carry, so this frame also covers the per-frame
  // update with an empty handle.
  engine.RunFrame();
  EXPECT_FALSE(Shown(gc->rangeIndicatorH));
  EXPECT_FALSE(gc->rangeIndicatorConeH);
}

TEST_F(GameControlTest, SelectPicksTheTowerUnderThePointerAndAMissKeepsTheSelection) {
  Camera* cam = MainCamera();
  GameControl* gc = Level();
  UnitTower* t = Tower({5, 0, 5});
  // Sits on the tower layer with a collider but has no UnitTower, so a pick can hit it and still
  // find no tower.
  Object* wall = engine.CreateObject("Wall");
  wall->SetLayer(LayerManager::LayerTower());
  wall->transform().SetPosition({-8, 0, -8});
  wall->AddComponent<SphereCollider>();
  engine.RunFrame();

  EXPECT_EQ(GameControl::Select(cam->WorldToScreenPoint({5, 0, 5})), t);
  EXPECT_EQ(GameControl::selectedTower.get(), t);
  EXPECT_TRUE(Shown(gc->rangeIndicatorH));

  // Two kinds of miss, bare ground and the wall. Both return null, yet the earlier selection
  // survives.
  EXPECT_EQ(GameControl::Select(cam->WorldToScreenPoint({-5, 0, 5})), nullptr);
  EXPECT_EQ(GameControl::Select(cam->WorldToScreenPoint({-8, 0, -8})), nullptr);
  EXPECT_EQ(GameControl::selectedTower.get(), t);

  // The selection is a safe handle: a tower gone with its scene reads null.
  engine.Destroy(&t->object());
  engine.RunFrame();
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
}

TEST_F(GameControlTest, ADestroyedTowerClearsTheSelectionWhenItMatters) {
  struct Case {
    const char* what;
    bool selectOther;      // otherwise the destroyed one is selected
    bool selectedActive;
    bool noneSelected;
    bool cleared;
  };
  // The selection and indicator are cleared if the destroyed tower is the selected one, if the
  // selected one is inactive, or if nothing is selected. Only an active selection other than the
  // destroyed tower keeps them.
  const Case cases[] = {
      {"the selected tower", false, true, false, true},
      {"another tower", true, true, false, false},
      {"the selected tower went inactive", true, false, false, true},
      {"nothing selected", false, true, true, true},
  };
  GameControl* gc = Level();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitTower* destroyed = Tower({0, 0, 0});
    UnitTower* other = Tower({3, 0, 3});
    UnitTower* selected = c.selectOther ? other : destroyed;
    GameControl::selectedTower = c.noneSelected ? nullptr : selected;
    // Shown in every case so that a cleared indicator can be told apart from one that was never
    // visible.
    GameControl::ShowIndicator(other);
    if (!c.selectedActive) selected->object().SetActive(false);
    // Only the event is raised; the tower object itself lives on. A null selection therefore comes
    // from the controller's handler and not from a handle that lost its target.
    UnitTower::onDestroyE.Raise(*destroyed);
    EXPECT_EQ(GameControl::selectedTower.get() == nullptr, c.cleared);
    EXPECT_EQ(Shown(gc->rangeIndicatorH), !c.cleared);
  }
}

TEST_F(GameControlTest, UpgradeOfTheSelectedTowerRefreshesItsIndicator) {
  GameControl* gc = Level();
  UnitTower* t = Tower({0, 0, 0});
  UnitTower* other = Tower({6, 0, 0});
  GameControl::selectedTower = t;
  GameControl::ShowIndicator(t);
  // Changing the range directly leaves the visible disc at its old size until an upgrade is
  // reported. The other tower's 40 would give a scale of 8, so the unchanged 3 shows that its
  // upgrade was ignored; the selected tower's 25 gives 5.
  t->effRange = 25;
  other->effRange = 40;
  GameControl::TowerUpgradeComplete(other);
  EXPECT_EQ(gc->rangeIndicatorH->transform().localScale(), glm::vec3(3, 1, 3));
  GameControl::TowerUpgradeComplete(t);
  EXPECT_EQ(gc->rangeIndicatorH->transform().localScale(), glm::vec3(5, 1, 5));

  GameControl::ClearSelection();
  EXPECT_EQ(GameControl::selectedTower.get(), nullptr);
  EXPECT_FALSE(Shown(gc->rangeIndicatorH));
}

TEST_F(GameControlTest, DraggedTowerCarriesItsIndicatorUntilThePlacementEnds) {
  GameControl* gc = Level();
  UnitTower* t = Tower({0, 0, 0}, TowerType::SupportTower);
  GameControl::DragNDropIndicator(t);
  EXPECT_TRUE(gc->dragNDrop);
  // The tower moves between frames, and each frame must bring the support disc to its new
  // position.
  for (float x : {1.0f, 2.0f, 3.0f}) {
    t->transform().SetPosition({x, 0, 0});
    engine.RunFrame();
    EXPECT_EQ(gc->rangeIndicatorF->transform().position(), glm::vec3(x, 0, 0));
    EXPECT_TRUE(Shown(gc->rangeIndicatorF));
  }
  // Ends the drag. The flag drops at once, while the disc is checked as hidden only after the next
  // frame.
  UnitTower::onDragNDropE.Raise("");
  EXPECT_FALSE(gc->dragNDrop);
  engine.RunFrame();
  EXPECT_FALSE(Shown(gc->rangeIndicatorF));
  t->transform().SetPosition({9, 0, 0});
  engine.RunFrame();
  // The disc stays where the last dragged frame put it, at x = 3, instead of following the tower
  // to 9.
  EXPECT_EQ(gc->rangeIndicatorF->transform().position(), glm::vec3(3, 0, 0));

  // A block hides everything at once; a resource tower changes nothing.
  GameControl::ShowIndicator(Tower({0, 0, 0}));
  GameControl::DragNDropIndicator(Tower({1, 0, 1}, TowerType::ResourceTower));
  EXPECT_TRUE(Shown(gc->rangeIndicatorH));
  EXPECT_FALSE(gc->dragNDrop);
  GameControl::DragNDropIndicator(Tower({1, 0, 1}, TowerType::Block));
  EXPECT_FALSE(Shown(gc->rangeIndicatorH));
  EXPECT_FALSE(gc->dragNDrop);
}

TEST_F(GameControlTest, GetAllCreepListsCreepsOnBothCreepLayersOnly) {
  Level();
  // A creep puts itself on its layer before its first frame; the layers are
  // set after that, so one creep can stand on another layer.
  std::vector<std::pair<Object*, int>> layers;
  auto creep = [&](const char* name, int layer, bool isCreep) {
    Object* o = engine.CreateObject(name);
    // The layer number times 100 spreads the layers far apart, so layer 5 would stand at x = 500.
    // The search must reach across such distances.
    o->transform().SetPosition({static_cast<float>(layer) * 100, 0, 0});
    o->AddComponent<SphereCollider>();
    if (isCreep) o->AddComponent<UnitCreep>();
    layers.emplace_back(o, layer);
    return o;
  };
  creep("Ground", LayerManager::LayerCreep(), true);
  creep("Flying", LayerManager::LayerCreepF(), true);
  creep("OnTerrain", LayerManager::LayerTerrain(), true);
  // Has the right layer and a collider but no UnitCreep, so layer alone is not enough to be
  // listed.
  creep("Decoy", LayerManager::LayerCreep(), false);
  engine.RunFrame();
  for (auto [o, layer] : layers) o->SetLayer(layer);
  std::vector<std::string> names;
  for (UnitCreep* c : GameControl::GetAllCreep()) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Ground", "Flying"}));
}

// ---- scene changes and settings --------------------------------------------

TEST_F(GameControlTest, LeavingALevelCarriesResourcesOnlyWhenItEndedWithLifeLeft) {
  struct Case {
    const char* what;
    _GameState state;
    int life;
    bool carried;
  };
  const Case cases[] = {
      {"won", _GameState::Ended, 2, true},
      {"lost, no life left", _GameState::Ended, 0, false},
      {"left while playing", _GameState::Started, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading the scene at once removes the previous case's level before its statics are reset.
    engine.LoadSceneNow("Next");
    test::ResetLevelStatics();
    GameControl* gc = Level([](GameControl& g) { g.nextScene = "Next"; });
    ResourceManager* rm = gc->GetComponent<ResourceManager>();
    GameControl::gameState = c.state;
    gc->playerLife = c.life;
    GameControl::LoadNextScene();
    // Checked before the next frame, because that frame unloads the level and rm goes with it.
    // Sharing records means the static store holds this level's resources.
    EXPECT_EQ(ResourceManager::resourcesA.SharesRecordsWith(rm->resources), c.carried);
    engine.RunFrame();
    EXPECT_NE(engine.Find("NextLevel"), nullptr);
    EXPECT_EQ(engine.Find("GameControl"), nullptr);
  }
}

TEST_F(GameControlTest, EmptySceneNamesLoadNothing) {
  GameControl* gc = Level();
  // Ended with life left is the state that normally carries resources over, so the empty store
  // below shows that an empty scene name stops the carrying as well as the load.
  GameControl::gameState = _GameState::Ended;
  GameControl::LoadNextScene();
  GameControl::LoadMainMenu();
  engine.RunFrame();
  // Comparing the address proves that the same level object is still there and was not reloaded.
  EXPECT_EQ(engine.Find("GameControl"), &gc->object());
  EXPECT_TRUE((*ResourceManager::resourcesA).empty());

  gc->mainMenu = "Next";
  GameControl::LoadMainMenu();
  engine.RunFrame();
  EXPECT_NE(engine.Find("NextLevel"), nullptr);
}

TEST_F(GameControlTest, SettingsMessagesAndSubscriptionsGoThroughThePublishedController) {
  GameControl* gc = Level([](GameControl& g) {
    g.calculateDmgBeforeHit = true;
    g.sellTowerRefundRatio = 0.75f;
  });
  EXPECT_TRUE(GameControl::CalculateDmgBeforeHit());
  EXPECT_EQ(GameControl::GetSellTowerRefundRatio(), 0.75f);
  std::vector<std::string> messages;
  test::EventCounter<std::string> shown(GameControl::onGameMessageE, [&](std::string m) { messages.push_back(m); });
  GameControl::DisplayMessage("Not enough gold");
  EXPECT_EQ(messages, std::vector<std::string>{"Not enough gold"});

  // Listener counts are taken before and after deactivation because other objects may listen to
  // the same events; only the difference belongs to the controller.
  const size_t before[] = {SpawnManager::onWaveStartSpawnE.ListenerCount(), SpawnManager::onWaveClearedE.ListenerCount(),
                           Unit::onLifeUnitAttackedE.ListenerCount(),     UnitCreep::onScoreDeductLifeE.ListenerCount(),
                           UnitTower::onDestroyE.ListenerCount(),         UnitTower::onDragNDropE.ListenerCount()};
  gc->object().SetActive(false);
  const size_t after[] = {SpawnManager::onWaveStartSpawnE.ListenerCount(), SpawnManager::onWaveClearedE.ListenerCount(),
                          Unit::onLifeUnitAttackedE.ListenerCount(),     UnitCreep::onScoreDeductLifeE.ListenerCount(),
                          UnitTower::onDestroyE.ListenerCount(),         UnitTower::onDragNDropE.ListenerCount()};
  // Exactly one listener leaves each of the six events, so none is left behind and none was
  // subscribed twice.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[i] + 1, before[i]) << i;
  // With the controller inactive, the loss of 3 must no longer reach it, and life stays at 10.
  UnitCreep::onScoreDeductLifeE.Raise(3);
  EXPECT_EQ(gc->playerLife, 10);
}

}  // namespace
}  // namespace rd
