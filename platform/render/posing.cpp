/*
 * Turns a model and the current moment of its animation into one matrix per part. PoseModel sizes
 * the output and picks a routine by rig; for crawlers, people and gates that routine fills a pose,
 * lets the input's motion change it, then places the parts from it. Motions therefore write only
 * body turns and hand or foot targets, and SolveTwoBone finds the knees and elbows. Motions live
 * in one shared library, pose tables map animator state names to them, and PoseInputFrom joins the
 * two for a frame. A state without a usable motion falls back to the rig's standing pose.
 */
#include "platform/render/posing.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/core/log.h"

#include "platform/render/model_build.h"
#include "platform/ui/animator.h"

namespace hk {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

glm::vec3 Point(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

/// A segment mesh placed from `from` to `to`. The mesh runs along +x (crawler legs) or along -y
/// (people's limbs) for length 1; `hint` fixes its twist; `radius` scales across it.
glm::mat4 Segment(glm::vec3 from, glm::vec3 to, glm::vec3 hint, float radius, bool alongX) {
    glm::vec3 dir = to - from;
    float len = glm::length(dir);
    if (len < 1e-6f) {
        dir = glm::vec3(0, -1, 0);
        len = 1e-6f;
    }
    const glm::vec3 a = dir / len;
    glm::vec3 side = glm::cross(a, hint);
    // The hint gives no sideways direction when the segment runs along it, so z and then x stand
    // in; no direction is parallel to both.
    if (glm::length(side) < 1e-5f) side = glm::cross(a, glm::vec3(0, 0, 1));
    if (glm::length(side) < 1e-5f) side = glm::cross(a, glm::vec3(1, 0, 0));
    side = glm::normalize(side);
    const glm::vec3 other = glm::cross(side, a);
    glm::mat4 m(1.0f);
    // Both layouts keep the three columns right-handed, so a placed mesh is never mirrored and its
    // triangles keep their winding. Only the lengthwise column carries the length; the other two
    // carry the radius.
    if (alongX) {
        m[0] = glm::vec4(a * len, 0);
        m[1] = glm::vec4(other * radius, 0);
        m[2] = glm::vec4(side * radius, 0);
    } else {
        m[0] = glm::vec4(side * radius, 0);
        m[1] = glm::vec4(-a * len, 0);
        m[2] = glm::vec4(-other * radius, 0);
    }
    m[3] = glm::vec4(from, 1);
    return m;
}

// ---- Crawler ----

/// Standing by: the body breathes up and down and now and then a foot shifts.
void CrawlerStand(const PoseInput& in, CrawlerPose& p) {
    // The seed shifts the breathing so that crawlers with different seeds need not rise and fall
    // together.
    const float seedPhase = Hash01(in.seed) * 0.37f;
    p.lift = 0.12f * std::sin(in.time * 2.0f + seedPhase * kTau);
    for (std::size_t i = 0; i < p.feet.size(); ++i) {
        // Only the top of the sine lifts a foot: at a sine of 1 the rise is 0.25 * 0.3 * 4 = 0.3,
        // and at 0.7 or below the foot rests. The 1.7 step per leg keeps the feet from shifting
        // all at once.
        p.feet[i].y +=
            0.25f * std::max(0.0f, std::sin(in.time * 1.3f + static_cast<float>(i) * 1.7f) - 0.7f) *
            4.0f;
    }
}

/// The body placed by the pose, and each leg reaching its foot from its hip.
void PlaceCrawler(const Model& model, const CrawlerPose& p, std::vector<glm::mat4>& out) {
    // Pitch and roll turn about the pivot rather than the model's origin; lift and lunge then move
    // the turned body.
    const glm::mat4 body = Translate(glm::vec3(0, p.lift, p.lunge)) * Translate(kCrawlerPivot) *
                           RotationMatrix(p.pitch, {1, 0, 0}) * RotationMatrix(p.roll, {0, 0, 1}) *
                           Translate(-kCrawlerPivot);
    const int legCount = static_cast<int>(model.legs.size());
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        if (part.role == crawler_joint::kBody) {
            out[i] = body * Scale(part.scale);
            continue;
        }
        // A role encodes both bone and leg: kFemur plus the leg's index, or kTibia plus the index.
        const bool femur = part.role >= crawler_joint::kFemur && part.role < crawler_joint::kTibia;
        const int leg = part.role - (femur ? crawler_joint::kFemur : crawler_joint::kTibia);
        // A role that matches no leg of the rig rides rigidly with the body.
        if (leg < 0 || leg >= legCount) {
            out[i] = body;
            continue;
        }
        const LegRig& rig = model.legs[static_cast<std::size_t>(leg)];
        // The hip moves with the body, but the foot target is already in model space. That is what
        // keeps feet planted while the body breathes or leans.
        const glm::vec3 hip = Point(body, rig.hip);
        const glm::vec3 outward =
            glm::normalize(glm::vec3(rig.foot.x - rig.hip.x, 0.0f, rig.foot.z - rig.hip.z));
        glm::vec3 end;
        // Femur and tibia parts each run this same solve, so both get the same knee and meet
        // there. The pole bends the knee upwards and slightly outwards. The tibia stops at the
        // reachable end, which falls short of a foot that is too far away.
        const glm::vec3 knee = SolveTwoBone(hip, p.feet[static_cast<std::size_t>(leg)], rig.femur,
                                            rig.tibia, glm::vec3(0, 1, 0) + outward * 0.3f, &end);
        const float r = rig.thickness * (femur ? 1.0f : 0.75f);
        out[i] = femur ? Segment(hip, knee, glm::vec3(0, 1, 0), r, true)
                       : Segment(knee, end, glm::vec3(0, 1, 0), r, true);
    }
}

void PoseCrawler(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    CrawlerPose p;
    p.feet.reserve(model.legs.size());
    // Feet start at the rig's rest positions, so a motion can offset them instead of placing them
    // from nothing.
    for (const LegRig& leg : model.legs) p.feet.push_back(leg.foot);
    // The slot is tested as well as the motion, because Stand carries no pose function at all. A
    // crawler motion replaces the standing pose and is not added to it.
    if (in.motion && in.motion->crawler) {
        in.motion->crawler(model, in, p);
    } else {
        CrawlerStand(in, p);
    }
    // A motion gets the vector itself and may change its length; PlaceCrawler indexes it by leg,
    // so the count is restored here.
    p.feet.resize(model.legs.size(), glm::vec3(0.0f));
    PlaceCrawler(model, p, out);
}

// ---- Humanoid ----

/// Where a person's joints are for a pose, in model space.
struct HumanoidJoints {
    glm::mat4 root{1.0f}, hips{1.0f}, torso{1.0f};
    glm::mat4 torsoTurn{1.0f};  // the torso's rotation alone
    glm::vec3 forward{0.0f};    // the torso's front, which the limbs' twist follows
    // Index 0 is the left side, at negative x, and 1 the right.
    glm::vec3 shoulder[2], elbow[2], hand[2];
    glm::vec3 hip[2], knee[2], ankle[2];
};

/// The figure's breath, which every motion starts from.
HumanoidPose BreathingPose(const PoseInput& in) {
    // The result is a starting point: a motion that adds to its fields keeps the breath, one that
    // assigns them drops it.
    const float breathe = std::sin(in.time * 1.7f + Hash01(in.seed) * kTau);
    HumanoidPose p;
    p.hipsOffset.y = 0.008f * breathe;
    p.handL.y += 0.01f * breathe;
    p.handR.y += 0.01f * breathe;
    return p;
}

/// Body frames from the pose's turns, then each arm reaching its hand and each leg its foot.
HumanoidJoints SolveHumanoid(const HumanoidPose& p) {
    HumanoidJoints j;
    // Falling turns the whole figure about the model's origin, not about the hips.
    j.root = RotationMatrix(p.fall, {1, 0, 0});
    j.hips = j.root * Translate(glm::vec3(0, kHumanHipHeight, 0) + p.hipsOffset) *
             RotationMatrix(p.hipsYaw, {0, 1, 0});
    // The torso hangs from the hips, so hipsYaw turns it too and torsoYaw comes on top.
    j.torso = j.hips * RotationMatrix(p.torsoYaw, {0, 1, 0}) *
              RotationMatrix(p.torsoPitch, {1, 0, 0}) * RotationMatrix(p.torsoRoll, {0, 0, 1});
    j.torsoTurn = glm::mat4(glm::mat3(j.torso));
    j.forward = glm::vec3(j.torsoTurn * glm::vec4(0, 0, 1, 0));
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        j.shoulder[side] = Point(j.torso, {0.25f * sx, 0.46f, 0.0f});
        // Hand targets are in the torso's frame, so the arms follow when the torso turns or leans.
        const glm::vec3 target = Point(j.torso, side == 0 ? p.handL : p.handR);
        // The pole points outwards, down and back, which is where the elbow goes. The arm reaches
        // just under 0.3 + 0.27 = 0.57; a farther target leaves the hand short of it, in the same
        // direction.
        j.elbow[side] = SolveTwoBone(
            j.shoulder[side], target, 0.3f, 0.27f,
            glm::vec3(j.torsoTurn * glm::vec4(sx * 0.6f, -0.3f, -1.0f, 0.0f)), &j.hand[side]);
        j.hip[side] = Point(j.hips, {0.11f * sx, 0.0f, 0.0f});
        // Foot targets are in the root's frame, not the hips', so the hips can sway and bob over
        // planted feet; only a fall carries the feet along.
        const glm::vec3 footTarget = Point(j.root, side == 0 ? p.footL : p.footR);
        j.knee[side] =
            SolveTwoBone(j.hip[side], footTarget, 0.45f, 0.43f,
                         glm::vec3(j.root * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)), &j.ankle[side]);
    }
    return j;
}

