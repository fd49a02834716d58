// The physics world's contacts: the pairs that began to touch in a step, and their reports (see
// physics_world_contacts.h).

#include <algorithm>

#include "platform/core/node.h"
#include "platform/physics/physics_world_impl.h"

namespace hk {

// Turns the manifolds left by a physics step into reports of pairs that have just begun to touch.
// CollectPairs groups the touching manifolds by pair and compares them with the keys kept in
// touching from the step before; each new pair goes through AddReports into the reports queue, and
// DeliverReports then calls the components on the receiving nodes. ShapeOfPoint maps a contact's
// child index to a shape slot, falling back to the object's first shape, or -1 if it has none.
// Collecting must finish before delivery starts, because handlers may change the world whose
// manifolds and slots are being read.
int PhysicsWorld::Impl::ShapeOfPoint(const ObjectSlot& o, int index) const {
    if (o.shapes.empty()) return -1;
    if (o.compound && index >= 0 && index < static_cast<int>(o.shapes.size())) {
        return o.shapes[static_cast<size_t>(index)];
    }
    return o.shapes[0];
}

// Works in two passes: the first filters manifolds into current, the second walks runs of equal
// keys so that a pair with several manifolds is counted and reported once. Both passes search
// touching, so it must keep the last step's keys until the swap at the end.
void PhysicsWorld::Impl::CollectPairs() {
    current.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const int ia = m->getBody0()->getUserIndex();
        const int ib = m->getBody1()->getUserIndex();
        // A negative index names no entry in objects, and the casts below would turn it into a
        // huge one.
        if (ia < 0 || ib < 0) continue;
        const uint32_t sa = objects[static_cast<size_t>(ia)].serial;
        const uint32_t sb = objects[static_cast<size_t>(ib)].serial;
        // The smaller serial goes in the high half, so a pair has one key whichever body Bullet
        // lists first: serials 7 and 3 give 3 high and 7 low either way.
        const uint64_t key = sa < sb ? (uint64_t{sa} << 32 | sb) : (uint64_t{sb} << 32 | sa);
        // Starting to touch needs a real touch; staying in touch only needs the manifold.
        bool counts = std::binary_search(touching.begin(), touching.end(), key);
        // Skipped for a pair that was already touching. A gap of 0.01 therefore keeps an old touch
        // alive but cannot begin one, which stops a jittering contact from being reported again
        // and again.
        for (int p = 0; p < points && !counts; ++p) {
            counts = m->getContactPoint(p).getDistance() <= kTouchSlop;
        }
        if (counts) current.push_back({key, i});
    }
    // Brings the manifolds of a pair side by side for the run walk below. It also leaves
    // nextTouching in ascending order, which the next step's binary searches depend on.
    std::sort(current.begin(), current.end());

    reports.clear();
    nextTouching.clear();
    triggerPairs = 0;
    for (size_t i = 0; i < current.size();) {
        const uint64_t key = current[i].key;
        size_t end = i;
        while (end < current.size() && current[end].key == key) ++end;
        nextTouching.push_back(key);
        const btPersistentManifold* first =
            dispatcher.getManifoldByIndexInternal(current[i].manifold);
        // The run's first manifold settles which object is A and which is B for the whole pair.
        const int ia = first->getBody0()->getUserIndex();
        const int ib = first->getBody1()->getUserIndex();
        if (objects[static_cast<size_t>(ia)].kind == Placement::Trigger ||
            objects[static_cast<size_t>(ib)].kind == Placement::Trigger) {
            ++triggerPairs;
        }
        if (!std::binary_search(touching.begin(), touching.end(), key)) {
            pointsOnA.clear();
            pointsOnB.clear();
            int shapeA = -1;
            int shapeB = -1;
            for (size_t k = i; k < end; ++k) {
                const btPersistentManifold* m =
                    dispatcher.getManifoldByIndexInternal(current[k].manifold);
                // Another manifold of the same pair may list the two objects the other way round;
                // its points, indices and normals are then swapped to match A and B.
                const bool flipped = m->getBody0()->getUserIndex() != ia;
                for (int p = 0; p < m->getNumContacts(); ++p) {
                    const btManifoldPoint& mp = m->getContactPoint(p);
                    if (mp.getDistance() > kTouchSlop) continue;
                    // The first touching point chooses the collider named for each side, so
                    // compounds that touch at several children still report one collider each.
                    if (shapeA < 0) {
                        shapeA = ShapeOfPoint(objects[static_cast<size_t>(ia)],
                                              flipped ? mp.m_index1 : mp.m_index0);
                        shapeB = ShapeOfPoint(objects[static_cast<size_t>(ib)],
                                              flipped ? mp.m_index0 : mp.m_index1);
                    }
                    // Each side gets the point on its own surface; the normal pushes it away.
                    const glm::vec3 onBody0 = ToGlm(mp.getPositionWorldOnA());
                    const glm::vec3 onBody1 = ToGlm(mp.getPositionWorldOnB());
                    // Bullet's normal points from body 1 towards body 0. For a box (body 0)
                    // resting on a floor (body 1) it is (0, 1, 0): the box gets it as it is, the
                    // floor gets (0, -1, 0).
                    const glm::vec3 towardsBody0 = ToGlm(mp.m_normalWorldOnB);
                    const float separation = mp.getDistance();
                    pointsOnA.push_back({flipped ? onBody1 : onBody0,
                                         flipped ? -towardsBody0 : towardsBody0, separation});
                    pointsOnB.push_back({flipped ? onBody0 : onBody1,
                                         flipped ? towardsBody0 : -towardsBody0, separation});
                }
            }
            AddReports(ia, ib, shapeA, shapeB);
        }
        i = end;
    }
    // Pairs that came apart drop out here without a report, so touching again counts as new.
    // Swapping lets both vectors keep their storage.
    touching.swap(nextTouching);
}

