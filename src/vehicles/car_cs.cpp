#include "vehicles/car_cs.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "core/names.h"
#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/widgets.h"

namespace torvex {

namespace {

/// The shortest digits that read back as the same float, never in exponent form: 0.1 shows
/// as "0.1", one step of 1/60 s as "0.016666668", a long run as "100000".
std::string DefaultNumber(float value) {
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    TORVEX_ASSERT(ec == std::errc(), "a float's fixed digits fit 64 characters");
    return std::string(buffer.data(), end);
}

}  // namespace

void CarCS::Start() {
    TORVEX_ASSERT(RodaFE && RodaFD && RodaTE && RodaTD, "CarCS has its four wheels set");
    body_ = GetComponent<Rigidbody>();
    TORVEX_ASSERT(body_, "CarCS sits on the car's body");
    Ligado = true;
    Rate = 0;
    SelecEm = 0.3f;
}

void CarCS::FixedUpdate() {
    const float dt = time().fixedDeltaTime;
    Rate += dt;

    const float steer = Input().GetAxis(axes::kHorizontal) * MaximaDirecao;
    RodaFE->steerAngle = steer;
    RodaFD->steerAngle = steer;

    const bool f = Input().GetKey(keys::kF);
    if (f && !fHeld_ && Rate > SelecEm) {
        Ligado = !Ligado;
        Rate = 0;
    }
    fHeld_ = f;

    Velocidade = body_->velocity().magnitude();
    if (speed) speed->text = std::to_string(static_cast<long>(std::trunc(Velocidade)) * 5) + "Km/h";

    if (timeText) {
        timer += dt;
        timeText->text = "Time: " + DefaultNumber(timer);
    }

    // Switched off, the engine drives nothing and holds no brake: a throttle held as it went
    // off must not keep pushing the car, nor a brake once let go keep holding it.
    const float drive = Ligado ? Input().GetAxis(axes::kVertical) * FordaDeAceleracao : 0;
    RodaTE->motorTorque = drive;
    RodaTD->motorTorque = drive;
    RodaTE->brakeTorque = 0;
    RodaTD->brakeTorque = 0;
    if (Input().GetKey(keys::kSpace)) {
        RodaTE->brakeTorque = ForcaDeFreio;
        RodaTD->brakeTorque = ForcaDeFreio;
    }
}

void CarCS::OnTriggerEnter(Collider& other) {
    if (other.isTrigger && other.gameObject().tag == tags::kCollider) timer = 0;
}

}  // namespace torvex
