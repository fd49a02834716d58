#pragma once
// Sets the siege scene up for pictures and the renderer's benchmark: the match started and the
// instructions dismissed (gates open, HUD showing), and as many spiders as asked climbing the six
// faces at every height, each kind in its usual share.

namespace hk {
class Scene;
}  // namespace hk

namespace hk::siege {

/// Starts the match of a built siege scene and runs the frames that open the gates.
void StartSiegeMatch(Scene& scene);
/// Puts `count` spiders on the faces between the foot and just under the ledge, climbing.
void AddClimbingSpiders(Scene& scene, int count);

}  // namespace hk::siege
