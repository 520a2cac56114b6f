/*
 * Records the player's laps frame by frame and drives a second car body along a stored lap on the
 * same lap clock. Start picks the lap to race and may hand a replay to a background trace.
 * LateUpdate then takes in a finished trace, samples the player, settles a completed lap and poses
 * the body, in that order. The onLap listener only notes a time, which the next LateUpdate uses
 * up.
 */
#include "replay/ghost_car.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/widgets.h"
#include "core/names.h"
#include "core/replay_files.h"
#include "race/dot_truck_controller.h"
#include "replay/replay_keeper.h"

namespace torvex {

const GhostPose* GhostLap::At(float t) const {
    // With clock readings 0.00, 0.02 and 0.04, t = 0.03 finds 0.04 as the first later one and
    // steps back to pose 1. A t before the first reading gives pose 0. The search needs the clock
    // in ascending order and one pose for each reading.
    if (clock.empty() || t > clock.back()) return nullptr;
    auto after = std::upper_bound(clock.begin(), clock.end(), t);
    const size_t i = after == clock.begin() ? 0 : static_cast<size_t>(after - clock.begin()) - 1;
    return &poses[i];
}

GhostPose CapturePose(const Dot_Truck_Controller& car) {
    GhostPose p;
    const Transform& body = car.transform();
    p.position = body.position();
    p.rotation = body.rotation();
    size_t k = 0;
    for (const Dot_Truck& axle : car.truck_Infos) {
        for (const GameObject* mesh : {axle.leftWheelMesh, axle.rightWheelMesh}) {
            if (k >= 4) break;
            if (mesh) {
                p.wheelPositions[k] = mesh->transform().localPosition;
                p.wheelRotations[k] = mesh->transform().localRotation;
            }
            // Counted even for an unset mesh, so each wheel keeps its own slot and a missing one
            // its default pose.
            ++k;
        }
    }
    return p;
}

void GhostLapRecorder::Sample(const Dot_Truck_Controller& car) {
    const float t = car.lapTimer();
    // The lap clock restarts at the line: a lap is done, or (the first time) timing begins.
    const bool lapDone = car.GetLaps() != laps_;
    // The frame that starts a new lap belongs to that lap, so the old one is moved out before this
    // frame is stored. A clock that falls back with the lap count unchanged drops the frames
    // gathered so far.
    if (lapDone || (!current_.clock.empty() && t < current_.clock.back())) {
        if (lapDone) done_ = std::move(current_);
        current_ = {};
        laps_ = car.GetLaps();
        check_ = 0;
    }
    const int check = car.GetCheck();
    if (check != check_ && (check == 1 || check == 2)) current_.sectors[static_cast<size_t>(check - 1)] = t;
    check_ = check;
    current_.clock.push_back(t);
    current_.poses.push_back(CapturePose(car));
}

std::optional<GhostLap> GhostLapRecorder::Take(float lapTime) {
    if (!done_) return std::nullopt;
    GhostLap lap = std::move(*done_);
    done_.reset();
    lap.lapTime = lapTime;
    return lap;
}

void GhostCar::Race(Replay replay, GhostTracer tracer) {
    tracing_ = std::async(std::launch::async, std::move(tracer), std::move(replay));
}

void GhostCar::Race(GhostLap lap) {
    lap_ = std::move(lap);
}

void GhostCar::Start() {
    TORVEX_ASSERT(player, "a ghost knows the player's car");
    player->onLap.AddListener([this](const LapDone& done) { lapDone_ = done.lapTime; });
    // shown_ begins true, so this first call does reach the body and hides it.
    Show(false);
    // The circuit's best lap in time trial, when the game keeps replays and can run them.
    if (lap_ || tracing()) return;
    GameObject* kept = FindObject(objects::kReplayKeeper);
    const ReplayKeeper* keeper = kept ? kept->GetComponent<ReplayKeeper>() : nullptr;
    if (!keeper || !keeper->tracer) return;
    if (challengeId.empty()) {
        if (keeper->keptBestReplay()) Race(*keeper->keptBestReplay(), keeper->tracer);
        return;
    }
    const std::string file = ChallengeGhostFile(keeper->folder, challengeId);
    if (std::error_code ec; !std::filesystem::exists(file, ec)) return;
    Result<Replay> record = ReadReplay(file);
    if (!record) {
        Log::Write("Ghost left out: " + record.error());
        return;
    }
    Race(std::move(*record), keeper->tracer);
}

void GhostCar::OnDestroy() {
    if (tracing_.valid()) tracing_.wait();
}

void GhostCar::Show(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (body) body->SetActive(shown);
}

void GhostCar::Gate(int sector, float playerClock) {
    const float ghost = sector == 0 ? lap_->lapTime : lap_->sectors[static_cast<size_t>(sector - 1)];
    // The ghost has no time for this gate, so the last gap and its text stay.
    if (ghost <= 0) return;
    gap_ = playerClock - ghost;
    if (!gap) return;
    char text[48];
    std::snprintf(text, sizeof text, "%s %+.2f s", sector == 0 ? "Lap" : sector == 1 ? "S1" : "S2", *gap_);
    gap->text = text;
    // Green ahead of the ghost, red behind.
    gap->color = *gap_ <= 0 ? Color{0.35f, 0.95f, 0.45f, 1} : Color{1.0f, 0.4f, 0.35f, 1};
}

void GhostCar::LateUpdate() {
    // A zero wait only polls, so no frame stalls on the trace. get() empties the future, which
    // makes tracing() false and lets this branch run once for each trace.
    if (tracing_.valid() && tracing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        Result<GhostLap> traced = tracing_.get();
        if (traced) {
            // A lap of the player's own may have beaten it while it was being traced.
            if (!lap_ || !takeFaster || traced->lapTime < lap_->lapTime) lap_ = std::move(*traced);
        } else {
            Log::Write("Ghost left out: " + traced.error());
        }
    }

    const int checkBefore = check_;
    // Sampling comes before Take, since the sample that sees the lap count change is what sets the
    // finished lap aside.
    recorder_.Sample(*player);
    check_ = player->GetCheck();
    if (lapDone_) {
        std::optional<GhostLap> done = recorder_.Take(*lapDone_);
        // Measured before the new lap may replace the ghost; afterwards a faster lap would be
        // compared with itself and show no gap.
        if (lap_) Gate(0, *lapDone_);
        if (done && takeFaster && (!lap_ || done->lapTime < lap_->lapTime)) lap_ = std::move(done);
        lapDone_.reset();
    } else if (lap_ && check_ != checkBefore && (check_ == 1 || check_ == 2)) {
        Gate(check_, player->lapTimer());
    }

    const GhostPose* pose = lap_ ? lap_->At(player->lapTimer()) : nullptr;
    Show(pose != nullptr);
    if (!pose) return;
    if (body) body->transform().SetPositionAndRotation(pose->position, pose->rotation);
    for (size_t k = 0; k < wheels.size(); ++k) {
        if (!wheels[k]) continue;
        wheels[k]->transform().localPosition = pose->wheelPositions[k];
        wheels[k]->transform().localRotation = pose->wheelRotations[k];
    }
}

}  // namespace torvex
