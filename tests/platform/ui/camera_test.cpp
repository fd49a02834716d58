// Camera: projections against hand-computed points, and world → screen → ray round trips.

#include "platform/ui/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "test_steps.h"

namespace hk {
namespace {

constexpr float kEps = 1e-4f;

class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(glm::vec3 position, glm::quat rotation, float fov = 60.0f) {
        NodeHandle n = scene.CreateNode("Camera");
        n->tag = "MainCamera";
        n->SetPositionAndRotation(position, rotation);
        Camera* cam = n->AddComponent<Camera>();
        cam->fieldOfView = fov;
        return *cam;
    }
    Scene scene;
};

TEST_F(CameraTest, HandComputedViewportPoints) {
    // 90 degrees vertical on a 2:1 screen: tan(45) = 1, so at depth d the view spans ±2d
    // horizontally and ±d vertically. Left-handed: +x is to the right of the picture.
    scene.Get<Input>().SetScreen(Screen{200, 100, 1.0f});
    Camera& cam = MakeCamera({0, 0, 0}, kIdentity, 90.0f);
    struct Case {
        glm::vec3 world, viewport;
    };
    const std::vector<Case> cases = {
        {{0, 0, 5}, {0.5f, 0.5f, 5}},       {{2, 0, 1}, {1.0f, 0.5f, 1}},
        {{-2, 0, 1}, {0.0f, 0.5f, 1}},      {{0, 1, 1}, {0.5f, 1.0f, 1}},
        {{1, -0.5f, 1}, {0.75f, 0.25f, 1}}, {{8, 0, 2}, {1.5f, 0.5f, 2}},  // off screen
    };
    for (const Case& c : cases) {
        ExpectNear(cam.WorldToViewportPoint(c.world), c.viewport);
        ExpectNear(cam.WorldToScreenPoint(c.world),
                   {c.viewport.x * 200.0f, c.viewport.y * 100.0f, c.viewport.z});
    }
    EXPECT_FLOAT_EQ(cam.aspect(), 2.0f);
}

TEST_F(CameraTest, TurnedCameraLooksAlongItsForward) {
    // Turned 90 degrees about +y, the camera looks along +x; +z of the world is on its left.
    Camera& cam = MakeCamera({0, 0, 0}, EulerToQuat({0, 90, 0}));
    ExpectNear(cam.WorldToViewportPoint({10, 0, 0}), {0.5f, 0.5f, 10});
    EXPECT_LT(cam.WorldToViewportPoint({10, 0, 1}).x, 0.5f);
    EXPECT_LT(cam.WorldToViewportPoint({-10, 0, 0}).z, 0.0f);  // behind
}

TEST_F(CameraTest, MatricesAgreeWithTheProjections) {
    scene.Get<Input>().SetScreen(Screen{1280, 720, 1.0f});
    Camera& cam = MakeCamera({25, 47, 3}, LookRotation(glm::vec3(-25, -20, -3)), 55.0f);
    cam.nearClipPlane = 0.5f;
    cam.farClipPlane = 300.0f;
    const glm::mat4 pv = cam.ProjectionMatrix() * cam.ViewMatrix();
    for (glm::vec3 p : {glm::vec3(0, 24, 0), glm::vec3(3, 30, -2), glm::vec3(-10, 0, 8)}) {
        const glm::vec4 clip = pv * glm::vec4(p, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        const glm::vec3 vp = cam.WorldToViewportPoint(p);
        EXPECT_NEAR(vp.x, ndc.x * 0.5f + 0.5f, kEps);
        EXPECT_NEAR(vp.y, ndc.y * 0.5f + 0.5f, kEps);
        EXPECT_NEAR(clip.w, vp.z, 1e-3f);  // depth along forward is the clip w
    }
    // The near and far planes land on clip depth -1 and 1.
    const glm::vec3 f = cam.node().forward();
    const glm::vec3 c = cam.node().position();
    for (auto [depth, ndcZ] : {std::pair{0.5f, -1.0f}, std::pair{300.0f, 1.0f}}) {
        const glm::vec4 clip = pv * glm::vec4(c + f * depth, 1.0f);
        EXPECT_NEAR(clip.z / clip.w, ndcZ, 1e-3f);
    }
}

TEST_F(CameraTest, WorldToScreenToRayRoundTrips) {
    scene.Get<Input>().SetScreen(Screen{1080, 2340, 3.0f});
    Camera& cam = MakeCamera({0, 40, -25}, LookRotation(glm::vec3(0, -0.6f, 1)), 60.0f);
    const std::vector<glm::vec3> points = {{0, 24, 0},  {5, 30, 4},    {-12, 10, 20},
                                           {0, 40, 10}, {30, 45, -10}, {1, 2, 3}};
    for (glm::vec3 p : points) {
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        const Ray ray = cam.ScreenPointToRay({s.x, s.y});
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-6f);
        // The ray starts on the near plane ...
        const glm::vec3 o = glm::vec3(cam.ViewMatrix() * glm::vec4(ray.origin, 1.0f));
        EXPECT_NEAR(o.z, cam.nearClipPlane, 1e-4f);
        // ... and passes through the point.
        const float along = glm::dot(p - ray.origin, ray.direction);
        EXPECT_GT(along, 0.0f);
        const glm::vec3 closest = ray.GetPoint(along);
        EXPECT_LT(glm::length(closest - p), 2e-3f) << p.x << "," << p.y << "," << p.z;
        // Screen → world at the point's depth returns the point.
        ExpectNear(cam.ScreenToWorldPoint(s), p, 2e-3f);
    }
}

TEST_F(CameraTest, CentreRayIsTheForward) {
    Camera& cam = MakeCamera({1, 2, 3}, EulerToQuat({20, 30, 0}));
    const Screen& s = cam.screen();
    const Ray ray =
        cam.ScreenPointToRay({static_cast<float>(s.width) / 2, static_cast<float>(s.height) / 2});
    ExpectNear(ray.direction, cam.node().forward(), 1e-5f);
    ExpectNear(ray.origin, cam.node().position() + cam.node().forward() * cam.nearClipPlane);
}

TEST_F(CameraTest, ALensShiftSlidesThePictureWithoutTurningTheView) {
    scene.Get<Input>().SetScreen(Screen{1080, 2340, 2.0f});
    Camera& cam = MakeCamera({0, 40, -25}, LookRotation(glm::vec3(0, -0.6f, 1)), 60.0f);
    const std::vector<glm::vec3> points = {{0, 24, 0}, {5, 30, 4}, {-12, 10, 20}, {30, 45, -10}};
    std::vector<glm::vec3> unshifted;
    for (glm::vec3 p : points) unshifted.push_back(cam.WorldToViewportPoint(p));
    cam.lensShift = glm::vec2(-0.1f, 0.3f);
    const glm::mat4 pv = cam.ProjectionMatrix() * cam.ViewMatrix();
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec3 p = points[i];
        // Every point moves by half the shift in viewport fractions, its depth kept ...
        const glm::vec3 v = cam.WorldToViewportPoint(p);
        ExpectNear(v, unshifted[i] + glm::vec3(-0.05f, 0.15f, 0.0f));
        // ... as the matrix the renderer draws with has it ...
        const glm::vec4 clip = pv * glm::vec4(p, 1.0f);
        EXPECT_NEAR(v.x, clip.x / clip.w * 0.5f + 0.5f, kEps);
        EXPECT_NEAR(v.y, clip.y / clip.w * 0.5f + 0.5f, kEps);
        // ... and a tap where it shows still finds it.
        const glm::vec3 s = cam.WorldToScreenPoint(p);
        const Ray ray = cam.ScreenPointToRay({s.x, s.y});
        const glm::vec3 closest = ray.GetPoint(glm::dot(p - ray.origin, ray.direction));
        EXPECT_LT(glm::length(closest - p), 2e-3f);
        ExpectNear(cam.ScreenToWorldPoint(s), p, 2e-3f);
    }
    // Straight ahead now shows off the middle, where the shift put it.
    const Ray ahead = cam.ViewportPointToRay({0.45f, 0.65f});
    ExpectNear(ahead.direction, cam.node().forward(), 1e-5f);
}

