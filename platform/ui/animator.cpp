/*
 * Runs state machines over timed clips: a graph is checked and indexed once, then animators step
 * through it frame by frame. MakeAnimatorGraph repairs the graph and fills its lookup before
 * sharing it as const, so an animator keeps only its own values, state and time. The setters raise
 * a version counter that makes Advance look at the transitions again. AnimationPhase calls
 * Advance, which picks transitions, fires events on the node's components, moves the time and
 * finally writes the curves to the nodes. The system steps an animator only after Start has
 * registered it.
 */
#include "platform/ui/animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/overlay.h"

namespace hk {

namespace {

// Bounds on the work one animator does in one frame, so that a tiny looping clip at a high
// speed cannot stall the frame: exit-time transitions chained, and loop passes with events.
constexpr int kMaxTransitionsPerFrame = 64;
constexpr int64_t kMaxPassesPerStep = 1000;

const char* TypeLabel(ParameterType t) {
    switch (t) {
        case ParameterType::Float:
            return "float";
        case ParameterType::Int:
            return "integer";
        case ParameterType::Bool:
            return "bool";
        case ParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enumerators, since each enumerator returns above.
    return "?";
}

// Decides which comparisons MakeAnimatorGraph keeps. A float has no equality test, a trigger can
// only be tested as set, and an int takes the four numeric modes.
bool ModeFits(ParameterType type, ConditionMode mode) {
    switch (type) {
        case ParameterType::Bool:
            return mode == ConditionMode::If || mode == ConditionMode::IfNot;
        case ParameterType::Trigger:
            return mode == ConditionMode::If;
        case ParameterType::Int:
            return mode != ConditionMode::If && mode != ConditionMode::IfNot;
        case ParameterType::Float:
            return mode == ConditionMode::Greater || mode == ConditionMode::Less;
    }
    return false;
}

}  // namespace

// ---- Graph ----

float AnimationCurve::Evaluate(float t) const {
    // A curve without keys yields 0, and ApplyCurves writes that 0 to the property like any other
    // value.
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    // The two returns above leave t strictly between the first and last key, so hi is neither
    // begin nor end and hi - 1 is valid. Keys must be sorted by time for this. Of several keys at
    // the same time, lo is the last one, which lets a curve jump.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const glm::vec2& k) { return v < k.x; });
    auto lo = hi - 1;
    const float span = hi->x - lo->x;
    if (span <= 0.0f) return hi->y;
    // With keys (0, 0) and (2, 10), t = 0.5 gives 0 + 10 * 0.5 / 2 = 2.5.
    return lo->y + (hi->y - lo->y) * (t - lo->x) / span;
}

namespace {

/// The graph's names as indices, resolved as the names themselves would be while running.
void FillLookup(AnimatorGraph& g) {
    AnimatorGraph::Lookup& l = g.lookup;
    // States are identified by the first one of their name, so comparing two such indices gives
    // the same answer as comparing the names. States A, B, A get the indices 0, 1, 0.
    auto firstState = [&](const std::string& name) {
        for (size_t i = 0; i < g.states.size(); ++i) {
            if (g.states[i].name == name) return static_cast<int>(i);
        }
        return -1;
    };
    // Returns all parameters of the name, not just the first, because the name-based loops in Take
    // and StateSpeed also act on each match.
    auto named = [&](const std::string& name, bool triggersOnly) {
        std::vector<int> out;
        for (size_t i = 0; i < g.parameters.size(); ++i) {
            const AnimatorParameter& p = g.parameters[i];
            if (p.name == name && (!triggersOnly || p.type == ParameterType::Trigger)) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    };
    // Starts from an empty lookup: the lists below are appended to, so a graph that already
    // carried one would otherwise end up with doubled entries.
    l = {};
    for (const AnimatorState& s : g.states) {
        l.sameNamedState.push_back(firstState(s.name));
        l.speedBy.push_back(s.speedParameter.empty() ? std::vector<int>{}
                                                     : named(s.speedParameter, false));
    }
    l.leavingOnConditions.resize(g.states.size());
    l.leavingAtExit.resize(g.states.size());
    // Sorts each transition into the states it can leave. Walking the transitions in graph order
    // keeps every per-state list in that order, which decides which transition wins in Advance.
    for (size_t i = 0; i < g.transitions.size(); ++i) {
        const AnimatorTransition& t = g.transitions[i];
        const int from = t.from.empty() ? -1 : firstState(t.from), to = firstState(t.to);
        for (size_t s = 0; s < g.states.size(); ++s) {
            const int current = l.sameNamedState[s];
            // The same rule as in Leaves: a transition from any state skips the state it leads to
            // unless it may re-enter it, and a named source must match the current state's name.
            // Change both together.
            const bool leaves =
                t.from.empty() ? t.canTransitionToSelf || to != current : from == current;
            if (leaves) {
                (t.hasExitTime ? l.leavingAtExit : l.leavingOnConditions)[s].push_back(
                    static_cast<int>(i));
            }
        }
    }
    for (const AnimatorTransition& t : g.transitions) {
        l.from.push_back(t.from.empty() ? -1 : firstState(t.from));
        l.to.push_back(firstState(t.to));
        std::vector<int> tested, resets;
        for (const AnimatorCondition& c : t.conditions) {
            const std::vector<int> all = named(c.parameter, false);
            // A -1 makes ConditionsHold fail. Taking the last match agrees with its name-based
            // loop, which runs on and overwrites the index.
            tested.push_back(all.empty() ? -1 : all.back());  // the last of the name counts
            for (int i : named(c.parameter, true)) resets.push_back(i);
        }
        l.tested.push_back(std::move(tested));
        l.resets.push_back(std::move(resets));
    }
    // Set last, since Fits reports a usable lookup only with this flag and matching list sizes.
    l.filled = true;
}

}  // namespace

// Works in a fixed order: states and clips first, then the default state, then the transitions,
// and the lookup at the end, because its indices refer to the final lists. At least one state
// remains, which currentState relies on.
AnimatorGraphRef MakeAnimatorGraph(AnimatorGraph g) {
    const std::string where = "animator graph '" + g.name + "': ";
    if (g.states.empty()) {
        LogError(where + "has no state; an empty state is added");
        AnimatorState empty;
        empty.name = empty.clip.name = "Empty";
        g.states.push_back(empty);
    }
    auto findParam = [&](const std::string& name) -> const AnimatorParameter* {
        for (const auto& p : g.parameters) {
            if (p.name == name) return &p;
        }
        return nullptr;
    };
    auto hasState = [&](const std::string& name) {
        return std::any_of(g.states.begin(), g.states.end(),
                           [&](const AnimatorState& s) { return s.name == name; });
    };
    for (AnimatorState& s : g.states) {
        AnimationClip& c = s.clip;
        // Written as a negated >= so that a NaN length is caught too. Later code divides by the
        // length, so it must be above zero.
        if (!(c.length >= AnimationClip::kMinClipLength)) {
            LogError(where + "clip '" + c.name + "' is shorter than 1 ms; it is made 1 ms long");
            c.length = AnimationClip::kMinClipLength;
        }
        // Done after the length is settled, so an event set beyond the end moves to the end and
        // still fires. At length 1, an event at 1.5 fires at 1.
        for (AnimationEvent& e : c.events) e.time = std::clamp(e.time, 0.0f, c.length);
        // The stable sort keeps events with equal times in the order they were given, which is the
        // order they fire in.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const auto& a, const auto& b) { return a.time < b.time; });
        for (AnimationCurve& curve : c.curves) {
            std::stable_sort(curve.keys.begin(), curve.keys.end(),
                             [](const auto& a, const auto& b) { return a.x < b.x; });
        }
        if (!s.speedParameter.empty()) {
            const AnimatorParameter* p = findParam(s.speedParameter);
            if (!p || p->type != ParameterType::Float) {
                LogError(where + "state '" + s.name + "' takes its speed from '" +
                         s.speedParameter + "', which is no float parameter; speed 1 is used");
                // An empty name makes StateSpeed leave out the parameter factor, which is the same
                // as a factor of 1.
                s.speedParameter.clear();
            }
        }
    }
    if (!g.defaultState.empty() && !hasState(g.defaultState)) {
        LogError(where + "no default state '" + g.defaultState + "'; the first state is used");
        g.defaultState.clear();
    }
    std::erase_if(g.transitions, [&](AnimatorTransition& t) {
        if ((!t.from.empty() && !hasState(t.from)) || !hasState(t.to)) {
            LogError(where + "transition '" + t.from + "' -> '" + t.to +
                     "' names an unknown state; dropped");
            return true;
        }
        // Conditions are filtered before the check for an empty list below. A transition that
        // loses all its conditions and has no exit time would otherwise hold at once and leave its
        // source on the next step.
        std::erase_if(t.conditions, [&](const AnimatorCondition& c) {
            const AnimatorParameter* p = findParam(c.parameter);
            if (!p) {
                LogError(where + "transition to '" + t.to + "' tests unknown parameter '" +
                         c.parameter + "'; the condition is dropped");
                return true;
            }
            if (!ModeFits(p->type, c.mode)) {
                LogError(where + "transition to '" + t.to + "' tests " + TypeLabel(p->type) + " '" +
                         c.parameter + "' with an unfitting comparison; dropped");
                return true;
            }
            return false;
        });
        if (t.conditions.empty() && !t.hasExitTime) {
            LogError(where + "transition to '" + t.to +
                     "' has neither conditions nor an exit time; dropped");
            return true;
        }
        return false;
    });
    FillLookup(g);
    // The graph becomes const here. Animators refer to transitions by address and index, so the
    // list must not change once it is shared.
    return std::make_shared<const AnimatorGraph>(std::move(g));
}

// ---- Animator: parameters ----

Animator::Animator(AnimatorGraphRef graph) : graph_(std::move(graph)) {
    // A null graph is replaced by one with a single state, so the other methods can use graph_
    // without testing it.
    if (!graph_) {
        LogError("animator created without a graph; an empty one is used");
        AnimatorGraph none;
        none.name = "(none)";
        none.states.emplace_back();
        none.states.back().name = none.states.back().clip.name = "Empty";
        graph_ = MakeAnimatorGraph(std::move(none));
    }
    // values_ runs parallel to the graph's parameters: the same index addresses both. A trigger
    // takes its start value from defaultBool.
    for (const AnimatorParameter& p : graph_->parameters) {
        values_.push_back(Value{p.defaultFloat, p.defaultInt, p.defaultBool});
    }
    // Stays 0, the first state, when no state has the default's name.
    int initial = 0;
    for (size_t i = 0; i < graph_->states.size(); ++i) {
        if (graph_->states[i].name == graph_->defaultState) initial = static_cast<int>(i);
    }
    Enter(initial);
}

// The whole message is the key, so a text that differs in any name is reported separately. The
// list belongs to this animator; another one reports the same problem again.
void Animator::ReportOnce(std::string message) const {
    if (std::find(reported_.begin(), reported_.end(), message) != reported_.end()) return;
    reported_.push_back(message);
    // Parameters can be set before the animator is in a scene, so the node's path is asked for
    // only once there is one.
    const std::string where = handle().scene() ? node().path() : std::string("(unplaced)");
    LogError("animator on '" + where + "': " + message);
}

// Finds the first parameter of the name and stops there: if its type is wrong, the result is -1.
// The use goes into the message, so a failed SetFloat and a failed GetFloat on one name give two
// lines.
int Animator::ParameterIndex(std::string_view name, ParameterType type, const char* use) const {
    const auto& params = graph_->parameters;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].name != name) continue;
        if (params[i].type != type) {
            ReportOnce(std::string(use) + " on " + TypeLabel(params[i].type) + " parameter '" +
                       std::string(name) + "'; ignored");
            return -1;
        }
        return static_cast<int>(i);
    }
    ReportOnce(std::string(use) + ": no parameter '" + std::string(name) + "' in graph '" +
               graph_->name + "'; ignored");
    return -1;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(name, ParameterType::Float, "SetFloat"); i >= 0) {
        values_[i].f = value;
        // Needed after each write of values_: Advance skips the transitions on conditions while
        // the version stands still, so a write without it could go unnoticed. The version also
        // rises when the value is the same as before.
        ValuesChanged();
    }
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterIndex(name, ParameterType::Int, "SetInteger"); i >= 0) {
        values_[i].i = value;
        ValuesChanged();
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = ParameterIndex(name, ParameterType::Bool, "SetBool"); i >= 0) {
        values_[i].b = value;
        ValuesChanged();
    }
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, ParameterType::Trigger, "SetTrigger"); i >= 0) {
        values_[i].b = true;
        ValuesChanged();
    }
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(name, ParameterType::Trigger, "ResetTrigger"); i >= 0) {
        values_[i].b = false;
        ValuesChanged();
    }
}

