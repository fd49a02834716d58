// The physics world's tables and ownership: slots, registration, owners and body access (see
// physics_world_tables.h).

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"

namespace hk {

// ---- Slots ----

void PhysicsWorld::Impl::FreeObject(int i) {
    ObjectSlot& o = objects[static_cast<size_t>(i)];
    // The Bullet world keeps only a raw pointer to the object, so it must leave the world before
    // the reset below destroys it.
    if (o.inWorld) world.removeCollisionObject(o.object.get());
    o = ObjectSlot{};
    freeObjects.push_back(i);
}

// ---- Ownership ----

void PhysicsWorld::Impl::RecomputeOwner(int si) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
    s.ownerDirty = false;
    // The chain is rebuilt on every call, even when the owner turns out the same, because
    // ChainChanged compares it with the node's present parents. A shape whose node is gone ends
    // with an empty chain and no owner.
    s.chain.clear();
    int owner = -1;
    Node* n = s.node.get();
    if (n) {
        // A body on the shape's own node wins and leaves the chain empty; ChainChanged reads an
        // owner with an empty chain as this case.
        owner = BodyOn(n->handle().id());
        if (owner < 0) {
            for (Node* p = n->parent().get(); p; p = p->parent().get()) {
                // The ancestor is recorded before it is tested, so the owner's node is the chain's
                // last entry. For a shape on C, under B, under A, with the body on A, the chain is
                // B, A; with no body at all it runs to the root.
                s.chain.push_back(p->handle().id());
                owner = BodyOn(p->handle().id());
                if (owner >= 0) break;
            }
        }
    }
    // Past this point the shape really changes hands, so both the old and the new owner must be
    // rebuilt.
    if (owner == s.owner) return;
    if (s.owner >= 0) {
        BodySlot& old = bodies[static_cast<size_t>(s.owner)];
        std::erase(old.owned, si);
        if (s.placement == Placement::Body) DetachBodyShapes(s.owner);
        old.rebuild = true;
    }
    s.owner = owner;
    if (owner >= 0) {
        BodySlot& b = bodies[static_cast<size_t>(owner)];
        b.owned.push_back(si);
        b.rebuild = true;
    }
}

// ---- Registration ----

void PhysicsWorld::Register(RigidBody& body) {
    Impl& im = *impl_;
    if (body.slot_ >= 0) return;
    NodeEntry& entry = im.EntryFor(body.nodeHandle().id());
    // A node carries one body at most. The refused one keeps slot_ at -1, so unregistering it
    // later does nothing.
    if (entry.body >= 0) {
        LogError("RigidBody: node \"" + body.node().path() +
                 "\" already has a body; remove one of them (this one is ignored)");
        return;
    }
    const int bi = Impl::Allocate(im.bodies, im.freeBodies);
    BodySlot& b = im.bodies[static_cast<size_t>(bi)];
    b = BodySlot{};
    b.live = true;
    b.ref = Ref<RigidBody>(&body);
    b.node = body.nodeHandle();
    // Seeded from the node so that BodyPosition and BodyRotation have an answer before the first
    // step.
    b.stepPosition = body.node().position();
    b.stepRotation = body.node().rotation();
    body.slot_ = bi;
    body.world_ = this;
    im.EntryFor(body.nodeHandle().id()).body = bi;
    // Shapes below it may now belong to it.
    std::vector<Node*> stack{&body.node()};
    // The walk starts at the body's own node and doesn't stop at other bodies below. Marking too
    // many shapes is harmless: RecomputeOwner finds the nearest body and returns early if the
    // owner is unchanged.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (SlotId id : n->componentIds()) {
            auto* c = dynamic_cast<Collider*>(im.scene->ResolveComponent(id));
            if (c && c->slot_ >= 0) im.shapes[static_cast<size_t>(c->slot_)].ownerDirty = true;
        }
        for (SlotId id : n->childIds()) {
            if (Node* child = im.scene->ResolveNode(id)) stack.push_back(child);
        }
    }
    im.structureDirty = true;
}

void PhysicsWorld::Unregister(RigidBody& body) {
    Impl& im = *impl_;
    if (body.slot_ < 0) return;
    const int bi = body.slot_;
    BodySlot& b = im.bodies[static_cast<size_t>(bi)];
    for (int si : b.owned) {
        ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
        // Only shapes held by the body's own collision object lose their placement here, since
        // that object is freed below. A shape placed otherwise keeps its object.
        if (s.placement == Placement::Body) {
            s.placement = Placement::None;
            s.placedOwner = -1;
            s.object = -1;
        }
        s.owner = -1;
        s.ownerDirty = true;
    }
    if (b.object >= 0) im.FreeObject(b.object);
    // The node's slot may already serve a newer node; EntryOf compares generations, so that node's
    // entry is left alone.
    if (const NodeEntry* e = im.EntryOf(b.node.id()); e && e->body == bi)
        im.byNode[b.node.id().index].body = -1;
    b = BodySlot{};
    im.freeBodies.push_back(bi);
    body.slot_ = -1;
    body.world_ = nullptr;
    im.structureDirty = true;
}

