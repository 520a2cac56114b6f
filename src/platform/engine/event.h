#pragma once
// A list of listeners called in the order added: button clicks, value changes, a car's laps.

#include <functional>
#include <vector>

namespace torvex {

template <class... A>
class Event {
public:
    void AddListener(std::function<void(A...)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(A... args) const {
        auto copy = listeners_;  // a listener may add listeners or load a scene
        for (auto& f : copy) f(args...);
    }
    size_t size() const { return listeners_.size(); }

private:
    std::vector<std::function<void(A...)>> listeners_;
};

}  // namespace torvex
