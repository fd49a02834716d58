/*
 * Computes one matrix per model part from a motion, its times and a seed, keeping nothing between
 * calls. PoseInputFrom looks up the animator's current state in a PoseTable to get the motion, and
 * PoseModel sizes the output and branches on the model's rig. Crawlers and humanoids are posed in
 * two stages: body frames and hand or foot targets come first, then SolveTwoBone finds the knees
 * and elbows and Segment stretches the limb meshes between the joints. Gates, spinners and static
 * models are placed directly.
 */
#include "platform/render/posing.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/core/log.h"

#include "platform/render/model_build.h"
#include "platform/ui/animator.h"

namespace hk {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

// Floor rather than truncation makes negative phases wrap forwards: -0.25 gives 0.75.
float Fract(float v) {
    return v - std::floor(v);
}

// Cubic easing with zero slope at both ends, so ramps start and stop without a jerk; 0.25 gives
// about 0.156. Input outside 0..1 is held at the nearer end.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// 0 → 1 over [a, b].
float Ramp(float t, float a, float b) {
    // The minimum width turns an empty interval into a step instead of a division by zero.
    return Smooth((t - a) / std::max(b - a, 1e-6f));
}

// The axis must have unit length for angleAxis to give a pure rotation; the callers pass
// coordinate axes.
glm::mat4 Rot(float degrees, glm::vec3 axis) {
    return glm::mat4_cast(glm::angleAxis(glm::radians(degrees), axis));
}

glm::vec3 Point(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

/// A segment mesh placed from `from` to `to`. The mesh runs along +x (crawler legs) or along -y
/// (people's limbs) for length 1; `hint` fixes its twist; `radius` scales across it.
glm::mat4 Segment(glm::vec3 from, glm::vec3 to, glm::vec3 hint, float radius, bool alongX) {
    glm::vec3 dir = to - from;
    float len = glm::length(dir);
    // Coinciding ends have no direction, so a tiny downward segment stands in and the division
    // below stays finite.
    if (len < 1e-6f) {
        dir = glm::vec3(0, -1, 0);
        len = 1e-6f;
    }
    const glm::vec3 a = dir / len;
    glm::vec3 side = glm::cross(a, hint);
    // A hint parallel to the segment gives no sideways direction. A unit vector can't be parallel
    // to both z and x, so one of the two fallbacks works and normalize never sees a zero vector.
    if (glm::length(side) < 1e-5f) side = glm::cross(a, glm::vec3(0, 0, 1));
    if (glm::length(side) < 1e-5f) side = glm::cross(a, glm::vec3(1, 0, 0));
    side = glm::normalize(side);
    const glm::vec3 other = glm::cross(side, a);
    glm::mat4 m(1.0f);
    if (alongX) {
        // The long axis carries the real length, so the mesh point at x = 1 lands on `to`. The
        // column order keeps the frame right-handed; swapping two columns would mirror the mesh
        // and flip its winding.
        m[0] = glm::vec4(a * len, 0);
        m[1] = glm::vec4(other * radius, 0);
        m[2] = glm::vec4(side * radius, 0);
    } else {
        m[0] = glm::vec4(side * radius, 0);
        // The mesh hangs along -y, so the y column is negated to bring y = -1 onto `to`; z is
        // negated with it to keep the frame right-handed.
        m[1] = glm::vec4(-a * len, 0);
        m[2] = glm::vec4(-other * radius, 0);
    }
    m[3] = glm::vec4(from, 1);
    return m;
}

/// A rotation whose forward (+z) is `forward`, with `up` as the hint.
glm::mat4 LookMatrix(glm::vec3 forward, glm::vec3 up) {
    // `forward` must not be zero, because normalize would then give NaN.
    const glm::vec3 f = glm::normalize(forward);
    glm::vec3 r = glm::cross(up, f);
    // When `up` is parallel to the view direction the cross product vanishes, so x takes over as
    // the hint.
    if (glm::length(r) < 1e-5f) r = glm::cross(glm::vec3(1, 0, 0), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r, 0);
    m[1] = glm::vec4(u, 0);
    m[2] = glm::vec4(f, 0);
    return m;
}

// ---- Crawler ----

void PoseCrawler(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    const bool dying = in.motion == Motion::Curl;
    const bool biting = in.motion == Motion::Bite;
    const bool attacking = biting || in.motion == Motion::Strike;
    const bool idle = in.motion == Motion::Stand;
    // Shifts the gait by seed, so that a group of crawlers need not step in unison.
    const float seedPhase = Hash01(in.seed) * 0.37f;
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    // Left unclamped, unlike t: the gait loops through Fract and sin, while an attack plays once
    // and holds its end.
    const float walk = in.normalizedTime + seedPhase;

    // Body: bob with the gait; rear up or lunge in an attack.
    float pitch = 0.0f, lunge = 0.0f, lift = 0.0f, roll = 0.0f;
    if (attacking && !biting) {
        // Negative pitch raises the front (+z). The sum runs from 0 to -28 degrees at t = 0.45,
        // swings to +10 at 0.6 and is back to 0 at 1, so the attack starts and ends level.
        pitch = -28.0f * Ramp(t, 0.0f, 0.45f) + 38.0f * Ramp(t, 0.45f, 0.6f) -
                10.0f * Ramp(t, 0.6f, 1.0f);
        lift = 1.2f * Ramp(t, 0.0f, 0.45f) * (1.0f - Ramp(t, 0.5f, 0.9f));
    } else if (biting) {
        // Lunge, pitch and lift share one envelope: nothing until t = 0.2, full from 0.5 to 0.55,
        // and back to rest at 1.
        lunge = 2.2f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
        pitch = 12.0f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
        lift = -0.4f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
    } else if (dying) {
        lift = -0.8f * Ramp(in.stateTime, 0.0f, 0.5f);
    } else if (idle) {
        lift = 0.12f * std::sin(in.time * 2.0f + seedPhase * kTau);
    } else {
        // The body bobs twice per gait cycle, once for each half of the legs, but rolls only once.
        lift = 0.22f * std::sin(walk * 2.0f * kTau);
        roll = 3.0f * std::sin(walk * kTau);
    }
    const glm::vec3 pivot(0.0f, 2.5f, -0.5f);
    // Read right to left: the pivot moves to the origin, roll and then pitch apply there, and the
    // body moves back before lift and lunge. Without the pivot pair the body would turn about the
    // model's origin.
    const glm::mat4 body = Translate(glm::vec3(0, lift, lunge)) * Translate(pivot) *
                           Rot(pitch, {1, 0, 0}) * Rot(roll, {0, 0, 1}) * Translate(-pivot);

    const int legCount = static_cast<int>(model.legs.size());
    // Feet are held in model space and aren't multiplied by `body`, while the hips are. Planted
    // feet therefore stay put as the body bobs or pitches, and the knees take up the difference.
    std::vector<glm::vec3> feet(static_cast<std::size_t>(legCount));
    for (int i = 0; i < legCount; ++i) {
        const LegRig& leg = model.legs[static_cast<std::size_t>(i)];
        // The rig must list the four left legs first. k then counts within a side, and k = 0 is
        // the leg that strikes.
        const bool left = i < 4;
        const int k = left ? i : i - 4;
        glm::vec3 foot = leg.foot;
        if (dying) {
            // Legs draw in under the belly, trembling less and less.
            const float c = Ramp(in.stateTime, 0.0f, 0.7f);
            // The leg index offsets the sine so the legs don't tremble together. The decay takes
            // the amplitude from 0.6 to about 0.05 by stateTime 1.
            const float twitch = std::sin(in.stateTime * 28.0f + static_cast<float>(i)) *
                                 std::exp(-in.stateTime * 2.5f) * 0.6f;
            const glm::vec3 curled =
                leg.hip + glm::vec3((left ? -1.0f : 1.0f) * 2.2f, -0.6f + twitch, leg.hip.z * 0.4f);
            foot = glm::mix(leg.foot, curled, c);
        } else if (attacking && !biting && k == 0) {
            // The raise peaks at t = 0.45, with the foot 6.5 up and 2.5 forward. By 0.6 it has
            // faded while the strike has grown, leaving the foot 4 forward at its rest height
            // until 0.7.
            const float raise = Ramp(t, 0.0f, 0.45f) * (1.0f - Ramp(t, 0.45f, 0.6f));
            const float strike = Ramp(t, 0.45f, 0.6f) * (1.0f - Ramp(t, 0.7f, 1.0f));
            foot += glm::vec3(0.0f, 6.5f * raise, 2.5f * raise + 4.0f * strike);
        } else if (!idle) {
            // Alternating tetrapod gait: each leg sweeps back on the wall, then swings forward.
            const bool groupA = (k % 2 == 0) == left;
            // The small offset per leg staggers the group, so its feet don't land at the same
            // instant.
            const float lp = Fract(walk + (groupA ? 0.0f : 0.5f) + 0.04f * static_cast<float>(k));
            const float stride = model.stride * 0.45f;
            // Share of the cycle a foot spends on the wall. Being above one half, it makes legs
            // half a cycle apart overlap in their contact.
            const float duty = 0.62f;
            float z, y = 0.0f;
            if (lp < duty) {
                // Runs from +0.5 to -0.5 stride while planted, and the swing runs back from -0.5
                // to +0.5, so the path has no jump. For example, phase 0.31 is mid-stance with z =
                // 0, and 0.81 is mid-swing with y = 1.8.
                z = stride * (0.5f - lp / duty);
            } else {
                const float sw = (lp - duty) / (1.0f - duty);
                z = stride * (-0.5f + Smooth(sw));
                y = std::sin(sw * kPi) * 1.8f;
            }
            // During an attack the legs that aren't striking only shuffle, at a fifth of the
            // walking step.
            if (attacking) z *= 0.2f, y *= 0.2f;
            foot += glm::vec3(0.0f, y, z);
        } else {
            // Only the top of the sine passes the 0.7 threshold, so a foot lifts briefly, by at
            // most 0.3, and then rests. The leg index spreads these moments over the legs.
            foot.y +=
                0.25f *
                std::max(0.0f, std::sin(in.time * 1.3f + static_cast<float>(i) * 1.7f) - 0.7f) *
                4.0f;
        }
        feet[static_cast<std::size_t>(i)] = foot;
    }

    for (std::size_t p = 0; p < model.parts.size(); ++p) {
        const ModelPart& part = model.parts[p];
        if (part.role == crawler_joint::kBody) {
            out[p] = body * Scale(part.scale);
            continue;
        }
        // Roles encode the joint and the leg together: kFemur or kTibia plus the leg's index. The
        // subtraction below recovers that index.
        const bool femur = part.role >= crawler_joint::kFemur && part.role < crawler_joint::kTibia;
        const int i = part.role - (femur ? crawler_joint::kFemur : crawler_joint::kTibia);
        // A role that matches no leg rides rigidly on the body, without its own scale.
        if (i < 0 || i >= legCount) {
            out[p] = body;
            continue;
        }
        const LegRig& leg = model.legs[static_cast<std::size_t>(i)];
        const glm::vec3 hip = Point(body, leg.hip);
        const glm::vec3 outward =
            glm::normalize(glm::vec3(leg.foot.x - leg.hip.x, 0.0f, leg.foot.z - leg.hip.z));
        glm::vec3 end;
        // The pole points up and slightly outwards, so the knee arches above the line from hip to
        // foot. Femur and tibia parts solve the same problem and so meet at the same knee; `end`
        // falls short of the foot target when that is out of reach, which keeps the tibia's
        // length.
        const glm::vec3 knee = SolveTwoBone(hip, feet[static_cast<std::size_t>(i)], leg.femur,
                                            leg.tibia, glm::vec3(0, 1, 0) + outward * 0.3f, &end);
        const float r = leg.thickness * (femur ? 1.0f : 0.75f);
        out[p] = femur ? Segment(hip, knee, glm::vec3(0, 1, 0), r, true)
                       : Segment(knee, end, glm::vec3(0, 1, 0), r, true);
    }
}

// ---- Humanoid ----

struct HumanPose {
    // The defaults are a neutral stand, and a motion changes only what it needs. Angles are in
    // degrees.
    glm::vec3 hipsOffset{0.0f};
    float hipsYaw = 0.0f, torsoPitch = 0.0f, torsoYaw = 0.0f, torsoRoll = 0.0f;
    float headPitch = 0.0f, headYaw = 0.0f, headRoll = 0.0f;
    glm::vec3 handL{-0.3f, 0.72f, 0.02f}, handR{0.3f, 0.72f, 0.02f};  // in the torso frame
    glm::vec3 footL{-0.12f, 0.09f, 0.0f}, footR{0.12f, 0.09f, 0.0f};  // model space
    glm::mat4 heldL{1.0f}, heldR{1.0f};  // orientation in the torso frame
    // When false, the right hand's item gets a zero matrix.
    bool showHeldR = true;
    float skirtSway = 0.0f;
    float fall = 0.0f;  // degrees fallen backwards about the feet
};

/// Feet stepping along z (model space) for a walk phase; returns the hips' bob.
float Steps(HumanPose& p, float phase, float stride, float lift, float limp) {
    // The left foot leads and the right follows half a cycle later. Offsets are added to the feet,
    // so a stance set elsewhere is kept.
    for (int side = 0; side < 2; ++side) {
        const float lp = Fract(phase + (side == 0 ? 0.0f : 0.5f));
        float z, y = 0.0f;
        if (lp < 0.5f) {
            z = stride * (0.5f - lp * 2.0f);
        } else {
            const float sw = (lp - 0.5f) * 2.0f;
            z = stride * (-0.5f + Smooth(sw));
            y = std::sin(sw * kPi) * lift * (side == 1 ? 1.0f - limp : 1.0f);
        }
        glm::vec3& f = side == 0 ? p.footL : p.footR;
        // Limping affects the right foot alone: at 0.7 its stride shrinks to 0.58 and its lift to
        // 0.3 of the left foot's.
        f.z += z * (side == 1 ? 1.0f - 0.6f * limp : 1.0f);
        f.y += y;
    }
    // Two dips per cycle: the hips are lowest at phases 0 and 0.5, when the feet are furthest
    // apart, and highest as one foot passes the other.
    return -0.035f * std::cos(phase * 2.0f * kTau);
}

// The motion branches only fill in a HumanPose; the joint matrices are then built from it once,
// and the parts last. A new motion therefore needs no matrix code as long as it can be expressed
// in those fields. `out` must already hold one entry per part.
void PoseHumanoid(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    using namespace human_joint;
    const Motion motion = in.motion;
    const float seed = Hash01(in.seed);
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    const float breathe = std::sin(in.time * 1.7f + seed * kTau);
    HumanPose p;
    p.hipsOffset.y = 0.008f * breathe;
    p.handL.y += 0.01f * breathe;
    p.handR.y += 0.01f * breathe;

    // Read only by the last motion branch; fleeing, strolling, shambling and limping step whatever
    // the speed.
    const bool moving = in.moveSpeed > 0.15f;
    const bool bow =
        motion == Motion::BowLowered || motion == Motion::BowDraw || motion == Motion::BowRelease;
    const bool spear = motion == Motion::SpearRest || motion == Motion::SpearReady ||
                       motion == Motion::SpearThrust;

    // Shared walk: feet step, arms swing against them.
    auto walkCycle = [&](float cadence, float stride, float lift, float limp) {
        // The phase follows the clock rather than the clip, so the stride doesn't restart with the
        // state; the seed offsets one walker from another.
        const float phase = in.time * cadence + seed;
        p.hipsOffset.y += Steps(p, phase, stride, lift, limp);
        const float swing = std::sin(phase * kTau);
        p.handL.z += 0.16f * swing;
        p.handR.z -= 0.16f * swing;
        p.torsoYaw = 4.0f * swing;
        return phase;
    };

    if (motion == Motion::Fall) {
        // Negative pitch tips the head towards -z. The body reaches -88 degrees at stateTime 0.8
        // and stays there.
        p.fall = -88.0f * Ramp(in.stateTime, 0.0f, 0.8f);
        p.handL = {-0.55f, 0.5f, 0.0f};
        p.handR = {0.55f, 0.5f, 0.0f};
    } else if (motion == Motion::Flee) {
        const float phase = walkCycle(3.0f, 0.42f, 0.12f, 0.0f);
        const float wave = std::sin(phase * kTau * 2.0f);
        // Replaces the arm swing walkCycle has just added, so the walk must be called first. The
        // same order matters in the other branches that set the hands.
        p.handL = {-0.32f + 0.06f * wave, 1.02f, 0.12f};
        p.handR = {0.32f - 0.06f * wave, 1.02f, 0.12f};
        p.headYaw = 25.0f * std::sin(in.time * 9.0f);
        p.headPitch = -12.0f;
        p.skirtSway = 7.0f * std::sin(phase * kTau);
    } else if (motion == Motion::Stroll) {
        const float phase = walkCycle(1.5f, 0.34f, 0.06f, 0.0f);
        p.handL.x -= 0.04f;
        p.handR.x += 0.04f;
        p.headYaw = 10.0f * std::sin(in.time * 0.6f + seed * 5.0f);
        p.skirtSway = 4.0f * std::sin(phase * kTau);
    } else if (motion == Motion::Shamble || motion == Motion::Limp) {
        const bool limping = motion == Motion::Limp;
        walkCycle(limping ? 1.0f : 1.3f, 0.32f, 0.07f, limping ? 0.7f : 0.0f);
        const float sway = std::sin(in.time * 1.3f + seed * kTau);
        p.handL = {-0.22f, 0.42f + 0.04f * sway, 0.5f};
        p.handR = {0.22f, 0.42f - 0.04f * sway, 0.5f};
        p.torsoPitch = 12.0f;
        p.torsoRoll = limping ? 10.0f : 3.0f * sway;
        p.headRoll = 18.0f;
    } else {
        // Motions with neither bow nor spear, such as Stand, end here with the breathing default
        // pose, plus steps when moving.
        if (moving) walkCycle(1.8f, 0.4f, 0.09f, 0.0f);
        if (bow) {
            const bool nock = motion == Motion::BowDraw;
            const bool fire = motion == Motion::BowRelease;
            // The bow arm points forward and a little down, at what climbs below the ledge.
            const glm::vec3 aim = glm::normalize(glm::vec3(0.05f, -0.35f, 1.0f));
            // Must match the left shoulder used for the joint matrices below, or the arm would no
            // longer lie along the aim.
            const glm::vec3 shoulderL(-0.25f, 0.46f, 0.0f);
            // With the sideways shift this lies about 0.578 from the shoulder, just past the arm's
            // 0.3 + 0.27 = 0.57, so the solver holds the bow arm practically straight.
            const glm::vec3 bowHand = shoulderL + aim * 0.56f + glm::vec3(0.12f, 0.0f, 0.0f);
            const glm::vec3 chin(0.04f, 0.52f, 0.12f);
            const glm::mat4 bowUp = LookMatrix(aim, glm::vec3(-0.25f, 1.0f, 0.0f));
            if (nock || fire) {
                float draw;
                if (nock) {
                    draw = Ramp(t, 0.15f, 0.85f);
                } else {
                    // Starts at 1, where the draw ended, so the change from BowDraw to BowRelease
                    // doesn't make the hand jump.
                    draw = 1.0f - Ramp(t, 0.0f, 0.12f);
                }
                p.handL = bowHand;
                p.handR = glm::mix(bowHand + glm::vec3(0.02f, 0.02f, -0.05f), chin, draw);
                // The follow-through throws the hand back and outwards by t = 0.15, then brings it
                // home between 0.6 and 1. It is zero at t = 0, which keeps the join with the draw
                // smooth.
                if (fire)
                    p.handR += glm::vec3(0.12f, 0.03f, -0.18f) * Ramp(t, 0.0f, 0.15f) *
                               (1.0f - Ramp(t, 0.6f, 1.0f));
                p.heldL = bowUp;
                // The arrow stays for the first twentieth of the release and is then hidden.
                p.showHeldR = nock || t < 0.05f;
                p.torsoYaw = -18.0f;
                // Turns the head against the torso's -18 degrees, leaving the face only 4 degrees
                // off the front.
                p.headYaw = 14.0f;
                p.headPitch = 10.0f;
                p.torsoPitch = 6.0f;
            } else {
                p.handL = {-0.3f, 0.02f, 0.1f};
                p.heldL = LookMatrix(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0.3f));
                p.showHeldR = false;
            }
            // The small z term gives normalize a direction even when both hands are at the same
            // point.
            const glm::vec3 arrowDir = glm::normalize(p.handL - p.handR + glm::vec3(0, 0, 1e-4f));
            // The tail sits in the drawing hand (the arrow mesh is scaled to 0.6 of its 1.6).
            p.heldR = LookMatrix(arrowDir, glm::vec3(0, 1, 0)) * Translate({0, 0, 0.47f});
        } else if (spear) {
            const bool attack = motion == Motion::SpearThrust;
            const bool ready = attack || motion == Motion::SpearReady;
            const glm::vec3 down = glm::normalize(glm::vec3(0.0f, -0.45f, 1.0f));
            if (ready) {
                float thrust = 0.0f;
                if (attack) {
                    // The wind-up drives thrust to -0.35 at t = 0.25, pulling the hand back about
                    // 0.15. At 0.5 thrust is 1, putting the hand 0.42 forward, and it returns to 0
                    // between 0.6 and 1. Hips and torso follow the same value, so the whole body
                    // leans into the blow.
                    thrust = Ramp(t, 0.25f, 0.5f) * (1.0f - Ramp(t, 0.6f, 1.0f));
                    const float windup = Ramp(t, 0.0f, 0.25f) * (1.0f - Ramp(t, 0.25f, 0.45f));
                    thrust -= 0.35f * windup;
                }
                p.handR = glm::vec3(0.2f, 0.22f, 0.08f) + down * (0.42f * thrust);
                p.handL = {-0.26f, 0.3f, 0.28f};
                p.heldR = LookMatrix(down, glm::vec3(0, 1, 0));
                // LookMatrix with these arguments is the identity, so what remains is the quarter
                // turn, which points the item's +z along the torso's +x.
                p.heldL =
                    LookMatrix(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)) * Rot(90.0f, {0, 1, 0});
                p.hipsOffset.z += 0.12f * thrust;
                p.torsoPitch = 8.0f + 14.0f * thrust;
                p.footL.z += 0.18f;
                p.footR.z -= 0.14f;
                p.headPitch = 12.0f;
            } else {
                p.handR = {0.3f, 0.1f, 0.12f};
                p.heldR = LookMatrix(glm::vec3(0, 1, 0.05f), glm::vec3(0, 0, 1));
                p.handL = {-0.32f, 0.28f, 0.12f};
                p.heldL =
                    LookMatrix(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)) * Rot(90.0f, {0, 1, 0});
            }
        }
    }

    // ---- Joint matrices ----
    const glm::mat4 root = Rot(p.fall, {1, 0, 0});
    // The fall is outermost and turns about the model's origin at the ground, so the figure
    // topples as one piece.
    const glm::mat4 hips = root * Translate(glm::vec3(0, kHumanHipHeight, 0) + p.hipsOffset) *
                           Rot(p.hipsYaw, {0, 1, 0});
    const glm::mat4 torso = hips * Rot(p.torsoYaw, {0, 1, 0}) * Rot(p.torsoPitch, {1, 0, 0}) *
                            Rot(p.torsoRoll, {0, 0, 1});
    // Drops the translation. The torso matrix holds no scale, so a pure rotation is left for
    // directions and held items.
    const glm::mat4 torsoRot = glm::mat4(glm::mat3(torso));
    glm::vec3 handEnd[2], elbow[2], ankle[2], knee[2];
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        const glm::vec3 shoulder = Point(torso, {0.25f * sx, 0.46f, 0.0f});
        const glm::vec3 target = Point(torso, side == 0 ? p.handL : p.handR);
        // The pole points backwards, outwards and a little down in the torso's frame, so the
        // elbows stay behind the body however it turns.
        elbow[side] = SolveTwoBone(shoulder, target, 0.3f, 0.27f,
                                   glm::vec3(torsoRot * glm::vec4(sx * 0.6f, -0.3f, -1.0f, 0.0f)),
                                   &handEnd[side]);
        const glm::vec3 hipJoint = Point(hips, {0.11f * sx, 0.0f, 0.0f});
        // Foot targets hang on the root, not the hips, so bobbing or lunging hips bend the knees
        // instead of dragging the feet.
        const glm::vec3 footTarget = Point(root, side == 0 ? p.footL : p.footR);
        knee[side] =
            SolveTwoBone(hipJoint, footTarget, 0.45f, 0.43f,
                         glm::vec3(root * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)), &ankle[side]);
    }
    const glm::vec3 fwd = glm::vec3(torsoRot * glm::vec4(0, 0, 1, 0));
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        glm::mat4& m = out[i];
        switch (part.role) {
            case kHips:
                m = hips;
                break;
            case kTorso:
                m = torso * Scale(part.scale);
                break;
            case kHead:
                // The part's scale comes last, so it resizes the mesh without moving the neck or
                // skewing the turns.
                m = torso * Translate(part.offset) * Rot(p.headYaw, {0, 1, 0}) *
                    Rot(p.headPitch, {1, 0, 0}) * Rot(p.headRoll, {0, 0, 1}) * Scale(part.scale);
                break;
            case kSkirt:
                m = hips * Rot(p.skirtSway, {0, 0, 1}) * Scale(part.scale);
                break;
            case kUpperArmL:
            case kUpperArmR: {
                const int side = part.role == kUpperArmL ? 0 : 1;
                const glm::vec3 shoulder =
                    Point(torso, {0.25f * (side == 0 ? -1.0f : 1.0f), 0.46f, 0.0f});
                // Only scale.x is used, as the limb's radius; the length comes from the distance
                // between the joints. The shoulder must equal the one the elbow was solved from,
                // or the arm would come away from it.
                m = Segment(shoulder, elbow[side], fwd, part.scale.x, false);
                break;
            }
            case kForearmL:
            case kForearmR: {
                const int side = part.role == kForearmL ? 0 : 1;
                m = Segment(elbow[side], handEnd[side], fwd, part.scale.x, false);
                break;
            }
            case kThighL:
            case kThighR: {
                const int side = part.role == kThighL ? 0 : 1;
                const glm::vec3 hipJoint =
                    Point(hips, {0.11f * (side == 0 ? -1.0f : 1.0f), 0.0f, 0.0f});
                m = Segment(hipJoint, knee[side], fwd, part.scale.x, false);
                break;
            }
            case kShinL:
            case kShinR: {
                const int side = part.role == kShinL ? 0 : 1;
                m = Segment(knee[side], ankle[side], fwd, part.scale.x, false);
                break;
            }
            case kHeldLeft:
                m = Translate(handEnd[0]) * torsoRot * p.heldL * Scale(part.scale);
                break;
            case kHeldRight:
                // A zero matrix collapses the mesh to a single point, so nothing is drawn while
                // the part keeps its slot in the output.
                m = p.showHeldR ? Translate(handEnd[1]) * torsoRot * p.heldR * Scale(part.scale)
                                : glm::mat4(0.0f);
                break;
            default: {
                // Hands and boots ride on the ends of their limbs.
                const ModelPart& parent = model.parts[static_cast<std::size_t>(part.parent)];
                glm::vec3 at;
                glm::mat4 turn = torsoRot;
                if (parent.role == kForearmL) {
                    at = handEnd[0];
                } else if (parent.role == kForearmR) {
                    at = handEnd[1];
                } else {
                    at = parent.role == kShinL ? ankle[0] : ankle[1];
                    // Boots follow the fall and the hips' yaw but not the torso, so the soles stay
                    // level when the figure leans.
                    turn = root * Rot(p.hipsYaw, {0, 1, 0});
                }
                m = Translate(at) * turn * Scale(part.scale);
                break;
            }
        }
    }
}

}  // namespace

