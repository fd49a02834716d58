#pragma once
// Collision shapes. A shape belongs to the body on its own node, or else to the body of its
// nearest ancestor that has one (a compound); with no body above it, it is static scenery.
// Its layer is its node's `layer`. The fields below may be changed at any time (a creature's sphere
// radius changes every frame): the world picks them up before its next step or query.
// A shape enters the world with its set-up call and leaves it at the end of the frame in which it
// (or its node) is destroyed, and while its node is inactive.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"

namespace hk {

class RigidBody;
class PhysicsWorld;

/// What every shape has: the enabled and trigger switches and the surface's material.
class Collider : public Component {
public:
    bool enabled = true;     // a disabled shape is out of the world (no contacts, no queries)
    bool isTrigger = false;  // reports entries instead of colliding
    float friction = 0.5f;
    float bounciness = 0.0f;  // 0 = no bounce, 1 = keeps all its speed

    /// The body this shape belongs to (on its node or the nearest ancestor), or none.
    Ref<RigidBody> attachedRigidbody() const;
    /// The node of the owning body, or the shape's own node when it has none.
    NodeHandle bodyNode() const;
    /// The point of the shape nearest to `point` (the point itself when inside), in world space.
    glm::vec3 ClosestPoint(glm::vec3 point) const;

    void Start() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

protected:
    Collider() = default;
    /// Bumps the shape's geometry version so the world rebuilds it (mesh data changes).
    void GeometryChanged() { ++geometryVersion_; }

private:
    friend class PhysicsWorld;
    int slot_ = -1;  // index in the world's shape table while registered
    uint32_t geometryVersion_ = 0;
};

/// A sphere around `center` (in the node's own space). Non-uniform scale uses the largest axis.
class SphereCollider final : public Collider {
public:
    HK_COMPONENT(SphereCollider)
    SphereCollider() = default;
    explicit SphereCollider(float r, glm::vec3 c = glm::vec3(0.0f)) : center(c), radius(r) {}

    glm::vec3 center{0.0f};
    float radius = 0.5f;

    void Describe(Fields& f) override;
};

/// A capsule along one local axis: `height` is the full length, caps included.
class CapsuleCollider final : public Collider {
public:
    HK_COMPONENT(CapsuleCollider)
    CapsuleCollider() = default;
    CapsuleCollider(float r, float h, int axis = 1, glm::vec3 c = glm::vec3(0.0f))
        : center(c), radius(r), height(h), direction(axis) {}

    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 = x, 1 = y, 2 = z

    void Describe(Fields& f) override;
};

/// A box of full extents `size` around `center`, in the node's own space.
class BoxCollider final : public Collider {
public:
    HK_COMPONENT(BoxCollider)
    BoxCollider() = default;
    explicit BoxCollider(glm::vec3 s, glm::vec3 c = glm::vec3(0.0f)) : center(c), size(s) {}

    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    void Describe(Fields& f) override;
};

/// A convex hull of the vertices, or a triangle mesh (static scenery or kinematic bodies only;
/// on a dynamic body a triangle mesh collides as its convex hull).
class MeshCollider final : public Collider {
public:
    HK_COMPONENT(MeshCollider)
    MeshCollider() = default;
    MeshCollider(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices,
                 bool isConvex = false);

    bool convex = false;

    /// Replaces the mesh: vertices in the node's own space, three indices per triangle.
    /// Indices out of range are refused with a one-line error (the old mesh stays).
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }

    void Describe(Fields& f) override;

private:
    std::vector<glm::vec3> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace hk