/// One part's matrix: the body's frames, the limbs as segments between their joints, the held
/// meshes in the fists, and hands and boots on the ends of their limbs.
glm::mat4 PlaceHumanoidPart(const Model& model, const ModelPart& part, const HumanoidPose& p,
                            const HumanoidJoints& j) {
    using namespace human_joint;
    const glm::vec3 fwd = j.forward;
    switch (part.role) {
        case kHips:
            return j.hips;
        case kTorso:
            return j.torso * Scale(part.scale);
        case kHead:
            return j.torso * Translate(part.offset) * RotationMatrix(p.headYaw, {0, 1, 0}) *
                   RotationMatrix(p.headPitch, {1, 0, 0}) * RotationMatrix(p.headRoll, {0, 0, 1}) *
                   Scale(part.scale);
        case kSkirt:
            return j.hips * RotationMatrix(p.skirtSway, {0, 0, 1}) * Scale(part.scale);
        case kUpperArmL:
        case kUpperArmR: {
            const int side = part.role == kUpperArmL ? 0 : 1;
            // Just scale.x is used, as the limb's radius; its length comes from the joints.
            return Segment(j.shoulder[side], j.elbow[side], fwd, part.scale.x, false);
        }
        case kForearmL:
        case kForearmR: {
            const int side = part.role == kForearmL ? 0 : 1;
            return Segment(j.elbow[side], j.hand[side], fwd, part.scale.x, false);
        }
        case kThighL:
        case kThighR: {
            const int side = part.role == kThighL ? 0 : 1;
            return Segment(j.hip[side], j.knee[side], fwd, part.scale.x, false);
        }
        case kShinL:
        case kShinR: {
            const int side = part.role == kShinL ? 0 : 1;
            return Segment(j.knee[side], j.ankle[side], fwd, part.scale.x, false);
        }
        case kHeldLeft:
            // A held mesh sits at the hand but takes its turn from the torso and the pose, not
            // from the forearm.
            return Translate(j.hand[0]) * j.torsoTurn * p.heldL * Scale(part.scale);
        case kHeldRight:
            // The zero matrix collapses a hidden mesh to nothing, so the output still has one
            // matrix per part.
            return p.showHeldR ? Translate(j.hand[1]) * j.torsoTurn * p.heldR * Scale(part.scale)
                               : glm::mat4(0.0f);
        default: {
            // Roles not named above must have a valid parent. A forearm's child is placed as a
            // hand; any other is placed as a boot, on the left ankle under kShinL and otherwise on
            // the right.
            const ModelPart& parent = model.parts[static_cast<std::size_t>(part.parent)];
            if (parent.role == kForearmL || parent.role == kForearmR) {
                return Translate(j.hand[parent.role == kForearmL ? 0 : 1]) * j.torsoTurn *
                       Scale(part.scale);
            }
            const glm::vec3 at = parent.role == kShinL ? j.ankle[0] : j.ankle[1];
            // Boots follow the root and the hips' yaw rather than the shin, so they stay level
            // while the leg swings.
            return Translate(at) * (j.root * RotationMatrix(p.hipsYaw, {0, 1, 0})) *
                   Scale(part.scale);
        }
    }
}

