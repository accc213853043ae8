// Collider components as the scene side of physics: they follow their
// object's transform and layer, vanish from queries while inactive or
// disabled, leave the world when destroyed, and deliver trigger contacts to
// the components of both objects.
#include "platform/physics/collider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/render/camera.h"
#include "platform/test_components.h"

namespace rd::test {

// Records the trigger contacts its object receives.
class ContactProbe final : public Component {
  RD_COMPONENT(ContactProbe)
 public:
  // Names of the objects touched, in order of arrival, with one entry per contact, so a repeated
  // report would show as a duplicate.
  std::vector<std::string> contacts;
  // Optional. It runs after the contact is recorded, so the entry is there even if the hook
  // switches objects off.
  std::function<void()> onContact;

 protected:
  void OnTriggerEnter(Collider& other) override {
    contacts.push_back(other.object().name());
    if (onContact) onContact();
  }
};
RD_REGISTER_COMPONENT(ContactProbe)

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ColliderTest = EngineTest;

const glm::vec3 kDown(0, -1, 0);

// Returns the first collider met going down from 50 units above the point to 50 below it, or null
// when nothing on the mask is there.
Collider* HitFromAbove(glm::vec3 at, uint32_t mask = kAllLayers) {
  RaycastHit hit;
  if (!Physics::Raycast(at + glm::vec3(0, 50, 0), kDown, 100, mask, hit)) return nullptr;
  return hit.collider;
}

TEST_F(ColliderTest, FollowsItsTransformIncludingParentMovesAndScale) {
  Object* holder = engine.CreateObject("Holder");
  Object* box = engine.CreatePrimitive(PrimitiveKind::Cube, "Box");
  box->transform().SetParent(&holder->transform());
  auto* col = box->GetComponent<BoxCollider>();
  EXPECT_EQ(HitFromAbove({0, 0, 0}), col);
  holder->transform().SetPosition({10, 0, 0});
  // Queries see the pose of this moment, without waiting for a step.
  EXPECT_EQ(HitFromAbove({0, 0, 0}), nullptr);
  EXPECT_EQ(HitFromAbove({10, 0, 0}), col);
  holder->transform().SetLocalScale({4, 1, 4});
  // Scaled by 4, the unit cube around x = 10 reaches from 8 to 12, so 11.8 is inside. Unscaled it
  // would end at 10.5.
  EXPECT_EQ(HitFromAbove({11.8f, 0, 0}), col);
  engine.RunFrame();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 50, 0}, kDown, 100, kAllLayers, hit));
  // The holder's y scale is 1, so the top face stays at half the cube's height.
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3);
  EXPECT_EQ(&hit.object(), box);
}

TEST_F(ColliderTest, InvisibleWhileInactiveOrDisabledAndBackAfter) {
  Object* ball = engine.CreatePrimitive(PrimitiveKind::Sphere, "Ball");
  auto* col = ball->GetComponent<SphereCollider>();
  ball->SetActive(false);
  EXPECT_EQ(HitFromAbove({0, 0, 0}), nullptr);
  // Moved while inactive: found at the new place once active.
  ball->transform().SetPosition({3, 0, 0});
  ball->SetActive(true);
  EXPECT_EQ(HitFromAbove({3, 0, 0}), col);
  // This switches off the component alone, while SetActive above acted on the whole object; either
  // must hide the collider.
  col->SetEnabled(false);
  EXPECT_EQ(HitFromAbove({3, 0, 0}), nullptr);
  col->SetEnabled(true);
  EXPECT_EQ(HitFromAbove({3, 0, 0}), col);

  // Never active: never registered.
  Object* off = engine.CreateObject("Off");
  off->SetActive(false);
  // The order matters: the object is already inactive when the collider is added.
  off->AddComponent<SphereCollider>();
  // The ball now sits at x = 3, so a hit at the origin could only be the new collider.
  EXPECT_EQ(HitFromAbove({0, 0, 0}), nullptr);
}

TEST_F(ColliderTest, QueriesUseTheObjectsCurrentLayer) {
  Object* creep = engine.CreatePrimitive(PrimitiveKind::Sphere, "Creep");
  creep->SetLayer(31);
  EXPECT_NE(HitFromAbove({0, 0, 0}, LayerBit(31)), nullptr);
  EXPECT_EQ(HitFromAbove({0, 0, 0}, LayerBit(29)), nullptr);
  // No frame runs between the change and the queries, so the old layer must stop matching at once,
  // for rays and overlaps alike.
  creep->SetLayer(29);
  EXPECT_EQ(HitFromAbove({0, 0, 0}, LayerBit(31)), nullptr);
  EXPECT_NE(HitFromAbove({0, 0, 0}, LayerBit(29)), nullptr);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1, LayerBit(29)).size(), 1u);
}