float Animator::GetFloat(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Float, "GetFloat");
    return i >= 0 ? values_[i].f : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Int, "GetInteger");
    return i >= 0 ? values_[i].i : 0;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Bool, "GetBool");
    return i >= 0 && values_[i].b;
}

bool Animator::GetTrigger(std::string_view name) const {
    const int i = ParameterIndex(name, ParameterType::Trigger, "GetTrigger");
    return i >= 0 && values_[i].b;
}

bool Animator::HasParameter(std::string_view name) const {
    return std::any_of(graph_->parameters.begin(), graph_->parameters.end(),
                       [&](const AnimatorParameter& p) { return p.name == name; });
}

// ---- Animator: states and transitions ----

float Animator::normalizedTime() const {
    // Not capped: 2.5 s in a 1 s clip gives 2.5, whether the clip loops or not.
    return static_cast<float>(time_ / currentState().clip.length);
}

// At 2.5 s in a 1 s clip this gives 0.5 when it loops and 1 when it does not.
float Animator::clipTime() const {
    const AnimationClip& c = currentState().clip;
    if (!c.loop) return static_cast<float>(std::min(time_, static_cast<double>(c.length)));
    return static_cast<float>(std::fmod(time_, static_cast<double>(c.length)));
}

// Playing the state the animator is already in restarts it. Called from an event handler, it ends
// the running step, because Advance and FireEvents notice the new entry.
bool Animator::Play(std::string_view stateName) {
    for (size_t i = 0; i < graph_->states.size(); ++i) {
        if (graph_->states[i].name == stateName) {
            Enter(static_cast<int>(i));
            return true;
        }
    }
    ReportOnce("Play: no state '" + std::string(stateName) + "'");
    return false;
}