void PoseHumanoid(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    HumanoidPose p = BreathingPose(in);
    if (in.motion && in.motion->humanoid) {
        in.motion->humanoid(in, p);
    } else {
        HumanoidStand(in, p);
    }
    const HumanoidJoints joints = SolveHumanoid(p);
    for (std::size_t i = 0; i < model.parts.size(); ++i)
        out[i] = PlaceHumanoidPart(model, model.parts[i], p, joints);
}

// ---- Gate, spinner, static ----

void PoseGate(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    GatePose p;
    // Without a gate motion the pose keeps its default opening.
    if (in.motion && in.motion->gate) in.motion->gate(in, p);
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        // The leaves swing in opposite directions: with open at 0.5, role 0 turns by -52.5 degrees
        // and the other by 52.5.
        const float sign = model.parts[i].role == 0 ? -1.0f : 1.0f;
        out[i] = RotationMatrix(sign * 105.0f * p.open, {0, 1, 0}) * Scale(model.parts[i].scale);
    }
}

void PoseSpinner(const Model& model, const PoseInput& in, std::vector<glm::mat4>& out) {
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        // One turn takes 3 units of time: at time 4 the angle is 480, wrapped to 120 degrees.
        out[i] = RotationMatrix(std::fmod(in.time * 120.0f, 360.0f), {0, 1, 0}) *
                 Scale(model.parts[i].scale);
    }
}

