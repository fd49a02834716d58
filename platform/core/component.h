#pragma once
// Components: the game's behaviour, attached to nodes. Lifecycle, in the order the scene calls it:
//   constructor      at creation (AddComponent, or a template copy)
//   Start()          the set-up call, once, at the start of the first frame in which the component
//                    exists and its node is active in the scene
//   Update()         the per-frame call, every frame while its node is active (and it is not
//                    paused: PauseUpdates / ResumeUpdates)
//   OnContactBegan / OnTriggerEntered / OnParticleHit   physics reports, after each physics step
//   named operations animation events and overlay buttons call them by name (Bind / Invoke)
//   OnQuit()         when the application quits
//   OnDestroy()      at the end of the frame in which it (or its node) was destroyed
// Routines started on a component stop when its node is destroyed or becomes inactive.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace hk {

class Fields;
struct ContactReport;
struct TriggerReport;

/// Declares the component's type name, used by snapshots and error messages.
#define HK_COMPONENT(Type)                  \
    const char* TypeName() const override { \
        return #Type;                       \
    }                                       \
    static Type* HkSelfTag() {              \
        return nullptr;                     \
    }                                       \
    static const void* StaticTypeKey() {    \
        static const char key = 0;          \
        return &key;                        \
    }                                       \
    const void* TypeKey() const override {  \
        return StaticTypeKey();             \
    }

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual const char* TypeName() const = 0;
    /// One address per concrete type (see HK_COMPONENT): an exact type test without RTTI.
    virtual const void* TypeKey() const = 0;

    virtual void Start() {}
    /// The per-frame call. The base version only notes that this type has none, so the scene
    /// stops visiting the component each frame; an override must not call it.
    virtual void Update() { hasUpdate_ = false; }
    virtual void OnQuit() {}
    virtual void OnDestroy() {}
    virtual void OnContactBegan(const ContactReport&) {}
    virtual void OnTriggerEntered(const TriggerReport&) {}
    virtual void OnParticleHit(NodeHandle /*emitter*/) {}

    /// Lists the component's fields for snapshots, under the names the game uses.
    virtual void Describe(Fields&) {}

    Node& node() const;
    NodeHandle nodeHandle() const { return NodeHandle(scene_, node_); }
    Scene& scene() const { return *scene_; }
    ComponentHandle handle() const { return ComponentHandle(scene_, id_); }
    bool started() const { return started_; }

    /// Starts a routine owned by this component; its first step runs before this returns. On an
    /// inactive node nothing starts (one error line) and the handle is none.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops one routine; harmless for a finished, stopped or empty handle.
    void StopRoutine(RoutineHandle handle);
    /// Stops every routine this component owns.
    void StopAllRoutines();

    /// Makes `operation` callable by name (animation events, overlay buttons bound by name).
    void Bind(std::string operation, std::function<void()> call);
    /// Calls the named operation; false when this component has none of that name.
    bool Invoke(std::string_view operation);

    /// Scaled seconds since the last frame.
    float DeltaTime() const;

protected:
    /// For an Update() that has nothing to do until something wakes it: the scene stops visiting
    /// the component after this call. Call it from Update() only.
    void PauseUpdates() { hasUpdate_ = false; }
    /// Gives a paused component its per-frame call again, at its own place in the frame's order:
    /// this frame if the frame's calls have not passed that place yet, else from the next frame.
    /// Harmless when it is not paused.
    void ResumeUpdates();

private:
    friend class Scene;
    friend class RoutineScheduler;
    Scene* scene_ = nullptr;
    SlotId node_;
    SlotId id_;
    bool started_ = false;
    bool destroyPending_ = false;
    bool hasUpdate_ = true;  // until the base Update() runs once, or PauseUpdates()
    bool listed_ = true;     // in the scene's list of per-frame calls, or queued to rejoin it
    uint64_t order_ = 0;     // creation order: the place of its per-frame call
    std::vector<uint64_t> routines_;
    std::vector<std::pair<std::string, std::function<void()>>> operations_;
};

template <class T>
Ref<T>::Ref(T* component) : handle_(component ? component->handle() : ComponentHandle()) {}

template <class T>
T* Ref<T>::operator->() const {
    T* p = get();
    if (!p) {
        DieOnNullRef(
            "a component reference that is unset or whose component was destroyed; "
            "check it with `if (ref)` first");
    }
    return p;
}

}  // namespace hk