// The single place where the state changes. Counting the entry, rather than comparing states, also
// reveals a re-entry into the same state.
void Animator::Enter(int state) {
    state_ = state;
    time_ = 0.0;
    fresh_ = true;
    ++entries_;
}

// Pointer arithmetic: t must be a reference into graph_->transitions, since a copy would give a
// meaningless index.
size_t Animator::IndexOf(const AnimatorTransition& t) const {
    return static_cast<size_t>(&t - graph_->transitions.data());
}

// All conditions must hold, and an empty list holds at once, which is how a plain exit-time
// transition passes.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    const AnimatorGraph::Lookup& lookup = graph_->lookup;
    const std::vector<int>* tested = lookup.Fits(*graph_) ? &lookup.tested[IndexOf(t)] : nullptr;
    for (size_t k = 0; k < t.conditions.size(); ++k) {
        const AnimatorCondition& c = t.conditions[k];
        int index = -1;
        if (tested) {
            index = (*tested)[k];
        } else {
            for (size_t i = 0; i < graph_->parameters.size(); ++i) {
                if (graph_->parameters[i].name == c.parameter) index = static_cast<int>(i);
            }
        }
        if (index < 0) return false;
        const Value& v = values_[index];
        const bool isInt = graph_->parameters[index].type == ParameterType::Int;
        // Thresholds are floats, so an int is converted before the comparison. For bools and
        // triggers the number is not used.
        const float number = isInt ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v.b;
                break;
            case ConditionMode::IfNot:
                ok = !v.b;
                break;
            case ConditionMode::Equals:
                ok = number == c.threshold;
                break;
            case ConditionMode::NotEqual:
                ok = number != c.threshold;
                break;
            case ConditionMode::Greater:
                ok = number > c.threshold;
                break;
            case ConditionMode::Less:
                ok = number < c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::Leaves(const AnimatorTransition& t) const {
    if (const AnimatorGraph::Lookup& lookup = graph_->lookup; lookup.Fits(*graph_)) {
        const size_t i = IndexOf(t);
        const int current = lookup.sameNamedState[static_cast<size_t>(state_)];
        if (t.from.empty()) return t.canTransitionToSelf || lookup.to[i] != current;
        return lookup.from[i] == current;
    }
    if (t.from.empty()) return t.canTransitionToSelf || t.to != currentStateName();
    return t.from == currentStateName();
}

// The result points either into the shared graph or into leaving_, which the next call without a
// lookup overwrites. Finish reading it before calling again.
std::span<const int> Animator::Leaving(bool atExit, bool indexed) {
    if (indexed) {
        const AnimatorGraph::Lookup& lookup = graph_->lookup;
        const auto& perState = atExit ? lookup.leavingAtExit : lookup.leavingOnConditions;
        return perState[static_cast<size_t>(state_)];
    }
    leaving_.clear();
    const auto& all = graph_->transitions;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].hasExitTime == atExit && Leaves(all[i])) leaving_.push_back(static_cast<int>(i));
    }
    return leaving_;
}

