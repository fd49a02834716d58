#pragma once
// The 2D overlay model (drawn later by the renderer). Overlay elements are nodes with a UiRect
// below a node with a UiCanvas; the canvas covers the whole screen, so an element's world
// position is its pivot's screen point (pixels from the bottom-left).
//
// Canvas units. Elements are authored in the units of their canvas: one unit is scaleFactor()
// screen pixels, and the canvas measures screen / scaleFactor() units. A canvas that scales
// with the screen's size keeps a layout authored for its reference resolution the same share
// of any screen; a canvas of constant pixel size has one pixel per unit. Either way a unit is
// never smaller than minUnitPoints layout points (screen pixels / the screen's dpiScale), so
// touch targets keep a physical size on dense phones. Anchored positions, sizes, font sizes
// and the animated offsets are canvas units; rect(), worldPosition() and SetWorldPosition(),
// pointer tests and the renderer are in screen pixels.
//
// Layout of an element inside its parent's rectangle P (all in canvas units):
//   anchor box   = P.min + P.size * anchorMin  ..  P.min + P.size * anchorMax
//   size         = anchor box size + sizeDelta
//   pivot point  = anchor box min + anchor box size * pivot + anchoredPosition
//   rectangle    = pivot point - size * pivot, of that size
// An element placed in another element's rectangle (placeIn) takes that rectangle for P instead
// of its parent's: it is drawn and pressed as part of its parent but stands where it likes (a
// button whose node follows a point of the scene while its face keeps to a corner). An element
// that fills the safe area takes the safe area's rectangle whatever its anchors say.
// An element that keeps to the safe area is then moved, after that rule, so that it lies inside
// the screen's safe area (and inside the rectangle of the element it keeps inside, if any): one
// that flips to fit first tries its pivot mirrored (a panel standing right of its point goes to the
// point's left) on each axis where it sticks out, then slides the least distance that brings it
// inside; and one that would then cover its own point (a screen too narrow for either side) goes
// above or below the point instead. Its fields stay as set; only where it is drawn moves. The
// parent rectangle is the parent's UiRect, or the canvas for a canvas node (whatever its own
// UiRect says) and for a node whose parent has no UiRect. A node without UiRect under a canvas
// covers its parent's rectangle.
//
// Drawing order: canvases by sortingOrder, then in creation order; within a canvas, depth first,
// a node before its children, children in order. What is drawn later is on top.
//
// Pointer input. Pointer targets are active elements with an enabled UiButton or UiSlider, or an
// enabled UiImage / UiText marked raycastTarget, whose rectangle has an area (a node of no size
// that follows a point while its parts are placed elsewhere is pressed through those parts). A
// press goes to the topmost target under the pointer, and from there up to the nearest UiButton or
// UiSlider among it and its ancestors; a target with none above it (a plain panel) swallows the
// press. A button clicks the way touch-screen buttons do: pressed when the pointer goes down on it,
// clicked (onClick called) when the pointer goes up while still over the same button, if it is
// still active, enabled and interactable; a button given a tap slop also lets the press go once
// the pointer has strayed farther than that from where it went down (a drag across it is no tap).
// A slider follows the pointer while held. Presses are delivered in the overlay's BeginFrame,
// right after the frame's input is read and before the set-up calls.
// Every finger presses on its own: the pointer (the mouse, or the primary finger) is one source
// and each other finger another, so a thumb can hold a drag while another finger taps a button.
// A finger whose touch-down lands on a pointer target belongs to the overlay until it lifts (the
// frame it lifts in included): TouchesOffOverlay leaves it out, for the scene's own gestures.
//
// The node pose of an element mirrors its layout: at the end of every frame the overlay moves
// each element's node to (pivot point, positionZ), so snapshots show where elements are.

#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"

namespace hk {

class Fields;
struct Screen;

/// An axis-aligned rectangle (screen pixels unless said otherwise).
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    /// True when p lies inside or on the border.
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };

/// Marks the root of an overlay tree; its rectangle is the whole screen.
class UiCanvas final : public Component {
public:
    HK_COMPONENT(UiCanvas)
    int sortingOrder = 0;  // higher is drawn later (on top)
    UiScaleMode scaleMode = UiScaleMode::ConstantPixelSize;
    glm::vec2 referenceResolution{1920.0f, 1080.0f};  // the screen the layout was authored for
    float matchWidthOrHeight = 0.0f;  // 0 follows the width, 1 the height; log-blend between
    float minUnitPoints = 0.0f;       // a unit never shows smaller than this in layout points
    float minUnitMillimetres = 0.0f;  // nor smaller than this on the glass (fingertip sizes)

    /// Screen pixels per canvas unit on the scene's screen now.
    float scaleFactor() const;
    /// The canvas in its own units: origin 0, the screen's size / scaleFactor().
    Rect canvasRect() const;

