#pragma once
// A rear-driven test-scene car with an engine switch and a timer. Throttle and steering come
// from the virtual-input layer; the key F switches the engine on and off (not twice within
// `SelecEm` seconds of physics time), Space holds the rear brakes. A trigger tagged
// "Collider" sets the timer back to 0.

#include "platform/engine/component.h"

namespace torvex {

class Rigidbody;
class Text;
class WheelCollider;

class CarCS final : public Component {
public:
    // Editor values.
    float MaximaDirecao = 0;      ///< (degrees) steer angle at full input
    float FordaDeAceleracao = 0;  ///< (N·m) rear motor torque at full input
    float ForcaDeFreio = 0;       ///< (N·m) rear brake torque while Space is held
    WheelCollider* RodaFE = nullptr;  ///< front left
    WheelCollider* RodaFD = nullptr;  ///< front right
    WheelCollider* RodaTE = nullptr;  ///< rear left
    WheelCollider* RodaTD = nullptr;  ///< rear right
    Text* speed = nullptr;     ///< may be unset
    Text* timeText = nullptr;  ///< may be unset

    bool GetLigado() const { return Ligado; }
    float GetVelocidade() const { return Velocidade; }  ///< (m/s)
    float GetTimer() const { return timer; }            ///< (s)

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Rigidbody* body_ = nullptr;
    bool Ligado = true;     // engine on
    float Velocidade = 0;   // (m/s)
    float Rate = 0;         // (s) since the last engine switch (or the scene start)
    float SelecEm = 0.3f;   // (s) the least time between two switches
    float timer = 0;        // (s)
    bool fHeld_ = false;    // F as the last step saw it: a press is the step it goes down
};

}  // namespace torvex
