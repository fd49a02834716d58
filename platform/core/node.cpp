#include "platform/core/node.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace hk {

// ---- Activity ----

bool Node::activeInHierarchy() const {
    // Remembered until some node's activity or parent changes anywhere in the scene.
    if (activeCacheVersion_ == scene_->activityVersion_) return activeCache_;
    bool active = true;
    for (const Node* n = this; n; n = scene_->ResolveNode(n->parent_)) {
        if (!n->active_) {
            active = false;
            break;
        }
    }
    activeCache_ = active;
    activeCacheVersion_ = scene_->activityVersion_;
    return active;
}

void Node::SetActive(bool active) {
    if (active_ == active) return;
    const bool wasActive = activeInHierarchy();
    active_ = active;
    ++scene_->activityVersion_;  // every remembered activity below may have changed
    if (wasActive && !activeInHierarchy()) StopRoutinesBelow();
}

void Node::StopRoutinesBelow() {
    // They do not come back on reactivation.
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (SlotId id : n->components_) {
            if (Component* c = scene_->ResolveComponent(id)) c->StopAllRoutines();
        }
        for (SlotId id : n->children_) {
            if (Node* c = scene_->ResolveNode(id)) stack.push_back(c);
        }
    }
}

// ---- Hierarchy ----

NodeHandle Node::child(int index) const {
    if (index < 0 || index >= childCount()) return {};
    return NodeHandle(scene_, children_[static_cast<size_t>(index)]);
}

NodeHandle Node::FindChild(std::string_view childName) const {
    for (SlotId id : children_) {
        if (Node* c = scene_->ResolveNode(id); c && c->name == childName) return c->handle();
    }
    return {};
}

void Node::SetParent(NodeHandle newParent, bool keepWorldPose) {
    Node* target = newParent.get();
    for (Node* p = target; p; p = p->parent().get()) {
        if (p == this) return;  // would make a cycle; refuse silently like any impossible command
    }
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    const bool wasActive = activeInHierarchy();

    auto& oldList = parent_.generation ? scene_->ResolveNode(parent_)->children_ : scene_->roots_;
    oldList.erase(std::remove(oldList.begin(), oldList.end(), id_), oldList.end());
    parent_ = target ? target->id_ : SlotId{};
    auto& newList = target ? target->children_ : scene_->roots_;
    newList.push_back(id_);
    ++scene_->activityVersion_;  // the subtree's remembered activity may have changed

    if (keepWorldPose) {
        SetPositionAndRotation(worldPos, worldRot);
        const glm::vec3 parentScale = target ? target->lossyScale() : glm::vec3(1.0f);
        localScale = worldScale / parentScale;
    }
    // Moving under an inactive parent deactivates the node just as SetActive(false) would.
    if (wasActive && !activeInHierarchy()) StopRoutinesBelow();
}

int Node::siblingIndex() const {
    const auto& list =
        parent_.generation ? scene_->ResolveNode(parent_)->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), id_);
    return static_cast<int>(it - list.begin());
}

std::string Node::path() const {
    std::string out = name;
    for (Node* p = parent().get(); p; p = p->parent().get()) out = p->name + "/" + out;
    return out;
}

// ---- World pose ----

glm::vec3 Node::position() const {
    glm::vec3 p = localPosition;
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        p = n->localPosition + n->localRotation * (n->localScale * p);
    }
    return p;
}

glm::quat Node::rotation() const {
    glm::quat q = localRotation;
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        q = n->localRotation * q;
    }
    return q;
}

glm::vec3 Node::lossyScale() const {
    glm::vec3 s = localScale;
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        s *= n->localScale;
    }
    return s;
}

void Node::SetPosition(glm::vec3 world) {
    const Node* p = scene_->ResolveNode(parent_);
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

void Node::SetRotation(glm::quat world) {
    const Node* p = scene_->ResolveNode(parent_);
    localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : world;
}

void Node::SetPositionAndRotation(glm::vec3 world, glm::quat worldRotation) {
    SetPosition(world);
    SetRotation(worldRotation);
}

void Node::SetForward(glm::vec3 dir) {
    SetRotation(LookRotation(dir, kWorldUp));
}

void Node::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    SetPositionAndRotation(point + q * (position() - point), glm::normalize(q * rotation()));
}

Node::WorldPose Node::worldPose() const {
    // One walk up the parents for all three parts, in the same order position(), rotation() and
    // lossyScale() compose them, so the results match theirs exactly.
    WorldPose w{localPosition, localRotation, localScale};
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        w.position = n->localPosition + n->localRotation * (n->localScale * w.position);
        w.rotation = n->localRotation * w.rotation;
        w.scale *= n->localScale;
    }
    return w;
}

glm::vec3 Node::TransformPoint(glm::vec3 local) const {
    const WorldPose w = worldPose();
    return w.position + w.rotation * (w.scale * local);
}

glm::vec3 Node::InverseTransformPoint(glm::vec3 world) const {
    const WorldPose w = worldPose();
    return (glm::inverse(w.rotation) * (world - w.position)) / w.scale;
}

glm::mat4 Node::worldMatrix() const {
    const WorldPose w = worldPose();
    glm::mat4 m = glm::translate(glm::mat4(1.0f), w.position) * glm::mat4_cast(w.rotation);
    return glm::scale(m, w.scale);
}

// ---- Components ----

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
    return scene_->Attach(*this, std::move(component));
}

Component* Node::ComponentAt(SlotId id) const {
    return scene_->ResolveComponent(id);
}

}  // namespace hk
