#include "platform/render/hit_flash.h"

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/renderable.h"

namespace hk {

namespace {

void Collect(Node& n, std::vector<std::pair<Ref<Renderable>, glm::vec4>>& out) {
    for (Renderable* r : n.GetComponents<Renderable>()) {
        out.emplace_back(Ref<Renderable>(r), r->material.emission);
    }
    for (int i = 0; i < n.childCount(); ++i) {
        if (Node* c = n.child(i).get()) Collect(*c, out);
    }
}

}  // namespace

void HitFlash::Flash() {
    if (lit_.empty()) Collect(node(), lit_);
    remaining_ = seconds;
    Apply(1.0f);
    ResumeUpdates();
}

void HitFlash::Update() {
    // Dark, it has nothing to do until the next flash: most of a crowd is dark most frames.
    if (remaining_ <= 0.0f) {
        PauseUpdates();
        return;
    }
    remaining_ -= DeltaTime();
    if (remaining_ <= 0.0f) {
        remaining_ = 0.0f;
        Restore();
        PauseUpdates();
        return;
    }
    Apply(seconds > 0.0f ? remaining_ / seconds : 0.0f);
}

void HitFlash::OnDestroy() {
    Restore();
}

void HitFlash::Apply(float strength) {
    for (auto& [look, own] : lit_) {
        if (Renderable* r = look.get()) {
            r->material.emission = glm::vec4(glm::vec3(color), color.a * strength);
        }
    }
}

void HitFlash::Restore() {
    for (auto& [look, own] : lit_) {
        if (Renderable* r = look.get()) r->material.emission = own;
    }
    lit_.clear();
}

void HitFlash::Describe(Fields& f) {
    f("color", color);
    f("seconds", seconds);
    f("remaining", remaining_);
    if (remaining_ > 0.0f) ResumeUpdates();  // a flash written into the field runs out as well
}

}  // namespace hk