// ---- Public ----

glm::vec3 SolveTwoBone(glm::vec3 root, glm::vec3 target, float a, float b, glm::vec3 pole,
                       glm::vec3* end) {
    // Returns the middle joint of a two-bone chain by the law of cosines, and writes the point the
    // chain really reaches to `end` when that isn't null.
    glm::vec3 d = target - root;
    float dist = glm::length(d);
    const glm::vec3 axis = dist > 1e-6f ? d / dist : glm::vec3(0, -1, 0);
    // Keeps the distance where a triangle with sides a and b exists. For 0.3 and 0.27 that is
    // 0.0301 to 0.5699; the margin also keeps the divisor below above zero when both bones are
    // equally long.
    dist = std::clamp(dist, std::abs(a - b) + 1e-4f, a + b - 1e-4f);
    if (end) *end = root + axis * dist;
    // With a = 3, b = 4 and a distance of 5, the cosine is (9 + 25 - 16) / 30 = 0.6 and the sine
    // 0.8, so the joint sits 1.8 along the axis and 2.4 to its side.
    const float cosA = std::clamp((a * a + dist * dist - b * b) / (2.0f * a * dist), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    // Removing the part of the pole along the axis leaves a perpendicular bend; otherwise the
    // bones would not keep their lengths.
    glm::vec3 bend = pole - axis * glm::dot(pole, axis);
    // A pole along the axis says nothing about the bend, so a perpendicular is built from x, or
    // from z when the axis is x itself.
    if (glm::length(bend) < 1e-6f) {
        bend = glm::cross(axis, glm::vec3(1, 0, 0));
        if (glm::length(bend) < 1e-6f) bend = glm::cross(axis, glm::vec3(0, 0, 1));
    }
    bend = glm::normalize(bend);
    return root + axis * (a * cosA) + bend * (a * sinA);
}

// ---- Tables ----

namespace {

struct MotionInfo {
    Motion motion;
    std::string_view name;
    Rig rig;  // Static: every rig
};

// The first entry must remain Stand, because InfoOf falls back to it. A motion missing here would
// be named "Stand" and accepted by every rig.
constexpr MotionInfo kMotions[] = {
    {Motion::Stand, "Stand", Rig::Static},
    {Motion::Crawl, "Crawl", Rig::Crawler},
    {Motion::Strike, "Strike", Rig::Crawler},
    {Motion::Bite, "Bite", Rig::Crawler},
    {Motion::Curl, "Curl", Rig::Crawler},
    {Motion::Stroll, "Stroll", Rig::Humanoid},
    {Motion::Flee, "Flee", Rig::Humanoid},
    {Motion::Shamble, "Shamble", Rig::Humanoid},
    {Motion::Limp, "Limp", Rig::Humanoid},
    {Motion::Fall, "Fall", Rig::Humanoid},
    {Motion::BowLowered, "BowLowered", Rig::Humanoid},
    {Motion::BowDraw, "BowDraw", Rig::Humanoid},
    {Motion::BowRelease, "BowRelease", Rig::Humanoid},
    {Motion::SpearRest, "SpearRest", Rig::Humanoid},
    {Motion::SpearReady, "SpearReady", Rig::Humanoid},
    {Motion::SpearThrust, "SpearThrust", Rig::Humanoid},
    {Motion::Open, "Open", Rig::Gate},
    {Motion::Close, "Close", Rig::Gate},
};

const MotionInfo& InfoOf(Motion motion) {
    for (const MotionInfo& m : kMotions) {
        if (m.motion == motion) return m;
    }
    return kMotions[0];
}

}  // namespace

std::string_view MotionName(Motion motion) {
    return InfoOf(motion).name;
}

bool RigHasMotion(Rig rig, Motion motion) {
    const Rig own = InfoOf(motion).rig;
    // Motions listed under Static suit every rig: Stand passes for a gate, while Strike passes
    // only for a crawler.
    return own == Rig::Static || own == rig;
}

std::string_view RigName(Rig rig) {
    switch (rig) {
        case Rig::Crawler:
            return "Crawler";
        case Rig::Humanoid:
            return "Humanoid";
        case Rig::Gate:
            return "Gate";
        case Rig::Spinner:
            return "Spinner";
        case Rig::Static:
            break;
    }
    return "Static";
}

// Returns a pointer into the table's own list, so it is valid only while that list is unchanged;
// null means the state isn't listed.
const Motion* PoseTable::Find(std::string_view state) const {
    for (const auto& [name, motion] : states) {
        if (name == state) return &motion;
    }
    return nullptr;
}

// Never fails as a whole: entries that don't fit are logged and left out. The list is taken by
// value so the names can be moved into the table.
PoseTableRef MakePoseTable(Rig rig, std::vector<std::pair<std::string, Motion>> states) {
    auto table = std::make_shared<PoseTable>();
    table->rig = rig;
    for (auto& [name, motion] : states) {
        if (!RigHasMotion(rig, motion)) {
            LogError("pose table: the " + std::string(RigName(rig)) + " rig has no motion " +
                     std::string(MotionName(motion)) + " for the state \"" + name +
                     "\"; the state stands");
            continue;
        }
        // Must come before the move below, which empties `name`.
        if (table->Find(name)) {
            LogError("pose table: the state \"" + name +
                     "\" is listed twice; its first motion is kept");
            continue;
        }
        table->states.emplace_back(std::move(name), motion);
    }
    return table;
}

PoseInput PoseInputFrom(const Animator& animator, const PoseTable& table, float clockTime) {
    PoseInput in;
    const Motion* motion = table.Find(animator.currentStateName());
    // A state the table lacks, including one dropped by MakePoseTable, simply stands.
    in.motion = motion ? *motion : Motion::Stand;
    in.normalizedTime = animator.normalizedTime();
    in.stateTime = animator.stateTime();
    in.clipLength = animator.currentState().clip.length;
    in.time = clockTime;
    // The seed and moveSpeed aren't set here, so a caller that wants varied gaits or walking
    // archers fills them in afterwards.
    return in;
}

void PoseModel(const Model& model, const PoseInput& input, std::vector<glm::mat4>& out) {
    // The rig functions write by part index, so the output must have its full size before they
    // run.
    out.assign(model.parts.size(), glm::mat4(1.0f));
    switch (model.rig) {
        case Rig::Crawler:
            PoseCrawler(model, input, out);
            return;
        case Rig::Humanoid:
            PoseHumanoid(model, input, out);
            return;
        case Rig::Gate: {
            const float t = Smooth(std::clamp(input.normalizedTime, 0.0f, 1.0f));
            // Closing plays the opening backwards, and other motions keep the gate shut. Halfway
            // through either, the leaves stand at 52.5 degrees.
            const float open = input.motion == Motion::Open
                                   ? t
                                   : (input.motion == Motion::Close ? 1.0f - t : 0.0f);
            for (std::size_t i = 0; i < model.parts.size(); ++i) {
                // The leaf with role 0 turns the opposite way to the rest, so the two halves swing
                // apart.
                const float sign = model.parts[i].role == 0 ? -1.0f : 1.0f;
                out[i] = Rot(sign * 105.0f * open, {0, 1, 0}) * Scale(model.parts[i].scale);
            }
            return;
        }
        case Rig::Spinner:
            for (std::size_t i = 0; i < model.parts.size(); ++i) {
                // 120 degrees per unit of clock time makes a full turn every 3; fmod hands the
                // rotation an angle below a full circle.
                out[i] = Rot(std::fmod(input.time * 120.0f, 360.0f), {0, 1, 0}) *
                         Scale(model.parts[i].scale);
            }
            return;
        case Rig::Static:
            break;
    }
    // Static models: parts at their rest placement down the parent chain.
    std::vector<glm::mat4> joints(model.parts.size(), glm::mat4(1.0f));
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        const glm::mat4 local = Translate(part.offset) * glm::mat4_cast(part.rotation);
        // Parents must come before their children in the part list, since a later parent's joint
        // would still be the identity here.
        joints[i] =
            part.parent >= 0 ? joints[static_cast<std::size_t>(part.parent)] * local : local;
        // Scale goes only into the drawn matrix, not the joint, so children don't inherit it.
        out[i] = joints[i] * Scale(part.scale);
    }
}

}  // namespace hk
