// The overlay's triangles, without GL: sprite names, fills, pressed buttons, text and sliders.

#include "platform/render/overlay_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"

namespace hk {
namespace {

// Lays out small canvases in a scene without a window and checks the vertices OverlayGeometry
// makes of them: positions, counts, colours and the values handed to the shader. A test places
// elements with Element, sets up their components and calls Build, which runs one frame before it
// gathers, so layout and input reach the vertices. Tests that compare two builds rely on vertices
// coming in the same order and number each time. The scene and its canvas are new for each test,
// while the font is loaded once for the suite.
class OverlayGeometryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(font().Load()); }
    static Font& font() {
        static Font f;
        return f;
    }
    void SetUp() override {
        scene.Get<Input>().SetScreen(Screen{800, 600, 1.0f});
        scene.Get<Overlay>();
        Node& canvas = *scene.CreateNode("Canvas");
        canvas.AddComponent<UiCanvas>();
        canvas.AddComponent<UiRect>()->Stretch();
        root = canvas.handle();
    }
    // Both anchors sit on the canvas's lower left corner, so the anchored position is the
    // element's centre in canvas units. With centre (400, 300) and size (200, 20) the element
    // spans x from 300 to 500 and y from 290 to 310.
    Node& Element(const char* name, glm::vec2 center, glm::vec2 size) {
        Node& n = *scene.CreateNode(name, root);
        auto* r = n.AddComponent<UiRect>();
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->anchoredPosition = center;
        r->sizeDelta = size;
        return n;
    }
    // The frame comes first because layout, pulses and pushed input are worked out there. It also
    // moves time on by a sixtieth of a second, so two builds in a row are never at the same
    // moment.
    std::vector<UiVertex> Build() {
        scene.Frame(1.0f / 60.0f);
        std::vector<UiVertex> v;
        OverlayGeometry(font()).Build(scene, v);
        return v;
    }
    // The result packs the least x and y into x and y, and the greatest into z and w. It starts
    // inside out, so the first vertex replaces all four values; an empty list gives that inverted
    // box back.
    static glm::vec4 Bounds(const std::vector<UiVertex>& v) {
        glm::vec4 e(1e9f, 1e9f, -1e9f, -1e9f);
        for (const UiVertex& x : v)
            e = glm::vec4(glm::min(glm::vec2(e), x.position),
                          glm::max(glm::vec2(e.z, e.w), x.position));
        return e;
    }
    Scene scene;
    NodeHandle root;
};

TEST_F(OverlayGeometryTest, TheGamesSpriteNamesAreAllKnown) {
    for (const char* name : {"", "button", "panel", "round", "warning_frame", "slider", "crosshair",
                             "touch", "gate_left", "gate_right", "icon_coin"}) {
        EXPECT_TRUE(IsKnownSprite(name)) << name;
    }
    // A name outside the list must be refused, or a check that accepts everything would pass the
    // loop above.
    EXPECT_FALSE(IsKnownSprite("sprocket"));
}

TEST_F(OverlayGeometryTest, HorizontalFillCutsTheImageAndRadialFillGoesToTheShader) {
    Node& bar = Element("Bar", {400, 300}, {200, 20});
    auto* image = bar.AddComponent<UiImage>();
    image->fillMethod = FillMethod::Horizontal;
    image->fillAmount = 0.25f;
    // The bar spans x from 300 to 500. A quarter of its 200 units is 50, so the cut right edge
    // lies at 350.
    glm::vec4 e = Bounds(Build());
    EXPECT_FLOAT_EQ(e.x, 300.0f);
    EXPECT_FLOAT_EQ(e.z, 350.0f);
    image->fillMethod = FillMethod::Radial360;
    image->fillAmount = 0.7f;
    const auto v = Build();
    e = Bounds(v);
    EXPECT_FLOAT_EQ(e.z, 500.0f) << "the whole image, swept in the shader";
    // The quad stays whole under a radial fill, so the amount has to travel with the vertices; it
    // rides in shape.w.
    EXPECT_FLOAT_EQ(v.front().shape.w, 0.7f);
}

TEST_F(OverlayGeometryTest, ARotatedImageTurnsAboutItsCentreWithItsShape) {
    Node& arrow = Element("Arrow", {200, 100}, {40, 20});
    UiImage* image = arrow.AddComponent<UiImage>();
    image->sprite = "icon_arrow_up";
    const auto upright = Build();
    image->rotation = 90.0f;  // anticlockwise: the top now points left
    const auto turned = Build();
    ASSERT_EQ(upright.size(), turned.size());
    // A quarter turn anticlockwise about the centre takes an offset (x, y) to (-y, x): (20, 10)
    // becomes (-10, 20). The centre is taken off first because the turn is about it and not about
    // the canvas's corner.
    for (size_t i = 0; i < upright.size(); ++i) {
        const glm::vec2 from = upright[i].position - glm::vec2(200, 100);
        const glm::vec2 to = turned[i].position - glm::vec2(200, 100);
        EXPECT_NEAR(to.x, -from.y, 1e-3f);
        EXPECT_NEAR(to.y, from.x, 1e-3f);
        EXPECT_EQ(turned[i].local, upright[i].local) << "the shape turns with the quad";
    }
}

