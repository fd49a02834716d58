#pragma once
// Scene nodes: name, tag, layer, active flag, parent and ordered children, local pose, and the
// components attached to it. The world pose derives from the parents; each node remembers its own
// until its local pose or one of its ancestors' is written, or it is reparented.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {

class Node {
public:
    std::string name;
    std::string tag = "Untagged";

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene& scene() const { return *scene_; }
    NodeHandle handle() const { return NodeHandle(scene_, id_); }
    /// True once Destroy has been called on it or an ancestor (it still exists until frame end).
    bool destroyPending() const { return destroyPending_; }

    // ---- Layer ----
    /// Index into the scene's layer names (see Layers).
    int layer() const { return layer_; }
    void SetLayer(int layer);

    // ---- Activity ----
    bool activeSelf() const { return active_; }
    /// Active in the scene: it and all its ancestors are active.
    bool activeInHierarchy() const;
    /// Deactivating stops the routines of every component below; they are not resumed later.
    void SetActive(bool active);

    // ---- Hierarchy ----
    NodeHandle parent() const { return NodeHandle(scene_, parent_); }
    int childCount() const { return static_cast<int>(children_.size()); }
    NodeHandle child(int index) const {
        // Inline: the crowds' walks over a container's children call it for every member.
        if (index < 0 || index >= childCount()) return {};
        return NodeHandle(scene_, children_[static_cast<size_t>(index)]);
    }
    const std::vector<SlotId>& childIds() const { return children_; }
    /// First direct child with this name, or none.
    NodeHandle FindChild(std::string_view childName) const;
    /// Reparents (a new child goes last). keepWorldPose keeps the world pose, else the local one.
    /// Under an inactive parent the node's routines stop, as with SetActive(false).
    void SetParent(NodeHandle newParent, bool keepWorldPose = true);
    /// Position among the parent's children (or among the roots).
    int siblingIndex() const;
    /// Slash-separated names from the root, for snapshots and messages.
    std::string path() const;

    // ---- Local pose ----
    // Written only through the setters: they tell the remembered world poses below that they are
    // out of date.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 position);
    void SetLocalRotation(glm::quat rotation);
    void SetLocalScale(glm::vec3 scale);
    void SetLocalPositionAndRotation(glm::vec3 position, glm::quat rotation);

    // ---- World pose ----
    glm::vec3 position() const {
        if (!positionValid_) RefreshPosition();
        return world_.position;
    }
    glm::quat rotation() const {
        if (!turnValid_) RefreshTurn();
        return world_.rotation;
    }
    glm::vec3 lossyScale() const {
        if (!turnValid_) RefreshTurn();
        return world_.scale;
    }
    void SetPosition(glm::vec3 world);
    void SetRotation(glm::quat world);
    void SetPositionAndRotation(glm::vec3 world, glm::quat worldRotation);
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    /// Turns the node so that its forward is `dir` (look rotation, up hint world up).
    void SetForward(glm::vec3 dir);
    /// Moves by a world-space offset.
    void Translate(glm::vec3 worldOffset) { SetPosition(position() + worldOffset); }
    /// Turns position and rotation together about the line through `point` along `axis`.
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    struct WorldPose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    /// World position, rotation and lossy scale, remembered until this node or an ancestor is
    /// written or reparented.
    const WorldPose& worldPose() const {
        if (!positionValid_) RefreshPosition();
        if (!turnValid_) RefreshTurn();
        return world_;
    }
    /// Local → world for a point, and back.
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    /// World → local of a pose as it stands, for many points: InverseTransformPoint without
    /// working out the inverse rotation again for each.
    struct WorldToLocal {
        glm::quat inverseRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 position{0.0f};
        glm::vec3 scale{1.0f};
        /// The point in the pose's local frame, as InverseTransformPoint gives it, bit for bit.
        glm::vec3 operator()(glm::vec3 world) const {
            return (inverseRotation * (world - position)) / scale;
        }
    };
    /// This node's world → local now; it goes stale when this node or an ancestor moves.
    WorldToLocal worldToLocal() const;
    /// World matrix (translation, rotation, scale), column-major as GLM keeps it.
    glm::mat4 worldMatrix() const;

    // ---- Components ----
    /// Creates a component on this node; its constructor runs now, its set-up call later.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    /// First component of type T (or derived from it), or nullptr.
    template <class T>
    T* GetComponent() const;
    /// Every component of type T (or derived), in the order they were added.
    template <class T>
    std::vector<T*> GetComponents() const;
    /// First component of type T on this node or its descendants (depth first), or nullptr.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    const std::vector<SlotId>& componentIds() const { return components_; }

private:
    friend class Scene;
    Node() = default;
    Component* AttachComponent(std::unique_ptr<Component> component);
    Component* ComponentAt(SlotId id) const;
    void StopRoutinesBelow();
    void RefreshPosition() const;
    void RefreshTurn() const;
    const glm::quat& inverseTurn() const;
    void LogPoseChange();
    void PositionWritten();
    void PoseWritten();

    Scene* scene_ = nullptr;
    SlotId id_;
    SlotId parent_;
    std::vector<SlotId> children_;
    std::vector<SlotId> components_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // Kept by the setters, for RefreshPosition's short way through grouping nodes: the local turn
    // is exactly none and the scale exactly one; no coordinate of the local position is -0.
    bool turnsOrScales_ = false;
    bool negativeZeroOffset_ = false;
    int layer_ = 0;
    // The remembered world pose in two parts: the position, and the rotation with the scale
    // (which a move leaves alone). A "kept below" flag is on whenever some node below may hold
    // that part valid (it may be on needlessly, never off wrongly), so that a write marks only
    // what was read since and a second write before any read stops at once.
    mutable WorldPose world_{};
    mutable bool positionValid_ = false;
    mutable bool turnValid_ = false;
    mutable bool positionKeptBelow_ = false;
    mutable bool turnKeptBelow_ = false;
    mutable bool inverseTurnValid_ = false;  // inverseTurn_ is the inverse of world_.rotation
    mutable glm::quat inverseTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    uint64_t poseRound_ = 0;  // the scene's pose-change round in which this node was last listed
    bool active_ = true;
    bool destroyPending_ = false;
    mutable bool activeCache_ = false;
    mutable uint64_t activeCacheVersion_ = ~uint64_t{0};
    float destroyDueTime_ = std::numeric_limits<float>::infinity();  // earliest delayed destruction
};

// ---- Template definitions ----

template <class T, class... Args>
T* Node::AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw;
}

template <class T>
T* Node::GetComponent() const {
    if constexpr (std::is_final_v<T>) {
        if constexpr (requires { T::HkSelfTag(); }) {
            if constexpr (std::is_same_v<decltype(T::HkSelfTag()), T*>) {
                // A final type has no derived types: comparing type keys is exact and skips
                // dynamic_cast, which costs a string compare per mismatch.
                const void* key = T::StaticTypeKey();
                for (SlotId id : components_) {
                    Component* c = ComponentAt(id);
                    if (c && c->TypeKey() == key) return static_cast<T*>(c);
                }
                return nullptr;
            }
        }
    }
    for (SlotId id : components_) {
        if (auto* c = dynamic_cast<T*>(ComponentAt(id))) return c;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
    std::vector<T*> out;
    for (SlotId id : components_) {
        if (auto* c = dynamic_cast<T*>(ComponentAt(id))) out.push_back(c);
    }
    return out;
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (int i = 0; i < childCount(); ++i) {
        if (Node* n = child(i).get()) {
            if (T* c = n->GetComponentInChildren<T>(includeInactive)) return c;
        }
    }
    return nullptr;
}

}  // namespace hk