/// Parts at their rest placement down the parent chain.
void PoseStatic(const Model& model, std::vector<glm::mat4>& out) {
    std::vector<glm::mat4> joints(model.parts.size(), glm::mat4(1.0f));
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        const glm::mat4 local = Translate(part.offset) * glm::mat4_cast(part.rotation);
        // A parent must come before its children in the parts list, or they would build on the
        // identity. Scale is left out of the stored joints, so a part's scale does not stretch its
        // children.
        joints[i] =
            part.parent >= 0 ? joints[static_cast<std::size_t>(part.parent)] * local : local;
        out[i] = joints[i] * Scale(part.scale);
    }
}

// ---- The library ----

/// Every motion, at a fixed address for as long as the program runs.
std::deque<Motion>& Library() {
    // References to motions are handed out and kept in pose tables. A deque grown at the end
    // leaves them valid, where a vector would move its elements. Stand goes in first because
    // Stand() returns the front.
    static std::deque<Motion> motions = [] {
        std::deque<Motion> m;
        m.push_back(Motion{"Stand", Rig::Static, nullptr, nullptr, nullptr});
        return m;
    }();
    return motions;
}

const Motion& Register(Motion motion) {
    // Names are unique across all rigs, so a clash returns the earlier motion, which may belong to
    // another rig.
    if (const Motion* existing = FindMotion(motion.name)) {
        LogError("motion library: a motion named \"" + motion.name +
                 "\" is there already; the second is refused and the first stays");
        return *existing;
    }
    return Library().emplace_back(std::move(motion));
}

}  // namespace

