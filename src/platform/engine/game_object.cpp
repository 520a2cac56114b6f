/*
 * Handles a game object's teardown, its active state and the attaching of components. Whether an
 * object is active depends on its ancestors too, so the answer is cached with the hierarchy epoch
 * it was computed at.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/scene.h"

namespace torvex {

GameObject::~GameObject() {
    // Components go first, children's before parents' (the scene destroys in reverse order).
    found_ = {};
    components_.clear();
    transform_.DetachFromParent();
    // Children may outlive this object, so they must not keep a pointer to its transform.
    for (Transform* c : transform_.children_) c->parent_ = nullptr;
    Transform::HierarchyChanged();
}

bool GameObject::activeInHierarchy() const {
    const std::uint64_t now = Transform::HierarchyEpoch();
    if (activeEpoch_ == now) return activeInHierarchy_;
    bool active = true;
    // An active child of an inactive parent reads true, then false, and the walk stops there.
    for (const Transform* t = &transform_; t && active; t = t->parent()) active = t->gameObject().active_;
    activeInHierarchy_ = active;
    activeEpoch_ = now;
    return active;
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    Transform::HierarchyChanged();
    if (active && !scene_->building()) scene_->AwakePending();
}

void GameObject::Attach(std::unique_ptr<Component> component, unsigned char callbacks) {
    component->owner_ = this;
    component->callbacks_ = callbacks;
    Component& c = *component;
    components_.push_back(std::move(component));
    scene_->Enlist(c);
    // While the scene is building, or under an inactive ancestor, Awake is left for later.
    if (!scene_->building() && activeInHierarchy()) {
        c.awoken_ = true;
        c.Awake();
    }
}

}  // namespace torvex
