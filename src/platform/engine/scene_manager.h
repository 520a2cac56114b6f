#pragma once
// Scenes by name: a registry of builders, the running scene, and the objects kept across
// scene loads.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene.h"

namespace torvex {

/// Fills a fresh scene with its objects and their editor values.
using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
public:
    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    void Register(std::string name, SceneBuilder builder);
    bool IsRegistered(std::string_view name) const;
    /// Registered names in sorted order.
    std::vector<std::string> RegisteredNames() const;

    /// Asks for `name` to replace the running scene at the end of this frame. An unknown name
    /// is logged and returns false; the running scene goes on.
    bool LoadScene(std::string_view name);
    /// Replaces the running scene at once (start-up and tests; never from a callback).
    bool LoadSceneNow(std::string_view name);
    bool hasPendingLoad() const { return !pending_.empty(); }

    /// While on, every scene loaded is dressed for the views (Scene::Dress) right after its
    /// builder, before its objects awake. A window turns it on; headless runs leave it off.
    void DressScenes(bool on) { dressScenes_ = on; }
    bool dressesScenes() const { return dressScenes_; }

    enum class LoadStage {
        Building,  ///< the old scene is about to go and the new one to be built
        Dressing,  ///< built; its visuals are next (only while scenes are dressed)
        Ready,     ///< built (and dressed), its objects awake: ready for its first frame
    };
    /// Told of each stage of every load, in the order added (a loading screen draws at each;
    /// the app adds what it brings to every scene at Ready).
    using LoadObserver = std::function<void(const std::string& scene, LoadStage stage)>;
    void AddLoadObserver(LoadObserver observer) { observers_.push_back(std::move(observer)); }

    Scene& active() { return *active_; }
    const Scene& active() const { return *active_; }
    const std::string& activeName() const { return active_->name(); }

    /// Moves the object's root (and everything below it) out of its scene so that loads keep
    /// it. The move waits for the end of the frame, or the next load, so that it never happens
    /// while the scene's callbacks are walked; Find sees the object all along.
    void DontDestroyOnLoad(GameObject& object);
    Scene& kept() { return *kept_; }

    /// Active object by name, in the running scene first, then among the kept objects. The
    /// answer is remembered until an object is made, removed, moved, switched on or off, or
    /// the found one renamed: per-frame look-ups of the same few names cost no walk.
    GameObject* Find(std::string_view name) const;

private:
    friend class Runtime;
    void ApplyPendingLoad();
    void ApplyKeeps();
    void Tell(const std::string& scene, LoadStage stage);
    std::vector<GameObject*> keep_;  // roots to move to the kept scene
    std::vector<LoadObserver> observers_;
    bool dressScenes_ = false;

    Runtime* runtime_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> kept_;
    std::unique_ptr<Scene> active_;
    std::string pending_;

    struct Found {
        std::string name;
        GameObject* object;  // may be null: no such object
    };
    GameObject* FindNow(std::string_view name) const;
    mutable std::vector<Found> found_;  // good while foundEpoch_ is current
    mutable std::uint64_t foundEpoch_ = 0;
};

}  // namespace torvex
