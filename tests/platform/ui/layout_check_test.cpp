// The shared layout check finds each fault a player would trip over, on a small overlay where
// one element at a time is put wrong, and finds nothing on the same overlay laid out well.

#include "layout_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk {
namespace {

// A 1000 x 500 screen at 254 dpi: 10 pixels a millimetre.
constexpr layout_check::Device kPhone{"phone", 1000, 500, 254.0f, true};

/// A small overlay, each element well placed until a case spoils one.
struct SmallOverlay {
    // All sizes below are in this screen's pixels: the button is 200 x 100, so 20 mm by 10 mm at
    // 10 pixels a millimetre.
    SmallOverlay() {
        scene.Get<Input>().SetScreen(layout_check::ScreenOf(kPhone));
        root = scene.CreateNode("Overlay");
        root->AddComponent<UiCanvas>();
        root->AddComponent<UiRect>()->Stretch();
        // A tap-anywhere panel, a button with its caption, and a counter: all well placed.
        NodeHandle panel = scene.CreateNode("Panel", root);
        panel->AddComponent<UiRect>()->Stretch();
        panel->AddComponent<UiButton>();
        ok = Box(root, "OkButton", {400, 200}, {200, 100});
        ok->node().AddComponent<UiButton>();
        caption = Label(ok->nodeHandle(), "Caption", "Play", 40);
        caption->node().GetComponent<UiRect>()->Stretch();
        counter = Box(root, "Counter", {20, 400}, {200, 60});
        counterText = counter->node().AddComponent<UiText>();
        counterText->text = "12:05";
        counterText->fontSize = 40;
    }
    // With anchors and pivot at zero, min is the distance from the parent's bottom-left corner and
    // sizeDelta is the whole size, so a case can spoil one side with a plain pixel number.
    UiRect* Box(NodeHandle parent, const char* name, glm::vec2 min, glm::vec2 size) {
        NodeHandle n = scene.CreateNode(name, parent);
        UiRect* r = n->AddComponent<UiRect>();
        r->anchorMin = r->anchorMax = r->pivot = glm::vec2(0.0f);
        r->anchoredPosition = min;
        r->sizeDelta = size;
        return r;
    }
    UiText* Label(NodeHandle parent, const char* name, const char* text, int size) {
        NodeHandle n = scene.CreateNode(name, parent);
        n->AddComponent<UiRect>();
        UiText* t = n->AddComponent<UiText>();
        t->text = text;
        t->fontSize = size;
        return t;
    }
    // Runs a frame first, so that what a case has just changed is laid out, then checks from the
    // root down. The report is empty when no fault was found.
    std::string Check() {
        scene.Frame(1 / 60.0f);
        layout_check::Rules rules = layout_check::RulesFor(scene, kPhone);
        rules.keepClear = {Rect{{0, 0}, {1000, 60}}};  // a banner's strip along the bottom
        return layout_check::Report(layout_check::Check(*root, rules));
    }

