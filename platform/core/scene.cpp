#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/routine_scheduler.h"

namespace hk {

// ---- Construction ----

Scene::Scene(uint64_t seed)
    : random_(std::make_unique<Random>(seed)),
      cosmeticRandom_(std::make_unique<Random>(seed ^ 0x9e3779b97f4a7c15ull)),
      routines_(std::make_unique<RoutineScheduler>(*this)) {}

Scene::~Scene() {
    // Routines first (their frames may hold handles), then components, then the systems they use.
    routines_.reset();
    for (auto& slot : components_) {
        if (slot.component) slot.component->OnDestroy();
    }
    for (auto& slot : components_) slot.component.reset();
    for (auto& slot : nodes_) slot.node.reset();
    while (!systems_.empty()) systems_.pop_back();
}

// ---- Nodes ----

NodeHandle Scene::CreateNode(std::string nodeName, NodeHandle parent) {
    uint32_t index;
    if (!freeNodes_.empty()) {
        index = freeNodes_.back();
        freeNodes_.pop_back();
    } else {
        index = static_cast<uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    NodeSlot& slot = nodes_[index];
    slot.node.reset(new Node());
    Node& n = *slot.node;
    n.scene_ = this;
    n.id_ = SlotId{index, slot.generation};
    n.name = std::move(nodeName);
    ++liveNodes_;
    if (Node* p = parent.get()) {
        n.parent_ = p->id_;
        p->children_.push_back(n.id_);
    } else {
        roots_.push_back(n.id_);
    }
    return n.handle();
}

NodeHandle Scene::Instantiate(const TemplateRef& t, glm::vec3 position, glm::quat rotation,
                              NodeHandle parent) {
    NodeHandle root = CreateNode(t->name);
    if (t->build) t->build(*root);
    root->SetPositionAndRotation(position, rotation);
    if (parent) root->SetParent(parent, true);
    return root;
}

NodeHandle Scene::Instantiate(const TemplateRef& t, NodeHandle parent) {
    NodeHandle root = CreateNode(t->name);
    if (t->build) t->build(*root);
    if (parent) root->SetParent(parent, false);
    return root;
}

void Scene::Destroy(NodeHandle node, float delaySeconds) {
    Node* n = node.get();
    if (!n || n->destroyPending_) return;
    if (delaySeconds > 0.0f) {
        // A request repeated every frame (a fallen body waiting to be cleared, behind a stopped
        // clock for hours) keeps the one entry that is due first instead of piling up more.
        const float due = clock_.time + delaySeconds;
        if (!(due < n->destroyDueTime_)) return;
        n->destroyDueTime_ = due;
        delayedDestroy_.push_back({node, due});
        return;
    }
    MarkSubtree(*n);
    pendingNodeDestroy_.push_back(node);
}

void Scene::Destroy(ComponentHandle component) {
    Component* c = component.get();
    if (!c || c->destroyPending_) return;
    c->destroyPending_ = true;
    pendingComponentDestroy_.push_back(component);
}

void Scene::MarkSubtree(Node& node) {
    node.destroyPending_ = true;
    for (SlotId id : node.children_) {
        if (Node* c = ResolveNode(id)) MarkSubtree(*c);
    }
}

NodeHandle Scene::Find(std::string_view nodeName) const {
    // Depth first in creation order, skipping inactive subtrees.
    std::vector<SlotId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Node* n = ResolveNode(stack.back());
        stack.pop_back();
        if (!n || !n->active_) continue;
        if (n->name == nodeName) return n->handle();
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
    return {};
}

void Scene::ForEachNode(const std::function<void(Node&)>& fn) const {
    std::vector<SlotId> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Node* n = ResolveNode(stack.back());
        stack.pop_back();
        if (!n) continue;
        fn(*n);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
    }
}

std::vector<Component*> Scene::Components() const {
    std::vector<Component*> out;
    out.reserve(updateOrder_.size());
    for (SlotId id : updateOrder_) {
        if (Component* c = ResolveComponent(id)) out.push_back(c);
    }
    return out;
}

size_t Scene::typeIndexEntries() const {
    size_t n = 0;
    for (const auto& [type, list] : byType_) n += list.ids.size();
    return n;
}

// ---- Pose changes ----

void Scene::ClearPoseChanges() {
    poseChanges_.clear();
    ++poseChangeRound_;
}

// ---- Components ----

Component* Scene::Attach(Node& node, std::unique_ptr<Component> component) {
    uint32_t index;
    if (!freeComponents_.empty()) {
        index = freeComponents_.back();
        freeComponents_.pop_back();
    } else {
        index = static_cast<uint32_t>(components_.size());
        components_.emplace_back();
    }
    ComponentSlot& slot = components_[index];
    slot.component = std::move(component);
    Component* c = slot.component.get();
    c->scene_ = this;
    c->node_ = node.id_;
    c->id_ = SlotId{index, slot.generation};
    node.components_.push_back(c->id_);
    updateOrder_.push_back(c->id_);
    c->order_ = nextOrder_++;
    updaters_.push_back({c->id_, c->order_});
    byType_[c->TypeKey()].ids.push_back(c->id_);
    pendingSetUp_.push_back(c->id_);
    return c;
}

// ---- Systems ----

void Scene::AddSystem(std::type_index type, std::unique_ptr<SceneSystem> system) {
    SceneSystem* raw = system.get();
    raw->scene_ = this;
    systems_.emplace_back(type, std::move(system));
    raw->OnAttach();
}

SceneSystem* Scene::SystemOf(std::type_index type) const {
    // Asked for many times a frame: the same type's name is the same string in one program, so
    // that is tried first; comparing names by content (types from another library) comes second.
    for (const auto& [t, s] : systems_) {
        if (t.name() == type.name()) return s.get();
    }
    for (const auto& [t, s] : systems_) {
        if (t == type) return s.get();
    }
    return nullptr;
}

// ---- Frame ----

void Scene::Frame(float realSeconds) {
    if (suspended_) {
        LogError("scene \"" + name + "\" is kept: it runs no frame until it is resumed");
        return;
    }
    clock_.Advance(realSeconds);
    // Systems may be added during a phase (first use), so index rather than iterate.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->BeginFrame();

    RunSetUpPhase();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->PhysicsPhase(clock_.deltaTime);
    RunUpdatePhase();
    for (size_t i = 0; i < systems_.size(); ++i) {
        systems_[i].second->AnimationPhase(clock_.deltaTime, clock_.unscaledDeltaTime);
    }
    routines_->ResumeDue(clock_.time);
    RunDestructions();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->EndOfFrame();
}

void Scene::RunSetUpPhase() {
    // Components created by set-up calls join the queue and are set up in this same phase.
    // Those left waiting on inactive nodes stay at the queue's front, in order; while no node's
    // activity or parent has changed since they were judged, they are all still inactive and
    // are passed over unread.
    const uint64_t versionAtStart = activityVersion_;
    size_t kept = waitingJudgedAt_ == versionAtStart ? waitingCount_ : 0;
    for (size_t i = kept; i < pendingSetUp_.size(); ++i) {
        const SlotId id = pendingSetUp_[i];
        Component* c = ResolveComponent(id);
        if (!c || c->started_) continue;
        if (!c->node().activeInHierarchy()) {
            pendingSetUp_[kept++] = id;  // kept <= i: set-up calls only append beyond i
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    pendingSetUp_.resize(kept);
    waitingCount_ = kept;
    // A set-up call that changed some activity may have woken one judged before it.
    waitingJudgedAt_ = activityVersion_ == versionAtStart ? versionAtStart : ~uint64_t{0};
}

void Scene::RunUpdatePhase() {
    // Those resumed after the last walk passed their place go back to it now.
    if (!rejoining_.empty()) {
        const auto byOrder = [](const Updater& x, const Updater& y) { return x.order < y.order; };
        std::sort(rejoining_.begin(), rejoining_.end(), byOrder);
        const auto listed = static_cast<std::ptrdiff_t>(updaters_.size());
        updaters_.insert(updaters_.end(), rejoining_.begin(), rejoining_.end());
        std::inplace_merge(updaters_.begin(), updaters_.begin() + listed, updaters_.end(), byOrder);
        rejoining_.clear();
    }
    // Components created during this phase are not updated before their set-up call next frame.
    updateEnd_ = updaters_.size();
    updating_ = true;
    // Components of one node sit next to each other; walk the node's ancestors once for them,
    // unless an Update changed some node's activity or parent in between.
    SlotId lastNode;
    uint64_t lastVersion = ~uint64_t{0};
    bool lastActive = false;
    // The list keeps only what may still have a per-frame call: destroyed components and those
    // whose Update turned out to be the base's (or paused) are dropped as the walk passes them.
    size_t kept = 0;
    for (updateCursor_ = 0; updateCursor_ < updateEnd_; ++updateCursor_) {
        const Updater entry = updaters_[updateCursor_];
        Component* c = ResolveComponent(entry.id);
        if (!c) continue;
        if (!c->hasUpdate_) {
            c->listed_ = false;
            continue;
        }
        updaters_[kept++] = entry;
        if (!c->started_) continue;
        if (!(c->node_ == lastNode) || lastVersion != activityVersion_) {
            lastNode = c->node_;
            lastVersion = activityVersion_;
            lastActive = c->node().activeInHierarchy();
        }
        if (!lastActive) continue;
        c->Update();
        if (!c->hasUpdate_) {  // the base's, or paused: no call from the next frame on
            --kept;
            c->listed_ = false;
        }
    }
    updating_ = false;
    // Those created by the calls above follow in their order.
    updaters_.erase(updaters_.begin() + static_cast<std::ptrdiff_t>(kept),
                    updaters_.begin() + static_cast<std::ptrdiff_t>(updateEnd_));
}

void Scene::Rejoin(const Component& c) {
    const Updater entry{c.id_, c.order_};
    if (updating_ && c.order_ > updaters_[updateCursor_].order) {
        // The walk has yet to reach its place: it is called this frame, as it would have been.
        const auto byOrder = [](const Updater& x, uint64_t order) { return x.order < order; };
        const auto first = updaters_.begin() + static_cast<std::ptrdiff_t>(updateCursor_ + 1);
        const auto last = updaters_.begin() + static_cast<std::ptrdiff_t>(updateEnd_);
        updaters_.insert(std::lower_bound(first, last, c.order_, byOrder), entry);
        ++updateEnd_;
        return;
    }
    rejoining_.push_back(entry);
}

void Scene::Quit() {
    if (quitDelivered_) return;
    quitDelivered_ = true;
    for (Component* c : Components()) {
        if (c->node().activeInHierarchy()) c->OnQuit();
    }
}

void Scene::Suspend() {
    if (suspended_) return;
    suspended_ = true;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->OnSuspend();
}

void Scene::Resume() {
    if (!suspended_) return;
    suspended_ = false;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->OnResume();
}

// ---- Destruction ----

void Scene::RunDestructions() {
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (clock_.time >= it->dueTime) {
            NodeHandle node = it->node;
            it = delayedDestroy_.erase(it);
            Destroy(node);
        } else {
            ++it;
        }
    }
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!pendingNodeDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        auto components = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (ComponentHandle h : components) {
            if (h.get()) DestroyComponentNow(h.id());
        }
        auto nodes = std::move(pendingNodeDestroy_);
        pendingNodeDestroy_.clear();
        for (NodeHandle h : nodes) {
            if (Node* n = h.get()) DestroyNow(*n);
        }
    }
    if (updateOrderDirty_) {
        std::erase_if(updateOrder_, [this](SlotId id) { return !ResolveComponent(id); });
        updateOrderDirty_ = false;
    }
}

void Scene::DestroyComponentNow(SlotId id) {
    Component* c = ResolveComponent(id);
    if (!c) return;
    c->StopAllRoutines();
    c->OnDestroy();
    if (Node* n = ResolveNode(c->node_)) std::erase(n->components_, id);
    const void* type = c->TypeKey();
    ComponentSlot& slot = components_[id.index];
    slot.component.reset();
    ++slot.generation;
    freeComponents_.push_back(id.index);
    updateOrderDirty_ = true;
    if (auto it = byType_.find(type); it != byType_.end()) {
        TypeList& list = it->second;
        if (++list.dead * 2 > list.ids.size()) {
            std::erase_if(list.ids, [this](SlotId s) { return !ResolveComponent(s); });
            list.dead = 0;
        }
    }
}

void Scene::DestroyNow(Node& node) {
    // Children first, so each node leaves its parent's list before the parent goes.
    const std::vector<SlotId> children = node.children_;
    for (SlotId id : children) {
        if (Node* c = ResolveNode(id)) DestroyNow(*c);
    }
    const std::vector<SlotId> comps = node.components_;
    for (SlotId id : comps) DestroyComponentNow(id);

    auto& list = node.parent_.generation ? ResolveNode(node.parent_)->children_ : roots_;
    std::erase(list, node.id_);
    const SlotId id = node.id_;
    NodeSlot& slot = nodes_[id.index];
    slot.node.reset();
    ++slot.generation;
    freeNodes_.push_back(id.index);
    --liveNodes_;
}

}  // namespace hk