// Resets the triggers named in the conditions, then enters the target. Triggers the transition
// does not name stay set and can drive a later one.
void Animator::Take(const AnimatorTransition& t) {
    ValuesChanged();  // the triggers it names are reset
    if (const AnimatorGraph::Lookup& lookup = graph_->lookup; lookup.Fits(*graph_)) {
        const size_t i = IndexOf(t);
        for (int trigger : lookup.resets[i]) values_[static_cast<size_t>(trigger)].b = false;
        if (lookup.to[i] >= 0) Enter(lookup.to[i]);
        return;
    }
    for (const AnimatorCondition& c : t.conditions) {
        for (size_t i = 0; i < graph_->parameters.size(); ++i) {
            const AnimatorParameter& p = graph_->parameters[i];
            if (p.name == c.parameter && p.type == ParameterType::Trigger) values_[i].b = false;
        }
    }
    for (size_t i = 0; i < graph_->states.size(); ++i) {
        if (graph_->states[i].name == t.to) {
            Enter(static_cast<int>(i));
            return;
        }
    }
}

// Multiplies the factors: animator speed 2, state speed 1.5 and a parameter of 0.5 give 1.5. The
// result is never negative, so time does not run backwards.
float Animator::StateSpeed(bool indexed) const {
    const AnimatorState& s = currentState();
    float v = speed * s.speed;
    if (indexed) {
        for (int i : graph_->lookup.speedBy[static_cast<size_t>(state_)]) {
            v *= values_[static_cast<size_t>(i)].f;
        }
    } else if (!s.speedParameter.empty()) {
        for (size_t i = 0; i < graph_->parameters.size(); ++i) {
            if (graph_->parameters[i].name == s.speedParameter) v *= values_[i].f;
        }
    }
    return v > 0.0f ? v : 0.0f;  // also catches NaN
}

