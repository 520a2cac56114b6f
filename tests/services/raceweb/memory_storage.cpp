#include "services/raceweb/memory_storage.h"

#include <algorithm>
#include <map>

namespace torvex::raceweb {
namespace {

Failure Broken() { return Fail("the test store is broken"); }

}  // namespace

// A revoked key stays in the list and still holds its name, so that name cannot be added again.
Status MemoryStorage::AddKey(const std::string& name, const std::string& secretHash, UnixSeconds now) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    for (const Key& key : keys_)
        if (key.info.name == name) return Fail("key name " + name + " is taken");
    keys_.push_back({{name, now, false}, secretHash});
    return Ok();
}

Result<std::vector<KeyInfo>> MemoryStorage::ListKeys() {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    std::vector<KeyInfo> out;
    for (const Key& key : keys_) out.push_back(key.info);
    std::sort(out.begin(), out.end(), [](const KeyInfo& a, const KeyInfo& b) { return a.name < b.name; });
    return out;
}

Result<bool> MemoryStorage::RevokeKey(const std::string& name) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    for (Key& key : keys_) {
        if (key.info.name != name || key.info.revoked) continue;
        key.info.revoked = true;
        return true;
    }
    return false;
}

Result<bool> MemoryStorage::KeyValid(const std::string& secretHash) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    return std::any_of(keys_.begin(), keys_.end(),
                       [&](const Key& key) { return key.hash == secretHash && !key.info.revoked; });
}

Status MemoryStorage::SetChallenge(const Challenge& challenge, UnixSeconds) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    // Setting the current challenge again only changes its track, while an older id is refused.
    // After A and then B, B may be set again but A may not.
    if (!challenges_.empty() && challenges_.back().id == challenge.id) {
        challenges_.back().track = challenge.track;
        return Ok();
    }
    for (const Challenge& past : challenges_)
        if (past.id == challenge.id) return Fail("challenge id " + challenge.id + " was used before");
    challenges_.push_back(challenge);
    return Ok();
}

Result<std::optional<Challenge>> MemoryStorage::CurrentChallenge() {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    if (challenges_.empty()) return std::optional<Challenge>();
    return std::optional<Challenge>(challenges_.back());
}

Lap MemoryStorage::Marked(Lap lap) const {
    lap.verified = std::any_of(replays_.begin(), replays_.end(), [&](const KeptReplay& r) {
        const Lap& of = r.verdict.lap;
        return r.verdict.state == ReplayState::Verified && of.challengeId == lap.challengeId && of.track == lap.track &&
               of.username == lap.username && of.userNumber == lap.userNumber && of.timeMs == lap.timeMs;
    });
    return lap;
}

std::optional<Lap> MemoryStorage::BestOf(const std::string& challengeId, LapsCounted counted) const {
    std::optional<Lap> best;
    for (const Lap& stored : laps_) {
        Lap lap = Marked(stored);
        if (counted == LapsCounted::Verified && !lap.verified) continue;
        if (lap.challengeId == challengeId && (!best || lap.timeMs < best->timeMs)) best = lap;
    }
    return best;
}

Result<bool> MemoryStorage::ReportLap(const Lap& lap) {
    if (broken) return Broken();
    if (beforeReport) beforeReport();
    std::lock_guard lock(mutex_);
    if (challenges_.empty() || challenges_.back().id != lap.challengeId || challenges_.back().track != lap.track)
        return Fail("lap of " + lap.challengeId + " is not of the current challenge");
    std::optional<Lap> before = BestOf(lap.challengeId, LapsCounted::All);
    laps_.push_back(lap);
    return !before || lap.timeMs < before->timeMs;
}

Result<std::optional<Lap>> MemoryStorage::BestLap(const std::string& challengeId, LapsCounted counted) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    return BestOf(challengeId, counted);
}