TEST_F(CameraTest, MainIsTheFirstActiveTaggedCamera) {
    EXPECT_EQ(Camera::main(scene), nullptr);
    NodeHandle untagged = scene.CreateNode("Other");
    untagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(scene), nullptr);
    Camera& first = MakeCamera({0, 0, 0}, kIdentity);
    Camera& second = MakeCamera({1, 0, 0}, kIdentity);
    EXPECT_EQ(Camera::main(scene), &first);
    first.node().SetActive(false);
    EXPECT_EQ(Camera::main(scene), &second);
}

TEST_F(CameraTest, ATallScreenWidensTheVerticalFieldToKeepTheFieldAcross) {
    // The horizontal field a screen gets from a vertical one v at aspect a: 2 atan(a tan(v/2)).
    auto across = [](float vertical, float aspect) {
        return glm::degrees(2.0f * std::atan(aspect * std::tan(glm::radians(vertical) * 0.5f)));
    };
    struct Case {
        int width, height;
        float minAcross;
        float vertical;  // expected; < 0: whatever keeps minAcross across
    };
    const Case cases[] = {
        {1920, 1080, 60.0f, 60.0f},  // wide enough already: the authored field stands
        {2048, 1536, 60.0f, 60.0f}, {1000, 1000, 60.0f, 60.0f},  // square: both fields agree
        {1080, 2340, 60.0f, -1.0f},  // upright phone: 60 across, about 103 up and down
        {1536, 2048, 60.0f, -1.0f}, {1080, 2340, 0.0f, 60.0f},  // no floor: the old sliver
        {100, 4000, 60.0f, 170.0f},                             // absurdly narrow: capped
    };
    Camera& cam = MakeCamera({0, 0, 0}, kIdentity, 60.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " floor " << c.minAcross);
        scene.Get<Input>().SetScreen(Screen{c.width, c.height, 1.0f});
        cam.minHorizontalFieldOfView = c.minAcross;
        const float v = cam.verticalFieldOfView();
        if (c.vertical < 0.0f) {
            EXPECT_NEAR(across(v, cam.aspect()), c.minAcross, 1e-3f);
            EXPECT_GT(v, 60.0f);
        } else {
            EXPECT_NEAR(v, c.vertical, 1e-4f);
        }
        // Projection, viewport points and rays all use the field in use: a point on the
        // picture's top edge projects to y = 1 and the ray through it comes back to it.
        const float up = std::tan(glm::radians(v) * 0.5f);
        ExpectNear(cam.WorldToViewportPoint({0, up * 10.0f, 10}), {0.5f, 1.0f, 10}, 1e-3f);
        const glm::vec4 clip = cam.ProjectionMatrix() * glm::vec4(0, up * 10.0f, 10, 1);
        EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-3f);
        const Ray ray = cam.ViewportPointToRay({0.5f, 1.0f});
        EXPECT_NEAR(ray.direction.y / ray.direction.z, up, 1e-3f);
    }
}