// Gives the time in the state at which t may be taken, never before time_. In a looping clip of 2
// s with exitTime 0.25 the points are 0.5, 2.5, 4.5: from 1.0, k = ceil(0.5 / 2) = 1 gives 2.5.
double Animator::NextExitPoint(const AnimatorTransition& t) const {
    const AnimationClip& c = currentState().clip;
    const double length = c.length;
    const double exit = static_cast<double>(t.exitTime) * length;
    // Here there is one exit point, not one per loop. Once it has passed, the answer is the
    // current time, so the transition can be taken as soon as its conditions hold.
    if (!c.loop || t.exitTime >= 1.0f) return std::max(exit, time_);
    const double fraction = std::max(exit, 0.0);
    // The first pass over that fraction of a loop still ahead (at entry, the one at time_).
    double k = std::ceil((time_ - fraction) / length);
    double p = fraction + k * length;
    // The point at time_ itself was already offered when the last step ended there, so the next
    // loop's point is used. Just after entry it still counts, which lets an exit at fraction 0
    // happen at once.
    if (!fresh_ && p <= time_) p += length;
    // Guards against rounding: the caller needs a point that does not lie behind the current time.
    if (p < time_) p = time_;
    return p;
}

void Animator::FireEvents(double from, double to, bool includeFrom) {
    const AnimationClip& c = currentState().clip;
    if (c.events.empty() || to < from) return;
    const double length = c.length;
    const uint64_t entry = entries_;
    // The range is open at the start and closed at the end, so an event exactly where two steps
    // meet fires once. The start counts only just after entry, when no earlier step could have
    // fired it.
    auto due = [&](double at) { return (includeFrom ? at >= from : at > from) && at <= to; };
    auto fire = [&](const AnimationEvent& e) {
        bool received = false;
        // All components get the operation, even after one of them has played another state; the
        // entry check comes between events. Ids are resolved right before the call, and one that
        // resolves to nothing is skipped.
        for (SlotId id : node().componentIds()) {
            Component* comp = scene().ResolveComponent(id);
            if (comp && comp->Invoke(e.operation)) received = true;
        }
        if (!received) {
            ReportOnce("event '" + e.operation + "' of clip '" + c.name +
                       "' has no receiver; Bind it on a component of this node");
        }
    };
    if (!c.loop) {
        for (const AnimationEvent& e : c.events) {
            if (entries_ != entry) return;  // an event moved the animator elsewhere
            if (due(e.time)) fire(e);
        }
        return;
    }
    // Passes are numbered from 0. With length 1, an event at 0.25 and a step from 0.5 to 2.5,
    // passes 0 to 2 are visited: 0.25 is not due, while 1.25 and 2.25 fire.
    const auto first = static_cast<int64_t>(std::floor(from / length));
    auto last = static_cast<int64_t>(std::floor(to / length));
    if (last - first >= kMaxPassesPerStep) {
        ReportOnce("clip '" + c.name +
                   "' looped over 1000 times in one frame; the events of "
                   "the passes beyond that are dropped");
        // Keeps exactly kMaxPassesPerStep passes, counted from the earliest. Only events are lost;
        // Advance still moves the time the full way.
        last = first + kMaxPassesPerStep - 1;
    }
    for (int64_t k = first; k <= last; ++k) {
        for (const AnimationEvent& e : c.events) {
            if (entries_ != entry) return;
            if (due(static_cast<double>(k) * length + e.time)) fire(e);
        }
    }
}

