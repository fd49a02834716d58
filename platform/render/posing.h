#pragma once
// Procedural posing: a model's parts placed from its animator's current state and clip time.
// No keyframes: each rig (spider, humanoid, gate, indicator) has a few hand-made motions, picked
// by words in the animator's state name (case does not matter):
//
//   spider    "attack" (a name that also holds "2" or "bite" bites, else the front legs strike),
//             "death" / "dead" / "die" (legs curl up), "idle", anything else walks; one loop of
//             the clip is one gait cycle, so a walk state sped by "walkingSpeed" steps faster
//   humanoid  "walk" / "run", "panic" (or the bool "Panicked" set), "nock" / "draw" / "aim",
//             "fire" / "shoot" / "release", "ready" / "guard", "attack" / "thrust" / "strike",
//             "death" / "dead" / "die", anything else idles (and walks while the node moves)
//   gate      "open" swings the leaf open over the clip, "close" (or anything else) shut
//   indicator turns slowly about its up axis
//
// Poses depend only on their input, so a paused clock freezes them and a replay repeats them.

#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "platform/render/model.h"

namespace hk {

class Animator;

struct PoseInput {
    std::string_view state;       // the animator's current state ("" without an animator)
    float normalizedTime = 0.0f;  // clip loops played in the state (speed already applied)
    float stateTime = 0.0f;       // seconds played in the state (speed already applied)
    float clipLength = 1.0f;      // seconds of the state's clip
    float time = 0.0f;            // the clock (game or unscaled) for idle breathing and spinning
    float moveSpeed = 0.0f;       // how fast the node moves, model units per second
    bool panicked = false;        // the bool "Panicked"
    int walkStyle = 0;            // the integer "WalkStyle"
    uint32_t seed = 0;            // per-node variation, so a crowd does not move in lockstep
};

/// Fills a pose input from an animator (state, times, parameters the rigs read).
PoseInput PoseInputFrom(const Animator& animator, float clockTime);

/// The model-space matrix of every part (scale included) for this input; parts without a mesh
/// get their joint matrix. `out` is resized to the part count.
void PoseModel(const Model& model, const PoseInput& input, std::vector<glm::mat4>& out);

/// Two-bone reach: from `root` towards `target` with segment lengths a and b, bending towards
/// `pole`. Gives the middle joint; `end` is where the chain ends (the target, or as near as the
/// lengths allow).
glm::vec3 SolveTwoBone(glm::vec3 root, glm::vec3 target, float a, float b, glm::vec3 pole,
                       glm::vec3* end);

}  // namespace hk
