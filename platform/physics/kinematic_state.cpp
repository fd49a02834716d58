/*
 * Sets a kinematic body's velocities either by Bullet's full calculation or by a shortcut that
 * reuses the angular velocity remembered for its slot. The linear velocity is worked out afresh
 * both ways. A full run for a slot rewrites its memo, and one that saw a turn marks it unknown.
 */
#include "platform/physics/kinematic_state.h"

#include <cstdint>
#include <cstring>

namespace hk {

namespace {

static_assert(sizeof(btScalar) == sizeof(uint32_t), "SameBasis compares single-precision bits");

// The browser build's standard library has no std::bit_cast.
uint32_t Bits(btScalar v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Bit for bit, the three rows without their padding lanes.
bool SameBasis(const btMatrix3x3& a, const btMatrix3x3& b) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Compares bits, not values: 0.0 and -0.0 count as different, which merely costs a
            // full run.
            if (Bits(a[r][c]) != Bits(b[r][c])) return false;
        }
    }
    return true;
}

}  // namespace

void KinematicStates::Save(btRigidBody& body, int slot, btScalar step) {
    // With a motion state, Bullet first reads the current pose from it, so the comparison below
    // would see an older one.
    if (step == btScalar(0) || body.getMotionState() || slot < 0) {
        body.saveKinematicState(step);
        return;
    }
    // Grows with room to spare: slot 10 on an empty table makes 74 entries, the new ones unknown.
    if (static_cast<size_t>(slot) >= stillTurns_.size()) stillTurns_.resize(slot + 64);
    StillTurn& memo = stillTurns_[static_cast<size_t>(slot)];
    const btTransform& from = body.getInterpolationWorldTransform();
    const btTransform& to = body.getWorldTransform();
    const bool still = SameBasis(from.getBasis(), to.getBasis());
    if (still && memo.known && memo.step == step && SameBasis(to.getBasis(), memo.basis)) {
        // What btRigidBody::saveKinematicState writes, with the angular part as it came out.
        const btVector3 linear = (to.getOrigin() - from.getOrigin()) / step;
        const btTransform now = to;
        body.setLinearVelocity(linear);
        body.setAngularVelocity(memo.angular);
        body.setInterpolationLinearVelocity(linear);
        body.setInterpolationAngularVelocity(memo.angular);
        body.setInterpolationWorldTransform(now);
        return;
    }
    const btMatrix3x3 basis = to.getBasis();
    body.saveKinematicState(step);
    memo.known = still;
    if (still) {
        memo.step = step;
        memo.basis = basis;
        memo.angular = body.getAngularVelocity();
    }
}

}  // namespace hk
