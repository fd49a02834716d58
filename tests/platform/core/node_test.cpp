// Remembered world poses: they must always equal a fresh walk up the parents, bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

/// The world pose walked up from the node's local pose, never remembered.
Node::WorldPose FreshPose(const Node& node) {
    // A root skips the loop, so its local pose is its world pose as it stands.
    Node::WorldPose w{node.localPosition(), node.localRotation(), node.localScale()};
    for (const Node* n = node.parent().get(); n; n = n->parent().get()) {
        // Scale first, then turn, then offset, one parent at a time from the nearest up. With a
        // parent at (10, 0, 0), unturned and scaled by 2, a child at (1, 0, 0) lands on 10 + 2 * 1
        // = 12. Float sums and products depend on their grouping, so composing the parents in
        // another order could give different last bits and fail the comparisons.
        w.position = n->localPosition() + n->localRotation() * (n->localScale() * w.position);
        w.rotation = n->localRotation() * w.rotation;
        w.scale *= n->localScale();
    }
    return w;
}

// Stricter than ==: 0.0 and -0.0 count as different, and a NaN matches a NaN with the same bits. T
// must have no padding, whose bytes would be compared too; that is why a WorldPose is compared
// member by member.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Each part read on its own first (a part may be remembered while the other is not), then the
/// whole.
::testing::AssertionResult MatchesFreshWalk(const Node& n) {
    // Built from local values alone, so the expected pose does not depend on what n remembers.
    const Node::WorldPose fresh = FreshPose(n);
    const bool parts = SameBits(n.rotation(), fresh.rotation) &&
                       SameBits(n.position(), fresh.position) &&
                       SameBits(n.lossyScale(), fresh.scale);
    const Node::WorldPose& kept = n.worldPose();
    if (parts && SameBits(kept.position, fresh.position) &&
        SameBits(kept.rotation, fresh.rotation) && SameBits(kept.scale, fresh.scale)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << n.path() << " keeps a stale or differently rounded pose";
}

// root -> a -> b -> c, and root -> side.
struct Chain {
    // Members are built in this order: the scene must exist before the handles are made from it,
    // and each parent before its children.
    Scene scene;
    NodeHandle root = scene.CreateNode("root");
    NodeHandle a = scene.CreateNode("a", root);
    NodeHandle b = scene.CreateNode("b", a);
    NodeHandle c = scene.CreateNode("c", b);
    NodeHandle side = scene.CreateNode("side", root);
    Chain() {
        // Every level gets an oblique turn and an uneven scale, so a skipped level or a swapped
        // multiplication changes the result instead of cancelling out.
        for (Node* n : nodes()) {
            n->SetLocalPosition({1.1f, 0.3f, -0.7f});
            n->SetLocalRotation(AngleAxis(33.0f, glm::vec3(0.3f, 1.0f, 0.2f)));
            n->SetLocalScale({1.3f, 0.9f, 1.1f});
        }
    }
    // Raw pointers, good only while the nodes live; no test using Chain destroys one.
    std::vector<Node*> nodes() const { return {root.get(), a.get(), b.get(), c.get(), side.get()}; }
    void ReadAll() const {
        for (const Node* n : nodes()) (void)n->position();
    }
};

// After one write, all five nodes are compared, not just those below the written one, so a write
// that disturbs a parent or a sibling is caught as well.
TEST(NodePose, EveryKindOfWriteReachesTheRememberedPosesBelow) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and reach the nodes through the
        // Chain they are given.
        void (*write)(Chain&);
    };
    const Case cases[] = {
        {"root moved",
         [](Chain& t) {
             t.root->SetLocalPosition({4, 5, 6});
         }},
        {"middle turned", [](Chain& t) { t.a->SetLocalRotation(AngleAxis(80.0f, kWorldUp)); }},
        {"middle scaled",
         [](Chain& t) {
             t.b->SetLocalScale({2, 2, 0.5f});
         }},
        {"leaf placed in world space",
         [](Chain& t) {
             // The world position has to be turned into a local one through the parents' poses,
             // which are themselves remembered by now.
             t.c->SetPosition({-3, 2, 9});
         }},
        {"middle turned in world space",
         [](Chain& t) { t.b->SetRotation(AngleAxis(-20.0f, glm::vec3(1, 0, 0))); }},
        {"turned about a point",
         [](Chain& t) {
             t.a->RotateAround({1, 1, 1}, glm::vec3(0, 0, 1), 45.0f);
         }},
        {"reparented keeping the world pose", [](Chain& t) { t.b->SetParent(t.side, true); }},
        {"reparented keeping the local pose", [](Chain& t) { t.b->SetParent(t.side, false); }},
        {"made a root", [](Chain& t) { t.a->SetParent({}, true); }},
        {"written twice with a read of the leaf between",
         [](Chain& t) {
             // The read of c brings its pose up to date again, so the second write has to
             // invalidate it anew; being marked by the first write is not enough.
             t.a->SetLocalPosition({0, 9, 0});
             (void)t.c->position();
             t.a->SetLocalPosition({0, -9, 0});
         }},
        {"parent written after only its grandchild was read",
         [](Chain& t) {
             // Reading b leaves c unread since this write. The next write therefore meets a chain
             // whose upper part is fresh and whose leaf is not, and must still reach the leaf.
             t.root->SetLocalPosition({2, 2, 2});
             (void)t.b->position();
             t.root->SetLocalRotation(AngleAxis(10.0f, kWorldUp));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chain t;
        t.ReadAll();  // every pose remembered before the write
        k.write(t);
        for (const Node* n : t.nodes()) EXPECT_TRUE(MatchesFreshWalk(*n));
    }
}

TEST(NodePose, RandomWritesAndReadsAlwaysMatchAFreshWalk) {
    // A small forest written, reparented and read in a random order: any missed invalidation
    // shows up as a pose that differs from the walk.
    Scene scene;
    // The fixed seed makes a given build repeat the same steps, so a reported step number can be
    // reached again.
    Random random(11);
    std::vector<NodeHandle> nodes;
    for (int i = 0; i < 24; ++i) {
        // The first three nodes are roots. Each later one hangs under a node already made, as
        // Range leaves out its upper end: i = 3 draws 0, 1 or 2.
        NodeHandle parent = i > 2 ? nodes[static_cast<size_t>(random.Range(0, i))] : NodeHandle{};
        nodes.push_back(scene.CreateNode("n", parent));
    }
    auto any = [&] { return nodes[static_cast<size_t>(random.Range(0, 24))]; };
    for (int step = 0; step < 4000; ++step) {
        Node& n = *any();
        // Draws 0 to 8. Both 7 and 8 fall to the default, so about two steps in nine check a pose
        // and the others write or read.
        switch (random.Range(0, 9)) {
            case 0:
                n.SetLocalPosition({random.Range(-5.0f, 5.0f), random.Range(-5.0f, 5.0f), 0.5f});
                break;
            case 1:
                n.SetLocalRotation(AngleAxis(random.Range(-180.0f, 180.0f), glm::vec3(0, 1, 0.3f)));
                break;
            case 2:
                // Kept well above zero because the inverse below divides by the scale.
                n.SetLocalScale(glm::vec3(random.Range(0.5f, 2.0f)));
                break;
            case 3:
                n.SetPosition({random.Range(-5.0f, 5.0f), 1.0f, random.Range(-5.0f, 5.0f)});
                break;
            case 4:
                // The drawn parent may be n itself or a node below it. FreshPose climbs until it
                // meets a null parent, so it relies on SetParent never closing a loop.
                n.SetParent(random.Value() < 0.2f ? NodeHandle{} : any(), random.Value() < 0.5f);
                break;
            case 5:
                (void)n.position();  // one part remembered, the other maybe not
                break;
            case 6:
                (void)n.rotation();
                break;
            default: {
                Node& m = *any();
                // Stops at the first mismatch, since later steps would only build on the same
                // stale pose.
                ASSERT_TRUE(MatchesFreshWalk(m)) << "after step " << step;
                // The way back goes through the node's remembered inverse turn.
                const Node::WorldPose fresh = FreshPose(m);
                const glm::vec3 p(1.5f, -2.0f, 0.25f);
                ASSERT_TRUE(
                    SameBits(m.InverseTransformPoint(p),
                             (glm::inverse(fresh.rotation) * (p - fresh.position)) / fresh.scale))
                    << "after step " << step;
                break;
            }
        }
    }
    // Covers nodes that no check happened to pick after their last write.
    for (const NodeHandle& n : nodes) EXPECT_TRUE(MatchesFreshWalk(*n));
}

// A container that neither turns nor scales only offsets its children, and a short way through it
// must still give the full walk's bits: with zeros of either sign, values that are not finite,
// and a container turned or scaled and then set back.
TEST(NodePose, ContainersThatOnlyOffsetGiveTheFullWalksBits) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Adding 0.0 to -0.0 gives 0.0, while adding -0.0 keeps -0.0. A zero offset therefore cannot
    // simply be skipped, and the signs are mixed across the axes to show it.
    const glm::vec3 offsets[] = {{0.0f, 0.0f, 0.0f},
                                 {-0.0f, 0.0f, -0.0f},
                                 {-0.0f, -0.0f, -0.0f},
                                 {1.5f, -2.0f, 0.25f},
                                 {-0.0f, 3.0f, 0.0f}};
    // Infinity times the zeros of an identity turn is NaN, so merely adding the offset to {inf, 1,
    // 0} would not give the walk's result. 3.0e38 is near the float limit of about 3.4e38, and
    // doubling it overflows.
    const glm::vec3 points[] = {{0.0f, 0.0f, 0.0f},   {-0.0f, -0.0f, -0.0f}, {-0.0f, 0.0f, 1.0f},
                                {2.0f, -0.0f, -3.0f}, {inf, 1.0f, 0.0f},     {0.0f, -inf, -0.0f},
                                {nan, 0.0f, -0.0f},   {3.0e38f, 1.0f, 1.0f}, {-1.5f, 2.0f, 0.25f}};
    struct Setup {
        const char* name;
        void (*apply)(Node& container);
    };
    // The -0 turn equals glm::quat(1, 0, 0, 0) under == though its bits differ, and the uneven
    // scale changes y alone, so looking at x only would miss it.
    const Setup setups[] = {
        {"plain", [](Node&) {}},
        {"turned and turned back",
         [](Node& n) {
             // Ends unturned like the plain case, but after a real turn: whether the container
             // turns must follow its latest write.
             n.SetLocalRotation(AngleAxis(30.0f, glm::vec3(0.0f, 1.0f, 0.0f)));
             n.SetLocalRotation(kIdentity);
         }},
        {"scaled and scaled back",
         [](Node& n) {
             n.SetLocalScale(glm::vec3(2.0f));
             n.SetLocalScale(glm::vec3(1.0f));
         }},
        {"turned", [](Node& n) { n.SetLocalRotation(AngleAxis(30.0f, glm::vec3(0, 1, 0))); }},
        {"turned by -0", [](Node& n) { n.SetLocalRotation(glm::quat(1.0f, -0.0f, 0.0f, -0.0f)); }},
        {"scaled", [](Node& n) { n.SetLocalScale(glm::vec3(1.0f, 2.0f, 1.0f)); }},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        for (const glm::vec3& offset : offsets) {
            for (const glm::vec3& point : points) {
                Scene scene;
                NodeHandle outer = scene.CreateNode("outer");
                NodeHandle inner = scene.CreateNode("inner", outer);
                NodeHandle child = scene.CreateNode("child", inner);
                outer->SetLocalPosition(offset);
                // The same numbers in another order, so the two containers add different offsets:
                // {1.5, -2, 0.25} becomes {0.25, 1.5, -2}.
                inner->SetLocalPosition(glm::vec3(offset.z, offset.x, offset.y));
                setup.apply(*inner);
                child->SetLocalPosition(point);
                EXPECT_TRUE(SameBits(child->position(), FreshPose(*child).position))
                    << offset.x << " " << offset.y << " " << offset.z << " / " << point.x << " "
                    << point.y << " " << point.z;
            }
        }
    }
}