TEST_F(ColliderTest, DestroyedCollidersLeaveTheWorld) {
  // Counts are compared with this starting value, so the test does not depend on what a fresh
  // engine holds.
  size_t before = engine.physics().Count();
  Object* a = engine.CreatePrimitive(PrimitiveKind::Cube, "A");
  Object* b = engine.CreatePrimitive(PrimitiveKind::Cube, "B");
  b->transform().SetPosition({5, 0, 0});
  EXPECT_EQ(engine.physics().Count(), before + 2);
  engine.Destroy(a);
  // Only the component goes here and its object stays, whereas the line above destroys a whole
  // object. Both must take the collider out without waiting for a frame.
  b->DestroyComponent(b->GetComponent<BoxCollider>());
  EXPECT_EQ(engine.physics().Count(), before);
  // An infinite radius on all layers reaches every collider that queries can still see.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, kInfinity, kAllLayers).empty());
}

TEST_F(ColliderTest, TriggerContactReachesBothSidesOnce) {
  Object* shot = engine.CreatePrimitive(PrimitiveKind::Sphere, "Shot");
  shot->GetComponent<SphereCollider>()->isTrigger = true;
  // Refresh follows the write to isTrigger so that the physics world takes up the new value.
  shot->GetComponent<SphereCollider>()->Refresh();
  auto* shotProbe = shot->AddComponent<ContactProbe>();
  shot->transform().SetPosition({0, 0, -10});
  Object* creep = engine.CreatePrimitive(PrimitiveKind::Sphere, "Creep");
  auto* creepProbe = creep->AddComponent<ContactProbe>();
  // A first frame with the two apart shows that nothing is reported without an overlap.
  engine.RunFrame();
  EXPECT_THAT(shotProbe->contacts, IsEmpty());

  shot->transform().SetPosition({0, 0, 0.5f});
  engine.RunFrame();
  // The overlap lasts through this second frame, which must not report it again.
  engine.RunFrame();
  EXPECT_THAT(shotProbe->contacts, ElementsAre("Creep"));
  EXPECT_THAT(creepProbe->contacts, ElementsAre("Shot"));

  // The first side (lower collider id) may switch the second off, as a shot
  // unspawning its creep does; the second then hears nothing.
  shot->transform().SetPosition({0, 0, -10});
  // A frame with the shot away ends the old overlap; without it the return below would not count
  // as a new entry.
  engine.RunFrame();
  creepProbe->contacts.clear();
  shotProbe->contacts.clear();
  // The shot was created first, so its side is told first, and its hook switches the creep off
  // before the creep's turn.
  shotProbe->onContact = [creep] { creep->SetActive(false); };
  shot->transform().SetPosition({0, 0, 0.5f});
  engine.RunFrame();
  EXPECT_THAT(shotProbe->contacts, ElementsAre("Creep"));
  EXPECT_THAT(creepProbe->contacts, IsEmpty());
}

TEST_F(ColliderTest, ScreenRayFromTheCameraHitsWhatIsUnderThePoint) {
  Object* camObj = engine.CreateObject("Camera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->main = true;
  // From 20 units straight above the origin, the ray through the centre of the screen must meet
  // the ground at the origin.
  camObj->transform().SetPosition({0, 20, 0});
  camObj->transform().LookAt({0, 0, 0});
  Object* ground = engine.CreatePrimitive(PrimitiveKind::Plane, "Ground");
  // The ray below is cast with this layer's bit as its mask, so the two have to agree.
  ground->SetLayer(8);
  ASSERT_EQ(engine.MainCamera(), cam);
  glm::vec2 centre = cam->ScreenSize() * 0.5f;
  RaycastHit hit;
  ASSERT_TRUE(Physics::RaycastFromScreen(*cam, centre, 100, LayerBit(8), hit));
  EXPECT_EQ(&hit.object(), ground);
  EXPECT_NEAR(glm::length(hit.point), 0, 1e-3);
  // The way back: the point the ray hit must project to the screen centre, with z giving its
  // distance from the camera, 20.
  glm::vec3 screen = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(screen.x, centre.x, 1e-2);
  EXPECT_NEAR(screen.y, centre.y, 1e-2);
  EXPECT_NEAR(screen.z, 20, 1e-3);
}

}  // namespace
}  // namespace rd::test
