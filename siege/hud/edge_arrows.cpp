#include "siege/hud/edge_arrows.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {

struct Wanted {
    glm::vec2 at{0.0f};     // screen pixels
    float rotation = 0.0f;  // degrees anticlockwise from pointing up
    bool marked = false;
    int side = -1;
};

float MaxAbs(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

/// The most any length under `n` is stretched on its way to the world: the product of the local
/// scales of `n` and its ancestors. With a spider's own scale and its aim chain's reach it bounds
/// how far the spider's aim point lies from it.
float StretchOf(const Node& n) {
    float stretch = MaxAbs(n.localScale());
    for (Node* p = n.parent().get(); p; p = p->parent().get()) stretch *= MaxAbs(p->localScale());
    return stretch;
}

/// Where the line from the rectangle's centre towards `target` leaves the rectangle.
glm::vec2 OnEdge(const Rect& r, glm::vec2 target) {
    const glm::vec2 c = r.center(), d = target - c, half = r.size * 0.5f;
    const float sx = std::abs(d.x) > 1e-4f ? half.x / std::abs(d.x) : 1e9f;
    const float sy = std::abs(d.y) > 1e-4f ? half.y / std::abs(d.y) : 1e9f;
    return c + d * std::min(sx, sy);
}

}  // namespace

void EdgeArrows::Update() {
    const PrincessGameController* match = controller.get();
    const UiRect* areaRect = area.get();
    Camera* camera = Camera::main(scene());
    Node* container = match ? match->spidersContainer.get() : nullptr;
    std::vector<Wanted> wanted;
    if (camera && areaRect && container) {
        // The spiders that may want an arrow, the marked first, then the highest.
        struct Candidate {
            glm::vec3 aim;
            bool marked;
            int side;
        };
        std::vector<Candidate> candidates;
        for (int side = 0; side < container->childCount() && side < 6; ++side) {
            Node* sideNode = container->child(side).get();
            if (!sideNode) continue;
            const std::vector<NodeHandle>& marks = match->targets[static_cast<size_t>(side)];
            const float stretch = StretchOf(*sideNode);
            for (int i = 0; i < sideNode->childCount(); ++i) {
                Node* n = sideNode->child(i).get();
                const Spider* spider = n ? n->GetComponent<Spider>() : nullptr;
                if (!spider || !spider->isAlive || n->destroyPending()) continue;
                const bool marked =
                    std::find(marks.begin(), marks.end(), n->handle()) != marks.end();
                if (!marked && spider->aimChainReach >= 0.0f) {
                    // Most spiders are far below the top: their aim point cannot be near it.
                    const float y = n->position().y;
                    const float reach = stretch * MaxAbs(n->localScale()) * spider->aimChainReach;
                    const float slack = 1e-4f * (1.0f + std::abs(y) + reach);
                    if (y + reach + slack < nearTopHeight) continue;
                }
                const glm::vec3 aim = SpiderAimPoint(*n);
                if (marked || aim.y >= nearTopHeight) candidates.push_back({aim, marked, side});
            }
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) {
                             if (a.marked != b.marked) return a.marked;
                             return a.aim.y > b.aim.y;
                         });

        // Those out of sight get arrows, in that order, until the pool is used up.
        const Rect sight = areaRect->rect();
        const float margin = inset * UiScaleOf(areaRect->node());
        const Rect edge{sight.min + margin, glm::max(sight.size - 2.0f * margin, glm::vec2(1.0f))};
        const Node& camNode = camera->node();
        const glm::vec3 eye = camNode.position();
        const glm::vec3 right = Normalized(camNode.right() * glm::vec3(1.0f, 0.0f, 1.0f));
        PhysicsWorld& physics = scene().Get<PhysicsWorld>();
        const uint32_t towerLayer = LayerMask({"Tower"});
        for (const Candidate& c : candidates) {
            if (wanted.size() >= arrows.size()) break;
            const glm::vec3 s = camera->WorldToScreenPoint(c.aim);
            const bool inFront = s.z > 0.0f;
            // Behind the camera the arrow goes to the side either way: no need to look.
            const glm::vec3 to = c.aim - eye;
            const float length = glm::length(to);
            const bool hidden =
                inFront && length > 0.0f &&
                physics.Raycast(eye, to / length, length, towerLayer, false, nullptr);
            if (inFront && !hidden && sight.Contains(glm::vec2(s))) continue;
            Wanted w;
            w.marked = c.marked;
            w.side = c.side;
            if (inFront && !hidden) {
                // Off the area's edge: point out across it, the way it lies.
                w.at = OnEdge(edge, glm::vec2(s));
                const glm::vec2 d = glm::vec2(s) - edge.center();
                w.rotation = glm::degrees(std::atan2(d.y, d.x)) - 90.0f;
            } else {
                // Round behind the tower: the way to turn to face it.
                const bool toRight = glm::dot(glm::vec3(c.aim.x, 0.0f, c.aim.z), right) >= 0.0f;
                const float y =
                    inFront ? std::clamp(s.y, edge.min.y, edge.max().y) : edge.center().y;
                w.at = glm::vec2(toRight ? edge.max().x : edge.min.x, y);
                w.rotation = toRight ? -90.0f : 90.0f;
            }
            wanted.push_back(w);
        }
    }
    // A slow pulse, in real time: it shows behind a stopped clock too.
    const float pulse =
        0.8f + 0.2f * std::sin(6.0f * static_cast<float>(scene().clock().unscaledTime));
    shown_ = 0;
    sides_.assign(arrows.size(), -1);
    for (size_t i = 0; i < arrows.size(); ++i) {
        UiRect* arrow = arrows[i].get();
        if (!arrow) continue;
        const bool use = i < wanted.size();
        if (arrow->node().activeSelf() != use) arrow->node().SetActive(use);
        if (!use) continue;
        ++shown_;
        sides_[i] = wanted[i].side;
        arrow->SetWorldPosition(glm::vec3(wanted[i].at, 0.0f));
        if (UiImage* image = ImageOf(*arrow)) {
            image->rotation = wanted[i].rotation;
            image->color = wanted[i].marked ? markedColor : nearTopColor;
            image->color.a *= pulse;
        }
    }
}

void EdgeArrows::Start() {
    sides_.assign(arrows.size(), -1);
    for (size_t i = 0; i < arrows.size(); ++i) {
        UiRect* arrow = arrows[i].get();
        UiButton* button = arrow ? arrow->node().GetComponent<UiButton>() : nullptr;
        if (!button) continue;
        button->AddOnClick([this, i] {
            if (PrincessGameController* match = controller.get()) {
                match->SelectUpgradeZoneSide(sideOf(i));
            }
        });
    }
}

UiImage* EdgeArrows::ImageOf(const UiRect& arrow) {
    const Node& n = arrow.node();
    Node* glyph = n.childCount() > 0 ? n.child(0).get() : nullptr;
    return glyph ? glyph->GetComponent<UiImage>() : nullptr;
}

void EdgeArrows::Describe(Fields& f) {
    f("controller", controller);
    f("area", area);
    f("arrows", arrows);
    f("nearTopHeight", nearTopHeight);
    f("inset", inset);
    f("shown", shown_);
    f("sides", sides_);
}

}  // namespace hk::siege