// ---- For writing motions ----

glm::mat4 LookMatrix(glm::vec3 forward, glm::vec3 up) {
    const glm::vec3 f = glm::normalize(forward);
    // The columns are right, up and forward: forward +z with up +y gives the identity. The forward
    // vector must not be zero. The given up is only a guide and is squared off below; when it lies
    // along forward, x helps to find the right instead.
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-5f) r = glm::cross(glm::vec3(1, 0, 0), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r, 0);
    m[1] = glm::vec4(u, 0);
    m[2] = glm::vec4(f, 0);
    return m;
}

float HumanoidWalk(const PoseInput& in, HumanoidPose& p, float cadence, float stride, float lift,
                   float drag) {
    // Phase counts whole walk cycles and is not wrapped; the caller gets it back to time its own
    // movements to the steps.
    const float phase = in.time * cadence + Hash01(in.seed);
    // The feet step along z, the right one shorter and lower as it drags.
    for (int side = 0; side < 2; ++side) {
        // The right foot runs half a cycle behind the left, so one is on the ground while the
        // other swings.
        const float lp = Fract(phase + (side == 0 ? 0.0f : 0.5f));
        float z, y = 0.0f;
        if (lp < 0.5f) {
            // On the ground the foot slides back at a steady rate: with a stride of 0.4 it goes
            // from 0.2 to -0.2 in half a cycle.
            z = stride * (0.5f - lp * 2.0f);
        } else {
            const float sw = (lp - 0.5f) * 2.0f;
            z = stride * (-0.5f + Smooth(sw));
            // The swinging foot is highest midway. A drag of 1 keeps the right foot on the ground
            // and cuts its step to 0.4 of the full one.
            y = std::sin(sw * kPi) * lift * (side == 1 ? 1.0f - drag : 1.0f);
        }
        glm::vec3& f = side == 0 ? p.footL : p.footR;
        f.z += z * (side == 1 ? 1.0f - 0.6f * drag : 1.0f);
        f.y += y;
    }
    // The hips dip twice a cycle, lowest at phase 0 and 0.5 when the feet are farthest apart.
    p.hipsOffset.y += -0.035f * std::cos(phase * 2.0f * kTau);
    const float swing = std::sin(phase * kTau);
    p.handL.z += 0.16f * swing;
    p.handR.z -= 0.16f * swing;
    // This is assigned while the feet, hips and hands are added to, so a motion with its own torso
    // yaw must set it after this call.
    p.torsoYaw = 4.0f * swing;
    return phase;
}

void HumanoidStand(const PoseInput& in, HumanoidPose& p) {
    // At or below this speed the pose stays as the caller prepared it.
    if (in.moveSpeed > 0.15f) HumanoidWalk(in, p, 1.8f, 0.4f, 0.09f, 0.0f);
}

