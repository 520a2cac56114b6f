#pragma once
// Base of every script component. The runtime calls the virtual callbacks at fixed moments:
//   Awake        once, when the object exists (after its scene's builder set its fields)
//   Start        once, at the start of the first frame in which the component is enabled
//   FixedUpdate  every physics step, before the physics world steps
//   Update       every frame;  LateUpdate  every frame, after routines resume
//   OnTriggerEnter / OnTriggerExit   a collider of this object and a trigger began or ended
//                touching (both sides are told; `other` is the collider on the far side)
//   OnDestroy    before the object or component goes away

#include <string_view>
#include <type_traits>

namespace torvex {

class Collider;
class GameObject;
class Routine;
class Runtime;
class Scene;
class Transform;
struct Time;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    bool enabled = true;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnDestroy() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;
    Runtime& runtime() const;
    Time& time() const;
    /// Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    /// Active object with this name in the running scene or among the kept objects.
    GameObject* FindObject(std::string_view name) const;

    /// Runs `routine` now until its first wait, then once per frame until it ends. It stops
    /// with this component.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    /// The per-frame callbacks a component type overrides: the runtime calls only those.
    enum Callback : unsigned char { kStart = 1, kFixedUpdate = 2, kUpdate = 4, kLateUpdate = 8 };
    template <class T>
    static constexpr unsigned char CallbacksOf() {
        using Plain = void (Component::*)();
        unsigned char m = 0;
        if constexpr (!std::is_same_v<decltype(&T::Start), Plain>) m |= kStart;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Plain>) m |= kFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::Update), Plain>) m |= kUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Plain>) m |= kLateUpdate;
        return m;
    }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    unsigned char callbacks_ = 0;
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace torvex

// GetComponent's body needs the whole GameObject.
#include "platform/engine/game_object.h"  // IWYU pragma: export
