#pragma once
// How each catalogue circuit is authored: which way it runs, how big it is in the game, how
// many control points carry its shape, and the street/permanent choices of its road.

#include <span>

namespace torvex::circuit_fit {

struct Venue {
    int number;
    const char* scene;
    bool clockwise;         ///< the racing direction
    double length;          ///< (m) centreline length in the game
    int controlPoints;      ///< spline control points
    double startShift;      ///< (m, game scale) the line lies this far past the map's first point
    int pitSide;            ///< +1 right, -1 left, 0 whichever side has room
    double roadWidth;       ///< (m)
    double runoff;          ///< (m) kerb to barrier
    double hills;           ///< (m) amplitude of the gentle rise and fall
};

std::span<const Venue> Venues();
const Venue* VenueByNumber(int number);

}  // namespace torvex::circuit_fit
