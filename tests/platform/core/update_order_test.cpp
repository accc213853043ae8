// The order the per-frame passes visit components in, and who they leave
// out: components update, lay out their GUI and draw in creation order among
// those active and enabled, whatever was switched off, back on or destroyed
// (mid-pass included) since, and a switched-off one gets none of those calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/test_components.h"

namespace rd::test {

// Journals its render-pass calls as "<object>.OnDraw".
class DrawRecorder final : public Component {
  RD_COMPONENT(DrawRecorder)
 protected:
  void OnDraw(Renderer&) const override { Journal().push_back(name() + ".OnDraw"); }
};
RD_REGISTER_COMPONENT(DrawRecorder)

// The passes list a component only for the hooks its type overrides. These
// reach a hook without overriding it in the class itself: FrameHeir through
// a registered base, UnrecordedHooks as a subclass that kept its passive
// base's type record (which says "no hooks").
class ListedPassive : public Component {
  RD_COMPONENT(ListedPassive)
};
RD_REGISTER_COMPONENT(ListedPassive)

class FrameBase : public Component {
  RD_COMPONENT(FrameBase)
 protected:
  void OnFrame() override { Journal().push_back(name() + ".OnFrame"); }
};
RD_REGISTER_COMPONENT(FrameBase)

class FrameHeir final : public FrameBase {
  RD_COMPONENT(FrameHeir)
};
RD_REGISTER_COMPONENT(FrameHeir)

class UnrecordedHooks final : public ListedPassive {
 protected:
  void OnLateFrame() override { Journal().push_back(name() + ".OnLateFrame"); }
  void OnGui() override { Journal().push_back(name() + ".OnGui"); }
};

namespace {

using ::testing::ElementsAreArray;

std::vector<std::string> Named(std::string_view names, std::string_view hook) {
  std::vector<std::string> out;
  for (char n : names) out.push_back(std::string(1, n) + "." + std::string(hook));
  return out;
}

class UpdateOrderTest : public EngineTest {
 protected:
  // One object per letter, each with a recorder of every pass, one frame run
  // so their first frames are behind them.
  void Build(std::string_view names) {
    for (char n : names) {
      Object* o = engine.CreateObject(std::string(1, n));
      byName[n] = o;
      o->AddComponent<HookRecorder>();
      o->AddComponent<DrawRecorder>();
    }
    engine.RunFrame();
    Journal().clear();
  }
  // One frame; every pass must have visited exactly `names`, in that order.
  void ExpectFrame(std::string_view names) {
    Journal().clear();
    engine.RunFrame();
    for (const char* hook : {"OnFrame", "OnLateFrame", "OnGui", "OnDraw"}) {
      SCOPED_TRACE(hook);
      EXPECT_THAT(Entries(hook), ElementsAreArray(Named(names, hook)));
    }
  }
  // Find sees active objects only.
  std::map<char, Object*> byName;
};

struct SwitchCase {
  const char* name;
  void (*set)(Object&, bool on);
};

class SwitchOffTest : public UpdateOrderTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchOffTest, SwitchedOffGetsNoPassAndReturnsToItsPlace) {
  Build("ABCDE");
  for (char n : std::string_view("BD")) GetParam().set(*byName[n], false);
  ExpectFrame("ACE");
  // Back on in the reverse order: the place comes from creation, not from
  // when it was switched on.
  for (char n : std::string_view("DB")) GetParam().set(*byName[n], true);
  ExpectFrame("ABCDE");
}

const SwitchCase kSwitches[] = {
    {"ObjectActive", [](Object& o, bool on) { o.SetActive(on); }},
    {"ComponentsEnabled",
     [](Object& o, bool on) {
       for (const auto& c : o.components()) c->SetEnabled(on);
     }},
    {"ParentActive",
     [](Object& o, bool on) {
       // The recorders' object goes under a holder that is switched instead.
       if (!o.transform().parent()) {
         Object* holder = Engine::Current().CreateObject("Holder");
         o.transform().SetParent(&holder->transform(), false);
       }
       o.transform().parent()->object().SetActive(on);
     }},
};

INSTANTIATE_TEST_SUITE_P(Ways, SwitchOffTest, ::testing::ValuesIn(kSwitches),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

struct MidPassCase {
  const char* name;
  char killer, victim;
  const char* hook;
  const char* thisFrame;  // who updates in the frame of the destruction
  const char* after;
};

class MidPassDestroyTest : public UpdateOrderTest, public ::testing::WithParamInterface<MidPassCase> {};

TEST_P(MidPassDestroyTest, DestroyedLeaveThePassesAndTheRestKeepTheirOrder) {
  const MidPassCase& c = GetParam();
  Build("ABCD");
  bool done = false;
  HookRecorder::OnHook() = [&](HookRecorder& self, std::string_view hook) {
    if (done || hook != c.hook || self.name() != std::string(1, c.killer)) return;
    done = true;
    Engine::Current().Destroy(byName[c.victim]);
  };
  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Entries(c.hook), ElementsAreArray(Named(c.thisFrame, c.hook)));
  ExpectFrame(c.after);
  // A survivor switched off and on again still finds its place.
  byName[c.after[0]]->SetActive(false);
  byName[c.after[0]]->SetActive(true);
  ExpectFrame(c.after);
}

const MidPassCase kMidPass[] = {
    {"Itself", 'B', 'B', "OnFrame", "ABCD", "ACD"},
    {"LaterOne", 'B', 'D', "OnFrame", "ABC", "ABC"},
    {"EarlierOne", 'C', 'A', "OnFrame", "ABCD", "BCD"},
    {"LaterInLateFrame", 'A', 'C', "OnLateFrame", "ABD", "ABD"},
    {"LaterInGui", 'B', 'C', "OnGui", "ABD", "ABD"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MidPassDestroyTest, ::testing::ValuesIn(kMidPass),
                         [](const ::testing::TestParamInfo<MidPassCase>& info) { return std::string(info.param.name); });

TEST(ListedHooksTest, TypesAreListedForTheHooksTheyOverride) {
  EXPECT_EQ(ListedPassive::StaticType().hooks, 0);
  EXPECT_EQ(FrameBase::StaticType().hooks, kHookFrame);
  EXPECT_EQ(FrameHeir::StaticType().hooks, kHookFrame);
  EXPECT_EQ(HookRecorder::StaticType().hooks, kAllListedHooks);
}

TEST_F(UpdateOrderTest, InheritedAndUnrecordedOverridesAreCalledInCreationOrder) {
  for (const char* name : {"A", "B"}) {
    Object* o = engine.CreateObject(name);
    o->AddComponent<ListedPassive>();
    if (*name == 'A') o->AddComponent<FrameHeir>();
    o->AddComponent<UnrecordedHooks>();
    if (*name == 'B') o->AddComponent<FrameHeir>();
  }
  engine.RunFrame();
  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Journal(), ElementsAreArray({"A.OnFrame", "B.OnFrame", "A.OnLateFrame", "B.OnLateFrame", "A.OnGui",
                                           "B.OnGui"}));
}

// Enough destroyed one by one, outside any frame, that the engine's lists
// close their gaps; the survivors and a newcomer must keep creation order.
TEST_F(UpdateOrderTest, OrderSurvivesManySeparateDestructions) {
  std::vector<Object*> all;
  for (int i = 0; i < 400; ++i) {
    all.push_back(engine.CreateObject(std::to_string(i)));
    all.back()->AddComponent<HookRecorder>();
  }
  engine.RunFrame();
  std::vector<std::string> want;
  for (int i = 0; i < 400; ++i) {
    if (i % 4 != 3)
      engine.Destroy(all[i]);
    else
      want.push_back(std::to_string(i) + ".OnFrame");
  }
  all[7]->SetActive(false);
  all[7]->SetActive(true);
  engine.CreateObject("new")->AddComponent<HookRecorder>();
  want.push_back("new.OnFrame");
  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Entries("OnFrame"), ElementsAreArray(want));
  EXPECT_EQ(engine.objects().size(), 101u);
  EXPECT_EQ(engine.Roots().size(), 101u);
}

}  // namespace
}  // namespace rd::test
