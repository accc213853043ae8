// Handlers a component adds with ListenWhileActive: heard while it is active
// and enabled, gone once it stops being so or is destroyed, and back, once,
// when it becomes active again. The event is a process-lifetime static, as
// the game's are, so a handler left behind would outlive its listener.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/test_components.h"

namespace rd::test {

namespace {
// Process lifetime, like a game event; every test leaves it without
// listeners (the tests check that).
Event<int> waves;
// What the listeners heard, "<object>:<wave>"; cleared by the fixture.
std::vector<std::string> heard;
}  // namespace

class WaveListener final : public Component {
  RD_COMPONENT(WaveListener)
 public:
  static void Describe(Fields<WaveListener>&) {}
  // Runs after the entry is noted; set per test.
  std::function<void(WaveListener&)> onWave;
  // Runs in OnActivate before it subscribes; process lifetime, set per test.
  static std::function<void(WaveListener&)>& BeforeListening() {
    static std::function<void(WaveListener&)> hook;
    return hook;
  }

 protected:
  void OnActivate() override {
    if (BeforeListening()) BeforeListening()(*this);
    ListenWhileActive(waves, &WaveListener::OnWave);
  }

 private:
  void OnWave(int wave) {
    heard.push_back(name() + ":" + std::to_string(wave));
    if (onWave) onWave(*this);
  }
};

RD_REGISTER_COMPONENT(WaveListener)

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ComponentSubscriptionTest : public EngineTest {
 protected:
  ComponentSubscriptionTest() {
    heard.clear();
    content.Scene("Empty", R"({"objects": []})");
  }
  ~ComponentSubscriptionTest() override {
    heard.clear();
    WaveListener::BeforeListening() = nullptr;
  }
};

struct Ending {
  const char* how;
  std::function<void(Engine&, Object& listener, Object& parent)> stop;
  // Undoes `stop`; null when the listener is gone for good.
  std::function<void(Object& listener, Object& parent)> resume;
};

TEST_F(ComponentSubscriptionTest, AListenerHearsOnlyWhileActiveAndEnabled) {
  const Ending endings[] = {
      {"disabled", [](Engine&, Object& o, Object&) { o.GetComponent<WaveListener>()->SetEnabled(false); },
       [](Object& o, Object&) { o.GetComponent<WaveListener>()->SetEnabled(true); }},
      {"object inactive", [](Engine&, Object& o, Object&) { o.SetActive(false); },
       [](Object& o, Object&) { o.SetActive(true); }},
      {"parent inactive", [](Engine&, Object&, Object& p) { p.SetActive(false); },
       [](Object&, Object& p) { p.SetActive(true); }},
      {"component destroyed",
       [](Engine&, Object& o, Object&) { o.DestroyComponent(o.GetComponent<WaveListener>()); }, nullptr},
      {"object destroyed", [](Engine& e, Object& o, Object&) { e.Destroy(&o); }, nullptr},
      {"scene unloaded", [](Engine& e, Object&, Object&) { ASSERT_TRUE(e.LoadSceneNow("Empty")); }, nullptr},
  };
  for (const Ending& end : endings) {
    SCOPED_TRACE(end.how);
    heard.clear();
    Object* parent = engine.CreateObject("Parent");
    const Ref<Object> parentRef(parent);  // the scene load frees it
    Object* o = engine.CreateObject("L");
    o->transform().SetParent(&parent->transform());
    o->AddComponent<WaveListener>();
    waves.Raise(1);
    end.stop(engine, *o, *parent);
    EXPECT_EQ(waves.ListenerCount(), 0u);
    waves.Raise(2);
    if (end.resume) {
      end.resume(*o, *parent);
      EXPECT_EQ(waves.ListenerCount(), 1u);
      waves.Raise(3);  // heard once: the old handler did not stay beside the new
      EXPECT_THAT(heard, ElementsAre("L:1", "L:3"));
    } else {
      EXPECT_THAT(heard, ElementsAre("L:1"));
    }
    if (Object* p = parentRef.get()) engine.Destroy(p);
    EXPECT_EQ(waves.ListenerCount(), 0u);
  }
}

// A handler that switches off or destroys a later listener: that one does
// not hear the raise that is running, nor any after it.
TEST_F(ComponentSubscriptionTest, AListenerEndedDuringADispatchHearsNoMore) {
  Object* first = engine.CreateObject("A");
  Object* second = engine.CreateObject("B");
  Object* third = engine.CreateObject("C");
  for (Object* o : {first, second, third}) o->AddComponent<WaveListener>();
  // Outside a step nothing defers the free: the second is gone before the
  // dispatch reaches it.
  const Ref<Object> secondRef(second);
  first->GetComponent<WaveListener>()->onWave = [&](WaveListener&) {
    if (Object* o = secondRef.get()) engine.Destroy(o);
    third->GetComponent<WaveListener>()->SetEnabled(false);
  };
  waves.Raise(1);
  waves.Raise(2);
  EXPECT_THAT(heard, ElementsAre("A:1", "A:2"));
  EXPECT_EQ(waves.ListenerCount(), 1u);

  // A listener that destroys itself while it is being called.
  first->GetComponent<WaveListener>()->onWave = [&](WaveListener& self) { engine.Destroy(&self.object()); };
  waves.Raise(3);
  waves.Raise(4);
  EXPECT_THAT(heard, ElementsAre("A:1", "A:2", "A:3"));
  ASSERT_TRUE(engine.LoadSceneNow("Empty"));
  EXPECT_EQ(waves.ListenerCount(), 0u);
}

// An OnActivate that switches its own component off before it subscribes:
// the deactivation has run already, so a handler added after it would stay.
TEST_F(ComponentSubscriptionTest, AListenerSwitchedOffInItsOwnActivationDoesNotSubscribe) {
  WaveListener::BeforeListening() = [](WaveListener& self) { self.SetEnabled(false); };
  Object* o = engine.CreateObject("L");
  auto* listener = o->AddComponent<WaveListener>();
  EXPECT_FALSE(listener->IsActiveAndEnabled());
  EXPECT_EQ(waves.ListenerCount(), 0u);
  waves.Raise(1);

  WaveListener::BeforeListening() = nullptr;
  listener->SetEnabled(true);
  waves.Raise(2);
  EXPECT_THAT(heard, ElementsAre("L:2"));
  engine.Destroy(o);
}

TEST(ComponentSubscriptionTeardownTest, TheEnginesTeardownTakesTheHandlersWithIt) {
  heard.clear();
  {
    TempContent content;
    Engine engine(EngineOptions{content.root()});
    engine.CreateObject("L")->AddComponent<WaveListener>();
    EXPECT_EQ(waves.ListenerCount(), 1u);
  }
  EXPECT_EQ(waves.ListenerCount(), 0u);
  waves.Raise(1);
  EXPECT_THAT(heard, IsEmpty());
}

}  // namespace
}  // namespace rd::test
