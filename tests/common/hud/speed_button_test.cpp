// The speed button: 1x and 2x by turns on the clock, its caption saying which, whoever set it.

#include "common/hud/speed_button.h"

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/ui/overlay.h"

namespace hk::common {
namespace {

TEST(SpeedButton, TogglesTheClocksSpeedAndSaysIt) {
    Scene scene;
    NodeHandle node = scene.CreateNode("SpeedButton");
    auto* button = node->AddComponent<SpeedButton>();
    button->caption = scene.CreateNode("Caption", node)->AddComponent<UiText>();
    scene.Frame(1.0f / 60.0f);
    const UiText& caption = *button->caption;
    EXPECT_EQ(caption.text, "1\u00d7");
    struct Step {
        int speedBefore;
        int speedAfter;
        const char* caption;
    };
    // A speed set elsewhere (--speed 3) is shown, and the button takes it back to 1x.
    for (const Step step : {Step{1, 2, "2\u00d7"}, Step{2, 1, "1\u00d7"}, Step{3, 1, "1\u00d7"}}) {
        scene.clock().speed = step.speedBefore;
        scene.Frame(1.0f / 60.0f);
        ASSERT_TRUE(button->Invoke("ToggleSpeed"));
        EXPECT_EQ(scene.clock().speed, step.speedAfter);
        EXPECT_EQ(caption.text, step.caption);
    }
    scene.clock().speed = 3;
    scene.Frame(1.0f / 60.0f);
    EXPECT_EQ(caption.text, "3\u00d7") << "it follows the clock";
}

}  // namespace
}  // namespace hk::common