// Takes at most one transition on conditions alone, then spends the time, following exit-time
// transitions. A state entered during the step has its condition-only transitions looked at in the
// next step.
void Animator::Advance(float dt) {
    // 1. Transitions on conditions alone (none while nothing they read has changed since the
    // last step that found none: a graph with its lookup is frozen).
    const auto& transitions = graph_->transitions;
    const bool indexed = graph_->lookup.Fits(*graph_);
    if (entries_ != idleEntries_ || valuesVersion_ != idleValues_ || !indexed) {
        const AnimatorTransition* take = nullptr;
        for (const int i : Leaving(false, indexed)) {
            if (ConditionsHold(transitions[static_cast<size_t>(i)])) {
                take = &transitions[static_cast<size_t>(i)];
                break;
            }
        }
        if (take) {
            Take(*take);
        } else {
            // Remembers that nothing was found for this entry and these values. An entry or a
            // parameter write moves a counter and ends the idle state.
            idleEntries_ = entries_;
            idleValues_ = valuesVersion_;
        }
    }
    // 2 and 3. Advance, leaving at the first exit point reached.
    double remaining = std::max(0.0f, dt);
    for (int chain = 0; chain <= kMaxTransitionsPerFrame; ++chain) {
        const double rate = StateSpeed(indexed);
        const double from = time_;
        const double to = from + remaining * rate;
        const AnimatorTransition* leave = nullptr;
        double exitAt = to;
        // The extra last round takes no transition but still advances, so the remaining time is
        // played in the state reached when the limit is hit.
        if (chain < kMaxTransitionsPerFrame) {
            for (const int i : Leaving(true, indexed)) {
                const AnimatorTransition& t = transitions[static_cast<size_t>(i)];
                if (!ConditionsHold(t)) continue;
                const double p = NextExitPoint(t);
                // exitAt begins at the end of the step, so only points reached now qualify. The
                // earliest wins, and on a tie the first in graph order stays: the strict
                // comparison keeps a later one from replacing it.
                if (p <= exitAt && (!leave || p < exitAt)) {
                    leave = &t;
                    exitAt = p;
                }
            }
        }
        if (!currentState().clip.events.empty()) {
            const uint64_t entry = entries_;
            // Runs before the transition is taken, so events up to and including the exit point
            // belong to the state being left. It also needs fresh_ before it is cleared below.
            FireEvents(from, exitAt, fresh_);
            // The handler's Enter has set state, time and fresh_, which must not be overwritten
            // here. The rest of the step is dropped, and events at time 0 of the new state fire in
            // the next one.
            if (entries_ != entry) break;  // an event handler changed the state itself
        }
        fresh_ = false;
        time_ = exitAt;
        if (!leave) break;
        // Turns clip seconds back into step seconds. With 0.5 s left at rate 2, going from 0.8 to
        // 1.0 costs 0.1 s and leaves 0.4 s. At rate 0 nothing is carried over, which also avoids
        // the division.
        remaining = rate > 0.0 ? std::max(0.0, remaining - (exitAt - from) / rate) : 0.0;
        Take(*leave);
    }
    // Done once after the loop, so states merely passed through in this step leave no pose on the
    // nodes.
    if (!currentState().clip.curves.empty()) ApplyCurves();
}