// World to local, one point at a time or through a kept WorldToLocal, is the plain inverse of
// the world pose, bit for bit: a spear moved through either lands on the same float.
TEST(NodePose, WorldToLocalIsThePlainInverseOfTheWorldPose) {
    struct Case {
        const char* name;
        glm::quat rotation;
        glm::vec3 scale;
    };
    const glm::quat turned = AngleAxis(33.0f, glm::vec3(0.3f, 1.0f, 0.2f));
    // The third turn has squared length 0.81 + 0.01 + 0.04 + 0.09 = 0.95, so its conjugate alone
    // is not its inverse. The mirrored case makes sure a negative scale keeps its sign.
    const Case cases[] = {
        {"identity", kIdentity, glm::vec3(1.0f)},
        {"turned", turned, glm::vec3(1.0f)},
        {"not of unit length", glm::quat(0.9f, 0.1f, 0.2f, 0.3f), glm::vec3(1.0f)},
        {"scaled", turned, glm::vec3(1.3f, 0.9f, 1.1f)},
        {"mirrored", turned, glm::vec3(-1.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        // Root and a above it keep Chain's turns and scales, so even the identity case has a full
        // world pose to invert.
        Node& parent = *chain.b;
        parent.SetLocalRotation(c.rotation);
        parent.SetLocalScale(c.scale);
        // Taken once before the loop. It stays valid there because only c, a child of this node,
        // is moved.
        const Node::WorldToLocal kept = parent.worldToLocal();
        Random random(5);
        for (int i = 0; i < 100; ++i) {
            const glm::vec3 world(random.Range(-50.0f, 50.0f), random.Range(-50.0f, 50.0f),
                                  random.Range(-50.0f, 50.0f));
            const Node::WorldPose fresh = FreshPose(parent);
            // Undoes the pose in reverse: take off the position, turn back, divide by the scale.
            // With position 10 and scale 2, 12 goes back to (12 - 10) / 2 = 1.
            const glm::vec3 plain =
                (glm::inverse(fresh.rotation) * (world - fresh.position)) / fresh.scale;
            EXPECT_TRUE(SameBits(kept(world), plain)) << i;
            EXPECT_TRUE(SameBits(parent.InverseTransformPoint(world), plain)) << i;
            // c hangs directly under this parent, so its new local position must be the very same
            // inverse.
            chain.c->SetPosition(world);
            EXPECT_TRUE(SameBits(chain.c->localPosition(), plain)) << i;
        }
    }
}

}  // namespace
}  // namespace hk
