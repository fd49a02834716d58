#pragma once
// The scene: owns every node and component, the clock, the random generator and the scene
// systems (physics, animation, input, overlay, audio, ...), and runs the frame:
//   0. clock advance, systems' BeginFrame (input for this frame)
//   1. pending set-up calls (components created during this phase are set up in it too)
//   2. physics: systems' PhysicsPhase (fixed steps and their reports)
//   3. per-frame calls of all active components, in creation order
//   4. animation: systems' AnimationPhase
//   5. routines waiting on time resume; then routines waiting for the end of the frame
//   6. destructions due this frame take effect; systems' EndOfFrame
//
// A scene may be kept while another one runs (the host suspends it): it then runs no frames and
// makes no calls, so its clock, routines, physics and animations stand still; its systems hold
// what runs outside the frame (its sound, its adverts) and let go of its input, and resume them
// when it comes back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/node.h"
#include "platform/core/prefab.h"

namespace hk {

class Random;
class Preferences;
class RoutineScheduler;

/// A service of the scene with hooks into the frame phases. One instance per type per scene.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// Called once the system belongs to its scene (scene() is valid from here on).
    virtual void OnAttach() {}
    virtual void BeginFrame() {}
    virtual void PhysicsPhase(float /*scaledDt*/) {}
    virtual void AnimationPhase(float /*scaledDt*/, float /*unscaledDt*/) {}
    virtual void EndOfFrame() {}
    /// The scene is being kept while another runs (Scene::Suspend), and when it comes back.
    virtual void OnSuspend() {}
    virtual void OnResume() {}

    Scene& scene() const { return *scene_; }

private:
    friend class Scene;
    Scene* scene_ = nullptr;
};

class Scene {
public:
    explicit Scene(uint64_t seed = 1);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    std::string name;

    // ---- Nodes ----
    /// Creates an active node at the parent's origin (or the world origin).
    NodeHandle CreateNode(std::string nodeName, NodeHandle parent = {});
    /// Copies a template at a world pose, then (if given) makes it a child keeping that pose.
    NodeHandle Instantiate(const TemplateRef& t, glm::vec3 position, glm::quat rotation,
                           NodeHandle parent = {});
    /// Copies a template under `parent`, keeping the template's own local placement.
    NodeHandle Instantiate(const TemplateRef& t, NodeHandle parent);
    /// Destroys a node and its subtree at the end of this frame, or of the first frame whose game
    /// time has passed `delaySeconds` (scaled). Destroying twice is harmless.
    void Destroy(NodeHandle node, float delaySeconds = 0.0f);
    /// Removes a component at the end of this frame.
    void Destroy(ComponentHandle component);
    /// The first active node with this name, depth first in creation order; none if absent.
    NodeHandle Find(std::string_view nodeName) const;
    /// Top-level nodes in creation order.
    const std::vector<SlotId>& roots() const { return roots_; }
    /// Calls fn on every node, depth first in creation order (inactive ones included).
    void ForEachNode(const std::function<void(Node&)>& fn) const;
    /// Number of live nodes (destroyed-this-frame ones still count until the frame ends).
    int nodeCount() const { return liveNodes_; }
    /// Delayed destructions waiting for their time.
    int delayedDestroyCount() const { return static_cast<int>(delayedDestroy_.size()); }
    /// Entries of the index of components by type, destroyed ones not yet dropped included: never
    /// more than about twice the live components, however many have come and gone.
    size_t typeIndexEntries() const;

    // ---- Frame ----
    /// Runs one frame after `realSeconds` of real time (capped at Clock::kMaxFrameTime).
    void Frame(float realSeconds);
    /// Delivers the quit call to every component on an active node (once).
    void Quit();
    /// Keeps the scene as it is while another runs: its systems hold what they run outside the
    /// frame, and Frame does nothing (with one error line) until Resume. Twice is harmless.
    void Suspend();
    /// Brings a kept scene back: its systems resume, and the next Frame goes on where it stood.
    void Resume();
    /// Between Suspend and Resume.
    bool suspended() const { return suspended_; }

    // ---- Services ----
    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    Random& random() { return *random_; }
    /// A second generator, seeded from the same seed, for draws that only change how things look
    /// (a dust puff's particles): they never shift the draws the game's rules make.
    Random& cosmeticRandom() { return *cosmeticRandom_; }
    /// The preferences store given by the host (nullptr when none was given).
    Preferences* preferences() const { return preferences_; }
    void SetPreferences(Preferences* prefs) { preferences_ = prefs; }
    RoutineScheduler& routines() { return *routines_; }

    /// The scene's system of type S, created on first use.
    template <class S>
    S& Get();
    /// The scene's system of type S if it exists.
    template <class S>
    S* FindSystem() const;

