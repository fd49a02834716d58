#pragma once
// The physics world's room of shapes and placement (private to the physics world; see
// physics_world_impl.h): what a shape is made of, where it sits in Bullet, and who may touch
// whom there. The geometry is built from a shape's fields (BuildGeometry, rebuilt whenever its
// GeometryKey changes) and placed in one of three ways: as part of its body's collision object,
// as a static object of its own (scenery) or as a trigger object of its own.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>

namespace hk::physics_world {

constexpr float kMinSize = 1e-4f;  // shapes never shrink below this (Bullet needs volume)

// Collision groups: who may touch whom in the broadphase.
constexpr int kGroupDynamic = 1 << 6;
constexpr int kGroupKinematic = 1 << 7;
constexpr int kGroupStatic = 1 << 8;
constexpr int kGroupTrigger = 1 << 9;
constexpr int kMaskDynamic = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskStatic = kGroupDynamic;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic;

enum class ShapeKind : uint8_t { Sphere, Capsule, Box, Mesh };

/// Where a shape currently is in Bullet.
enum class Placement : uint8_t { None, Body, Static, Trigger };

/// The shape fields that decide its geometry; a change rebuilds it.
struct GeometryKey {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};  // box size; (radius, height, direction) for capsules; radius in x
    glm::vec3 scale{1.0f};
    uint32_t version = 0;
    bool convex = false;
    bool asHull = false;  // a triangle mesh forced to its hull (on a dynamic body)
    bool operator==(const GeometryKey&) const = default;
};

/// What placement keeps beside the tables.
struct PlacementState {
    btSphereShape placeholder{0.5f};  // stands in for the shapes of a body that has none
    // Every layer of a shape in the broadphase's apart tree (perhaps more): a query for none of
    // them leaves that tree out.
    uint32_t apartLayers = 0;
};

}  // namespace hk::physics_world
