/*
 * Links collision shapes to the scene's PhysicsWorld and to the body that owns them. Start
 * registers a shape and OnDestroy takes it out; nearest-point questions are passed on to the
 * world. Ownership is not stored but found by walking up the nodes on each call, so a reparented
 * shape answers with its new body at once. The Describe methods pass fields to a visitor, the
 * shared ones first.
 */
#include "platform/physics/collider.h"

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"

namespace hk {

// ---- Collider ----

Ref<RigidBody> Collider::attachedRigidbody() const {
    // The shape's own node comes first, so a body there wins over one on an ancestor.
    for (Node* n = &node(); n; n = n->parent().get()) {
        if (RigidBody* body = n->GetComponent<RigidBody>()) return Ref<RigidBody>(body);
    }
    return {};
}

NodeHandle Collider::bodyNode() const {
    Ref<RigidBody> body = attachedRigidbody();
    return body ? body->nodeHandle() : nodeHandle();
}

glm::vec3 Collider::ClosestPoint(glm::vec3 point) const {
    return scene().Get<PhysicsWorld>().ClosestPointOn(*this, point);
}

void Collider::Start() {
    scene().Get<PhysicsWorld>().Register(*this);
}

void Collider::OnDestroy() {
    // With no physics world found, there is nothing to leave.
    if (auto* world = scene().FindSystem<PhysicsWorld>()) world->Unregister(*this);
}

void Collider::Describe(Fields& f) {
    f("enabled", enabled);
    f("isTrigger", isTrigger);
    f("friction", friction);
    f("bounciness", bounciness);
}

// ---- Shapes ----

void SphereCollider::Describe(Fields& f) {
    Collider::Describe(f);
    f("center", center);
    f("radius", radius);
}

void CapsuleCollider::Describe(Fields& f) {
    Collider::Describe(f);
    f("center", center);
    f("radius", radius);
    f("height", height);
    f("direction", direction);
}

void BoxCollider::Describe(Fields& f) {
    Collider::Describe(f);
    f("center", center);
    f("size", size);
}

MeshCollider::MeshCollider(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices,
                           bool isConvex)
    : convex(isConvex) {
    // A refused mesh leaves the new collider empty.
    SetMesh(std::move(vertices), std::move(indices));
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) {
        LogError("MeshCollider::SetMesh: the index count is not a multiple of 3; mesh unchanged");
        return;
    }
    // Both checks come before the members change, so a refusal keeps the old mesh whole. With 4
    // vertices, index 3 passes and 4 is refused.
    for (uint32_t i : indices) {
        if (i >= vertices.size()) {
            LogError("MeshCollider::SetMesh: an index points past the vertices; mesh unchanged");
            return;
        }
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    GeometryChanged();
}

void MeshCollider::Describe(Fields& f) {
    Collider::Describe(f);
    f("convex", convex);
    f("vertexCount", static_cast<int>(vertices_.size()));
    f("triangleCount", static_cast<int>(indices_.size() / 3));
}

}  // namespace hk
