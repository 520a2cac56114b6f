#pragma once
// A scene: the objects of one screen or circuit, and the systems (such as the physics world)
// that live as long as it does. Components get their per-frame callbacks in the order they
// were added, and only the callbacks their type overrides.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/game_object.h"

namespace torvex {

class Runtime;

/// Per-scene service stepped by the runtime after FixedUpdate (the physics world is one).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
};

class Scene {
public:
    Scene(Runtime& runtime, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Runtime& runtime() const { return *runtime_; }

    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// First object in creation order with this name that is active in the hierarchy.
    GameObject* Find(std::string_view name) const;
    GameObject* FindIncludingInactive(std::string_view name) const;
    std::vector<GameObject*> FindWithTag(std::string_view tag) const;
    /// Removes the object and everything below it at the end of the frame.
    void Destroy(GameObject& object);

    /// Grows whenever an object is made, marked for removal or moved to another scene, in any
    /// scene: with Transform::HierarchyEpoch it says when a remembered look-up may be stale.
    static std::uint64_t MembershipEpoch() { return membershipEpoch_; }
    static void MembershipChanged() { ++membershipEpoch_; }

    /// The scene's system of type T, made on first use.
    template <class T>
    T& System() {
        if (T* s = FindSystem<T>()) return *s;
        systems_.push_back(std::make_unique<T>(*this));
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* FindSystem() const {
        for (const auto& s : systems_)
            if (typeid(*s) == typeid(T)) return static_cast<T*>(s.get());
        return nullptr;
    }

    /// Adds work that only a view needs (meshes, materials, cameras, display art) beside the
    /// objects a builder makes. Dress() runs it; headless runs never do, so what a scene holds
    /// for the simulation is the same with a view and without.
    void AddVisuals(std::function<void()> dress);
    /// Runs every visual added since the last call, in the order added (a view calls it; the
    /// scene manager does while views are attached).
    void Dress();
    bool dressed() const { return dressedUpTo_ == visuals_.size(); }

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    /// True while the scene's builder runs: Awake is held back until it ends.
    bool building() const { return building_; }

    /// Hash of every object's name, active flag and world pose, in creation order: two runs
    /// that end in the same state give the same hash.
    uint64_t StateHash() const;

private:
    friend class GameObject;
    friend class Runtime;
    friend class SceneManager;

    void AwakePending();
    void StartPending();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void StepSystems(float dt);
    void FlushDestroyed();
    void DestroyAllNow();
    void AdoptFrom(Scene& other, GameObject& root);
    /// Adds a new component to the lists of the callbacks it overrides.
    void Enlist(Component& c);
    void Delist(const std::vector<GameObject*>& going);

    template <class F>
    static void ForEachLive(std::vector<Component*>& list, F&& f);

    Runtime* runtime_;
    std::string name_;
    bool building_ = false;
    bool hasDestroyed_ = false;
    std::vector<std::unique_ptr<SceneSystem>> systems_;  // outlive the objects (see ~Scene)
    std::vector<std::function<void()>> visuals_;
    size_t dressedUpTo_ = 0;
    std::vector<std::unique_ptr<GameObject>> objects_;
    static inline thread_local std::uint64_t membershipEpoch_ = 1;  // each thread runs scenes of its own
    // Components by callback, in the order they were added; null where one has gone.
    std::vector<Component*> pendingStart_, fixedUpdate_, update_, lateUpdate_;
};

}  // namespace torvex
