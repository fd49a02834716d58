// The siege's framing: on every screen the layout walk knows, with the banner up, the face's foot
// shows above the advert's strip and above the bottom controls standing across from it wherever
// the orbit puts the camera, and the parapet under the counters where a match starts; the lens
// slides the picture, turns nothing and widens the field only where it must. And the frame's
// arithmetic on its own, case by case.

#include "siege/scene/siege_framing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout_check.h"
#include "platform/core/math.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

namespace st = tuning;

TEST(FrameBetween, TheLeastShiftThatFitsAndTheFieldOnlyWhenItMust) {
    // Tangents above the axis: the foot 0.49 below, the parapet 0.26 above; a 62-degree field
    // (tan 0.6) spans -0.6 to 0.6 unshifted.
    const float field = 62.0f, t = std::tan(glm::radians(31.0f));
    struct Case {
        const char* name;
        float bottom, ceiling;  // where the foot and the parapet may go, fractions of the height
        float shift;            // expected; the field stays unless `field` is above 0
        float widened;
    };
    const Case cases[] = {
        {"room to spare: left alone", 0.05f, 0.95f, 0.0f, 0.0f},
        {"a banner under the foot: lifted just clear", 0.2f, 0.9f, 2 * 0.2f - 1 + 0.49f / t, 0.0f},
        {"counters over the parapet: lowered just under", 0.0f, 0.68f, 2 * 0.68f - 1 - 0.26f / t,
         0.0f},
        {"too short: widened, both ends on their limits", 0.3f, 0.7f, -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Framing f = FrameBetween(-0.49f, 0.26f, c.bottom, c.ceiling, field);
        if (c.widened > 0.0f) {
            EXPECT_GT(f.verticalFieldOfView, field);
            const float tanHalf = std::tan(glm::radians(f.verticalFieldOfView) * 0.5f);
            EXPECT_NEAR(-0.49f / tanHalf + f.lensShift, 2 * c.bottom - 1, 1e-4f);
            EXPECT_NEAR(0.26f / tanHalf + f.lensShift, 2 * c.ceiling - 1, 1e-4f);
        } else {
            EXPECT_EQ(f.verticalFieldOfView, field);
            EXPECT_NEAR(f.lensShift, c.shift, 1e-5f);
        }
    }
    // No room at all: the foot is kept clear, the field as it was.
    const Framing none = FrameBetween(-0.49f, 0.26f, 0.6f, 0.4f, field);
    EXPECT_EQ(none.verticalFieldOfView, field);
    EXPECT_NEAR(-0.49f / t + none.lensShift, 2 * 0.6f - 1, 1e-5f);
}

/// The face in view's foot and parapet as the camera at (out, up) on side 4's bearing sees them.
struct Seen {
    std::vector<glm::vec3> foot;  // its middle and its two corners, screen pixels and depth
    glm::vec3 parapet;
};

class SiegeFramingTest : public ::testing::TestWithParam<layout_check::Device> {
protected:
    void SetUp() override {
        s.scene.Get<Input>().SetScreen(layout_check::ScreenOf(GetParam()));
        s.BeginMatch();
        s.Frames(3);
        camera = Camera::main(s.scene);
        framing = s.Get<SiegeFraming>("Main Camera");
    }
    Seen From(float out, float up) {
        // Side 4 faces -z, where the camera starts; only its distance and height change.
        s.camera->SetPosition(glm::vec3(0.0f, up, -out));
        const glm::vec3 face = SideDirection(4), along = SideLateral(4);
        const float half = st::kLedgeApothem * 0.57735f;
        Seen seen;
        for (float k : {0.0f, -1.0f, 1.0f}) {
            seen.foot.push_back(camera->WorldToScreenPoint(
                face * st::kShaftApothem + along * (k * half) + kWorldUp * st::kFaceFoot));
        }
        seen.parapet =
            camera->WorldToScreenPoint(face * st::kCrownApothem + kWorldUp * st::kParapetTop);
        return seen;
    }
    float Pixels(float units) const { return units * UiScaleOf(*s.Find("InSight")); }
    Rect RectOf(const char* name) const { return s.Find(name)->GetComponent<UiRect>()->rect(); }

    SiegeScene s{7, "framing.json"};
    Camera* camera = nullptr;
    SiegeFraming* framing = nullptr;
};

TEST_P(SiegeFramingTest, TheFootClearsTheBannerAndTheControlsAcrossFromItWhereverTheCameraIs) {
    ASSERT_NE(framing, nullptr);
    const Rect banner = layout_check::BannerStrip(s.scene);
    ASSERT_GT(banner.size.y, 0.0f) << "the banner is up during a match";
    const glm::quat turned = s.camera->rotation();
    for (float up : {kCameraLowest, kCameraHighest}) {
        for (float out : {kCameraNearest, kCameraFarthest}) {
            SCOPED_TRACE(testing::Message() << "camera " << out << " out, " << up << " up");
            const Seen seen = From(out, up);
            for (const glm::vec3& p : seen.foot) {
                ASSERT_GT(p.z, 0.0f);
                EXPECT_GE(p.y, banner.max().y + Pixels(st::kFramingMargin) - 0.5f)
                    << "above the banner at x " << p.x;
                for (const char* control : {"UpgradesButton", "OilSlot"}) {
                    const Rect c = RectOf(control);
                    if (p.x < c.min.x || p.x > c.max().x) continue;
                    EXPECT_GE(p.y, c.max().y + Pixels(st::kFramingMargin) - 0.5f)
                        << "above " << control << " at x " << p.x;
                }
                const Screen& screen = ScreenOf(s.scene);
                EXPECT_TRUE(p.x > 0.0f && p.x < static_cast<float>(screen.width)) << p.x;
            }
        }
    }
    // Where a match starts the camera, the parapet shows under the counters.
    const Seen start = From(kCameraFarthest, kCameraHighest);
    EXPECT_LE(start.parapet.y, RectOf("InSight").max().y + 0.5f);
    EXPECT_GE(start.parapet.y, 0.0f);
    // The view's angle is the rules' alone: the framing never turns the camera.
    EXPECT_EQ(s.camera->rotation(), turned);
}

TEST_P(SiegeFramingTest, TheFieldWidensOnlyWhereTheScreenLeavesTooLittleRoom) {
    ASSERT_NE(framing, nullptr);
    // No screen the HUD is laid out for needs more than a few degrees more (a phone on its side,
    // under the advert and its band); most need none.
    EXPECT_GE(camera->fieldOfView, st::kCameraFieldOfView);
    EXPECT_LE(camera->fieldOfView, st::kCameraFieldOfView + 6.0f);
    EXPECT_LE(std::abs(camera->lensShift.y), 0.3f);
    EXPECT_EQ(camera->lensShift.x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Devices, SiegeFramingTest, ::testing::ValuesIn(layout_check::kDevices),
                         [](const auto& device) { return layout_check::TestName(device.param); });

TEST(SiegeFraming, FollowsTheScreenAsThePhoneTurns) {
    SiegeScene s(7, "framing-turn.json");
    const Screen upright = layout_check::ScreenOf({"phone", 1080, 2340, 403.0f, true});
    Screen side = upright;
    std::swap(side.width, side.height);
    s.scene.Get<Input>().SetScreen(upright);
    s.BeginMatch();
    s.Frames(3);
    const Camera* camera = Camera::main(s.scene);
    const glm::vec2 playing = camera->lensShift;
    s.scene.Get<Input>().SetScreen(side);
    s.Frames(2);
    const glm::vec2 turned = camera->lensShift;
    EXPECT_NE(turned, playing) << "turned on its side, the banner eats more of the height";
    EXPECT_GT(turned.y, playing.y);
    s.scene.Get<Input>().SetScreen(upright);
    s.Frames(2);
    EXPECT_EQ(camera->lensShift, playing) << "and back";
}

}  // namespace
}  // namespace hk::siege
