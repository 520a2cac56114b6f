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

    /// Told `(scene, 0)` before a scene is built and `(scene, 1)` once it is (a loading
    /// screen draws between the two; the window may finish dressing the scene at 1).
    using LoadObserver = std::function<void(const std::string& scene, float progress)>;
    void SetLoadObserver(LoadObserver observer) { observer_ = std::move(observer); }

    Scene& active() { return *active_; }
    const Scene& active() const { return *active_; }
    const std::string& activeName() const { return active_->name(); }

    /// Moves a root object (and its children) out of its scene so that loads keep it.
    void DontDestroyOnLoad(GameObject& object);
    Scene& kept() { return *kept_; }

    /// Active object by name, in the running scene first, then among the kept objects.
    GameObject* Find(std::string_view name) const;

private:
    friend class Runtime;
    void ApplyPendingLoad();
    LoadObserver observer_;

    Runtime* runtime_;
    std::map<std::string, SceneBuilder, std::less<>> builders_;
    std::unique_ptr<Scene> kept_;
    std::unique_ptr<Scene> active_;
    std::string pending_;
};

}  // namespace torvex