TEST_F(OverlayGeometryTest, APulseGrowsTheElementAndWhatIsOnItAboutItsCentre) {
    Node& card = Element("Card", {400, 300}, {200, 100});
    card.AddComponent<UiImage>();
    Node& caption = *scene.CreateNode("Caption", card.handle());
    caption.AddComponent<UiRect>()->Stretch();
    caption.AddComponent<UiText>()->text = "Go";
    auto* pulse = card.AddComponent<UiPulse>();
    const auto still = Build();
    const glm::vec4 rest = Bounds(still);
    pulse->Pulse();
    // With the clock nearly stopped, a pulse that ran on scaled time would hardly have begun after
    // the five frames below, and the scale check would fail.
    scene.clock().timeScale = 0.0001f;  // behind a stopped clock it plays all the same
    for (int i = 0; i < 5; ++i) scene.Frame(1.0f / 60.0f);
    ASSERT_GT(pulse->scale(), 1.05f);
    // This build runs a sixth frame, so the geometry is one step later than the scale just
    // checked. The checks below therefore ask only that it has grown on both sides, not by how
    // much.
    const auto grown = Build();
    const glm::vec4 big = Bounds(grown);
    EXPECT_LT(big.x, rest.x);
    EXPECT_GT(big.z, rest.z);
    EXPECT_NEAR((big.x + big.z) * 0.5f, 400.0f, 0.5f) << "about its centre";
    EXPECT_EQ(card.GetComponent<UiRect>()->rect().size, glm::vec2(200, 100)) << "layout stays";
    // Sixty frames are one second, by which time the pulse must be over. The scale is then back at
    // one, and the bounds must equal the resting ones exactly.
    for (int i = 0; i < 60; ++i) scene.Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(pulse->scale(), 1.0f);
    EXPECT_EQ(Bounds(Build()), rest);
}

TEST_F(OverlayGeometryTest, WhatSitsOnAPressedButtonSinksWithIt) {
    Node& b = Element("Button", {400, 300}, {200, 80});
    b.AddComponent<UiImage>()->sprite = "button";
    b.AddComponent<UiButton>();
    Node& caption = *scene.CreateNode("Caption", b.handle());
    caption.AddComponent<UiRect>()->Stretch();
    caption.AddComponent<UiText>()->text = std::string("Start");
    const auto up = Build();
    // The pointer is moved before the button goes down, so the press lands on the element's
    // centre. Both events are taken up by the frame that the next Build runs.
    scene.Get<Input>().PushPointerMoved({400, 300});
    scene.Get<Input>().PushMouseButton(true);
    const auto down = Build();
    ASSERT_EQ(up.size(), down.size());
    // The caption is a child of the button and comes after it in the list, so the last vertex
    // belongs to its text and the first to the button. Equal sizes, checked above, make the two
    // last vertices the same corner of the same glyph.
    const UiVertex& glyphUp = up.back();
    const UiVertex& glyphDown = down.back();
    EXPECT_FLOAT_EQ(glyphDown.position.y, glyphUp.position.y - 2.0f);
    EXPECT_FLOAT_EQ(down.front().extra.x, 1.0f) << "the button draws its pressed look";
}

TEST_F(OverlayGeometryTest, DisabledButtonsLookDisabled) {
    Node& b = Element("Button", {400, 300}, {200, 80});
    b.AddComponent<UiImage>()->sprite = "button";
    b.AddComponent<UiButton>()->interactable = false;
    // The button's look travels in extra.x: 1 is the pressed look of the test above, 2 the
    // disabled one.
    EXPECT_FLOAT_EQ(Build().front().extra.x, 2.0f);
}

TEST_F(OverlayGeometryTest, LightTextIsOutlinedDarkTextIsNot) {
    Node& a = Element("Light", {200, 300}, {200, 60});
    auto* light = a.AddComponent<UiText>();
    light->text = std::string("A");
    light->color = glm::vec4(1.0f);
    auto v = Build();
    ASSERT_FALSE(v.empty());
    // For text, shape.y says whether the glyphs get an outline: 1 for this white text, 0 for the
    // near black set below.
    EXPECT_FLOAT_EQ(v.front().shape.y, 1.0f);
    light->color = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
    v = Build();
    EXPECT_FLOAT_EQ(v.front().shape.y, 0.0f);
}

