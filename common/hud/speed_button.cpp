/*
 * Keeps a button's caption in step with the scene clock's speed. The click handler writes the
 * clock and refreshes the caption at once, while Update catches changes made elsewhere by
 * comparing with the speed last shown.
 */
#include "common/hud/speed_button.h"

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"

namespace hk::common {

const char* SpeedCaption(int speed) {
    switch (speed) {
        case 2:
            return "2\u00d7";
        case 3:
            return "3\u00d7";
        case 4:
            return "4\u00d7";
        default:
            return "1\u00d7";
    }
}

SpeedButton::SpeedButton() {
    Bind("ToggleSpeed", [this] { ToggleSpeed(); });
}

void SpeedButton::ToggleSpeed() {
    Clock& clock = scene().clock();
    clock.speed = clock.speed == 1 ? 2 : 1;
    Show();
}

void SpeedButton::Start() {
    Show();
}

void SpeedButton::Update() {
    if (scene().clock().speed != shown_) Show();
}

void SpeedButton::Show() {
    // Recorded on each refresh, so Update rewrites the caption only when the speed differs.
    shown_ = scene().clock().speed;
    if (UiText* text = caption.get()) text->text = SpeedCaption(shown_);
}

void SpeedButton::Describe(Fields& f) {
    f("caption", caption);
}

}  // namespace hk::common
