/*
 * Owns a scene's objects and runs their components' callbacks. Enlist files a component in the
 * lists for its callbacks, and both AwakePending and StartPending must have dealt with it before
 * the update passes call it. Destroy only sets flags, which the look-ups and passes heed at once;
 * FlushDestroyed later ends routines, calls OnDestroy and frees the memory. The callback lists
 * hold plain pointers, so components have to leave them before their objects are freed.
 */
#include "platform/engine/scene.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/engine/checksum.h"
#include "platform/engine/runtime.h"

namespace torvex {

Scene::Scene(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

Scene::~Scene() { DestroyAllNow(); }

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    MembershipChanged();
    GameObject& g = *objects_.back();
    if (parent) g.transform().SetParent(parent, false);
    return g;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& g : objects_)
        if (!g->destroyed_ && g->name == name && g->activeInHierarchy()) return g.get();
    return nullptr;
}

GameObject* Scene::FindIncludingInactive(std::string_view name) const {
    for (const auto& g : objects_)
        if (!g->destroyed_ && g->name == name) return g.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& g : objects_)
        if (!g->destroyed_ && g->tag == tag && g->activeInHierarchy()) out.push_back(g.get());
    return out;
}

void Scene::AddVisuals(std::function<void()> dress) { visuals_.push_back(std::move(dress)); }

// Emptied entries stay in the list, so dressedUpTo_ remains a valid index and dressed() can
// compare it with the size.
void Scene::Dress() {
    // By index, each taken out before it runs: a visual may add another, which grows the list.
    for (; dressedUpTo_ < visuals_.size(); ++dressedUpTo_) {
        std::function<void()> dress = std::move(visuals_[dressedUpTo_]);
        dress();
    }
}

void Scene::Destroy(GameObject& object) {
    if (object.destroyed_) return;
    object.destroyed_ = true;
    MembershipChanged();
    // Descendants are marked too, because the passes look only at the flag of a component's own
    // object.
    for (Transform* d : object.transform().Descendants()) d->gameObject().destroyed_ = true;
    hasDestroyed_ = true;
}

template <class F>
void Scene::ForEachLive(std::vector<Component*>& list, F&& f) {
    // By index: callbacks may add components, which join the end of the list.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // Checked just before each call, so a component that an earlier callback disabled or
        // destroyed in the same pass is skipped.
        if (c && c->enabled && !c->owner_->destroyed_ && c->owner_->activeInHierarchy()) f(*c);
    }
}

void Scene::Enlist(Component& c) {
    pendingStart_.push_back(&c);
    if (c.callbacks_ & Component::kFixedUpdate) fixedUpdate_.push_back(&c);
    if (c.callbacks_ & Component::kUpdate) update_.push_back(&c);
    if (c.callbacks_ & Component::kLateUpdate) lateUpdate_.push_back(&c);
}

// Reads each component's owner, so it must run while those components still exist; null entries
// are swept out as well.
void Scene::Delist(const std::vector<GameObject*>& going) {
    auto gone = [&going](Component* c) {
        return c && std::find(going.begin(), going.end(), c->owner_) != going.end();
    };
    for (auto* list : {&pendingStart_, &fixedUpdate_, &update_, &lateUpdate_})
        std::erase_if(*list, [&](Component* c) { return !c || gone(c); });
}

void Scene::AwakePending() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* g = objects_[i].get();
        // An inactive object is passed over with awoken_ still unset, so a later pass can wake its
        // components.
        if (g->destroyed_ || !g->activeInHierarchy()) continue;
        // Awake may add components or objects; both loops read the size afresh, so those appended
        // to the lists are reached in this pass.
        for (size_t j = 0; j < g->components_.size(); ++j) {
            Component* c = g->components_[j].get();
            if (c->awoken_) continue;
            c->awoken_ = true;
            c->Awake();
        }
    }
}

