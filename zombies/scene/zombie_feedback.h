#pragma once
// What a player sees of the turrets' work, without touching the rules: a zombie flashes when a
// shot hurts it (its health went down since the last frame), and where one dies a puff of dust
// goes up with the credits it paid floating above it.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
}  // namespace hk

namespace hk::zombies {

/// On a zombie: flashes its model whenever its health drops.
class ZombieWounds final : public Component {
public:
    HK_COMPONENT(ZombieWounds)
    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    float lastHealth_ = 0.0f;
};

class GameController;

/// Rings the placement the player selected (green for a build, amber for a turret's upgrade),
/// pulsing gently; hidden while nothing is selected. It only reads the selection.
class SelectionMarker final : public Component {
public:
    HK_COMPONENT(SelectionMarker)
    Ref<GameController> match;
    void Update() override;
    void Describe(Fields& f) override;
};

/// While a placement or a turret is selected, how far its turret reaches: the outline, drawn on
/// the ramp below it, of the stretch where a zombie is within the turret's reach (and lower than
/// the turret, as a new target must be). It only reads the selection.
class RangeMarker final : public Component {
public:
    HK_COMPONENT(RangeMarker)
    Ref<GameController> match;
    float lineWidth = 0.14f;  // of the outline, on the ramp
    int segments = 64;        // the most the outline is drawn with

    /// Makes the outline's pieces, hidden.
    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

    /// The outline for a turret whose root stands at `root`: a closed loop of points on the
    /// ramp's surface; empty when no part of the ramp is within reach.
    static std::vector<glm::vec3> Outline(glm::vec3 root);
    /// Pieces drawn now.
    int shown() const { return shown_; }

private:
    std::vector<NodeHandle> pieces_;
    NodeHandle drawnFor_;  // the placement the outline was last drawn for
    int shown_ = 0;
};

/// On a turret: its shot's sound each time it fires (its time since the last shot starts over).
class TurretVoice final : public Component {
public:
    HK_COMPONENT(TurretVoice)
    void Update() override;
    void Describe(Fields& f) override;

private:
    float lastSinceShot_ = 0.0f;
};

/// On the burst where a zombie died: floats the kill's pay up from there on the overlay.
class KillPayLabel final : public Component {
public:
    HK_COMPONENT(KillPayLabel)
    void Start() override;
};

}  // namespace hk::zombies
