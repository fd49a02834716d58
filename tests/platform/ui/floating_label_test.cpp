// Floating labels: pinned to a point of the scene through the main camera, rising and fading over
// their life in game time, hidden behind the camera, and gone at the end.

#include "platform/ui/floating_label.h"

#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "test_steps.h"

namespace hk {
namespace {

class FloatingLabelTest : public ::testing::Test {
protected:
    FloatingLabelTest() {
        scene.Get<Input>().SetScreen(Screen{1000, 500, 1.0f});
        NodeHandle view = scene.CreateNode("Camera");
        view->tag = "MainCamera";
        camera = view->AddComponent<Camera>();
        canvas = scene.CreateNode("Overlay");
        canvas->AddComponent<UiCanvas>();
    }
    glm::vec2 Drawn(NodeHandle label) {
        return glm::vec2(label->GetComponent<UiRect>()->worldPosition());
    }
    Scene scene;
    Camera* camera = nullptr;
    NodeHandle canvas;
};

TEST_F(FloatingLabelTest, RisesFromItsPointFadesAndGoes) {
    FloatingLabelStyle style;
    style.seconds = 0.5f;
    style.rise = 100.0f;
    const glm::vec3 point(0.0f, 0.0f, 10.0f);  // straight ahead: the screen's centre
    NodeHandle label = ShowFloatingLabel(scene, canvas, point, "+5", style);
    EXPECT_EQ(label->GetComponent<UiText>()->text, "+5");
    scene.Frame(kFrame);
    const glm::vec2 first = Drawn(label);
    EXPECT_NEAR(first.x, 500.0f, 1e-3f);
    EXPECT_GE(first.y, 250.0f);
    EXPECT_LT(first.y, 270.0f);
    float lastY = first.y, lastAlpha = 2.0f;
    for (int i = 0; i < 25; ++i) {
        scene.Frame(kFrame);
        const UiText& text = *label->GetComponent<UiText>();
        EXPECT_GE(Drawn(label).y, lastY);
        EXPECT_LE(text.color.a, lastAlpha);
        lastY = Drawn(label).y;
        lastAlpha = text.color.a;
    }
    EXPECT_GT(lastY, 330.0f) << "most of its rise";
    EXPECT_LT(lastAlpha, 0.5f) << "mostly faded";
    for (int i = 0; i < 10; ++i) scene.Frame(kFrame);
    EXPECT_FALSE(label) << "gone after its half second";
}

TEST_F(FloatingLabelTest, FollowsTheCameraHidesBehindItAndWaitsForTheClock) {
    NodeHandle label = ShowFloatingLabel(scene, canvas, glm::vec3(0.0f, 0.0f, 10.0f), "+5");
    scene.Frame(kFrame);
    camera->node().SetPosition(glm::vec3(-2.0f, 0.0f, 0.0f));  // the point moves right on screen
    scene.Frame(kFrame);
    EXPECT_GT(Drawn(label).x, 550.0f);
    camera->node().SetRotation(AngleAxis(180.0f, kWorldUp));  // now behind it
    scene.Frame(kFrame);
    EXPECT_FALSE(label->GetComponent<UiText>()->enabled);

    scene.clock().timeScale = 0.0001f;  // a stopped clock: it stays
    for (int i = 0; i < 120; ++i) scene.Frame(kFrame);
    EXPECT_TRUE(label);
    scene.clock().timeScale = 1.0f;
    for (int i = 0; i < 60; ++i) scene.Frame(kFrame);
    EXPECT_FALSE(label);
}

}  // namespace
}  // namespace hk
