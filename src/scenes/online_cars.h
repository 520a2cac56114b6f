#pragma once
// The cars of a multiplayer game in its scene: one online car (body, wheels, livery, engine
// sound, chase camera, CarControllerOnline) for each networked object of the process's session,
// made when the object starts on this client and removed when it goes.
//
// This player's own car starts on the grid slot of its player number, is driven by the
// virtual input and sends its state to the host every frame. The other players' cars are
// kinematic: they sit where the interpolated snapshots put them, so the host's word is what
// this client shows, and this player's car still meets them as solid bodies.
//
// The cars are matched against the session's objects every frame rather than through the
// client's start and gone notices: a game joined in the lobby brings its objects before this
// scene exists, and a notice handler would outlive the scene.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace torvex {

class CarControllerOnline;
class Rigidbody;
class Text;
class Transform;

namespace net {
class NetClient;
}

class OnlineCars : public Component {
public:
    // Editor values.
    std::vector<Transform*> grid;           ///< where each player's car starts, by player number
    GameObject* overviewCamera = nullptr;   ///< the view while this player has no car; may be unset
    Text* speed = nullptr;                  ///< this player's speed as the race display shows it; may be unset
    Text* players = nullptr;                ///< how many cars are in the game; may be unset

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    struct Car {
        uint16_t object = 0;
        uint16_t owner = 0;  ///< the player who drives it
        bool own = false;    ///< this client's player's car
        GameObject* body = nullptr;
        CarControllerOnline* controller = nullptr;
        Rigidbody* rigidbody = nullptr;
        GameObject* camera = nullptr;
    };
    /// The cars in the scene, in object order.
    const std::vector<Car>& cars() const { return cars_; }
    const Car* ownCar() const;

    /// (N·m) each rear wheel's torque at full throttle.
    static constexpr float kMotorTorque = 600;
    /// (degrees) the steering limit.
    static constexpr float kSteeringLimit = 20;

private:
    void Match(net::NetClient& client);
    void AddCar(net::NetClient& client, uint16_t object, uint16_t owner);
    void RemoveCar(size_t index);
    void RemoveAll();
    void Follow(net::NetClient& client);

    std::vector<Car> cars_;
    net::NetClient* client_ = nullptr;  // whose objects the cars are
    bool joined_ = false;               // that client has been in the game
    bool soundOn_ = false;
};

}  // namespace torvex