// Queues a single report for a trigger pair, or two mirrored ones for a solid contact. An object
// without shapes yields none, though CollectPairs still records the pair as touching.
void PhysicsWorld::Impl::AddReports(int ia, int ib, int shapeA, int shapeB) {
    const ObjectSlot& oa = objects[static_cast<size_t>(ia)];
    const ObjectSlot& ob = objects[static_cast<size_t>(ib)];
    if (shapeA < 0) shapeA = oa.shapes.empty() ? -1 : oa.shapes[0];
    if (shapeB < 0) shapeB = ob.shapes.empty() ? -1 : ob.shapes[0];
    if (shapeA < 0 || shapeB < 0) return;
    const ShapeSlot& sa = shapes[static_cast<size_t>(shapeA)];
    const ShapeSlot& sb = shapes[static_cast<size_t>(shapeB)];

    if (oa.kind == Placement::Trigger || ob.kind == Placement::Trigger) {
        // The body's node hears of the trigger it entered (never of its own trigger).
        const bool aIsTrigger = oa.kind == Placement::Trigger;
        const ObjectSlot& other = aIsTrigger ? ob : oa;
        const ShapeSlot& trigger = aIsTrigger ? sa : sb;
        const ShapeSlot& entered = aIsTrigger ? sb : sa;
        // Entering a trigger is reported to bodies alone; an object that has no body gets nothing.
        if (other.body < 0 || trigger.owner == other.body) return;
        PendingReport r;
        r.receiver = bodies[static_cast<size_t>(other.body)].node;
        r.trigger = true;
        r.entered.trigger = trigger.ref;
        r.entered.triggerNode = trigger.node;
        r.entered.collider = entered.ref;
        reports.push_back(std::move(r));
        return;
    }
    if (pointsOnA.empty()) return;
    // A shape carried by a body reports to the body's node, not to the node the collider sits on.
    auto nodeOf = [this](const ObjectSlot& o, const ShapeSlot& shape) {
        return o.body >= 0 ? bodies[static_cast<size_t>(o.body)].node : shape.node;
    };
    auto bodyOf = [this](const ObjectSlot& o) {
        return o.body >= 0 ? bodies[static_cast<size_t>(o.body)].ref : Ref<RigidBody>();
    };
    PendingReport forA;
    forA.receiver = nodeOf(oa, sa);
    forA.contact.other = nodeOf(ob, sb);
    forA.contact.otherBody = bodyOf(ob);
    forA.contact.otherCollider = sb.ref;
    forA.contact.collider = sa.ref;
    forA.contact.points = pointsOnA;
    PendingReport forB;
    // These fields are copied from forA, so forB must be filled before forA is moved into the
    // queue.
    forB.receiver = forA.contact.other;
    forB.contact.other = forA.receiver;
    forB.contact.otherBody = bodyOf(oa);
    forB.contact.otherCollider = sa.ref;
    forB.contact.collider = sb.ref;
    forB.contact.points = pointsOnB;
    reports.push_back(std::move(forA));
    reports.push_back(std::move(forB));
}

// Handles are resolved at the moment of use, since an earlier handler may have destroyed or
// deactivated a receiver; such reports are dropped.
void PhysicsWorld::Impl::DeliverReports() {
    for (const PendingReport& r : reports) {
        Node* n = r.receiver.get();
        if (!n || !n->activeInHierarchy()) continue;
        // Walks a copy of the ids, because a handler that adds or removes components would change
        // the node's own list during the loop.
        componentIds.assign(n->componentIds().begin(), n->componentIds().end());
        for (SlotId id : componentIds) {
            Component* c = scene->ResolveComponent(id);
            if (!c || !c->started()) continue;
            if (!r.trigger) {
                c->OnContactBegan(r.contact);
                continue;
            }
            // A handler may switch the trigger off for everyone after it (the door).
            const Collider* trigger = r.entered.trigger.get();
            if (trigger && trigger->enabled && trigger->isTrigger) c->OnTriggerEntered(r.entered);
        }
    }
    reports.clear();
}

}  // namespace hk
