/*
 * Passes a component's routine and per-frame requests on to its scene, and keeps the component's
 * own table of named operations. Bind fills that table and Invoke searches it by exact name.
 */
#include "platform/core/component.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"

namespace hk {

void DieOnNullRef(const char* what) {
    std::fprintf(stderr, "hexkeep: dereferenced %s\n", what);
    std::abort();
}

Component::~Component() = default;

RoutineHandle Component::StartRoutine(Routine routine) {
    // An inactive node's components get no calls, and a routine step is one.
    if (!node().activeInHierarchy()) {
        LogError(std::string(TypeName()) + " on '" + node().path() +
                 "': a routine cannot start while the node is inactive; activate it first");
        return {};
    }
    return scene_->routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (handle) scene_->routines().Stop(handle);
}

void Component::StopAllRoutines() {
    // Stop() edits routines_, so work on a copy.
    const std::vector<uint64_t> ids = routines_;
    for (uint64_t id : ids) scene_->routines().Stop(RoutineHandle{id});
}

void Component::Bind(std::string operation, std::function<void()> call) {
    // Binding a name again replaces its function, so a name has one entry at most and Invoke can
    // stop at the first match.
    for (auto& [name, fn] : operations_) {
        if (name == operation) {
            fn = std::move(call);
            return;
        }
    }
    operations_.emplace_back(std::move(operation), std::move(call));
}

bool Component::Invoke(std::string_view operation) {
    for (auto& [name, fn] : operations_) {
        if (name == operation) {
            fn();
            return true;
        }
    }
    return false;
}

void Component::ResumeUpdates() {
    hasUpdate_ = true;
    // A component paused a moment ago may still be in the scene's list. Setting hasUpdate_ is then
    // enough, and rejoining would risk listing it twice.
    if (listed_) return;
    listed_ = true;
    scene_->Rejoin(*this);
}

float Component::DeltaTime() const {
    return scene_->clock().deltaTime;
}

}  // namespace hk
