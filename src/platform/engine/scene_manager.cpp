/*
 * Holds two scenes, the running one and one for objects that survive loads, and replaces the
 * running one by name. LoadScene only notes the name; ApplyPendingLoad later moves the kept
 * objects over, frees the old scene, builds the new one, dresses it if asked and awakes its
 * objects. Look-ups by name go through a small cache that is dropped once the hierarchy or
 * membership counter has grown.
 */
#include "platform/engine/scene_manager.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"

namespace torvex {

SceneManager::SceneManager(Runtime& runtime)
    : runtime_(&runtime),
      kept_(std::make_unique<Scene>(runtime, "DontDestroyOnLoad")),
      active_(std::make_unique<Scene>(runtime, "")) {}

SceneManager::~SceneManager() {
    // The running scene goes first, so its OnDestroy callbacks still find the kept objects alive.
    active_.reset();
    kept_.reset();
}

void SceneManager::Register(std::string name, SceneBuilder builder) {
    builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::vector<std::string> SceneManager::RegisteredNames() const {
    std::vector<std::string> names;
    for (const auto& [name, builder] : builders_) names.push_back(name);
    return names;
}

bool SceneManager::LoadScene(std::string_view name) {
    if (!IsRegistered(name)) {
        Log::Write("Scene '" + std::string(name) + "' couldn't be loaded: no such scene");
        return false;
    }
    pending_ = name;
    return true;
}

bool SceneManager::LoadSceneNow(std::string_view name) {
    if (!LoadScene(name)) return false;
    ApplyPendingLoad();
    return true;
}

void SceneManager::ApplyPendingLoad() {
    if (pending_.empty()) return;
    std::string name = std::move(pending_);
    // A moved-from string has unspecified contents. Emptied before the build, so a LoadScene made
    // by the builder or an Awake is queued as the next load and not lost.
    pending_.clear();
    // Has to come before the old scene is freed, or the objects to keep would go with it.
    ApplyKeeps();
    Tell(name, LoadStage::Building);
    active_.reset();  // the old scene goes before the new one is built
    Scene::MembershipChanged();
    active_ = std::make_unique<Scene>(*runtime_, name);
    active_->building_ = true;
    // LoadScene lets only registered names into pending_ and builders are never removed, so the
    // name is found.
    builders_.find(name)->second(*active_);
    if (dressScenes_) {
        Tell(name, LoadStage::Dressing);
        active_->Dress();
    }
    active_->building_ = false;
    active_->AwakePending();
    Tell(name, LoadStage::Ready);
}

void SceneManager::Tell(const std::string& scene, LoadStage stage) {
    for (const LoadObserver& observer : observers_) observer(scene, stage);
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object.transform().root()->gameObject();
    if (&root->scene() == kept_.get() || std::find(keep_.begin(), keep_.end(), root) != keep_.end()) return;
    keep_.push_back(root);
}

void SceneManager::ApplyKeeps() {
    // Before destroyed objects are flushed: a root destroyed meanwhile is still here, and stays.
    for (GameObject* root : keep_)
        if (!root->destroyed() && &root->scene() != kept_.get()) kept_->AdoptFrom(root->scene(), *root);
    keep_.clear();
}

GameObject* SceneManager::Find(std::string_view name) const {
    constexpr size_t kRemembered = 16;  // the few names asked every frame; one-off names pass by
    // A change in either counter gives a new sum: 5 + 9 = 14 becomes 15 whichever one grows.
    const std::uint64_t epoch = Transform::HierarchyEpoch() + Scene::MembershipEpoch();  // both only grow
    if (epoch != foundEpoch_) {
        found_.clear();
        foundEpoch_ = epoch;
    }
    for (Found& f : found_) {
        if (f.name != name) continue;
        // A rename raises neither counter, so a hit is checked against the object's present name.
        if (f.object && f.object->name != name) f.object = FindNow(name);
        return f.object;
    }
    GameObject* g = FindNow(name);
    // Once 16 names are held, further ones are searched for on each call until the next change
    // empties the list.
    if (found_.size() < kRemembered) found_.push_back({std::string(name), g});
    return g;
}

GameObject* SceneManager::FindNow(std::string_view name) const {
    if (GameObject* g = active_->Find(name)) return g;
    return kept_->Find(name);
}

}  // namespace torvex
