#pragma once
// The frame-time overlay: in a corner over every scene, the milliseconds a drawn frame takes
// and its draw calls, averaged over about half a second so that it can be read.

#include <string>

#include "platform/engine/component.h"

namespace torvex {

class SceneManager;
class Text;

class FrameTimeOverlay : public Component {
public:
    Text* line = nullptr;  ///< editor value

    /// One drawn frame: the real time since the last one and the draw calls it made.
    void Add(double seconds, int drawCalls);
    void SetShown(bool shown);
    bool shown() const;

    /// "16.7 ms a frame (60 fps), 121 draw calls".
    static std::string Caption(double msPerFrame, int drawCalls);

private:
    double seconds_ = 0;  // (s) summed since the caption was last set
    int frames_ = 0;
    long drawCalls_ = 0;
};

/// Puts the overlay among the objects kept across scene loads, hidden.
FrameTimeOverlay& AddFrameTimeOverlay(SceneManager& scenes);

}  // namespace torvex
