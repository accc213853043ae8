// Where an object is: its local position, rotation and scale relative to its
// parent, the parent link and the children. World values are derived and
// cached; a change marks the subtree dirty, and the matrix is built only when
// asked for (a root's position and rotation are its local ones, read without
// it). Units are world units, y is up,
// Euler angles are degrees applied as roll (z), then pitch (x), then yaw (y),
// and world Euler getters answer in [0, 360).
//
// A Transform is embedded in its Object and lives exactly as long as it; it
// never owns its children (the engine owns all objects).
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object_arena.h"

namespace rd {

class Object;

glm::quat QuatFromEuler(glm::vec3 degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);  // degrees, each in [0, 360)

class Transform {
 public:
  // Through the object arena, so a pooled copy's child list lies beside it.
  using ChildList = std::vector<Transform*, StorageAllocator<Transform*>>;

  explicit Transform(Object* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return *owner_; }

  // Local space.
  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  glm::vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalPosition(glm::vec3 p);
  void SetLocalRotation(glm::quat q);
  void SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(QuatFromEuler(degrees)); }
  void SetLocalScale(glm::vec3 s);

  // World space.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  glm::vec3 lossyScale() const;
  const glm::mat4& localToWorld() const;
  void SetPosition(glm::vec3 p);
  void SetRotation(glm::quat q);
  void SetEulerAngles(glm::vec3 degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::vec3 TransformDirection(glm::vec3 local) const { return rotation() * local; }
  void Translate(glm::vec3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(glm::vec3 eulerDegrees);  // about local axes
  // Turns the forward axis towards `target`, keeping `worldUp` up.
  void LookAt(glm::vec3 target, glm::vec3 worldUp = glm::vec3(0, 1, 0));

  // Hierarchy. With keepWorld the world pose is unchanged by the move.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* newParent, bool keepWorld = true);
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const ChildList& children() const { return children_; }
  // A direct child by name, or a descendant by a '/'-separated path.
  Transform* Find(std::string_view path) const;
  Transform* root();
  bool IsChildOf(const Transform* ancestor) const;
  // The '/'-separated path from the root object, used in dumps and errors.
  std::string Path() const;

  // Bumped on every change of this transform or an ancestor; colliders use it
  // to skip unchanged poses.
  uint64_t version() const { return version_; }
  // Bumped on every change of any transform; lets the engine skip syncing
  // colliders before a query when nothing moved.
  static uint64_t ChangeCount();

 private:
  friend class Engine;
  void MarkDirty();
  void Update() const;

  Object* owner_;
  Transform* parent_ = nullptr;
  ChildList children_;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};

  // Beside each other: every move marks the subtree with both.
  mutable bool dirty_ = true;
  uint64_t version_ = 0;
  mutable glm::mat4 world_{1};
  mutable glm::quat worldRotation_{1, 0, 0, 0};
};

}  // namespace rd
