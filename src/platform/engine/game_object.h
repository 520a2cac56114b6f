#pragma once
// A named, tagged object of a scene with a transform and owned components.
// Objects are created and destroyed only through their Scene.

#include <cstdint>
#include <memory>
#include <string>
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
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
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
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace torvex