void Scene::StartPending() {
    bool startedAny = false;
    // Every frame, over the parts of objects not yet shown (menus, the finish screen): the
    // part's own flags come first, and only one awake and waiting has its object looked at.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_ || !c->awoken_) continue;
        if (!c->enabled || c->owner_->destroyed_ || !c->owner_->activeInHierarchy()) continue;
        // Set even without a Start override, because the update passes skip a component until this
        // is true.
        c->started_ = true;
        startedAny = true;
        if (c->callbacks_ & Component::kStart) c->Start();
    }
    if (startedAny) std::erase_if(pendingStart_, [](Component* c) { return !c || c->started_; });
}

void Scene::RunFixedUpdate() {
    ForEachLive(fixedUpdate_, [](Component& c) {
        // A component added in the middle of a frame may already be listed, but it gets no call
        // until StartPending has started it.
        if (c.started_) c.FixedUpdate();
    });
}

void Scene::RunUpdate() {
    ForEachLive(update_, [](Component& c) {
        if (c.started_) c.Update();
    });
}

void Scene::RunLateUpdate() {
    ForEachLive(lateUpdate_, [](Component& c) {
        if (c.started_) c.LateUpdate();
    });
}

void Scene::StepSystems(float dt) {
    for (auto& s : systems_) s->FixedStep(dt);
}

void Scene::FlushDestroyed() {
    if (!hasDestroyed_) return;
    hasDestroyed_ = false;
    // Tell everything first, then free, children before parents.
    for (auto& g : objects_) {
        if (!g->destroyed_) continue;
        for (auto& c : g->components_) {
            runtime_->StopRoutines(c.get());
            // OnDestroy pairs with Awake: a component that was never woken gets neither.
            if (c->awoken_) c->OnDestroy();
        }
    }
    std::vector<GameObject*> going;
    for (auto& g : objects_)
        if (g->destroyed_) going.push_back(g.get());
    Delist(going);
    for (size_t i = objects_.size(); i-- > 0;)
        if (objects_[i]->destroyed_) objects_[i].reset();
    std::erase(objects_, nullptr);
}

void Scene::DestroyAllNow() {
    MembershipChanged();
    for (auto& g : objects_) {
        g->destroyed_ = true;
        for (auto& c : g->components_) {
            runtime_->StopRoutines(c.get());
            if (c->awoken_) c->OnDestroy();
        }
    }
    // Cleared before the objects go, so no list points at a freed component. The systems go last,
    // so they still exist while components are destroyed.
    for (auto* list : {&pendingStart_, &fixedUpdate_, &update_, &lateUpdate_}) list->clear();
    while (!objects_.empty()) objects_.pop_back();
    systems_.clear();
}

void Scene::AdoptFrom(Scene& other, GameObject& root) {
    std::vector<GameObject*> moving{&root};
    for (Transform* d : root.transform().Descendants()) moving.push_back(&d->gameObject());
    for (auto& g : other.objects_) {
        if (g && std::find(moving.begin(), moving.end(), g.get()) != moving.end()) {
            g->scene_ = this;
            // Components already started join pendingStart_ as well, but StartPending passes over
            // them, so Start does not run twice.
            for (auto& c : g->components_) Enlist(*c);
            // Moving the pointer out leaves a null slot, which keeps the walk over the other
            // scene's list valid; the slots are closed up after the loop.
            objects_.push_back(std::move(g));
        }
    }
    std::erase(other.objects_, nullptr);
    other.Delist(moving);
    MembershipChanged();
}

uint64_t Scene::StateHash() const {
    Fnv1a64 h;  // over the raw bits
    for (const auto& g : objects_) {
        h.Add(g->name);
        bool active = g->activeInHierarchy();
        h.Add(&active, sizeof active);
        Vector3 p = g->transform().position();
        Quaternion q = g->transform().rotation();
        // Seven floats in a row, hashed as bytes: 0 and -0 compare equal yet change the hash.
        float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        h.Add(v, sizeof v);
    }
    return h.value();
}

}  // namespace torvex
