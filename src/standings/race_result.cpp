/*
 * Finds a car's entry by searching for its number, since the list is in finishing order and not in
 * car order.
 */
#include "standings/race_result.h"

#include "platform/engine/assert.h"

namespace torvex {

const CarResult& RaceResult::of(int car) const {
    for (const CarResult& c : cars)
        if (c.car == car) return c;
    TORVEX_ASSERT(false, "a result has every car of the race");
    return cars.front();
}

const CarResult& RaceResult::player() const { return of(CarResult::kPlayerCar); }

}  // namespace torvex
