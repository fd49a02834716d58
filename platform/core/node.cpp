#include "platform/core/node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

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
    ++scene_->hierarchyVersion_;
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

// ---- Layer ----

void Node::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    ++scene_->hierarchyVersion_;
}

// ---- Hierarchy ----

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
    ++scene_->hierarchyVersion_;
    PoseWritten();  // and its world poses, under new ancestors

    if (keepWorldPose) {
        SetPositionAndRotation(worldPos, worldRot);
        const glm::vec3 parentScale = target ? target->lossyScale() : glm::vec3(1.0f);
        SetLocalScale(worldScale / parentScale);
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

// ---- Local pose ----

namespace {

// Bit for bit, so that writing back the value a node already has leaves its subtree's remembered
// poses alone.
template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

namespace {

bool NegativeZero(float v) {
    return v == 0.0f && std::signbit(v);
}

bool TurnsOrScales(const glm::quat& turn, const glm::vec3& scale) {
    return !(turn.w == 1.0f && turn.x == 0.0f && turn.y == 0.0f && turn.z == 0.0f &&
             scale == glm::vec3(1.0f));
}

bool Finite(glm::vec3 v) {
    constexpr float kMax = std::numeric_limits<float>::max();
    return std::abs(v.x) <= kMax && std::abs(v.y) <= kMax && std::abs(v.z) <= kMax;
}

}  // namespace

void Node::SetLocalPosition(glm::vec3 position) {
    if (Same(position, localPosition_)) return;
    localPosition_ = position;
    negativeZeroOffset_ =
        NegativeZero(position.x) || NegativeZero(position.y) || NegativeZero(position.z);
    PositionWritten();
}

void Node::SetLocalRotation(glm::quat rotation) {
    if (Same(rotation, localRotation_)) return;
    localRotation_ = rotation;
    turnsOrScales_ = TurnsOrScales(localRotation_, localScale_);
    PoseWritten();
}

void Node::SetLocalScale(glm::vec3 scale) {
    if (Same(scale, localScale_)) return;
    localScale_ = scale;
    turnsOrScales_ = TurnsOrScales(localRotation_, localScale_);
    PoseWritten();
}

void Node::SetLocalPositionAndRotation(glm::vec3 position, glm::quat rotation) {
    SetLocalPosition(position);
    SetLocalRotation(rotation);
}

void Node::LogPoseChange() {
    if (scene_->trackPoseChanges_ && poseRound_ != scene_->poseChangeRound_) {
        poseRound_ = scene_->poseChangeRound_;
        scene_->poseChanges_.push_back(id_);
    }
}

void Node::PositionWritten() {
    // Positions below move with this one; rotations and scales stay as they are.
    LogPoseChange();
    positionValid_ = false;
    if (!positionKeptBelow_) return;  // nothing below was read since the last write
    std::vector<Node*>& stack = scene_->poseWalk_;
    stack.assign(1, this);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->positionValid_ = false;
        if (!n->positionKeptBelow_) continue;
        n->positionKeptBelow_ = false;
        for (SlotId id : n->children_) {
            Node* c = scene_->ResolveNode(id);
            if (c && (c->positionValid_ || c->positionKeptBelow_)) stack.push_back(c);
        }
    }
}

void Node::PoseWritten() {
    // A turn, a scale or a new parent: every part below is out of date.
    LogPoseChange();
    positionValid_ = false;
    turnValid_ = false;
    if (!positionKeptBelow_ && !turnKeptBelow_) return;
    std::vector<Node*>& stack = scene_->poseWalk_;
    stack.assign(1, this);
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->positionValid_ = false;
        n->turnValid_ = false;
        if (!n->positionKeptBelow_ && !n->turnKeptBelow_) continue;
        n->positionKeptBelow_ = false;
        n->turnKeptBelow_ = false;
        for (SlotId id : n->children_) {
            Node* c = scene_->ResolveNode(id);
            if (c && (c->positionValid_ || c->turnValid_ || c->positionKeptBelow_ ||
                      c->turnKeptBelow_)) {
                stack.push_back(c);
            }
        }
    }
}

// ---- World pose ----

// Each part is composed by walking up from the node's own local pose, not from the parent's
// remembered one: the same order of rounding as always, so cached and fresh poses agree bit for
// bit. The walk tells every ancestor that a part below it is now kept.

void Node::RefreshPosition() const {
    glm::vec3 p = localPosition_;
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        // A node that neither turns nor scales (the crowds' containers) adds exact zeros and
        // multiplies by exact ones: its offset alone gives the same bits, except where the zeros'
        // signs would decide (an offset of -0) or their products are not a number (p not finite).
        if (!n->turnsOrScales_ && !n->negativeZeroOffset_ && Finite(p)) {
            p = n->localPosition_ + p;
        } else {
            p = n->localPosition_ + n->localRotation_ * (n->localScale_ * p);
        }
        n->positionKeptBelow_ = true;
    }
    world_.position = p;
    positionValid_ = true;
}

void Node::RefreshTurn() const {
    glm::quat q = localRotation_;
    glm::vec3 s = localScale_;
    for (const Node* n = scene_->ResolveNode(parent_); n; n = scene_->ResolveNode(n->parent_)) {
        q = n->localRotation_ * q;
        s *= n->localScale_;
        n->turnKeptBelow_ = true;
    }
    world_.rotation = q;
    world_.scale = s;
    turnValid_ = true;
    inverseTurnValid_ = false;
}

const glm::quat& Node::inverseTurn() const {
    // Every move of a child through its parent divides by it; a parent's turn seldom changes.
    if (!turnValid_) RefreshTurn();
    if (!inverseTurnValid_) {
        inverseTurn_ = glm::inverse(world_.rotation);
        inverseTurnValid_ = true;
    }
    return inverseTurn_;
}

void Node::SetPosition(glm::vec3 world) {
    const Node* p = scene_->ResolveNode(parent_);
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Node::SetRotation(glm::quat world) {
    const Node* p = scene_->ResolveNode(parent_);
    SetLocalRotation(p ? glm::normalize(p->inverseTurn() * world) : world);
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

glm::vec3 Node::TransformPoint(glm::vec3 local) const {
    const WorldPose& w = worldPose();
    return w.position + w.rotation * (w.scale * local);
}

glm::vec3 Node::InverseTransformPoint(glm::vec3 world) const {
    return worldToLocal()(world);
}

Node::WorldToLocal Node::worldToLocal() const {
    const WorldPose& w = worldPose();
    return {inverseTurn(), w.position, w.scale};
}

glm::mat4 Node::worldMatrix() const {
    const WorldPose& w = worldPose();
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
