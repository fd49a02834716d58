#pragma once
// Procedural posing: a model's parts placed by a motion of its rig, at its animator's clip time.
// No keyframes: each rig has a few hand-made motions, and a template says which one each of its
// animator's states plays, in a pose table beside the animator graph:
//
//   root.AddComponent<Animator>(CrawlerAnimations());
//   body->AddComponent<Renderable>("beetle")->pose = MakePoseTable(
//       Rig::Crawler, {{"Walk", Motion::Crawl}, {"Attack", Motion::Strike}});
//
// The engine never reads meaning into a state's name: a state the table does not list stands
// (Motion::Stand) and is reported once. Motions of the rigs:
//
//   every rig  Stand: standing by (a crawler shifts its feet, a person breathes and steps while
//              its node moves, a gate is shut); a spinner always turns about its up axis
//   crawler    Crawl (one loop of the clip is one gait cycle, so a state sped up steps faster),
//              Strike (the front legs rise and strike), Bite (a lunge), Curl (dying: legs curl)
//   humanoid   Stroll (a slow walk, looking about), Flee (running, hands up), Shamble and Limp
//              (arms out in front), Fall (dying), BowLowered / BowDraw / BowRelease (a bow in the
//              left hand, the nocked arrow in the right), SpearRest / SpearReady / SpearThrust
//              (a spear in the right hand, a shield in the left); the bow and spear motions step
//              while the node moves
//   gate       Open (the leaf swings open over the clip), Close (it swings shut)
//
// Poses depend only on their input, so a paused clock freezes them and a replay repeats them.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/model.h"

namespace hk {

class Animator;

enum class Motion {
    Stand,
    // crawler
    Crawl,
    Strike,
    Bite,
    Curl,
    // humanoid
    Stroll,
    Flee,
    Shamble,
    Limp,
    Fall,
    BowLowered,
    BowDraw,
    BowRelease,
    SpearRest,
    SpearReady,
    SpearThrust,
    // gate
    Open,
    Close,
};

/// The motion's name as written here, e.g. "Crawl".
std::string_view MotionName(Motion motion);
/// True when the rig has that motion (every rig stands).
bool RigHasMotion(Rig rig, Motion motion);
/// The rig's name, e.g. "Crawler".
std::string_view RigName(Rig rig);

/// Which rig a template's model uses and which motion each of its animator's states plays.
struct PoseTable {
    Rig rig = Rig::Static;
    std::vector<std::pair<std::string, Motion>> states;  // animator state name, motion

    /// The state's motion, or nullptr when the table does not list the state.
    const Motion* Find(std::string_view state) const;
};

using PoseTableRef = std::shared_ptr<const PoseTable>;

/// A checked table: a motion the rig does not have, or a state listed twice, is dropped with an
/// error line (the state then stands).
PoseTableRef MakePoseTable(Rig rig, std::vector<std::pair<std::string, Motion>> states);

struct PoseInput {
    Motion motion = Motion::Stand;
    float normalizedTime = 0.0f;  // clip loops played in the state (speed already applied)
    float stateTime = 0.0f;       // seconds played in the state (speed already applied)
    float clipLength = 1.0f;      // seconds of the state's clip
    float time = 0.0f;            // the clock (game or unscaled) for idle breathing and spinning
    float moveSpeed = 0.0f;       // how fast the node moves, model units per second
    uint32_t seed = 0;            // per-node variation, so a crowd does not move in lockstep
};

/// Fills a pose input from an animator's clip times and the motion its current state plays
/// (Motion::Stand for a state the table does not list).
PoseInput PoseInputFrom(const Animator& animator, const PoseTable& table, float clockTime);

/// The model-space matrix of every part (scale included) for this input; parts without a mesh
/// get their joint matrix. `out` is resized to the part count.
void PoseModel(const Model& model, const PoseInput& input, std::vector<glm::mat4>& out);

/// Two-bone reach: from `root` towards `target` with segment lengths a and b, bending towards
/// `pole`. Gives the middle joint; `end` is where the chain ends (the target, or as near as the
/// lengths allow).
glm::vec3 SolveTwoBone(glm::vec3 root, glm::vec3 target, float a, float b, glm::vec3 pole,
                       glm::vec3* end);

}  // namespace hk
