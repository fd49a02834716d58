#include "siege/defenders/arrow_slits.h"

#include <cmath>
#include <string>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace hk::siege {

namespace {
constexpr int kGroups = 8;
constexpr float kGroupDegrees = 45.0f;
constexpr int kRows = 8;
constexpr float kTopRowHeight = 21.25f;
constexpr float kRowSpacing = 5.0f;
constexpr float kSlitDistance = 8.0f;  // out from the axis, in the wall
constexpr float kReach = 1.5f;         // how far a spear comes out at the height of its thrust
constexpr float kTwoPi = 6.2831853f;
constexpr float kThreeOffsets[] = {-2.0f, 0.0f, 2.0f};
constexpr float kTwoOffsets[] = {-1.0f, 1.0f};
}  // namespace

float ArrowSlits::Thrust(float t, float phase) {
    // cos^8: long rests in the slit, a short sharp thrust twice per turn of the cosine.
    const float c = std::cos(2.0f * t + phase);
    const float c2 = c * c;
    const float c4 = c2 * c2;
    return c4 * c4 * kReach;
}

void ArrowSlits::Start() {
    spearsTransforms.clear();
    spearsStartPosition.clear();
    spearsAttackDelays.clear();
    spearsTimeSinceAttack.clear();
    if (!spearTemplate) return;

    Node& self = node();
    const int groupCount = self.childCount();  // spears added below must not count as groups
    if (groupCount < kGroups) {
        LogError("ArrowSlits on \"" + self.path() + "\" has " + std::to_string(groupCount) +
                 " children, needs 8 (one per wall group); the missing groups hang on it instead");
    }
    for (int i = 0; i < kGroups; ++i) {
        const float theta = glm::radians(kGroupDegrees * static_cast<float>(i));
        const float sinT = std::sin(theta);
        const float cosT = std::cos(theta);
        const glm::vec3 outward(-sinT, 0.0f, -cosT);
        const NodeHandle group = i < groupCount ? self.child(i) : nodeHandle();
        for (int row = 0; row < kRows; ++row) {
            const float h = kTopRowHeight - kRowSpacing * static_cast<float>(row);
            // Rows alternate three and two spears; neighbouring groups are staggered oppositely.
            const bool three = (row % 2 == 0) == (i % 2 == 0);
            const float* offsets = three ? kThreeOffsets : kTwoOffsets;
            const int count = three ? 3 : 2;
            for (int k = 0; k < count; ++k) {
                const float x = offsets[k];
                const glm::vec3 position(x * cosT - kSlitDistance * sinT, h,
                                         -x * sinT - kSlitDistance * cosT);
                NodeHandle spear = scene().Instantiate(spearTemplate, position, kIdentity, group);
                spear->SetForward(outward);
                spearsTransforms.push_back(spear);
            }
        }
    }
    Random& random = scene().random();
    for (const NodeHandle& spear : spearsTransforms) {
        spearsTimeSinceAttack.push_back(0.0f);
        spearsStartPosition.push_back(spear->position());
        spearsAttackDelays.push_back(kTwoPi * random.Value());
    }
}

void ArrowSlits::Update() {
    const float t = scene().clock().time;
    // The spears of a group come one after another and moving them leaves the group where it
    // is: its world-to-local is worked out once for them all (SetPosition's own sums).
    const Node* group = nullptr;
    Node::WorldToLocal toGroup;
    for (size_t k = 0; k < spearsTransforms.size(); ++k) {
        Node* spear = spearsTransforms[k].get();
        if (!spear) continue;
        const glm::vec3 world =
            spearsStartPosition[k] + spear->forward() * Thrust(t, spearsAttackDelays[k]);
        const Node* parent = spear->parent().get();
        if (!parent) {
            spear->SetPosition(world);
            continue;
        }
        if (parent != group) {
            group = parent;
            toGroup = parent->worldToLocal();
        }
        spear->SetLocalPosition(toGroup(world));
    }
}

void ArrowSlits::Describe(Fields& f) {
    f("spearTemplate", spearTemplate);
    f("spearsTransforms", spearsTransforms);
    f("spearsStartPosition", spearsStartPosition);
    f("spearsAttackDelays", spearsAttackDelays);
    f("spearsTimeSinceAttack", spearsTimeSinceAttack);
}

}  // namespace hk::siege
