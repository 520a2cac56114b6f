/*
 * Turns local poses into world poses and back by walking up the parent chain, and keeps parent and
 * child links in step. Nothing is cached, so a world value costs a step per level and follows a
 * changed local field at once. SetParent refuses cycles because a loop would keep these walks from
 * ending.
 */
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace torvex {

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetPosition(const Vector3& world) {
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(const Quaternion& world) {
    // World is parent times local, so local is the parent's inverse times world; normalizing keeps
    // rounding errors from building up.
    localRotation = parent_ ? (parent_->rotation().inverse() * world).normalized() : world;
}

void Transform::SetPositionAndRotation(const Vector3& world, const Quaternion& rot) {
    SetPosition(world);
    SetRotation(rot);
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    // Scale, then rotate, then move: unrotated, with scale 2 and position x = 5, a local x of 1
    // becomes 7. The inverse undoes this backwards: (7 - 5) / 2 = 1.
    Vector3 p = localRotation * Scale(localScale, local) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 q = localRotation.inverse() * (p - localPosition);
    // An axis scaled to 0 can't be undone; it yields 0 instead of an infinity.
    auto inv = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    return Scale(q, {inv(localScale.x), inv(localScale.y), inv(localScale.z)});
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // Closer than a millionth of a metre there is no usable direction.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

std::uint64_t Transform::hierarchyEpoch_ = 1;

void Transform::DetachFromParent() {
    if (!parent_) return;
    std::erase(parent_->children_, this);
    parent_ = nullptr;
    HierarchyChanged();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;  // no cycles
    // Read before the links change, since afterwards both would be worked out through the new
    // parent. Scale isn't carried over, so the world size may change.
    Vector3 pos = position();
    Quaternion rot = rotation();
    DetachFromParent();
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    HierarchyChanged();
    if (worldPositionStays) SetPositionAndRotation(pos, rot);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children_)
        if (c->gameObject().name == name) return c;
    return nullptr;
}

void Transform::CollectDescendants(std::vector<Transform*>& out) const {
    for (Transform* c : children_) {
        out.push_back(c);
        c->CollectDescendants(out);
    }
}

std::vector<Transform*> Transform::Descendants() const {
    std::vector<Transform*> out;
    CollectDescendants(out);
    return out;
}

bool Transform::IsChildOf(const Transform& other) const {
    // Starts at the parent, so a transform isn't its own child; SetParent tests that case
    // separately.
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

}  // namespace torvex
