#pragma once
// Bullet's per-step working-out of a kinematic body's velocities, passing over the turn of a body
// that has not turned. Before every step Bullet takes each kinematic body's velocities from its
// last two poses (what a dynamic body touching it feels), the angular one through a matrix
// inverse, a rotation extraction and an arc cosine; for a crowd of walkers that turn only now and
// then that was most of the step's cost. That velocity depends on the two orientations and the
// step alone, so while both orientations are the one the last full working-out saw, with the
// same step, it is the one that working-out gave, bit for bit. Used only by the physics world (it
// includes Bullet).

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <vector>

namespace hk {

class KinematicStates {
public:
    /// Does to `body` exactly what btRigidBody::saveKinematicState(step) does; `slot` (>= 0)
    /// names the body for as long as it is in the world, -1 for none.
    void Save(btRigidBody& body, int slot, btScalar step);

private:
    /// The last full working-out for one slot whose two orientations were the same.
    struct StillTurn {
        bool known = false;
        btScalar step = 0.0f;
        btMatrix3x3 basis;
        btVector3 angular{0.0f, 0.0f, 0.0f};
    };
    std::vector<StillTurn> stillTurns_;
};

}  // namespace hk
