#pragma once
// A named, tagged object of a scene with a transform and owned components.
// Objects are created and destroyed only through their Scene.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/transform.h"

namespace torvex {

class GameObject {
public:
    GameObject(Scene& scene, std::string name) : name(std::move(name)), scene_(&scene) {}
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    std::string name;
    std::string tag = "Untagged";

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return active_; }
    /// Active, and every parent active too.
    bool activeInHierarchy() const;
    void SetActive(bool active);

    /// Adds a component. While its scene is being built, Awake waits until the builder is done
    /// (so the builder can set the fields first); afterwards it runs at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned), Component::CallbacksOf<T>());
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        // Components are only ever added, never taken off or reordered: the first T, once
        // found, stays the first. Game code asks the same objects for the same parts every
        // frame, and a miss costs a dynamic_cast per component.
        const void* type = &typeid(T);
        for (const Found& f : found_)
            if (f.type == type) return static_cast<T*>(f.component);
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) {
                Remember(type, const_cast<std::remove_const_t<T>*>(t));
                return t;
            }
        return nullptr;
    }

    /// First T on this object or below it (parent first, depth first).
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (Transform* d : transform_.Descendants())
            if (T* t = d->gameObject().GetComponent<T>()) return t;
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponentsInChildren() const {
        std::vector<T*> out;
        auto collect = [&out](const GameObject& g) {
            for (const auto& c : g.components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        };
        collect(*this);
        for (Transform* d : transform_.Descendants()) collect(d->gameObject());
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool destroyed() const { return destroyed_; }

private:
    friend class Scene;
    friend class SceneManager;
    void Attach(std::unique_ptr<Component> component, unsigned char callbacks);

    Transform transform_{*this};
    Scene* scene_;
    bool active_ = true;
    bool destroyed_ = false;
    // activeInHierarchy as last worked out, good while no object anywhere changed its activity
    // or parent since: colliders ask every physics step.
    mutable bool activeInHierarchy_ = true;
    mutable std::uint64_t activeEpoch_ = 0;
    std::vector<std::unique_ptr<Component>> components_;

    // GetComponent's last answers, by type; only found ones, as a later AddComponent can
    // answer a miss.
    struct Found {
        const void* type = nullptr;  // &typeid(T)
        void* component = nullptr;   // the T*, as found
    };
    void Remember(const void* type, void* component) const {
        found_[nextFound_] = {type, component};
        nextFound_ = (nextFound_ + 1) % found_.size();
    }
    mutable std::array<Found, 4> found_{};
    mutable unsigned char nextFound_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace torvex
