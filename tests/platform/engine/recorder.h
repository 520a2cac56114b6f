/*
 * Gives tests one ordered list of lifecycle callbacks: every Recorder appends its label and the
 * callback's name to the Journal it was given, so sharing a journal shows the order across
 * components.
 */
#pragma once
// A component that writes each callback it gets to a shared journal.

#include <string>
#include <vector>

#include "platform/engine/runtime.h"

namespace torvex::testing {

struct Journal {
    std::vector<std::string> events;
    // Matches whole entries, label included: "r.Update" counts, "Update" alone does not.
    int Count(const std::string& e) const {
        int n = 0;
        for (const auto& x : events) n += x == e;
        return n;
    }
};

class Recorder : public Component {
public:
    explicit Recorder(Journal& journal, std::string label = "r") : journal_(&journal), label_(std::move(label)) {}
    int setting = 0;  // set by the builder after AddComponent
    // Stays -1 until Awake copies setting, which shows whether the builder's value was there in
    // time.
    int settingSeenInAwake = -1;

    void Awake() override {
        settingSeenInAwake = setting;
        Add("Awake");
    }
    void Start() override { Add("Start"); }
    void FixedUpdate() override { Add("FixedUpdate"); }
    void Update() override { Add("Update"); }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDestroy() override { Add("OnDestroy"); }

    void Add(const std::string& what) { journal_->events.push_back(label_ + "." + what); }

private:
    // Not owned; the journal must outlive the component, since OnDestroy still writes to it.
    Journal* journal_;
    std::string label_;
};

}  // namespace torvex::testing
