// NarrowLayout: elements take their narrow placement on an upright phone's canvas, keep their
// authored one on landscape screens, and go back when the phone is turned on its side.

#include "siege/hud/narrow_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk::siege {
namespace {

// Checks that an element swaps between its authored placement and a narrow one by the shape of the
// screen. The fixture builds a scaling canvas with one element, whose authored size and position
// are set before the layout is given the narrow placement. ShowOn changes the screen and runs one
// frame, and only then do the tests read the layout's choice and the element's rect.
class NarrowLayoutTest : public ::testing::Test {
protected:
    NarrowLayoutTest() {
        NodeHandle root = scene.CreateNode("Overlay");
        UiCanvas* canvas = root->AddComponent<UiCanvas>();
        canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
        canvas->matchWidthOrHeight = 0.5f;
        root->AddComponent<UiRect>()->Stretch();
        layout = root->AddComponent<NarrowLayout>();
        element = scene.CreateNode("Button", root)->AddComponent<UiRect>();
        element->sizeDelta = glm::vec2(1100.0f, 110.0f);
        element->anchoredPosition = glm::vec2(0.0f, 90.0f);
        narrowPlacement.anchorMin = glm::vec2(0.0f, 0.5f);
        narrowPlacement.anchorMax = glm::vec2(1.0f, 0.5f);
        // With anchors spanning the full width, a size of -100 means the canvas width less 100
        // units, not a negative width.
        narrowPlacement.sizeDelta = glm::vec2(-100.0f, 150.0f);
        layout->Add(*element, narrowPlacement);
    }
    void ShowOn(int width, int height) {
        scene.Get<Input>().SetScreen(Screen{width, height, 1.0f});
        scene.Frame(1 / 60.0f);
    }
    Scene scene;
    NarrowLayout* layout = nullptr;
    UiRect* element = nullptr;
    Placement narrowPlacement;
};

TEST_F(NarrowLayoutTest, PicksThePlacementByTheCanvasWidth) {
    struct Case {
        int width, height;
        bool narrow;
        float elementWidth;  // screen pixels
    };
    // At a match of 0.5 the canvas scale is sqrt(width / 1920 * height / 1080). For 1080x2340 that
    // is about 1.104, so the narrow element is 1080 - 110.4 = 969.6 pixels wide, where the
    // authored 1100 units would take about 1214 and overflow the screen.
    const Case cases[] = {
        {1920, 1080, false, 1100.0f},  // the authored screen
        {1280, 720, false, 1100.0f * 1280.0f / 1920.0f},
        {2048, 1536, false, 1100.0f * std::sqrt(2048.0f / 1920.0f * 1536.0f / 1080.0f)},
        {1080, 2340, true, 1080.0f - 100.0f * std::sqrt(1080.0f / 1920.0f * 2340.0f / 1080.0f)},
        {1536, 2048, true, 1536.0f - 100.0f * std::sqrt(1536.0f / 1920.0f * 2048.0f / 1080.0f)},
    };
    for (const Case& c : cases) {
        ShowOn(c.width, c.height);
        EXPECT_EQ(layout->narrow(), c.narrow) << c.width << "x" << c.height;
        EXPECT_NEAR(element->rect().size.x, c.elementWidth, 0.5f) << c.width << "x" << c.height;
        EXPECT_LE(element->rect().size.x, static_cast<float>(c.width))
            << c.width << "x" << c.height;
    }
}

TEST_F(NarrowLayoutTest, TurningThePhoneRestoresTheAuthoredPlacement) {
    ShowOn(1080, 2340);
    EXPECT_EQ(element->anchorMax, narrowPlacement.anchorMax);
    EXPECT_EQ(element->anchoredPosition, narrowPlacement.anchoredPosition);
    ShowOn(2340, 1080);
    EXPECT_FALSE(layout->narrow());
    // The fixture never sets the element's anchors, so 0.5 is the value a new UiRect starts with.
    EXPECT_EQ(element->anchorMax, glm::vec2(0.5f));
    EXPECT_EQ(element->sizeDelta, glm::vec2(1100.0f, 110.0f));
    EXPECT_EQ(element->anchoredPosition, glm::vec2(0.0f, 90.0f));
}

}  // namespace
}  // namespace hk::siege
