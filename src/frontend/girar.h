#pragma once
// A menu object that turns: the car on show in the garage, a circuit's model on its stand.

#include "platform/engine/component.h"

namespace torvex {

class Girar : public Component {
public:
    bool x = false, y = false, z = false;  ///< the object's own axes it turns about
    float velocity = 0;                    ///< (degrees per second)

    /// The game runs at normal speed on a screen with a spinner (a race left frozen stays so no more).
    void Start() override;
    void Update() override;
};

}  // namespace torvex
