/*
 * Drives the warning's notice and frame from which panels are active and whether the border is.
 * Update runs a small timer in warningSince_: it starts when the border is first seen up, gives
 * the notice's alpha, and is reset when the border goes down, so the next warning shows its notice
 * afresh.
 */
#include "siege/hud/panel_cover.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"

namespace hk::siege {

namespace {

bool Shown(const Ref<UiRect>& element) {
    const UiRect* r = element.get();
    return r && r->node().activeSelf();
}

/// Sets the alpha of every image and text of the element and its children.
void Fade(Node& n, float alpha) {
    // Alpha is overwritten, not multiplied, so parts authored half transparent take the notice's
    // alpha as well.
    for (UiImage* image : n.GetComponents<UiImage>()) image->color.a = alpha;
    for (UiText* text : n.GetComponents<UiText>()) text->color.a = alpha;
    for (int i = 0; i < n.childCount(); ++i) {
        if (Node* c = n.child(i).get()) Fade(*c, alpha);
    }
}

}  // namespace

void PanelCover::Update() {
    bool covered = false;
    for (const Ref<UiRect>& panel : panels) covered = covered || Shown(panel);
    const bool over = Shown(gameOverPanel);
    if (UiImage* frame = warningFrame.get()) frame->enabled = !over;

    const float now = static_cast<float>(scene().clock().time);
    if (!Shown(warningBorder)) {
        warningSince_ = -1.0f;
        return;
    }
    if (warningSince_ < 0.0f) warningSince_ = now;
    if (UiRect* notice = warningNotice.get()) {
        const float left = noticeSeconds + noticeFadeSeconds - (now - warningSince_);
        // With the defaults, 6.5 seconds in leaves 6 + 1 - 6.5 = 0.5, so alpha is 0.5; the lower
        // bound on the divisor keeps a fade of 0 seconds from dividing by zero.
        const float alpha = std::clamp(left / std::max(noticeFadeSeconds, 1e-3f), 0.0f, 1.0f);
        const bool visible = !covered && alpha > 0.0f;
        if (notice->node().activeSelf() != visible) notice->node().SetActive(visible);
        if (visible) Fade(notice->node(), alpha);
    }
}

void PanelCover::Describe(Fields& f) {
    f("panels", panels);
    f("gameOverPanel", gameOverPanel);
    f("warningBorder", warningBorder);
    f("warningFrame", warningFrame);
    f("warningNotice", warningNotice);
    f("noticeSeconds", noticeSeconds);
    f("noticeFadeSeconds", noticeFadeSeconds);
    f("warningSince", warningSince_);
}

}  // namespace hk::siege
