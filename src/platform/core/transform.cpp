#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"

namespace rd {

glm::quat QuatFromEuler(glm::vec3 d) {
  glm::vec3 r = glm::radians(d);
  glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

static float Wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  // Rounding noise just below 360 reads as 0, so facing 0 never shows as 360;
  // -0 reads as 0 too, so dumps never print "-0.0".
  if (w >= 359.9999f || w == 0) w = 0;
  return w;
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; R = Ry * Rx * Rz gives R(1,2) = -sin(x).
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

namespace {
// Process-wide change counter; only compared for equality.
uint64_t g_changes = 0;
}  // namespace

uint64_t Transform::ChangeCount() { return g_changes; }

void Transform::MarkDirty() {
  ++g_changes;
  dirty_ = true;
  ++version_;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Update() const {
  if (!dirty_) return;
  glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1), localScale_);
  if (parent_) {
    world_ = parent_->localToWorld() * local;
    worldRotation_ = parent_->rotation() * localRotation_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(glm::vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(glm::quat q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(glm::vec3 s) {
  localScale_ = s;
  MarkDirty();
}

// A root's world pose is its local one, so its position and rotation come
// straight from the local fields and leave the matrix to whoever asks for it
// (the renderer, a child): a walking unit moves and reads back its pose every
// step, and building the matrix for that cost more than the move, besides
// the two cache lines the matrix lives on. The sum with +0 is what the matrix
// column gives bit for bit: -0 comes out as +0, every other value unchanged.
glm::vec3 Transform::position() const {
  if (!parent_) return localPosition_ + glm::vec3(0.0f);
  Update();
  return glm::vec3(world_[3]);
}
glm::quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  Update();
  return worldRotation_;
}
const glm::mat4& Transform::localToWorld() const {
  Update();
  return world_;
}
glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(glm::vec3 p) {
  if (parent_) {
    localPosition_ = glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(p, 1));
  } else {
    localPosition_ = p;
  }
  MarkDirty();
}

void Transform::SetRotation(glm::quat q) {
  q = glm::normalize(q);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  MarkDirty();
}

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
  // One walk of the subtree instead of two: spawning moves every pooled
  // instance this way.
  q = glm::normalize(q);
  if (parent_) {
    localPosition_ = glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(p, 1));
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
  MarkDirty();
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const { return glm::vec3(localToWorld() * glm::vec4(local, 1)); }
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1));
}

void Transform::Rotate(glm::vec3 eulerDegrees) { SetLocalRotation(localRotation_ * QuatFromEuler(eulerDegrees)); }

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
  glm::vec3 dir = target - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent_ || newParent == this) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  glm::vec3 worldPos = position();
  glm::quat worldRot = rotation();
  glm::vec3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1);
    localScale_ = glm::vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                            parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                            parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
    dirty_ = true;
    SetPosition(worldPos);
    SetRotation(worldRot);
  } else {
    MarkDirty();
  }
  owner_->OnParentChanged();
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!at->parent_) return nullptr;
      at = at->parent_;
      continue;
    }
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<Transform*>(at);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

std::string Transform::Path() const {
  std::string path = owner_->name();
  for (const Transform* p = parent_; p; p = p->parent_) path = p->owner_->name() + "/" + path;
  return path;
}

}  // namespace rd
