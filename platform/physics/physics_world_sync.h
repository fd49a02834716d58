#pragma once
// The physics world's room of sync (private to the physics world; see physics_world_impl.h):
// bringing Bullet up to the nodes before a step or a query, and the nodes up to Bullet after a
// step.
//
// ---- The freshness rule ----
// Bullet holds a copy of what the nodes say (poses, activity, layers, owners, shape fields). A
// step must see all of it as it is now; a query must see, on the layers it looks at, every node
// where it stands now and every field as of the current frame phase. Each record below says what
// is stale and who makes it so; a sync pass consumes the records and refreshes what they name.
//
//   structureDirty   Register/Unregister (a body or shape came or went). Owners and layer lists
//                    may be wrong: the next query or step runs a full sync (SyncAll), which
//                    recounts apartLayers and the per-layer reach lists (NoteLayers) and clears
//                    it.
//   syncedHierarchy  The scene's hierarchyVersion() at the last full sync. The scene bumps its
//                    version on every reparent, activation switch or layer change; a mismatch
//                    means the same as structureDirty.
//   phaseStamp       Counts frame phases: BeginFrame, AnimationPhase and EndOfFrame bump it, and
//                    the physics phase before each fixed step and after the particle pass.
//                    Between two bumps the game may have changed any field anywhere.
//   syncedPhase,     The phase whose queries have brought syncedLayers up to date. When
//   syncedLayers     syncedPhase falls behind phaseStamp, the first query of the new phase
//                    empties syncedLayers, and each query then brings up the layers it looks at
//                    that are not in it yet (SyncLayers: every shape on them and every body with
//                    a shape on them, from their nodes and fields). A full sync sets all layers.
//   poseChanges      The scene's list of nodes written since it was last cleared. Within a phase,
//   (the scene's)    a query brings up the shapes and bodies on those nodes and below them
//                    (SyncMoved) before it answers. Every pass that looks at all the nodes it
//                    could name clears it: a full sync, the first query of a phase (its layers
//                    are all brought up by SyncLayers), and each step's write-back (the bodies
//                    wrote their own poses).
//   poseStamp        The validity of nodeCache: a node's world pose and activity as computed in
//                    the current sync pass. Every pass (SyncAll, SyncLayers, SyncMoved) and every
//                    write-back bumps it, so a node written in between is computed afresh; within
//                    a pass, ancestors shared by many shapes are computed once.
//   sceneryEpoch,    Marks on every node that holds scenery (a shape without a body) or lies
//   sceneryMarks     above one, valid for one epoch. MarkScenery bumps the epoch (voiding every
//                    mark) and marks afresh, at the end of a full sync when sceneryMarksStale.
//   sceneryHierarchy,  The hierarchy version the marks were made at; a change of structure or
//   sceneryMarksStale  hierarchy (NoteSceneryMoves) makes them stale until the next full sync.
//   sceneryMoved     A marked node was written, or the structure changed, since a full sync last
//                    looked at all the scenery: until then each piece of scenery compares its
//                    node's world pose with the one it last saw (seen). NoteSceneryMoves sets it,
//                    called before a pose change list is dropped (but for the write-back's: it
//                    writes bodies' nodes, and no scenery lies below a body); a full sync clears
//                    it.
//   trusted          Set around the particle pass, which first brings its layers up once: its
//                    queries then skip every check above.
//
// Per slot (physics_world_tables.h): a shape's ownerDirty (a body came or went above it) and
// chain (the ancestors it was owned through; ChainChanged notices a reparent) make its owner
// stale; its GeometryKey, compared at every sync of it, its geometry; sceneryKnown and seen let
// unchanged scenery pass. A body's rebuild (its shapes or settings changed) rebuilds its Bullet
// body before the next use; appliedPosition and appliedRotation are the node pose Bullet's body
// was last placed from (a kinematic body follows, a dynamic one is teleported, when the node's
// differs); an object's serial is renewed when it re-enters the world, so it touches afresh.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/handle.h"

namespace hk {
class Node;
}

namespace hk::physics_world {

/// A node's world pose and activity, computed from its ancestors.
struct Pose {
    glm::vec3 pos{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool active = true;
};

/// The node's pose under its parent's.
Pose Combine(const Pose& parent, const Node& n);

struct NodeCacheEntry {
    uint32_t generation = 0;
    uint32_t stamp = 0;
    Pose pose;
};

/// What a query of one layer brings up (the bodies with a shape on it or on it themselves, the
/// shapes on it and all the shapes of those bodies), in table order.
struct LayerReach {
    std::vector<int> bodies;
    std::vector<int> shapes;
};

/// A node that holds scenery or lies above it, for one epoch of marks.
struct SceneryMark {
    uint32_t generation = 0;
    uint32_t epoch = 0;
};

struct SyncState {
    // The freshness records (above).
    bool structureDirty = true;
    uint64_t syncedHierarchy = ~uint64_t{0};
    uint32_t phaseStamp = 1;
    uint32_t syncedPhase = 0;
    uint32_t syncedLayers = 0;
    uint32_t poseStamp = 1;
    uint32_t sceneryEpoch = 0;
    uint64_t sceneryHierarchy = ~uint64_t{0};
    bool sceneryMarksStale = true;
    bool sceneryMoved = true;
    bool trusted = false;

    std::vector<NodeCacheEntry> nodeCache;  // by node slot
    std::vector<SceneryMark> sceneryMarks;  // by node slot
    // The reach of each layer, noted at the last full sync after a change of structure: layers
    // and owners change only then.
    std::array<LayerReach, 32> byLayer;

    // Scratch.
    std::vector<int> movedBodies;  // of SyncMoved
    std::vector<int> movedShapes;
    std::vector<const Node*> walk;
    std::vector<uint32_t> bodyLayers;  // of NoteLayers, by body slot
    std::vector<int> reachBodies;      // of SyncLayers for several layers
    std::vector<int> reachShapes;

    /// The node's pose and activity, from the cache when this pass computed it already.
    Pose NodePose(const Node& n);
    /// The pose computed fresh for this node (after it was written), ancestors from the cache.
    Pose FreshPose(const Node& n);
};

}  // namespace hk::physics_world