glm::vec3 SolveTwoBone(glm::vec3 root, glm::vec3 target, float a, float b, glm::vec3 pole,
                       glm::vec3* end) {
    glm::vec3 d = target - root;
    float dist = glm::length(d);
    const glm::vec3 axis = dist > 1e-6f ? d / dist : glm::vec3(0, -1, 0);
    // The distance is held just inside what the bones can span, so the triangle below exists and
    // dist is never zero, even for equal bones. Each bone must be longer than 0.0001 for the
    // limits to stay in order.
    dist = std::clamp(dist, std::abs(a - b) + 1e-4f, a + b - 1e-4f);
    if (end) *end = root + axis * dist;
    // The law of cosines gives the angle at the root. For bones 0.3 and 0.27 and a target 0.4
    // away, cosA is about 0.738, so the joint lies 0.221 along the axis and 0.202 towards the
    // pole.
    const float cosA = std::clamp((a * a + dist * dist - b * b) / (2.0f * a * dist), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    // Only the part of the pole at right angles to the axis can steer the bend; a pole along the
    // axis leaves none, hence the substitutes.
    glm::vec3 bend = pole - axis * glm::dot(pole, axis);
    if (glm::length(bend) < 1e-6f) {
        bend = glm::cross(axis, glm::vec3(1, 0, 0));
        if (glm::length(bend) < 1e-6f) bend = glm::cross(axis, glm::vec3(0, 0, 1));
    }
    bend = glm::normalize(bend);
    return root + axis * (a * cosA) + bend * (a * sinA);
}

// ---- The library ----

const Motion& RegisterMotion(std::string_view name, CrawlerMotion pose) {
    // Each overload fills the slot of its own rig, the one that rig's pose routine tests before
    // calling.
    return Register(Motion{std::string(name), Rig::Crawler, pose, nullptr, nullptr});
}

const Motion& RegisterMotion(std::string_view name, HumanoidMotion pose) {
    return Register(Motion{std::string(name), Rig::Humanoid, nullptr, pose, nullptr});
}

const Motion& RegisterMotion(std::string_view name, GateMotion pose) {
    return Register(Motion{std::string(name), Rig::Gate, nullptr, nullptr, pose});
}

const Motion* FindMotion(std::string_view name) {
    for (const Motion& m : Library()) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

std::vector<const Motion*> Motions() {
    // Pointers are listed in order of registration, Stand first; motions registered later are not
    // in a list already taken.
    std::vector<const Motion*> all;
    for (const Motion& m : Library()) all.push_back(&m);
    return all;
}

const Motion& Stand() {
    return Library().front();
}

bool RigHasMotion(Rig rig, const Motion& motion) {
    // A Static motion suits every rig, since it has no pose function and each rig then uses its
    // own fallback.
    return motion.rig == Rig::Static || motion.rig == rig;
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

// ---- Tables ----

const Motion* PoseTable::Find(std::string_view state) const {
    for (const auto& [name, motion] : states) {
        if (name == state) return motion;
    }
    return nullptr;
}

PoseTableRef MakePoseTable(Rig rig, std::vector<std::pair<std::string, const Motion*>> states) {
    auto table = std::make_shared<PoseTable>();
    table->rig = rig;
    for (auto& [name, motion] : states) {
        // A refused state is left out of the table, so Find returns null for it and the rig's
        // fallback applies.
        if (!motion || !RigHasMotion(rig, *motion)) {
            LogError("pose table: the " + std::string(RigName(rig)) + " rig has no motion " +
                     (motion ? motion->name : std::string("(none)")) + " for the state \"" + name +
                     "\"; the state stands");
            continue;
        }
        // This comes after the check above, so a refused entry does not block a later, usable one
        // with the same name.
        if (table->Find(name)) {
            LogError("pose table: the state \"" + name +
                     "\" is listed twice; its first motion is kept");
            continue;
        }
        // The name is moved from only here, after the messages that still need it.
        table->states.emplace_back(std::move(name), motion);
    }
    return table;
}

PoseInput PoseInputFrom(const Animator& animator, const PoseTable& table, float clockTime) {
    PoseInput in;
    in.motion = table.Find(animator.currentStateName());
    in.normalizedTime = animator.normalizedTime();
    in.stateTime = animator.stateTime();
    in.clipLength = animator.currentState().clip.length;
    // The clock is separate from the state's time, so breathing and walking do not restart when
    // the state changes. The seed and moveSpeed keep their defaults until the caller sets them.
    in.time = clockTime;
    return in;
}

void PoseModel(const Model& model, const PoseInput& input, std::vector<glm::mat4>& out) {
    // The pose routines write by index and never grow the output, so it must have its full size
    // before they run.
    out.assign(model.parts.size(), glm::mat4(1.0f));
    switch (model.rig) {
        case Rig::Crawler:
            return PoseCrawler(model, input, out);
        case Rig::Humanoid:
            return PoseHumanoid(model, input, out);
        case Rig::Gate:
            return PoseGate(model, input, out);
        case Rig::Spinner:
            return PoseSpinner(model, input, out);
        case Rig::Static:
            break;
    }
    PoseStatic(model, out);
}

}  // namespace hk