// The lens is kept between questions; each change of the field, its floor or the screen must
// reach the next projection, which must be a fresh camera's to the bit.
TEST_F(CameraTest, ProjectionsFollowEveryChangeOfTheFieldAndTheScreen) {
    struct Step {
        const char* name;
        std::function<void(Camera&, Input&)> change;
    };
    const Step steps[] = {
        {"nothing", [](Camera&, Input&) {}},
        {"the field", [](Camera& c, Input&) { c.fieldOfView = 45.0f; }},
        {"the floor across", [](Camera& c, Input&) { c.minHorizontalFieldOfView = 70.0f; }},
        {"the width",
         [](Camera&, Input& in) {
             in.SetScreen(Screen{900, 1600, 1.0f});
         }},
        {"the height",
         [](Camera&, Input& in) {
             in.SetScreen(Screen{900, 1000, 1.0f});
         }},
        {"the floor off", [](Camera& c, Input&) { c.minHorizontalFieldOfView = 0.0f; }},
    };
    Input& input = scene.Get<Input>();
    input.SetScreen(Screen{1600, 900, 1.0f});
    Camera& cam = MakeCamera({1, 2, -3}, EulerToQuat({10, 20, 0}), 60.0f);
    const glm::vec3 world(4.0f, 5.0f, 12.0f);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (void)cam.WorldToViewportPoint(world);  // asked before the change
        step.change(cam, input);
        NodeHandle other = scene.CreateNode("Fresh");
        other->SetPositionAndRotation(cam.node().position(), cam.node().rotation());
        Camera* fresh = other->AddComponent<Camera>();
        fresh->fieldOfView = cam.fieldOfView;
        fresh->minHorizontalFieldOfView = cam.minHorizontalFieldOfView;
        const glm::vec3 a = cam.WorldToViewportPoint(world), b = fresh->WorldToViewportPoint(world);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
        EXPECT_EQ(cam.verticalFieldOfView(), fresh->verticalFieldOfView());
        const glm::vec3 c = cam.ViewportToWorldPoint({0.2f, 0.7f, 9.0f});
        const glm::vec3 d = fresh->ViewportToWorldPoint({0.2f, 0.7f, 9.0f});
        EXPECT_TRUE(c.x == d.x && c.y == d.y && c.z == d.z);
    }
}

TEST_F(CameraTest, PointInTheCameraPlaneStaysFinite) {
    Camera& cam = MakeCamera({0, 0, 0}, kIdentity);
    const glm::vec3 v = cam.WorldToViewportPoint({1, 0, 0});
    EXPECT_TRUE(std::isfinite(v.x));
    EXPECT_TRUE(std::isfinite(v.y));
    EXPECT_EQ(v.z, 0.0f);
}

}  // namespace
}  // namespace hk