    void Describe(Fields& f) override;
};

/// Screen pixels per canvas unit of the canvas that `screen` shows, from its settings.
float CanvasScaleFactor(const UiCanvas& canvas, const Screen& screen);

/// Screen pixels per unit for an overlay node: its nearest canvas's factor, 1 outside a canvas.
float UiScaleOf(const Node& node);

/// The part of the screen inside its safe insets, in pixels.
Rect SafeAreaOf(const Screen& screen);
/// The screen's safe area less the strips claimed through the scene's overlay (an advert's
/// banner), in pixels.
Rect SafeAreaOf(Scene& scene);

/// True while the node's element gives way to one of its givesWayTo nodes.
bool GivesWay(const Node& node);
/// True when the node is active in the scene, not being destroyed, and neither it nor an
/// ancestor gives way: what the overlay draws and presses.
bool IsShown(const Node& node);

/// An edge of the screen.
enum class ScreenEdge { Left, Bottom, Right, Top };

/// An element's placement, as fractions of its parent's rectangle plus canvas units.
class UiRect final : public Component {
public:
    HK_COMPONENT(UiRect)
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    float positionZ = 0.0f;       // passed through by world positions; no effect on layout
    bool keepInSafeArea = false;  // the layout moves it back inside the screen's safe area
    bool flipToFit = false;       // and first tries the other side of its pivot point
    bool fillSafeArea = false;    // covers the safe area (SafeAreaOf the scene), anchors aside
    Ref<UiRect> placeIn;          // laid out in this element's rectangle instead of its parent's
    Ref<UiRect> keepInside;       // with keepInSafeArea: kept inside this one's rectangle too
    // While any of these nodes is active in the scene the element and everything under it is
    // neither drawn nor pressed (play controls that give way to a panel over them).
    std::vector<NodeHandle> givesWayTo;

    /// Stretches over the whole parent (anchors 0..1, no offset, no extra size).
    void Stretch();
    /// Anchors both corners at one point of the parent, pivot on it (anchored position 0).
    void AnchorAt(glm::vec2 point);

    /// The rectangle on screen in pixels, from the parent chain.
    Rect rect() const;
    /// The parent's rectangle on screen in pixels.
    Rect parentRect() const;
    /// The rectangle in its canvas's units, as the layout rules give it.
    Rect layoutRect() const;
    /// layoutRect() of an element that is no canvas, given the rectangle it is laid out in
    /// (`outer`, canvas units) and its canvas's pixels per unit (read only by the safe-area
    /// rules): a walk down the tree knows both.
    Rect LayoutIn(const Rect& outer, float scale) const;
    /// The pivot's screen point, and positionZ.
    glm::vec3 worldPosition() const;
    /// Moves the element so its pivot lands on screen point (p.x, p.y); p.z is kept as positionZ.
    void SetWorldPosition(glm::vec3 p);

    void Describe(Fields& f) override;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

/// A coloured (optionally textured) rectangle; a panel is an image.
class UiImage final : public Component {
public:
    HK_COMPONENT(UiImage)
    glm::vec4 color{1.0f};
    std::string sprite;  // name of the picture or shape the renderer draws ("" = plain colour)
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1 of the fill method, left→right, bottom→top, clockwise from top
    bool raycastTarget = true;
    bool enabled = true;
    float rotation = 0.0f;  // degrees anticlockwise about the rectangle's centre; drawing only
    /// fillAmount clamped to 0..1.
    float clampedFill() const;
    void Describe(Fields& f) override;
};

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A text label.
class UiText final : public Component {
public:
    HK_COMPONENT(UiText)
    std::string text;
    glm::vec4 color{0.196f, 0.196f, 0.196f, 1.0f};
    bool enabled = true;
    int fontSize = 32;  // canvas units
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool raycastTarget = false;  // labels never block the pointer unless marked
    void Describe(Fields& f) override;
};

/// Tints the renderer applies to a button's graphics in each state.
struct ButtonColors {
    glm::vec4 normal{1.0f};
    glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

/// A pressable element; onClick calls are bound by the scene.
class UiButton final : public Component {
public:
    HK_COMPONENT(UiButton)
    bool interactable = true;
    bool enabled = true;
    ButtonColors colors;
    // Above 0: a press that strays farther than this on the glass from where it went down is a
    // drag, never a click, even if it comes back (0: any press released over it clicks).
    float tapSlopMillimetres = 0.0f;

    /// Adds a call made on every click.
    void AddOnClick(std::function<void()> call);
    /// Adds a click call of the named operation of `target` (see Component::Bind).
    void AddOnClick(ComponentHandle target, std::string operation);
    /// Removes every click call.
    void ClearOnClick();
    /// Makes the click calls now, as a click does (no checks of interactable or position).
    void Click();

