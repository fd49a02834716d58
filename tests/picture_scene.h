#pragma once
// A small scene of the engine's own that uses every kind of thing the renderer keeps on the GPU:
// library meshes (static, posed, hidden behind an occluder), an emission texture, a trail, and an
// overlay with a panel, a button and text from the font's atlas. For the tests of what a new GL
// context must be given again, and of frames that show nothing new.

#include <cmath>
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/renderable.h"
#include "platform/render/test_models.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"

namespace hk::picture_scene {

/// Moves its node round a circle with game time, so its trail has points to draw.
class Circler : public Component {
public:
    HK_COMPONENT(Circler)
    void Update() override {
        const float a = 3.0f * scene().clock().time;
        node().SetLocalPosition({-2.0f + 2.0f * std::cos(a), 4.0f + 2.0f * std::sin(a), -4.0f});
    }
};

/// Fills `scene` (its screen already set): a camera looking at the origin from 16 units away.
inline void Build(Scene& scene) {
    UseTestModels();
    Node& cam = *scene.CreateNode("Main Camera");
    cam.tag = "MainCamera";
    cam.SetPositionAndRotation({0, 3, -16}, LookRotation(glm::vec3(0, -3, 16)));
    cam.AddComponent<Camera>();

    auto add = [&](const char* name, const char* mesh, glm::vec3 at, float scale) -> Node& {
        Node& n = *scene.CreateNode(name);
        n.SetLocalPosition(at);
        n.SetLocalScale(glm::vec3(scale));
        n.AddComponent<Renderable>(mesh);
        return n;
    };
    add("Pillar", "test_pillar", {4, 0, 10}, 0.2f);
    add("Crawler", "test_crawler", {-4, -1, 0}, 0.3f);
    add("Person", "test_person", {3, -2, -2}, 2.5f);
    Node& glowing = add("Glowing", "test_block", {0, 0, -2}, 1.5f);
    glowing.GetComponent<Renderable>()->material.SetTexture(
        kEmissionTexture,
        MakeBandTexture("test_bands", glm::vec4(0, 0, 0, 1), glm::vec4(0.9f, 0.4f, 0.1f, 1), 4));
    Node& tracer = add("Tracer", "test_rod", {-2, 4, -4}, 1.0f);
    tracer.AddComponent<Circler>();
    auto* trail = tracer.AddComponent<Trail>();
    trail->startWidth = 0.4f;
    trail->time = 100.0f;
    trail->startColor = glm::vec4(1.0f, 0.9f, 0.2f, 1.0f);

    Node& canvas = *scene.CreateNode("Canvas");
    canvas.AddComponent<UiCanvas>();
    canvas.AddComponent<UiRect>()->Stretch();
    auto element = [&](const char* name, glm::vec2 at, glm::vec2 size) -> Node& {
        Node& n = *scene.CreateNode(name, canvas.handle());
        auto* r = n.AddComponent<UiRect>();
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->anchoredPosition = at;
        r->sizeDelta = size;
        return n;
    };
    element("Panel", {50, 30}, {80, 44}).AddComponent<UiImage>()->sprite = "panel";
    Node& button = element("PictureButton", {50, 30}, {60, 22});
    button.AddComponent<UiImage>()->sprite = "button";
    button.AddComponent<UiButton>();
    Node& label = element("Label", {70, 180}, {130, 24});
    auto* text = label.AddComponent<UiText>();
    text->text = "Hexkeep 1:23";
    text->fontSize = 18;
    text->color = glm::vec4(1.0f);
}

}  // namespace hk::picture_scene
