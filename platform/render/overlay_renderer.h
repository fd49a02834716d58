#pragma once
// Draws the 2D overlay over the 3D picture in one draw call: images as shapes computed in the
// fragment shader (so they stay sharp at every size and density), text from the font's distance
// atlas, sliders, and buttons in their normal, pressed and disabled looks.
//
// UiImage::sprite names what an image shows:
//   ""            plain rectangle in its colour
//   "rounded"     rounded rectangle           "pill"        fully rounded ends
//   "panel"       a raised board: rounded, lit from above, rimmed, with a soft drop shadow
//   "button"      a glossy rounded button with a bevel (pressed: sunk; disabled: flat grey)
//   "circle"      disc                        "ring"        circle outline
//   "glow"        soft round glow             "shade"       a vertical dark gradient (scrims)
//   "frame"       a pulsing glowing border along the rectangle's edges (the warning frame)
//   "crosshair"   a target mark               "touch"       an expanding ripple
//   "gate_left", "gate_right"   the halves of a wooden castle gate with iron bands
//   icons, drawn in the image's colour on a transparent ground:
//   "icon_coin", "icon_clock", "icon_trophy", "icon_heart", "icon_skull", "icon_pause",
//   "icon_play", "icon_plus", "icon_close", "icon_drop", "icon_star", "icon_arrow_up",
//   "icon_bow", "icon_bug" (a body on eight legs), "icon_restart", "icon_home"
// Fill methods apply to every sprite: horizontal and vertical fills cut the shape, radial fills
// sweep clockwise from the top.
//
// Text: UiText in its colour; light text gets a dark outline so counters read over any scene.
// A UiSlider is drawn as a rounded track with its value filled (green through amber to red, for
// the fear bar) and a knob. The HUD's sizes are the scene's; the screen's dpiScale is the factor
// its authors scale by so that touch targets keep their size in the hand.

#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl.h"
#include "platform/ui/overlay.h"

namespace hk {

class Scene;

/// Where a "gate_left" (`left`) or "gate_right" image of that rectangle draws its iron ring: on
/// the meeting edge's side, halfway up, sized by the gate's smaller half-size. Layouts keep their
/// buttons clear of it.
Rect GateRingOf(const Rect& gate, bool left);

/// Every sprite name listed above, for checks and tests.
const std::vector<std::string_view>& SpriteNames();
/// True when `name` is one of SpriteNames().
bool IsKnownSprite(std::string_view name);

struct UiVertex {
    glm::vec2 position{0.0f};  // pixels from the bottom-left
    glm::vec2 local{0.0f};     // pixels from the shape's centre (atlas coordinates for text)
    glm::vec4 color{1.0f};
    glm::vec4 shape{0.0f};  // kind, half width, half height, kind-specific
    glm::vec4 extra{0.0f};  // kind-specific
};

/// Turns the scene's overlay into triangles (no GL here, so tests can look at them).
class OverlayGeometry {
public:
    explicit OverlayGeometry(const Font& font) : font_(font) {}
    /// Builds this frame's triangles, in drawing order.
    void Build(Scene& scene, std::vector<UiVertex>& out);

private:
    const Font& font_;
    std::vector<GlyphQuad> glyphs_;
};

class OverlayRenderer {
public:
    OverlayRenderer();
    ~OverlayRenderer();
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    /// Builds its first program, buffer and the font's atlas texture; false (with one error line)
    /// on failure. Called again, it first lets go of what it made (see SceneRenderer).
    bool Initialize();
    /// Deletes what it made on the GPU (its context alive); the font stays baked.
    void ReleaseGpu();
    /// Forgets what it made on the GPU without a GL call, for a context that is gone.
    void ForgetGpu();
    /// Builds the scene's overlay shapes for the next Draw.
    void Prepare(Scene& scene);
    /// The prepared shapes are those drawn last, and none of them animates by itself.
    bool LooksLikeLastDrawn() const;
    /// Draws the prepared overlay into the bound framebuffer of `size` pixels.
    void Draw(glm::ivec2 size);
    int drawCalls() const { return drawCalls_; }
    const Font& font() const { return font_; }

private:
    GLuint ProgramFor(int kind);

    Font font_;
    OverlayGeometry geometry_{font_};
    std::vector<UiVertex> vertices_;  // prepared
    std::vector<UiVertex> drawn_;     // drawn last
    float time_ = 0.0f;               // the overlay's clock (unscaled) for shapes that animate
    bool animated_ = false;           // a prepared shape animates by itself
    std::vector<std::pair<int, GLuint>> programs_;  // by sprite kind, built on first use
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    bool made_ = false;
    int drawCalls_ = 0;
};

}  // namespace hk
