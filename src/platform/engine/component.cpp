/*
 * Reaches the scene, runtime, clock, object search and routines through the component's owner.
 * GameObject::Attach sets that owner, so these accessors must not be used in a component's
 * constructor.
 */
#include "platform/engine/component.h"

#include "platform/engine/runtime.h"

namespace torvex {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
Runtime& Component::runtime() const { return owner_->scene().runtime(); }
Time& Component::time() const { return runtime().time(); }

bool Component::isActiveAndEnabled() const {
    // The null test precedes the owner calls: an unattached component yields false.
    return enabled && owner_ && !owner_->destroyed() && owner_->activeInHierarchy();
}

GameObject* Component::FindObject(std::string_view name) const { return runtime().scenes().Find(name); }

void Component::StartRoutine(Routine routine) { runtime().StartRoutine(this, std::move(routine)); }
void Component::StopAllRoutines() { runtime().StopRoutines(this); }

}  // namespace torvex
