#pragma once
// Procedural posing: a model's parts placed by a motion of its rig, at its animator's clip time.
// No keyframes. The engine keeps the rigs (what a pose of each is, and how it becomes the parts'
// matrices), the two-bone solver and the motion library; content puts its motions in the
// library (RegisterMotion, once each) and a template says which one each of its animator's
// states plays, in a pose table beside the animator graph:
//
//   void PoseCreep(const Model& model, const PoseInput& in, CrawlerPose& pose) { ... }
//   static const Motion& creep = RegisterMotion("Creep", &PoseCreep);
//   root.AddComponent<Animator>(CrawlerAnimations());
//   body->AddComponent<Renderable>("beetle")->pose =
//       MakePoseTable(Rig::Crawler, {{"Walk", &creep}, {"Idle", &Stand()}});
//
// The engine never reads meaning into a state's name: a state the table does not list stands
// (Stand(), the one motion of the engine's own) and is reported once. What a motion sets for
// each rig:
//
//   crawler   CrawlerPose: the body's lift, lunge, pitch and roll about its pivot, and where each
//             foot is; the legs reach their feet by two-bone reach. Standing, a crawler shifts
//             its feet now and then.
//   humanoid  HumanoidPose: hips, torso and head turns, where the hands (in the torso's frame)
//             and the feet are, how the held meshes are turned. A person breathes whatever the
//             motion; standing, it steps while its node moves (HumanoidStand).
//   gate      GatePose: how far the leaf is open. Standing, it is shut.
//   spinner   no motions: it always turns about its up axis.
//
// Poses depend only on their input, so a paused clock freezes them and a replay repeats them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/model.h"

namespace hk {

class Animator;
struct Motion;

/// The rig's name, e.g. "Crawler".
std::string_view RigName(Rig rig);

struct PoseInput {
    const Motion* motion = nullptr;  // what plays; none stands (as Stand() does)
    float normalizedTime = 0.0f;     // clip loops played in the state (speed already applied)
    float stateTime = 0.0f;          // seconds played in the state (speed already applied)
    float clipLength = 1.0f;         // seconds of the state's clip
    float time = 0.0f;               // the clock (game or unscaled) for idle breathing and spinning
    float moveSpeed = 0.0f;          // how fast the node moves, model units per second
    uint32_t seed = 0;               // per-node variation, so a crowd does not move in lockstep
};

// ---- What a motion sets, per rig ----

/// A crawler's pose: the body turned about its pivot (kCrawlerPivot), then moved, and where each
/// foot is (model space, indexed like Model::legs; each starts at its leg's rest foot).
struct CrawlerPose {
    float lift = 0.0f;   // up
    float lunge = 0.0f;  // forward
    float pitch = 0.0f;  // degrees about +x (negative rears the front up)
    float roll = 0.0f;   // degrees about +z
    std::vector<glm::vec3> feet;
};

/// Where a crawler's body turns, in model space.
inline constexpr glm::vec3 kCrawlerPivot{0.0f, 2.5f, -0.5f};

/// A person's pose. Each motion starts from the standing figure with its breath in it.
struct HumanoidPose {
    glm::vec3 hipsOffset{0.0f};
    float hipsYaw = 0.0f, torsoPitch = 0.0f, torsoYaw = 0.0f, torsoRoll = 0.0f;
    float headPitch = 0.0f, headYaw = 0.0f, headRoll = 0.0f;
    glm::vec3 handL{-0.3f, 0.72f, 0.02f}, handR{0.3f, 0.72f, 0.02f};  // in the torso frame
    glm::vec3 footL{-0.12f, 0.09f, 0.0f}, footR{0.12f, 0.09f, 0.0f};  // model space
    glm::mat4 heldL{1.0f}, heldR{1.0f};  // orientation in the torso frame
    bool showHeldR = true;
    float skirtSway = 0.0f;
    float fall = 0.0f;  // degrees fallen backwards about the feet
};

/// A gate leaf's pose.
struct GatePose {
    float open = 0.0f;  // 0 shut, 1 swung fully open
};

using CrawlerMotion = void (*)(const Model& model, const PoseInput& in, CrawlerPose& pose);
using HumanoidMotion = void (*)(const PoseInput& in, HumanoidPose& pose);
using GateMotion = void (*)(const PoseInput& in, GatePose& pose);

// ---- The motion library ----

/// A motion in the library: its name, its rig and how it poses it (the one pointer of its rig
/// is set; the engine's Stand has none and is every rig's).
struct Motion {
    std::string name;
    Rig rig = Rig::Static;  // Static: every rig
    CrawlerMotion crawler = nullptr;
    HumanoidMotion humanoid = nullptr;
    GateMotion gate = nullptr;
};

/// Puts a motion in the library and gives it back; it lives as long as the program. Names are
/// unique: a second motion under a name already there is refused with an error line, and the
/// one already there is given back.
const Motion& RegisterMotion(std::string_view name, CrawlerMotion pose);
const Motion& RegisterMotion(std::string_view name, HumanoidMotion pose);
const Motion& RegisterMotion(std::string_view name, GateMotion pose);
/// The motion of that name, or nullptr when none is registered.
const Motion* FindMotion(std::string_view name);
/// Every motion in the library, in the order they were put in (Stand first).
std::vector<const Motion*> Motions();
/// Standing by, on any rig: the engine's own motion, in the library from the start.
const Motion& Stand();
/// True when the rig has that motion (every rig stands).
bool RigHasMotion(Rig rig, const Motion& motion);

// ---- Pose tables ----

/// Which rig a template's model uses and which motion each of its animator's states plays.
struct PoseTable {
    Rig rig = Rig::Static;
    std::vector<std::pair<std::string, const Motion*>> states;  // animator state name, motion

