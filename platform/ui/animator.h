#pragma once
// Animation controllers. A template gives an Animator a shared AnimatorGraph: parameters, states
// (each playing one clip) and transitions. The AnimationSystem advances every animator in the
// frame's animation phase, on scaled time unless the animator is marked unscaledTime.
//
// One animator's step in a frame of dt seconds:
//   1. The first transition, in graph order, whose source is the current state (or any state)
//      and whose conditions hold is taken (exit-time transitions only once their exit point has
//      been reached, see 3). Taking a transition resets the triggers its conditions name and
//      enters the target state at clip time 0. Transitions are instant (no cross-fades).
//   2. The state advances by dt × speed, speed = animator speed × state speed × the state's speed
//      parameter (when it names one); negative speeds count as 0. Events fire once per pass
//      over their time: at entry an event at time 0 fires; then each event whose time t lies in
//      (previous, current] fires, for a looping clip once in every loop the step passes
//      (several loops in one long step fire it several times), for a clip that does not loop only
//      up to its end, where the clip then holds.
//   3. If during the advance the state reaches the exit point (exitTime × length; for looping
//      clips with exitTime < 1, that fraction of every loop) of one of its exit-time transitions
//      whose conditions hold, the advance stops there, the transition is taken, and the rest of
//      the step goes to the new state (again from 2). A non-looping state past its exit point
//      leaves as soon as the conditions hold.
// An event calls Invoke(operation) on every component of the animator's node; an operation no
// component has is reported once per animator and name.
// Curves of the current clip are applied after the step, so the state's pose is on the nodes.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene.h"

namespace hk {

class Fields;

// ---- Graph ----

/// A named operation called at a clip time (seconds).
struct AnimationEvent {
    float time = 0.0f;
    std::string operation;
};

/// Node properties a clip curve can drive.
enum class CurveProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    AnchoredPositionX,  // UiRect
    AnchoredPositionY,  // UiRect
    ImageAlpha,         // UiImage colour alpha
    ImageFill,          // UiImage fillAmount
};

/// A piecewise-linear curve over clip time, held flat before the first and after the last key.
struct AnimationCurve {
    std::string path;  // node below the animator's node: "" itself, "Gates/Left" by child names
    CurveProperty property = CurveProperty::LocalPositionX;
    std::vector<glm::vec2> keys;  // (time, value), by increasing time
    /// The value at clip time t.
    float Evaluate(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds; at least kMinClipLength
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::vector<AnimationCurve> curves;
    static constexpr float kMinClipLength = 1e-3f;
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1.0f;
    std::string speedParameter;  // a float parameter multiplying the speed ("" = none)
};

enum class ParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class ConditionMode {
    If,        // bool true / trigger set
    IfNot,     // bool false
    Equals,    // int == threshold
    NotEqual,  // int != threshold
    Greater,   // float or int > threshold
    Less,      // float or int < threshold
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    std::string from;  // "" = any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // fraction of the clip's length
    bool canTransitionToSelf = false;  // for any-state transitions
};

struct AnimatorGraph {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // "" = the first state

    /// The names above as indices, filled by MakeAnimatorGraph, so that a running animator
    /// compares no strings (a graph made otherwise is read by its names).
    struct Lookup {
        std::vector<int> sameNamedState;  // per state: the first state of its name
        std::vector<int> from;            // per transition: the first state named `from`, or -1
        std::vector<int> to;              // per transition: the first state named `to`
        std::vector<std::vector<int>> tested;   // per transition and condition: its parameter
        std::vector<std::vector<int>> resets;   // per transition: the triggers taking it resets
        std::vector<std::vector<int>> speedBy;  // per state: the parameters of its speed
        // Per state: the transitions that can leave it, in graph order, without and with an
        // exit time (an animator looks at no other).
        std::vector<std::vector<int>> leavingOnConditions;
        std::vector<std::vector<int>> leavingAtExit;
        bool filled = false;
        /// Filled for exactly these states and transitions.
        bool Fits(const AnimatorGraph& g) const {
            return filled && sameNamedState.size() == g.states.size() &&
                   to.size() == g.transitions.size();
        }
    } lookup;
};

/// A checked, shared graph (what templates hand to animators).
using AnimatorGraphRef = std::shared_ptr<const AnimatorGraph>;

/// Checks and freezes a graph: sorts events and curve keys by time, lengthens too short clips,
/// drops transitions and conditions that name unknown states or parameters (one error line
/// each). Never fails: a bad graph is repaired, not refused.
AnimatorGraphRef MakeAnimatorGraph(AnimatorGraph graph);

// ---- Graph building helpers for templates ----

/// A state playing one clip of its own name; `speedParameter` names a float multiplying its speed.
AnimatorState MakeState(std::string name, float length, bool loop,
                        std::vector<AnimationEvent> events = {}, std::string speedParameter = "");
/// A parameter with its default (the float default for Float parameters).
AnimatorParameter MakeParameter(std::string name, ParameterType type, float defaultFloat = 0.0f);
/// A transition ("" = from any state); `atClipEnd` waits for the end of the source clip.
AnimatorTransition MakeTransition(std::string from, std::string to,
                                  std::vector<AnimatorCondition> conditions,
                                  bool atClipEnd = false);

// ---- Animator ----

class Animator : public Component {
public:
    HK_COMPONENT(Animator)
    explicit Animator(AnimatorGraphRef graph);

