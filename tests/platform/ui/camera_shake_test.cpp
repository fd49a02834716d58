// A camera shake: nothing until asked, a swing across the view within its strength that fades out
// in game time, the stronger of two shakes kept, and off behind a stopped clock with the rest of it
// waiting; the camera's node and projections never move.

#include "platform/ui/camera_shake.h"

#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"

namespace hk {
namespace {

// Plays shakes on the main camera in steps of a sixtieth of a second and reads the swing, the time
// left and the camera's own projections after them. The constructor sets the screen, builds the
// camera node and runs one frame, so each test starts with a scene that has already stepped. A
// test then calls Shake, runs frames and compares.
class CameraShakeTest : public ::testing::Test {
protected:
    CameraShakeTest() {
        scene.Get<Input>().SetScreen(Screen{1280, 720, 1.0f});
        Node& cam = *scene.CreateNode("Main Camera");
        cam.tag = "MainCamera";
        // The camera looks straight along +z, so a z part in the offset would be movement along
        // the view.
        cam.SetPositionAndRotation({0, 5, -20}, LookRotation({0, 0, 1}));
        camera = cam.AddComponent<Camera>();
        shake = cam.AddComponent<CameraShake>();
        scene.Frame(kFrame);
    }
    static constexpr float kFrame = 1.0f / 60.0f;
    Scene scene;
    Camera* camera = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, SwingsAcrossTheViewWithinItsStrengthAndFadesOut) {
    EXPECT_EQ(shake->offset(), glm::vec3(0.0f));
    const glm::vec3 before = camera->WorldToScreenPoint({1, 2, 3});
    shake->Shake(0.4f, 0.5f);
    float largest = 0.0f;
    // 15 frames are 0.25 s, half of the shake, so it is still swinging throughout.
    for (int i = 0; i < 15; ++i) {
        scene.Frame(kFrame);
        const glm::vec3 o = shake->offset();
        // Two axes at full strength give 0.4 times the root of 2, about 0.5657; the bound is
        // 0.566.
        EXPECT_LE(glm::length(o), 0.4f * 1.415f);
        EXPECT_NEAR(o.z, 0.0f, 1e-5f) << "across the view, never along it";
        largest = std::max(largest, glm::length(o));
    }
    EXPECT_GT(largest, 0.1f);
    EXPECT_EQ(camera->node().position(), glm::vec3(0, 5, -20)) << "the node stays";
    EXPECT_EQ(camera->WorldToScreenPoint({1, 2, 3}), before) << "and so do its projections";
    // 45 frames in all are 0.75 s, past the 0.5 s end, so exact zeros are due.
    for (int i = 0; i < 30; ++i) scene.Frame(kFrame);
    EXPECT_EQ(shake->remaining(), 0.0f);
    EXPECT_EQ(shake->offset(), glm::vec3(0.0f));
}

TEST_F(CameraShakeTest, AWeakerShakeDuringAStrongOneChangesNothing) {
    shake->Shake(1.0f, 1.0f);
    scene.Frame(kFrame);
    // Had this one won, 3 s would remain.
    shake->Shake(0.1f, 3.0f);
    EXPECT_LT(shake->remaining(), 1.0f);
    // The stronger shake wins although it is shorter, cutting the time left to 0.5.
    shake->Shake(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(shake->remaining(), 0.5f);
}

TEST_F(CameraShakeTest, IsOffBehindAStoppedClockAndGoesOnAfter) {
    shake->Shake(0.5f, 0.5f);
    scene.Frame(kFrame);
    scene.clock().timeScale = 0.0001f;
    const float left = shake->remaining();
    // One second of frames at this scale is only 0.0001 s of game time, well inside the tolerance
    // on the time left.
    for (int i = 0; i < 60; ++i) {
        scene.Frame(kFrame);
        EXPECT_LT(glm::length(shake->offset()), 1e-4f);
    }
    EXPECT_NEAR(shake->remaining(), left, 1e-3f);
    scene.clock().timeScale = 1.0f;
    scene.Frame(kFrame);
    scene.Frame(kFrame);
    EXPECT_GT(glm::length(shake->offset()), 0.0f);
}

}  // namespace
}  // namespace hk