    Scene scene;
    NodeHandle root;
    UiRect* ok = nullptr;
    UiText* caption = nullptr;
    UiRect* counter = nullptr;
    UiText* counterText = nullptr;
};

// The button spans x 400 to 600 and y 200 to 300, the counter x 20 to 220 and y 400 to 460, both
// above the strip that ends at y 60. The stretched panel lies under both and reaches into the
// strip, which must not count as a fault.
TEST(LayoutCheck, AWellLaidOutOverlayHasNoFaults) {
    SmallOverlay o;
    EXPECT_EQ(o.Check(), "");
}

TEST(LayoutCheck, FindsEachFault) {
    struct Case {
        const char* fault;
        std::function<void(SmallOverlay&)> spoil;
        const char* element;  // the path that is reported
        const char* words;    // and words of the report
    };
    const Case cases[] = {
        {"off the screen", [](SmallOverlay& t) { t.ok->anchoredPosition.x = 900; },
         "Overlay/OkButton:", "is not inside the screen"},
        {"under the banner", [](SmallOverlay& t) { t.ok->anchoredPosition.y = 30; },
         "Overlay/OkButton:", "overlaps the strip"},
        {"too short for a finger", [](SmallOverlay& t) { t.ok->sizeDelta.y = 80; },
         "Overlay/OkButton:", "mm tall, under 9"},
        {"a caption wrapped mid-phrase",
         [](SmallOverlay& t) { t.caption->text = "Play again and again"; },
         "Overlay/OkButton/Caption:", "wraps onto"},
        {"a caption against its edges", [](SmallOverlay& t) { t.caption->fontSize = 80; },
         "Overlay/OkButton/Caption:", "of the edges of its button"},
        {"a text too long for its box",
         [](SmallOverlay& t) { t.counterText->text = "Unbreakablecountertext"; },
         "Overlay/Counter:", "overflows its box"},
        {"a text pale on its plate",
         [](SmallOverlay& t) {
             UiImage* plate = t.counter->node().AddComponent<UiImage>();
             plate->sprite = "pill";
             plate->color = glm::vec4(0.25f, 0.25f, 0.25f, 1.0f);  // the text is dark grey too
         },
         "Overlay/Counter:", "stands out from its plate"},
        {"a caption running into its detail line",
         [](SmallOverlay& t) {
             // The caption along the button's top, a detail line under it: the caption grows
             // too long for one line and its second line lands on the detail.
             UiRect* top = t.caption->node().GetComponent<UiRect>();
             top->anchorMin = glm::vec2(0.0f, 0.5f);
             top->sizeDelta = glm::vec2(-20.0f, 0.0f);
             UiText* detail = t.Label(t.ok->nodeHandle(), "Detail", "Level 2", 24);
             UiRect* under = detail->node().GetComponent<UiRect>();
             under->anchorMin = glm::vec2(0.0f, 0.0f);
             under->anchorMax = glm::vec2(1.0f, 0.5f);
             under->sizeDelta = glm::vec2(-20.0f, 0.0f);
             t.caption->fontSize = 30;
             t.caption->text = "Another bowman for you";
         },
         "Overlay/OkButton/Caption:", "overlaps Overlay/OkButton/Detail"},
        {"two elements on top of each other",
         [](SmallOverlay& t) { t.counter->anchoredPosition = glm::vec2(450, 250); },
         "Overlay/OkButton:", "overlaps Overlay/Counter"},
    };
    for (const Case& c : cases) {
        SmallOverlay fresh;
        c.spoil(fresh);
        const std::string report = fresh.Check();
        EXPECT_NE(report.find(std::string(c.element) + " "), std::string::npos) << c.fault << ":\n"
                                                                                << report;
        EXPECT_NE(report.find(c.words), std::string::npos) << c.fault << ":\n" << report;
    }
}

TEST(LayoutCheck, LeavesOutHiddenAndSkippedElementsAndChecksHeightsOnlyOnPhones) {
    SmallOverlay o;
    // At x 900 the button would be off the screen, so an empty report shows that the inactive node
    // was passed over.
    o.ok->anchoredPosition.x = 900;
    o.ok->node().SetActive(false);
    EXPECT_EQ(o.Check(), "");
    o.ok->node().SetActive(true);
    o.ok->sizeDelta.y = 80;
    o.scene.Frame(1 / 60.0f);
    layout_check::Rules rules = layout_check::RulesFor(o.scene, kPhone);
    // Two faults stand at once here, off the screen and 8 mm tall; skipping by node name silences
    // both.
    rules.skip = {"OkButton"};
    EXPECT_EQ(layout_check::Report(layout_check::Check(*o.root, rules)), "");
    // The copy differs in one flag. The button goes back to x 400 but stays 80 pixels tall, which
    // on the phone would be a fault.
    layout_check::Device tablet = kPhone;
    tablet.phone = false;
    o.ok->anchoredPosition.x = 400;
    o.scene.Frame(1 / 60.0f);
    EXPECT_EQ(
        layout_check::Report(layout_check::Check(*o.root, layout_check::RulesFor(o.scene, tablet))),
        "");
}

}  // namespace
}  // namespace hk
