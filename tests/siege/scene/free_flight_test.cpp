// Which straight flights leave the play space for good: outside it on some axis and not turning
// back on that axis.

#include <gtest/gtest.h>

#include "siege/scene/free_flight.h"

namespace hk::siege {
namespace {

// Runs a table of positions and velocities through LeavesForGood, where one axis that is outside
// and not heading back is enough to count as gone.
TEST(FreeFlight, AFlightLeavesForGoodOnlyWhenItNeverComesBack) {
    // As the cases show, x and z reach 10 either way and height runs from -5 to 8.
    const PlaySpace space{10.0f, -5.0f, 8.0f};
    struct Case {
        const char* flight;
        glm::vec3 position, velocity;
        bool leaves;
    };
    // No speed along the outside axis counts as not returning. At the corner x comes back, but z
    // at 11 moves on outwards, so the flight is lost.
    const Case cases[] = {
        {"inside, flying out", {9, 0, 0}, {1, 0, 0}, false},
        {"beyond +x, flying further out", {11, 0, 0}, {1, 0, 0}, true},
        {"beyond +x, flying along the edge", {11, 0, 0}, {0, 0, 1}, true},
        {"beyond +x, turning back in", {11, 0, 0}, {-1, 0, 0}, false},
        {"beyond -z, flying further out", {0, 0, -11}, {0.5f, 0, -1}, true},
        {"beyond -z, coming back", {0, 0, -11}, {0, 0, 1}, false},
        {"below, falling", {0, -6, 0}, {3, -1, 0}, true},
        {"below, climbing back", {0, -6, 0}, {0, 1, 0}, false},
        {"above, rising", {0, 9, 0}, {0, 1, 0}, true},
        {"above, dropping back", {0, 9, 0}, {0, -1, 0}, false},
        {"beyond x but coming back along it, and below but climbing",
         {11, -6, 0},
         {-1, 1, 0},
         false},
        {"beyond a corner, one way out for good", {11, 0, 11}, {-1, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flight);
        EXPECT_EQ(LeavesForGood(space, c.position, c.velocity), c.leaves);
    }
}

}  // namespace
}  // namespace hk::siege