void PhysicsWorld::Register(Collider& collider) {
    Impl& im = *impl_;
    if (collider.slot_ >= 0) return;
    ShapeKind kind;
    if (dynamic_cast<SphereCollider*>(&collider)) {
        kind = ShapeKind::Sphere;
    } else if (dynamic_cast<CapsuleCollider*>(&collider)) {
        kind = ShapeKind::Capsule;
    } else if (dynamic_cast<BoxCollider*>(&collider)) {
        kind = ShapeKind::Box;
    } else if (dynamic_cast<MeshCollider*>(&collider)) {
        kind = ShapeKind::Mesh;
    } else {
        LogError("Collider: unknown shape type; it stays out of the world");
        return;
    }
    const int si = Impl::Allocate(im.shapes, im.freeShapes);
    ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
    s = ShapeSlot{};
    s.live = true;
    s.ref = Ref<Collider>(&collider);
    s.node = collider.nodeHandle();
    s.kind = kind;
    // Slots are reused but serials count on, so query results keep registration order even when a
    // new shape lands in an old slot.
    s.serial = im.nextShapeSerial++;
    s.trigger = collider.isTrigger;
    NodeEntry& entry = im.EntryFor(s.node.id());
    // New shapes go to the head of the node's list: registering slot 4, then 7, gives 7, 4.
    s.nextOnNode = entry.firstShape;
    entry.firstShape = si;
    collider.slot_ = si;
    im.structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& collider) {
    Impl& im = *impl_;
    if (collider.slot_ < 0) return;
    const int si = collider.slot_;
    // This comes before the slot is reset, because the reset destroys the btCollisionShape the
    // slot owns.
    im.Place(si, Placement::None);
    ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
    if (s.owner >= 0) {
        BodySlot& b = im.bodies[static_cast<size_t>(s.owner)];
        std::erase(b.owned, si);
        b.rebuild = true;
    }
    if (im.EntryOf(s.node.id())) {
        // The link points at whichever index leads to the shape, the entry's head or a neighbour's
        // nextOnNode, so both cases unlink alike. Removing 4 from 7, 4, 2 writes 2 into slot 7's
        // nextOnNode.
        int* link = &im.byNode[s.node.id().index].firstShape;
        while (*link >= 0 && *link != si) link = &im.shapes[static_cast<size_t>(*link)].nextOnNode;
        if (*link == si) *link = s.nextOnNode;
    }
    s = ShapeSlot{};
    im.freeShapes.push_back(si);
    collider.slot_ = -1;
    im.structureDirty = true;
}

void PhysicsWorld::Register(ParticleEmitter& emitter) {
    impl_->emitters.emplace_back(&emitter);
}

void PhysicsWorld::Unregister(ParticleEmitter& emitter) {
    // References that have become empty are swept out along the way.
    std::erase_if(impl_->emitters,
                  [&](const Ref<ParticleEmitter>& e) { return e.get() == &emitter || !e; });
}

// ---- Body access ----

namespace {

// The Bullet body behind a body slot, or nullptr while it has none in the world.
const btRigidBody* BulletBodyAt(const PhysicsWorld::Impl& im, int slot) {
    if (slot < 0) return nullptr;
    const auto& b = im.bodies[static_cast<size_t>(slot)];
    if (b.object < 0) return nullptr;
    // The downcast holds because a body's object slot stores a btRigidBody.
    return static_cast<const btRigidBody*>(im.objects[static_cast<size_t>(b.object)].object.get());
}

}  // namespace

glm::vec3 PhysicsWorld::BodyVelocity(const RigidBody& body) const {
    const btRigidBody* rb = BulletBodyAt(*impl_, body.slot_);
    return rb ? ToGlm(rb->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const RigidBody& body) const {
    const btRigidBody* rb = BulletBodyAt(*impl_, body.slot_);
    return rb ? ToGlm(rb->getAngularVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::BodyPosition(const RigidBody& body) const {
    if (body.slot_ < 0) return body.node().position();
    // This is the pose as of the last step, which can differ from the node's if the game has moved
    // it since.
    return impl_->bodies[static_cast<size_t>(body.slot_)].stepPosition;
}

glm::quat PhysicsWorld::BodyRotation(const RigidBody& body) const {
    if (body.slot_ < 0) return body.node().rotation();
    return impl_->bodies[static_cast<size_t>(body.slot_)].stepRotation;
}

glm::vec3 PhysicsWorld::BodyCentre(const RigidBody& body) const {
    const Impl& im = *impl_;
    if (body.slot_ < 0) return body.node().position();
    const BodySlot& b = im.bodies[static_cast<size_t>(body.slot_)];
    // Without a Bullet object the centre is worked out from the step pose: at (0, 2, 0), turned 90
    // degrees about z, an offset of (0, 1, 0) becomes (-1, 0, 0) and gives (-1, 2, 0).
    if (b.object < 0) return b.stepPosition + b.stepRotation * b.offset;
    return ToGlm(im.objects[static_cast<size_t>(b.object)].object->getWorldTransform().getOrigin());
}

RigidBody* PhysicsWorld::OwnerOf(const Collider& collider) const {
    const Impl& im = *impl_;
    if (collider.slot_ < 0) return collider.attachedRigidbody().get();
    const ShapeSlot& s = im.shapes[static_cast<size_t>(collider.slot_)];
    // The owner is the one last computed; nothing is brought up to date here. Scenery gives
    // nullptr.
    return s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].ref.get() : nullptr;
}

}  // namespace hk
