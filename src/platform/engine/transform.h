#pragma once
// Position, rotation and scale of a game object, and its place in the hierarchy.
//
// Local values are plain fields; world values are computed through the parents on each call
// (hierarchies here are a few levels deep). Children are owned by their GameObject's scene,
// never by the transform.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace torvex {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Vector3 localPosition;  ///< (m) relative to the parent
    Quaternion localRotation;
    Vector3 localScale = Vector3::one();

    GameObject& gameObject() const { return *owner_; }

    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(const Vector3& world);
    void SetRotation(const Quaternion& world);
    void SetPositionAndRotation(const Vector3& world, const Quaternion& rot);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().inverse() * world; }

    /// Turns forward toward `target`; a target at the transform's own position leaves the
    /// rotation as it is.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    /// Re-parents; with `worldPositionStays` the world pose is kept, else the local one.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();

    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
    /// Direct child with this name, or null.
    Transform* Find(std::string_view name) const;
    /// Every transform below this one, parent before children, depth first, siblings in order.
    std::vector<Transform*> Descendants() const;
    bool IsChildOf(const Transform& other) const;

    /// Grows whenever any object anywhere changes its parent or its own activity: what was
    /// worked out from the hierarchy under an older value may be stale.
    static std::uint64_t HierarchyEpoch() { return hierarchyEpoch_; }
    static void HierarchyChanged() { ++hierarchyEpoch_; }

private:
    friend class GameObject;
    friend class Scene;
    void DetachFromParent();
    void CollectDescendants(std::vector<Transform*>& out) const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    static std::uint64_t hierarchyEpoch_;
};

}  // namespace torvex