void Animator::ApplyCurves() {
    const AnimationClip& c = currentState().clip;
    if (c.curves.empty()) return;
    const float t = clipTime();
    for (const AnimationCurve& curve : c.curves) {
        // Walks the path by child names from the animator's node: "Gates/Left" looks up "Gates",
        // then "Left" below it. An empty path skips the loop and means the node itself. The walk
        // is repeated each time, so no node pointer is kept between steps.
        Node* target = &node();
        size_t start = 0;
        while (target && start < curve.path.size()) {
            size_t slash = curve.path.find('/', start);
            if (slash == std::string::npos) slash = curve.path.size();
            target =
                target->FindChild(std::string_view(curve.path).substr(start, slash - start)).get();
            start = slash + 1;
        }
        if (!target) {
            ReportOnce("curve of clip '" + c.name + "' targets missing node '" + curve.path + "'");
            continue;
        }
        const float v = curve.Evaluate(t);
        switch (curve.property) {
            case CurveProperty::LocalPositionX: {
                // Reads the whole position and replaces one axis, so curves on X, Y and Z of the
                // same node do not undo each other.
                glm::vec3 p = target->localPosition();
                p.x = v;
                target->SetLocalPosition(p);
                break;
            }
            case CurveProperty::LocalPositionY: {
                glm::vec3 p = target->localPosition();
                p.y = v;
                target->SetLocalPosition(p);
                break;
            }
            case CurveProperty::LocalPositionZ: {
                glm::vec3 p = target->localPosition();
                p.z = v;
                target->SetLocalPosition(p);
                break;
            }
            case CurveProperty::AnchoredPositionX:
            case CurveProperty::AnchoredPositionY: {
                UiRect* r = target->GetComponent<UiRect>();
                if (!r) {
                    ReportOnce("curve of clip '" + c.name + "': node '" + curve.path +
                               "' has no UiRect");
                    break;
                }
                (curve.property == CurveProperty::AnchoredPositionX ? r->anchoredPosition.x
                                                                    : r->anchoredPosition.y) = v;
                break;
            }
            case CurveProperty::ImageAlpha:
            case CurveProperty::ImageFill: {
                UiImage* img = target->GetComponent<UiImage>();
                if (!img) {
                    ReportOnce("curve of clip '" + c.name + "': node '" + curve.path +
                               "' has no UiImage");
                    break;
                }
                (curve.property == CurveProperty::ImageAlpha ? img->color.a : img->fillAmount) = v;
                break;
            }
        }
    }
}