    /// The state's motion, or nullptr when the table does not list the state.
    const Motion* Find(std::string_view state) const;
};

using PoseTableRef = std::shared_ptr<const PoseTable>;

/// A checked table: a motion the rig does not have (or none), or a state listed twice, is
/// dropped with an error line (the state then stands).
PoseTableRef MakePoseTable(Rig rig, std::vector<std::pair<std::string, const Motion*>> states);

/// Fills a pose input from an animator's clip times and the motion its current state plays
/// (none, so standing, for a state the table does not list).
PoseInput PoseInputFrom(const Animator& animator, const PoseTable& table, float clockTime);

/// The model-space matrix of every part (scale included) for this input; parts without a mesh
/// get their joint matrix. A motion of another rig stands. `out` is resized to the part count.
void PoseModel(const Model& model, const PoseInput& input, std::vector<glm::mat4>& out);

/// Two-bone reach: from `root` towards `target` with segment lengths a and b, bending towards
/// `pole`. Gives the middle joint; `end` is where the chain ends (the target, or as near as the
/// lengths allow).
glm::vec3 SolveTwoBone(glm::vec3 root, glm::vec3 target, float a, float b, glm::vec3 pole,
                       glm::vec3* end);

// ---- For writing motions ----

/// v less its floor: the part of a cycle played.
inline float Fract(float v) {
    return v - std::floor(v);
}

/// Smoothstep of t over [0, 1].
inline float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// 0 → 1 over [a, b], eased.
inline float Ramp(float t, float a, float b) {
    return Smooth((t - a) / std::max(b - a, 1e-6f));
}

/// A rotation by degrees about an axis, as a matrix.
inline glm::mat4 RotationMatrix(float degrees, glm::vec3 axis) {
    return glm::mat4_cast(glm::angleAxis(glm::radians(degrees), axis));
}
/// A rotation whose forward (+z) is `forward`, with `up` as the hint.
glm::mat4 LookMatrix(glm::vec3 forward, glm::vec3 up);

/// Standing by: a person steps in place of a walk while its node moves, else stands still.
void HumanoidStand(const PoseInput& in, HumanoidPose& pose);
/// Walking at `cadence` cycles per clock second: the feet step `stride` long and `lift` high
/// (the right one dragged, by `drag` 0 to 1: lower and shorter), the hips bob and the arms swing
/// against the feet. Gives the walk's phase, in cycles.
float HumanoidWalk(const PoseInput& in, HumanoidPose& pose, float cadence, float stride, float lift,
                   float drag);

}  // namespace hk
