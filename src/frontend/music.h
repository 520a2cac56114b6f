#pragma once
// The menus' music, on the object named "Music": made with the main menu, kept across every
// later scene load, played and paused by the menus, destroyed by the ways back to the main
// menu (whose scene brings a new one). Heard only while "Sound" is 1.

#include "platform/audio/music_player.h"

namespace torvex {

class AudioSource;

class Music : public MusicPlayer {
public:
    void Start() override;
    void Update() override;

    void Play() override;
    void Pause() override;
    bool GetIsPlaying() const override { return isPlaying; }

    /// The music of the running game, or null when there is none.
    static Music* Find(const Component& asker);
    /// Destroys the music object, when there is one.
    static void Destroy(const Component& asker);

private:
    AudioSource* music = nullptr;
    bool isPlaying = true;
};

}  // namespace torvex
