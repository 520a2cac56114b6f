#pragma once
// The look of each circuit's surroundings: what lines the track (trees, buildings, open
// ground), the colours of its kerbs, ground and run-off. Chosen by scene name; a circuit not
// listed gets open parkland.

#include <string_view>
#include <vector>

#include "platform/ui/widgets.h"

namespace torvex::circuits {

struct Venue {
    float buildingShare = 0;    ///< of the track's sides lined with buildings, 0..1
    float treesPer100m = 4;     ///< along each side, where no building stands
    float buildingHeight = 20;  ///< (m) the tallest
    bool street = false;        ///< run-off paved, concrete walls, no gravel
    int cornerStands = 3;       ///< grandstands at the tightest corners
    Color kerbA{0.85f, 0.1f, 0.08f, 1}, kerbB{0.95f, 0.95f, 0.93f, 1};  ///< sRGB
    Color ground{0.3f, 0.5f, 0.2f, 1};  ///< sRGB, beyond the barriers
    Color runoff{0.3f, 0.55f, 0.22f, 1};  ///< sRGB, between kerb and barrier
    std::vector<Color> facades;            ///< sRGB
};

Venue VenueFor(std::string_view scene);

}  // namespace torvex::circuits