    bool unscaledTime = false;  // advance on real time (overlay animations behind a paused clock)
    float speed = 1.0f;

    // ---- Parameters (an unknown name or a wrong type is reported once and ignored) ----
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetBool(std::string_view name, bool value);
    /// Sets a trigger; it stays set until a transition uses it or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const;
    /// True while the trigger is set.
    bool GetTrigger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // ---- State, for the renderer and tests ----
    const AnimatorGraph& graph() const { return *graph_; }
    const AnimatorState& currentState() const { return graph_->states[state_]; }
    const std::string& currentStateName() const { return currentState().name; }
    bool IsInState(std::string_view name) const { return currentStateName() == name; }
    /// Seconds played in the current state (grows past the clip length).
    float stateTime() const { return static_cast<float>(time_); }
    /// stateTime / clip length (the integer part counts finished loops).
    float normalizedTime() const;
    /// Where the clip is: stateTime wrapped for looping clips, held at the end otherwise.
    float clipTime() const;
    /// Jumps to a state at clip time 0 (false, with an error line, when there is none such).
    bool Play(std::string_view stateName);

    /// Runs one step of dt seconds (the animation system calls it).
    void Advance(float dt);

    void Start() override;
    void Describe(Fields& f) override;

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    int ParameterIndex(std::string_view name, ParameterType type, const char* use) const;
    size_t IndexOf(const AnimatorTransition& t) const;  // t is one of the graph's transitions
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool Leaves(const AnimatorTransition& t) const;
    // `indexed`: the graph's lookup fits it (checked once a step).
    std::span<const int> Leaving(bool atExit, bool indexed);
    void ValuesChanged() { ++valuesVersion_; }
    void Enter(int state);
    void Take(const AnimatorTransition& t);
    float StateSpeed(bool indexed) const;
    double NextExitPoint(const AnimatorTransition& t) const;
    void FireEvents(double from, double to, bool includeFrom);
    void ApplyCurves();
    void ReportOnce(std::string message) const;

    AnimatorGraphRef graph_;
    std::vector<Value> values_;
    int state_ = 0;
    double time_ = 0.0;     // seconds in the state; double so long loops keep their events exact
    bool fresh_ = true;     // entered and not yet advanced: events at time 0 are still due
    uint64_t entries_ = 0;  // counts state entries, to notice an event handler's Play
    // Counts writes of the parameters. While neither it nor entries_ moved since a step found
    // no transition to take on conditions alone, none can be taken now.
    uint64_t valuesVersion_ = 0;
    uint64_t idleEntries_ = ~uint64_t{0};
    uint64_t idleValues_ = ~uint64_t{0};
    std::vector<int> leaving_;  // scratch of Leaving for a graph without its lookup
    mutable std::vector<std::string> reported_;
    bool registered_ = false;  // in its scene's AnimationSystem

    friend class AnimationSystem;
};

/// Advances every animator of the scene in the animation phase.
class AnimationSystem : public SceneSystem {
public:
    void Register(Animator& animator);
    void AnimationPhase(float scaledDt, float unscaledDt) override;
    int animatorCount() const { return static_cast<int>(animators_.size()); }

private:
    std::vector<Ref<Animator>> animators_;
};

}  // namespace hk
