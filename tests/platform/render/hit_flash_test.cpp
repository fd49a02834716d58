// The hit flash: it lights every renderable under its node, fades over its seconds of game time,
// starts again when hit again, and gives each renderable back the emission it had.

#include "platform/render/hit_flash.h"

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/renderable.h"
#include "test_steps.h"

namespace hk {
namespace {

TEST(HitFlashTest, LightsTheSubtreeFadesAndGivesBackTheOwnGlow) {
    Scene scene;
    NodeHandle body = scene.CreateNode("Body");
    Renderable* own = body->AddComponent<Renderable>("cube");
    NodeHandle arm = scene.CreateNode("Arm", body);
    Renderable* eye = scene.CreateNode("Eye", arm)->AddComponent<Renderable>("sphere");
    const glm::vec4 glow(1.0f, 0.0f, 0.0f, 0.5f);  // the eye's own red glow
    eye->material.emission = glow;
    NodeHandle other = scene.CreateNode("Other");
    Renderable* bystander = other->AddComponent<Renderable>("cube");

    auto* flash = body->AddComponent<HitFlash>();
    flash->color = glm::vec4(1.0f, 1.0f, 1.0f, 0.8f);
    flash->seconds = 0.1f;
    scene.Frame(kFrame);
    EXPECT_EQ(own->material.emission, glm::vec4(0.0f)) << "dark until hit";

    flash->Flash();
    for (const Renderable* r : {own, eye}) {
        EXPECT_EQ(glm::vec3(r->material.emission), glm::vec3(1.0f));
        EXPECT_FLOAT_EQ(r->material.emission.a, 0.8f);
    }
    EXPECT_EQ(bystander->material.emission, glm::vec4(0.0f));
    scene.Frame(kFrame);
    const float after = own->material.emission.a;
    EXPECT_LT(after, 0.8f);
    EXPECT_GT(after, 0.0f);
    scene.Frame(kFrame);
    EXPECT_LT(own->material.emission.a, after) << "it fades";

    flash->Flash();  // hit again: full strength
    EXPECT_FLOAT_EQ(own->material.emission.a, 0.8f);
    for (int i = 0; i < 7; ++i) scene.Frame(kFrame);  // past 0.1 s
    EXPECT_EQ(flash->remaining(), 0.0f);
    EXPECT_EQ(own->material.emission, glm::vec4(0.0f));
    EXPECT_EQ(eye->material.emission, glow);

    // Dark for a while (it has no per-frame call then), a hit lights and fades it as before.
    for (int i = 0; i < 5; ++i) scene.Frame(kFrame);
    flash->Flash();
    scene.Frame(kFrame);
    EXPECT_LT(own->material.emission.a, 0.8f);
    EXPECT_GT(own->material.emission.a, 0.0f);

    // Gone in the middle of a flash, it leaves no one lit.
    flash->Flash();
    scene.Destroy(flash->handle());
    scene.Frame(kFrame);
    EXPECT_EQ(eye->material.emission, glow);
}

}  // namespace
}  // namespace hk