    // ---- Pose changes ----
    // For a system that keeps its own copy of node poses (the physics world): it turns tracking
    // on, reads what changed since it last looked, and clears the list once it has caught up.
    /// Records from now on which nodes have their local pose written or are reparented.
    void TrackPoseChanges() { trackPoseChanges_ = true; }
    /// The nodes written or reparented since the last ClearPoseChanges, each once and in the
    /// order of their first write; their subtrees moved with them. Some may be destroyed since.
    const std::vector<SlotId>& poseChanges() const { return poseChanges_; }
    void ClearPoseChanges();
    /// Bumped whenever a node is reparented, switched on or off, or put on another layer.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // ---- Handles ----
    Node* ResolveNode(SlotId id) const {
        if (id.index >= nodes_.size()) return nullptr;
        const NodeSlot& s = nodes_[id.index];
        return s.generation == id.generation ? s.node.get() : nullptr;
    }
    Component* ResolveComponent(SlotId id) const {
        if (id.index >= components_.size()) return nullptr;
        const ComponentSlot& s = components_[id.index];
        return s.generation == id.generation ? s.component.get() : nullptr;
    }
    /// Every live component in creation order (for snapshots and systems).
    std::vector<Component*> Components() const;
    /// Every live component of exactly type T (a final component type), in creation order.
    template <class T>
    std::vector<T*> ComponentsOfType() const;

private:
    friend class Node;
    friend class Component;
    struct NodeSlot {
        std::unique_ptr<Node> node;
        uint32_t generation = 1;
    };
    struct ComponentSlot {
        std::unique_ptr<Component> component;
        uint32_t generation = 1;
    };
    struct Updater {
        SlotId id;
        uint64_t order = 0;  // the component's creation order, which the list keeps
    };
    struct DelayedDestroy {
        NodeHandle node;
        float dueTime = 0.0f;
    };

    Component* Attach(Node& node, std::unique_ptr<Component> component);
    void RunSetUpPhase();
    void RunUpdatePhase();
    void Rejoin(const Component& c);
    void RunDestructions();
    void DestroyNow(Node& node);
    void DestroyComponentNow(SlotId id);
    void MarkSubtree(Node& node);
    void AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system);
    SceneSystem* SystemOf(std::type_index type) const;

    std::vector<NodeSlot> nodes_;
    std::vector<uint32_t> freeNodes_;
    std::vector<ComponentSlot> components_;
    std::vector<uint32_t> freeComponents_;
    std::vector<SlotId> roots_;
    std::vector<SlotId> updateOrder_;  // components in creation order
    std::vector<Updater> updaters_;    // those that may have a per-frame call, in the same order
    std::vector<Updater> rejoining_;   // resumed after their place in the walk: in at the next
    uint64_t nextOrder_ = 0;
    bool updating_ = false;  // while the update phase walks updaters_, at updateCursor_
    size_t updateCursor_ = 0;
    size_t updateEnd_ = 0;  // where the walk stops: those created during it wait a frame
    std::vector<SlotId> pendingSetUp_;
    size_t waitingCount_ = 0;                  // its front: those found on inactive nodes
    uint64_t waitingJudgedAt_ = ~uint64_t{0};  // the activityVersion_ they were found at
    std::vector<NodeHandle> pendingNodeDestroy_;
    std::vector<ComponentHandle> pendingComponentDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
    int liveNodes_ = 0;
    // Components by their type key, so systems find the few of one type without a full scan.
    // Dead entries are dropped when read, and once they outnumber the live ones: a type made and
    // destroyed all game long (an arrow) but never looked up keeps only what is alive.
    struct TypeList {
        std::vector<SlotId> ids;
        size_t dead = 0;
    };
    mutable std::unordered_map<const void*, TypeList> byType_;
    uint64_t activityVersion_ = 0;  // bumped by SetActive and SetParent
    std::vector<Node*> poseWalk_;   // Node::PoseWritten's stack, kept to save allocations
    uint64_t hierarchyVersion_ = 0;
    std::vector<SlotId> poseChanges_;
    uint64_t poseChangeRound_ = 1;  // a node is listed once per round (see Node::poseRound_)
    bool trackPoseChanges_ = false;
    bool updateOrderDirty_ = false;
    bool quitDelivered_ = false;
    bool suspended_ = false;

    Clock clock_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Random> cosmeticRandom_;
    std::unique_ptr<RoutineScheduler> routines_;
    Preferences* preferences_ = nullptr;
};

// ---- Inline definitions ----

inline Node* NodeHandle::get() const {
    return scene_ ? scene_->ResolveNode(id_) : nullptr;
}

inline Node* NodeHandle::operator->() const {
    Node* n = get();
    if (!n) DieOnNullRef("a node handle that is unset or whose node was destroyed; check it first");
    return n;
}

inline Component* ComponentHandle::get() const {
    return scene_ ? scene_->ResolveComponent(id_) : nullptr;
}

inline Node& Component::node() const {
    return *scene_->ResolveNode(node_);
}

template <class T>
std::vector<T*> Scene::ComponentsOfType() const {
    static_assert(std::is_final_v<T>, "ComponentsOfType finds exact types only: mark T final");
    std::vector<T*> out;
    auto it = byType_.find(T::StaticTypeKey());
    if (it == byType_.end()) return out;
    std::erase_if(it->second.ids, [this](SlotId id) { return !ResolveComponent(id); });
    it->second.dead = 0;
    for (SlotId id : it->second.ids) out.push_back(static_cast<T*>(ResolveComponent(id)));
    return out;
}

template <class S>
S& Scene::Get() {
    if (auto* existing = SystemOf(std::type_index(typeid(S)))) return *static_cast<S*>(existing);
    auto system = std::make_unique<S>();
    S* raw = system.get();
    AddSystem(std::type_index(typeid(S)), std::move(system));
    return *raw;
}

template <class S>
S* Scene::FindSystem() const {
    return static_cast<S*>(SystemOf(std::type_index(typeid(S))));
}

}  // namespace hk
