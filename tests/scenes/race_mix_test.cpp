// The mix a player hears, rendered through OpenAL's loopback device as the game window plays
// it: a race's first seconds and the menus' music, second by second. No sample may reach full
// scale. Each second's RMS and peak are printed for the record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "platform/audio/openal_backend.h"
#include "platform/render/camera.h"
#include "support/game_context.h"

namespace torvex {
namespace {

constexpr int kRate = 44100;  // (Hz)

struct Second {
    double rms = 0;
    float peak = 0;
    int clipped = 0;  // samples at or past full scale, as a 16-bit device would clamp them
};

class RaceMix : public testing::GameContext {
protected:
    void SetUp() override {
        auto device = OpenAlBackend::OpenLoopback(kRate);
        if (!device) GTEST_SKIP() << "OpenAL cannot mix into memory here";
        device_ = device.get();
        SetAudioBackend(std::move(device));
        prefs.SetInt(prefkeys::kSound, 1);
    }
    void TearDown() override { SetAudioBackend(nullptr); }

    /// `seconds` of game frames, each followed by what the window does for sound: the ears
    /// at the camera, the voices brought up to date, a frame's worth of the mix.
    std::vector<float> Play(int seconds) {
        std::vector<float> mix;
        const int frames = seconds * 60;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            if (Camera* camera = FindActiveCamera(rt.scenes())) {
                const Transform& t = camera->transform();
                device_->SetListener(t.position(), t.forward(), t.up());
            }
            device_->Update();
            const std::vector<float> part = device_->Render(kRate / 60);
            mix.insert(mix.end(), part.begin(), part.end());
        }
        return mix;
    }

    static std::vector<Second> PerSecond(const std::vector<float>& stereo) {
        std::vector<Second> out;
        const size_t per = static_cast<size_t>(kRate) * 2;
        for (size_t at = 0; at + per <= stereo.size(); at += per) {
            Second s;
            double sum = 0;
            for (size_t i = at; i < at + per; ++i) {
                const float v = std::abs(stereo[i]);
                sum += static_cast<double>(v) * v;
                s.peak = std::max(s.peak, v);
                s.clipped += v >= 32767.0f / 32768.0f;
            }
            s.rms = std::sqrt(sum / static_cast<double>(per));
            out.push_back(s);
        }
        return out;
    }

    static void Check(const char* what, const std::vector<Second>& seconds) {
        std::printf("%s\n  second   RMS     peak   clipped\n", what);
        for (size_t i = 0; i < seconds.size(); ++i) {
            const Second& s = seconds[i];
            std::printf("  %2zu      %.3f   %.3f  %d\n", i + 1, s.rms, static_cast<double>(s.peak), s.clipped);
            EXPECT_LT(s.peak, 1.0f) << what << ", second " << i + 1;
            EXPECT_EQ(s.clipped, 0) << what << ", second " << i + 1;
        }
    }

    OpenAlBackend* device_ = nullptr;
};

// Once the first 3 to 4 s of every race clipped hard: five engines on the grid, side by side,
// summed past full scale.
TEST_F(RaceMix, ARacesFirstTenSecondsNeverClip) {
    const Circuit* circuit = CircuitCatalogue::BySelection(1);
    ASSERT_NE(circuit, nullptr);
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 3);
    prefs.SetInt(prefkeys::kCircuit, 1);
    prefs.SetInt(prefkeys::kDifficulty, 2);
    Load(circuit->scene, 0);
    ASSERT_NE(AddDrivingBot(rt.scenes().active()), nullptr);
    const std::vector<Second> seconds = PerSecond(Play(10));
    ASSERT_EQ(seconds.size(), 10u);
    Check("The first 10 s of a race", seconds);
    for (const Second& s : seconds) EXPECT_GT(s.rms, 0.01) << "the race is heard";
}

TEST_F(RaceMix, TheMenuMusicNeverClips) {
    Load("MainMenu", 0);
    const std::vector<Second> seconds = PerSecond(Play(20));
    ASSERT_EQ(seconds.size(), 20u);
    Check("20 s of the menus' music", seconds);
    for (const Second& s : seconds) EXPECT_GT(s.rms, 0.01) << "the music is heard";
}

}  // namespace
}  // namespace torvex