Result<std::vector<Lap>> MemoryStorage::BestLaps(const std::string& challengeId, int limit, LapsCounted counted) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    std::vector<Lap> out;
    std::map<std::pair<std::string, std::string>, std::size_t> driver;
    for (const Lap& stored : laps_) {
        Lap lap = Marked(stored);
        if (lap.challengeId != challengeId || (counted == LapsCounted::Verified && !lap.verified)) continue;
        auto [it, added] = driver.emplace(std::pair(lap.username, lap.userNumber), out.size());
        if (added)
            out.push_back(lap);
        else if (lap.timeMs < out[it->second].timeMs)
            out[it->second] = lap;
    }
    // Reports are kept in order, so a stable sort leaves the earlier of two equal laps first.
    std::stable_sort(out.begin(), out.end(), [](const Lap& a, const Lap& b) { return a.timeMs < b.timeMs; });
    if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
    return out;
}

Result<std::vector<PastChallenge>> MemoryStorage::PastChallenges(int limit, LapsCounted counted) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    std::vector<PastChallenge> out;
    for (std::size_t i = challenges_.size(); i-- > 1 && out.size() < static_cast<std::size_t>(limit);)
        out.push_back({challenges_[i - 1], BestOf(challenges_[i - 1].id, counted)});
    return out;
}

Result<int64_t> MemoryStorage::AddReplay(const Lap& lap, const std::string& replay) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    replays_.push_back({{lap, ReplayState::Queued, ""}, replay});
    return static_cast<int64_t>(replays_.size());
}

Result<bool> MemoryStorage::SetReplayVerdict(int64_t id, ReplayState state, const std::string& reason) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<int64_t>(replays_.size())) return false;
    KeptReplay& kept = replays_[static_cast<std::size_t>(id - 1)];
    kept.verdict.state = state;
    kept.verdict.reason = reason;
    if (state == ReplayState::Refused) kept.bytes.clear();
    return true;
}

Result<std::optional<ReplayVerdict>> MemoryStorage::GetReplayVerdict(int64_t id) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<int64_t>(replays_.size())) return std::optional<ReplayVerdict>();
    ReplayVerdict verdict = replays_[static_cast<std::size_t>(id - 1)].verdict;
    verdict.lap.verified = verdict.state == ReplayState::Verified;
    return std::optional(verdict);
}

Result<std::optional<std::string>> MemoryStorage::VerifiedReplay(const Lap& lap) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    for (const KeptReplay& r : replays_) {
        const Lap& of = r.verdict.lap;
        if (r.verdict.state == ReplayState::Verified && of.challengeId == lap.challengeId && of.track == lap.track &&
            of.username == lap.username && of.userNumber == lap.userNumber && of.timeMs == lap.timeMs)
            return std::optional(r.bytes);
    }
    return std::optional<std::string>();
}

Status MemoryStorage::RegisterServer(const ServerEntry& entry) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    for (ServerEntry& known : servers_) {
        // Address and name together identify a server, and a repeat replaces the whole entry, its
        // seen time included.
        if (known.ip != entry.ip || known.name != entry.name) continue;
        known = entry;
        return Ok();
    }
    servers_.push_back(entry);
    return Ok();
}

Result<std::vector<ServerEntry>> MemoryStorage::ServersSince(UnixSeconds since) {
    if (broken) return Broken();
    std::lock_guard lock(mutex_);
    std::vector<ServerEntry> out;
    for (const ServerEntry& entry : servers_)
        if (entry.seen >= since) out.push_back(entry);
    std::stable_sort(out.begin(), out.end(), [](const ServerEntry& a, const ServerEntry& b) { return a.seen > b.seen; });
    return out;
}

std::size_t MemoryStorage::LapCount() {
    std::lock_guard lock(mutex_);
    return laps_.size();
}

std::size_t MemoryStorage::ServerCount() {
    std::lock_guard lock(mutex_);
    return servers_.size();
}

std::vector<std::string> MemoryStorage::Hashes() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Key& key : keys_) out.push_back(key.hash);
    return out;
}

}  // namespace torvex::raceweb