void Animator::Start() {
    scene().Get<AnimationSystem>().Register(*this);
}

void Animator::Describe(Fields& f) {
    f("graph", graph_->name);
    f("state", currentStateName());
    f("stateTime", static_cast<float>(time_));
    f("speed", speed);
    f("unscaledTime", unscaledTime);
    nlohmann::json params = nlohmann::json::object();
    for (size_t i = 0; i < graph_->parameters.size(); ++i) {
        const AnimatorParameter& p = graph_->parameters[i];
        switch (p.type) {
            case ParameterType::Float:
                params[p.name] = Fields::ToJson(values_[i].f);
                break;
            case ParameterType::Int:
                params[p.name] = values_[i].i;
                break;
            case ParameterType::Bool:
            case ParameterType::Trigger:
                params[p.name] = values_[i].b;
                break;
        }
    }
    f("parameters", params);
}

// ---- AnimationSystem ----

void AnimationSystem::Register(Animator& animator) {
    // A flag, not a search of the list: a crowd spawned at once would make that quadratic.
    if (animator.registered_) return;
    // Animator's Start may run into this twice without a second list entry, which would advance it
    // twice a frame.
    animator.registered_ = true;
    animators_.emplace_back(&animator);
}

void AnimationSystem::AnimationPhase(float scaledDt, float unscaledDt) {
    // Drops references to animators that no longer exist before the walk, so the list does not
    // grow with them.
    std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
    // Index, not iterators: an event may register another animator.
    for (size_t i = 0; i < animators_.size(); ++i) {
        // Tested again despite the cleanup, as an event of an earlier animator may have removed
        // this one. An animator added by an event lands at the end and is still advanced in this
        // phase.
        Animator* a = animators_[i].get();
        if (!a || !a->node().activeInHierarchy()) continue;
        a->Advance(a->unscaledTime ? unscaledDt : scaledDt);
    }
}

// ---- Graph building helpers ----

AnimatorState MakeState(std::string name, float length, bool loop,
                        std::vector<AnimationEvent> events, std::string speedParameter) {
    AnimatorState state;
    // The name is copied here and moved in the next line; the order matters because the moved-from
    // string must not be read again.
    state.name = name;
    state.clip.name = std::move(name);
    state.clip.length = length;
    state.clip.loop = loop;
    state.clip.events = std::move(events);
    state.speedParameter = std::move(speedParameter);
    return state;
}

// Only the float default can be given; an int starts at 0, and a bool or trigger starts false.
AnimatorParameter MakeParameter(std::string name, ParameterType type, float defaultFloat) {
    AnimatorParameter parameter;
    parameter.name = std::move(name);
    parameter.type = type;
    parameter.defaultFloat = defaultFloat;
    return parameter;
}

AnimatorTransition MakeTransition(std::string from, std::string to,
                                  std::vector<AnimatorCondition> conditions, bool atClipEnd) {
    AnimatorTransition transition;
    transition.from = std::move(from);
    transition.to = std::move(to);
    transition.conditions = std::move(conditions);
    transition.hasExitTime = atClipEnd;
    // Has an effect only with hasExitTime. Without atClipEnd the transition needs at least one
    // condition, or MakeAnimatorGraph drops it.
    transition.exitTime = 1.0f;
    return transition;
}

}  // namespace hk