    /// The pointer went down on this button and is still held.
    bool pressed() const { return pressed_; }
    /// The tint for the current state.
    glm::vec4 tint() const;

    void Start() override;
    void Describe(Fields& f) override;

private:
    friend class Overlay;
    struct ClickCall {
        std::function<void()> call;
        ComponentHandle target;
        std::string operation;
    };
    std::vector<ClickCall> onClick_;
    bool pressed_ = false;
};

/// A horizontal value bar, 0 at the left to 1 at the right of its rectangle.
class UiSlider final : public Component {
public:
    HK_COMPONENT(UiSlider)
    float value = 0.0f;  // the renderer and pointer use it clamped to 0..1
    bool interactable = true;
    bool enabled = true;
    std::function<void(float)> onValueChanged;  // called when the pointer changes the value
    /// value clamped to 0..1.
    float clampedValue() const;
    void Start() override;
    void Describe(Fields& f) override;
};

/// The overlay service: pointer tests, press dispatch, scripted presses, drawing order.
class Overlay : public SceneSystem {
public:
    /// The pointer (mouse or primary finger) is over a pointer target.
    bool IsPointerOverOverlay() const;
    /// The screen point is over a pointer target.
    bool IsPointOverOverlay(glm::vec2 screenPoint) const;
    /// The topmost pointer target under the point, or none.
    NodeHandle TargetAt(glm::vec2 screenPoint) const;
    /// The button that a press at the point would reach, or nullptr (disabled and
    /// non-interactable buttons included; dispatch checks those).
    UiButton* ButtonAt(glm::vec2 screenPoint) const;
    /// A slider follows a press now, the pointer's or another finger's (the press began on it).
    bool IsDraggingSlider() const;
    /// A slider follows the pointer now: the press is the slider's, and nothing under it should
    /// take it for a drag of its own (a slider under another finger leaves the pointer alone).
    bool IsPointerDraggingSlider() const;

    /// Presses the active button of that name as a player would: the pointer moves to its centre
    /// and goes down in the next frame and up in the one after, through Input. False (with one
    /// error line) when no active node of that name carries a button.
    bool PressButtonByName(std::string_view name);
    /// Where a player's press would reach the active button of that name: its centre, or the
    /// centre of a part of it placed elsewhere; nothing when there is no such button or nothing
    /// of it can be reached.
    std::optional<glm::vec2> PressPoint(std::string_view name) const;
    /// Clicks the active button of that name at once if a player's press on its centre would
    /// reach it now (interactable, enabled, not covered); false, and nothing happens, otherwise.
    bool ClickIfReachable(std::string_view name);

    /// Calls fn for every active overlay node in drawing order, with its rectangle.
    void ForEachElement(const std::function<void(Node&, const Rect&)>& fn) const;

    /// The finger's touch-down landed on a pointer target and it has not lifted before this frame.
    bool HoldsFinger(int fingerId) const;
    /// This frame's touches less the fingers the overlay holds, in touch-down order: the fingers
    /// a scene's drags and pinches are made of.
    std::vector<Touch> TouchesOffOverlay() const;

    /// Claims a strip `pixels` deep along an edge for something drawn over the game's overlay
    /// (an advert's banner), under the owner's name; 0 gives it back. Elements that fill or keep
    /// to the safe area stay clear of every claimed strip.
    void ClaimEdge(std::string_view owner, ScreenEdge edge, float pixels);
    /// How deep the claims reach along each edge, in pixels (the deepest claim per edge).
    SafeInsets claimedInsets() const;

    void OnAttach() override;
    void BeginFrame() override;
    void EndOfFrame() override;
    void OnSuspend() override;

private:
    // One source of presses: the pointer (kPointer) or a finger that does not drive it.
    static constexpr int kPointer = -1;
    struct Press {
        int source = kPointer;
        ComponentHandle control;  // the button or slider it went down on
        glm::vec2 at{0.0f};       // where it went down
        bool strayed = false;     // and it has since strayed beyond its button's tap slop
    };
    struct SourceState {
        bool down = false, held = false, up = false, cancelled = false;
        glm::vec2 at{0.0f};
    };
    void Dispatch();
    void DispatchSource(int source, const SourceState& state);
    void Unpress(size_t index);
    void CollectCanvases(std::vector<Node*>& out) const;
    /// Where a press would reach the button; false (with its centre) when nothing of it can be.
    bool ReachablePoint(UiButton& button, glm::vec2* at) const;
    /// The active button of that name, or nullptr.
    UiButton* ActiveButton(std::string_view name) const;

    struct Claim {
        std::string owner;
        ScreenEdge edge = ScreenEdge::Bottom;
        float pixels = 0.0f;
    };
    std::vector<Press> presses_;
    std::vector<int> heldFingers_;  // this frame's fingers that belong to the overlay
    std::vector<Claim> claims_;
};

}  // namespace hk