TEST_F(OverlayGeometryTest, AScaledCanvasDrawsImagesAndTextAtTheScaledSize) {
    Node& label = Element("Label", {100, 100}, {300, 80});
    auto* text = label.AddComponent<UiText>();
    text->text = "Gold";
    text->fontSize = 40;
    Node& panel = Element("Panel", {300, 200}, {100, 50});
    panel.AddComponent<UiImage>();
    // Text vertices have a shape.x of zero and image vertices do not, so kind 0 picks the text and
    // any other kind the images. Each call builds anew and so sees the screen and canvas settings
    // of that moment.
    auto boundsOf = [&](int kind) {
        std::vector<UiVertex> v = Build(), picked;
        for (const UiVertex& x : v) {
            if ((x.shape.x == 0.0f) == (kind == 0)) picked.push_back(x);
        }
        return Bounds(picked);
    };
    const glm::vec4 text1 = boundsOf(0), image1 = boundsOf(1);
    // 1600 x 1200 against a 800 x 600 reference: two pixels per unit.
    scene.Get<Input>().SetScreen(Screen{1600, 1200, 1.0f});
    // Width and height both give a factor of two (1600 / 800 and 1200 / 600), so it does not
    // matter which of them the canvas follows.
    auto* canvas = root->GetComponent<UiCanvas>();
    canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {800, 600};
    const glm::vec4 text2 = boundsOf(0), image2 = boundsOf(1);
    EXPECT_NEAR(text2.z - text2.x, 2.0f * (text1.z - text1.x), 1.0f) << "glyphs twice as wide";
    EXPECT_NEAR(text2.w - text2.y, 2.0f * (text1.w - text1.y), 1.0f) << "and twice as high";
    EXPECT_NEAR(text2.x, 2.0f * text1.x, 1.0f);
    // Image edges must double exactly, while the text above is given a pixel of slack. The panel's
    // left edge, for one, goes from 250 to 500.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(image2[i], 2.0f * image1[i]);
}

TEST_F(OverlayGeometryTest, ASliderFillsToItsValue) {
    Node& s = Element("Fear", {400, 300}, {200, 20});
    auto* slider = s.AddComponent<UiSlider>();
    // A slider the player cannot move is a plain display bar: it has no knob, and its fill colour
    // follows the value.
    slider->interactable = false;
    slider->value = 0.5f;
    const auto half = Build();
    slider->value = 1.0f;
    const auto full = Build();
    ASSERT_EQ(half.size(), 12u) << "track and fill, no knob on a display-only bar";
    // The first six vertices are the track, which is as long at any value, so the search for the
    // right end starts at the seventh.
    auto fillEnd = [](const std::vector<UiVertex>& v) {
        float x = -1e9f;
        for (std::size_t i = 6; i < v.size(); ++i) x = std::max(x, v[i].position.x);
        return x;
    };
    EXPECT_LT(fillEnd(half), fillEnd(full));
    EXPECT_NE(half.back().color, full.back().color) << "the fill warms as it rises";
}

TEST_F(OverlayGeometryTest, ASliderThePlayerSetsHasAGrooveAndAKnobInsideItsRectangle) {
    Node& s = Element("Volume", {400, 300}, {300, 100});
    auto* slider = s.AddComponent<UiSlider>();
    slider->value = 0.25f;
    const auto low = Build();
    slider->value = 0.75f;
    const auto high = Build();
    // Three quads of two triangles each give 18 vertices. The fixed indices below depend on this
    // count and order.
    ASSERT_EQ(low.size(), 18u) << "track, fill and knob";
    // Vertices 0-5 the track, 6-11 the fill, 12-17 the knob.
    auto spanY = [](const std::vector<UiVertex>& v, std::size_t from) {
        float lo = 1e9f, hi = -1e9f;
        for (std::size_t i = from; i < from + 6; ++i) {
            lo = std::min(lo, v[i].position.y);
            hi = std::max(hi, v[i].position.y);
        }
        return hi - lo;
    };
    // The element is 100 units high, so the groove must be lower than 40.
    EXPECT_LT(spanY(low, 0), 0.4f * 100.0f) << "a groove, not a bar";
    EXPECT_LE(spanY(low, 12), 100.0f) << "the knob fits the fingertip-high rectangle";
    EXPECT_EQ(low[6].color, high[6].color) << "a setting's fill is one colour at any value";
}

TEST_F(OverlayGeometryTest, TheWarningFrameDrawsOnlyAlongTheEdges) {
    Node& f = *scene.CreateNode("WarningBorder", root);
    f.AddComponent<UiRect>()->Stretch();
    f.AddComponent<UiImage>()->sprite = "warning_frame";
    const auto v = Build();
    // Four quads of six vertices, against the single quad that one whole image would take.
    ASSERT_EQ(v.size(), 24u);
    double area = 0.0;
    // Vertices 0 and 2 of each quad are taken as opposite corners. The min and max make the size
    // positive whichever way the quad is wound.
    for (std::size_t i = 0; i < v.size(); i += 6) {
        const glm::vec2 lo = glm::min(v[i].position, v[i + 2].position),
                        hi = glm::max(v[i].position, v[i + 2].position);
        area += static_cast<double>((hi.x - lo.x) * (hi.y - lo.y));
    }
    // The whole canvas covers 480000 square units and the limit is 360000, so a frame that also
    // filled the middle would fail.
    EXPECT_LT(area, 800.0 * 600.0 * 0.75);
}

}  // namespace
}  // namespace hk
