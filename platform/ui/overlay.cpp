#include "platform/ui/overlay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/input.h"

namespace hk {

// ---- Elements ----

namespace {

Rect ScreenRect(Scene& scene) {
    const Screen& s = ScreenOf(scene);
    return Rect{{0.0f, 0.0f}, {static_cast<float>(s.width), static_cast<float>(s.height)}};
}

Rect Scaled(const Rect& r, float scale) {
    return Rect{r.min * scale, r.size * scale};
}

// A canvas's own rectangle at `scale` pixels per unit.
Rect CanvasRectAt(Scene& scene, float scale) {
    return Scaled(ScreenRect(scene), 1.0f / scale);
}

const UiCanvas* NearestCanvas(const Node& n) {
    for (const Node* p = &n; p; p = p->parent().get()) {
        if (const auto* c = p->GetComponent<UiCanvas>()) return c;
    }
    return nullptr;
}

// The rectangle of a node of an overlay tree in its canvas's units: the canvas for a canvas,
// its UiRect's layout inside the parent's rectangle otherwise, the parent's rectangle for a
// node without UiRect. Outside any canvas a unit is a pixel.
Rect LayoutRectOf(const Node& n) {
    if (const auto* c = n.GetComponent<UiCanvas>()) return c->canvasRect();
    Node* parent = n.parent().get();
    const UiRect* r = n.GetComponent<UiRect>();
    if (!r) return parent ? LayoutRectOf(*parent) : ScreenRect(n.scene());
    return r->layoutRect();
}

// The rectangle an element is laid out in: the one it is placed in, else its parent's.
Rect OuterRectOf(const Node& n, const UiRect& r) {
    if (const UiRect* in = r.placeIn.get(); in && &in->node() != &n) {
        return LayoutRectOf(in->node());
    }
    Node* parent = n.parent().get();
    return parent ? LayoutRectOf(*parent) : ScreenRect(n.scene());
}

// The same rectangle in screen pixels.
Rect NodeRect(const Node& n) {
    return Scaled(LayoutRectOf(n), UiScaleOf(n));
}

bool IsTarget(const Node& n) {
    if (auto* b = n.GetComponent<UiButton>(); b && b->enabled) return true;
    if (auto* s = n.GetComponent<UiSlider>(); s && s->enabled) return true;
    for (UiImage* i : n.GetComponents<UiImage>()) {
        if (i->enabled && i->raycastTarget) return true;
    }
    for (UiText* t : n.GetComponents<UiText>()) {
        if (t->enabled && t->raycastTarget) return true;
    }
    return false;
}

// How far the span [lo, lo + size] sticks out of [safeLo, safeHi], both ends together.
float Overhang(float lo, float size, float safeLo, float safeHi) {
    return std::max(0.0f, safeLo - lo) + std::max(0.0f, lo + size - safeHi);
}

// One axis of the safe-area rule: `lo` is the element's low edge, `pivotPoint` and `pivot` where
// its pivot stands; returns the low edge it is drawn at.
float FitAxis(float lo, float size, float pivotPoint, float pivot, bool flip, float safeLo,
              float safeHi) {
    if (flip && Overhang(lo, size, safeLo, safeHi) > 0.0f) {
        const float mirrored = pivotPoint - size * (1.0f - pivot);
        if (Overhang(mirrored, size, safeLo, safeHi) < Overhang(lo, size, safeLo, safeHi)) {
            lo = mirrored;
        }
    }
    // Too big to fit: its low edge stays in view.
    if (size >= safeHi - safeLo) return safeLo;
    return std::clamp(lo, safeLo, safeHi - size);
}

// A walk down an overlay tree hands each node its parent's layout rectangle and its canvas's
// scale, so that a node is laid out once a walk rather than once for itself and again for each
// node below it. The rectangles are those NodeRect gives, bit for bit: the same sums on the same
// inputs.
struct WalkFrame {
    Rect layout;         // the parent's rectangle in canvas units, as LayoutRectOf gives it
    float scale = 1.0f;  // pixels per unit of the nearest canvas, as UiScaleOf gives it
};

// What the walk reads of a node's components, found in one pass over them (the first of each
// type, as GetComponent finds it).
struct ElementParts {
    const UiCanvas* canvas = nullptr;
    const UiRect* rect = nullptr;
};

ElementParts PartsOf(const Node& n) {
    ElementParts parts;
    for (SlotId id : n.componentIds()) {
        Component* c = n.scene().ResolveComponent(id);
        if (!c) continue;
        const void* key = c->TypeKey();
        if (key == UiCanvas::StaticTypeKey() && !parts.canvas) {
            parts.canvas = static_cast<const UiCanvas*>(c);
        } else if (key == UiRect::StaticTypeKey() && !parts.rect) {
            parts.rect = static_cast<const UiRect*>(c);
        }
    }
    return parts;
}

// GivesWay for a node whose UiRect is known.
bool GivesWayBy(const UiRect* r) {
    if (!r) return false;
    for (const NodeHandle& other : r->givesWayTo) {
        if (const Node* o = other.get(); o && o->activeInHierarchy()) return true;
    }
    return false;
}

struct Walk {
    // The layouts met so far, for an element placed in another's rectangle: that one is most
    // often laid out earlier in the same walk.
    std::vector<std::pair<const Node*, Rect>> laidOut;

    Rect LayoutOf(const Node& n) const {
        for (auto it = laidOut.rbegin(); it != laidOut.rend(); ++it) {
            if (it->first == &n) return it->second;
        }
        return LayoutRectOf(n);
    }
};

// Calls fn(node, its rectangle in pixels, its parts) for the node and every shown node below.
template <class Fn>
void Visit(Node& n, const WalkFrame& parent, Walk& walk, Fn& fn) {
    if (!n.activeSelf() || n.destroyPending()) return;
    const ElementParts parts = PartsOf(n);
    if (GivesWayBy(parts.rect)) return;
    WalkFrame here = parent;
    if (parts.canvas) {
        here.scale = parts.canvas->scaleFactor();
        here.layout = CanvasRectAt(n.scene(), here.scale);
    } else if (const UiRect* r = parts.rect) {
        const UiRect* in = r->placeIn.get();
        const Rect outer = in && &in->node() != &n ? walk.LayoutOf(in->node()) : parent.layout;
        here.layout = r->LayoutIn(outer, here.scale);
    }
    walk.laidOut.emplace_back(&n, here.layout);
    fn(n, Scaled(here.layout, here.scale), parts);
    for (int i = 0; i < n.childCount(); ++i) {
        if (Node* c = n.child(i).get()) Visit(*c, here, walk, fn);
    }
}

// A walk from any node of a tree: its parent's rectangle and scale worked out the long way.
template <class Fn>
void VisitFrom(Node& n, Walk& walk, Fn& fn) {
    const Node* parent = n.parent().get();
    Visit(n, {parent ? LayoutRectOf(*parent) : ScreenRect(n.scene()), UiScaleOf(n)}, walk, fn);
}

// One walk over the canvases' trees, in drawing order.
template <class Fn>
void WalkCanvases(const std::vector<Node*>& canvases, Fn& fn) {
    Walk walk;
    walk.laidOut.reserve(64);
    for (Node* c : canvases) VisitFrom(*c, walk, fn);
}

}  // namespace

float CanvasScaleFactor(const UiCanvas& canvas, const Screen& screen) {
    float scale = 1.0f;
    const glm::vec2 ref = canvas.referenceResolution;
    if (canvas.scaleMode == UiScaleMode::ScaleWithScreenSize && ref.x > 0.0f && ref.y > 0.0f) {
        // Blend in log space, so a screen twice as wide and half as high scales by 1 at 0.5.
        const float match = std::clamp(canvas.matchWidthOrHeight, 0.0f, 1.0f);
        const float logW = std::log2(static_cast<float>(screen.width) / ref.x);
        const float logH = std::log2(static_cast<float>(screen.height) / ref.y);
        scale = std::exp2(logW + (logH - logW) * match);
    }
    if (!std::isfinite(scale) || !(scale > 0.0f)) scale = 1.0f;
    scale = std::max(scale, canvas.minUnitMillimetres * PixelsPerMillimetre(screen));
    return std::max(scale, canvas.minUnitPoints * screen.dpiScale);
}

float UiCanvas::scaleFactor() const {
    return CanvasScaleFactor(*this, ScreenOf(scene()));
}

Rect UiCanvas::canvasRect() const {
    return CanvasRectAt(scene(), scaleFactor());
}

void UiCanvas::Describe(Fields& f) {
    f("sortingOrder", sortingOrder);
    f("scaleMode", scaleMode);
    f("referenceResolution", referenceResolution);
    f("matchWidthOrHeight", matchWidthOrHeight);
    f("minUnitPoints", minUnitPoints);
    f("minUnitMillimetres", minUnitMillimetres);
}

Rect SafeAreaOf(const Screen& screen) {
    const SafeInsets& in = screen.safeInsets;
    const glm::vec2 min(in.left, in.bottom);
    const glm::vec2 max(static_cast<float>(screen.width) - in.right,
                        static_cast<float>(screen.height) - in.top);
    return Rect{min, glm::max(max - min, glm::vec2(0.0f))};
}

Rect SafeAreaOf(Scene& scene) {
    Rect safe = SafeAreaOf(ScreenOf(scene));
    const Overlay* overlay = scene.FindSystem<Overlay>();
    if (!overlay) return safe;
    const SafeInsets in = overlay->claimedInsets();
    glm::vec2 lo = safe.min, hi = safe.max();
    lo = glm::max(lo, glm::vec2(in.left, in.bottom));
    const Screen& screen = ScreenOf(scene);
    hi = glm::min(hi, glm::vec2(static_cast<float>(screen.width) - in.right,
                                static_cast<float>(screen.height) - in.top));
    return Rect{lo, glm::max(hi - lo, glm::vec2(0.0f))};
}

bool GivesWay(const Node& node) {
    return GivesWayBy(node.GetComponent<UiRect>());
}

bool IsShown(const Node& node) {
    if (!node.activeInHierarchy() || node.destroyPending()) return false;
    for (const Node* n = &node; n; n = n->parent().get()) {
        if (GivesWay(*n)) return false;
    }
    return true;
}

float UiScaleOf(const Node& node) {
    const UiCanvas* canvas = NearestCanvas(node);
    return canvas ? canvas->scaleFactor() : 1.0f;
}

void UiRect::Stretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    sizeDelta = glm::vec2(0.0f);
}

void UiRect::AnchorAt(glm::vec2 point) {
    anchorMin = anchorMax = point;
    anchoredPosition = glm::vec2(0.0f);
}

Rect UiRect::parentRect() const {
    const Node& n = node();
    if (n.GetComponent<UiCanvas>()) return ScreenRect(scene());
    return Scaled(OuterRectOf(n, *this), UiScaleOf(n));
}

Rect UiRect::layoutRect() const {
    const Node& n = node();
    if (const auto* c = n.GetComponent<UiCanvas>()) return c->canvasRect();
    // Only the safe-area rules need the scale, and finding it walks up to the canvas.
    const bool safeArea = fillSafeArea || keepInSafeArea;
    return LayoutIn(OuterRectOf(n, *this), safeArea ? UiScaleOf(n) : 1.0f);
}

Rect UiRect::LayoutIn(const Rect& p, float scale) const {
    if (fillSafeArea) return Scaled(SafeAreaOf(scene()), 1.0f / scale);
    const glm::vec2 boxMin = p.min + p.size * anchorMin;
    const glm::vec2 boxSize = p.size * (anchorMax - anchorMin);
    const glm::vec2 size = boxSize + sizeDelta;
    const glm::vec2 pivotPoint = boxMin + boxSize * pivot + anchoredPosition;
    Rect r{pivotPoint - size * pivot, size};
    if (keepInSafeArea) {
        Rect safe = Scaled(SafeAreaOf(scene()), 1.0f / scale);
        if (const UiRect* room = keepInside.get(); room && room != this) {
            // A room for floating panels, say: the safe area less the rows of the HUD.
            const Rect inside = Scaled(room->rect(), 1.0f / scale);
            const glm::vec2 lo = glm::max(safe.min, inside.min);
            const glm::vec2 hi = glm::min(safe.max(), inside.max());
            safe = Rect{lo, glm::max(hi - lo, glm::vec2(0.0f))};
        }
        r.min.x =
            FitAxis(r.min.x, size.x, pivotPoint.x, pivot.x, flipToFit, safe.min.x, safe.max().x);
        // Vertically the top edge wins when the element is taller than the safe area: worked on
        // the axis turned upside down.
        r.min.y = -size.y - FitAxis(-r.min.y - size.y, size.y, -pivotPoint.y, 1.0f - pivot.y,
                                    flipToFit, -safe.max().y, -safe.min.y);
        // Pushed back over its own point (a screen too narrow for either side): it goes above
        // or below the point instead, as far from it as it stood beside it.
        const float gap = std::max(0.0f, std::max(-pivot.x, pivot.x - 1.0f)) * size.x;
        auto covers = [&](const Rect& box) {
            return pivotPoint.x > box.min.x && pivotPoint.x < box.max().x &&
                   pivotPoint.y > box.min.y && pivotPoint.y < box.max().y;
        };
        if (flipToFit && gap > 0.0f && covers(r)) {
            const float above = pivotPoint.y + gap, below = pivotPoint.y - gap - size.y;
            const float lo = Overhang(above, size.y, safe.min.y, safe.max().y) <=
                                     Overhang(below, size.y, safe.min.y, safe.max().y)
                                 ? above
                                 : below;
            const float fitted = size.y >= safe.size.y
                                     ? safe.max().y - size.y
                                     : std::clamp(lo, safe.min.y, safe.max().y - size.y);
            Rect moved = r;
            moved.min.y = fitted;
            if (!covers(moved)) r = moved;
        }
    }
    return r;
}

Rect UiRect::rect() const {
    return NodeRect(node());
}

glm::vec3 UiRect::worldPosition() const {
    const Rect r = rect();
    return {r.min + r.size * pivot, positionZ};
}

void UiRect::SetWorldPosition(glm::vec3 p) {
    // worldPosition() with the canvas's scale looked up once for both uses.
    const float scale = UiScaleOf(node());
    const Rect r = Scaled(LayoutRectOf(node()), scale);
    const glm::vec2 now = r.min + r.size * pivot;
    anchoredPosition += (glm::vec2(p) - now) / scale;
    positionZ = p.z;
}

void UiRect::Describe(Fields& f) {
    f("anchorMin", anchorMin);
    f("anchorMax", anchorMax);
    f("pivot", pivot);
    f("anchoredPosition", anchoredPosition);
    f("sizeDelta", sizeDelta);
    f("positionZ", positionZ);
    f("keepInSafeArea", keepInSafeArea);
    f("flipToFit", flipToFit);
    f("fillSafeArea", fillSafeArea);
    f("keepInside", keepInside);
    f("placeIn", placeIn);
    f("givesWayTo", givesWayTo);
}

float UiImage::clampedFill() const {
    return std::clamp(fillAmount, 0.0f, 1.0f);
}

void UiImage::Describe(Fields& f) {
    f("color", color);
    f("sprite", sprite);
    f("fillMethod", fillMethod);
    f("fillAmount", fillAmount);
    f("raycastTarget", raycastTarget);
    f("rotation", rotation);
    f("enabled", enabled);
}

void UiText::Describe(Fields& f) {
    f("text", text);
    f("color", color);
    f("enabled", enabled);
    f("fontSize", fontSize);
    f("alignment", alignment);
    f("raycastTarget", raycastTarget);
}

void UiButton::Start() {
    scene().Get<Overlay>();  // presses need the overlay's dispatch
}

void UiButton::AddOnClick(std::function<void()> call) {
    onClick_.push_back(ClickCall{std::move(call), {}, {}});
}

void UiButton::AddOnClick(ComponentHandle target, std::string operation) {
    onClick_.push_back(ClickCall{nullptr, target, std::move(operation)});
}

void UiButton::ClearOnClick() {
    onClick_.clear();
}

void UiButton::Click() {
    // A call may add or clear calls; run the list as it stood at the click.
    const std::vector<ClickCall> calls = onClick_;
    for (const ClickCall& c : calls) {
        if (c.call) {
            c.call();
            continue;
        }
        Component* target = c.target.get();
        if (!target) {
            LogError("button '" + node().path() + "': the target of '" + c.operation +
                     "' is gone; the call is skipped");
        } else if (!target->Invoke(c.operation)) {
            LogError("button '" + node().path() + "': " + target->TypeName() +
                     " has no operation '" + c.operation + "'; Bind it in the component");
        }
    }
}

glm::vec4 UiButton::tint() const {
    if (!interactable || !enabled) return colors.disabled;
    return pressed_ ? colors.pressed : colors.normal;
}

void UiButton::Describe(Fields& f) {
    f("interactable", interactable);
    f("enabled", enabled);
    f("pressed", pressed_);
    // Listed only where set, so the snapshots of buttons that take any press read as before.
    if (tapSlopMillimetres > 0.0f) f("tapSlopMillimetres", tapSlopMillimetres);
    std::vector<std::string> calls;
    for (const ClickCall& c : onClick_) {
        if (c.call) {
            calls.emplace_back("(code)");
        } else if (Component* t = c.target.get()) {
            calls.push_back(t->node().path() + ":" + t->TypeName() + "." + c.operation);
        } else {
            calls.push_back("(gone)." + c.operation);
        }
    }
    f("onClick", calls);
}

void UiSlider::Start() {
    scene().Get<Overlay>();
}

float UiSlider::clampedValue() const {
    return std::clamp(value, 0.0f, 1.0f);
}

void UiSlider::Describe(Fields& f) {
    f("value", value);
    f("interactable", interactable);
    f("enabled", enabled);
}

// ---- Overlay ----

void Overlay::OnAttach() {
    scene().Get<Input>();
}

void Overlay::CollectCanvases(std::vector<Node*>& out) const {
    std::vector<std::pair<int, Node*>> found;  // (sortingOrder, node), in creation order
    for (UiCanvas* canvas : scene().ComponentsOfType<UiCanvas>()) {
        Node& n = canvas->node();
        // A canvas inside another canvas's tree is drawn as part of that tree.
        bool nested = false;
        for (Node* p = n.parent().get(); p; p = p->parent().get()) {
            if (p->GetComponent<UiCanvas>()) nested = true;
        }
        if (!nested && n.activeInHierarchy()) found.emplace_back(canvas->sortingOrder, &n);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, n] : found) out.push_back(n);
}

void Overlay::ForEachElement(const std::function<void(Node&, const Rect&)>& fn) const {
    std::vector<Node*> canvases;
    CollectCanvases(canvases);
    auto each = [&fn](Node& n, const Rect& r, const ElementParts&) { fn(n, r); };
    WalkCanvases(canvases, each);
}

NodeHandle Overlay::TargetAt(glm::vec2 screenPoint) const {
    NodeHandle top;
    ForEachElement([&](Node& n, const Rect& r) {
        // A rectangle without area (a button's node that only follows a point while its parts
        // are placed elsewhere) takes no press: only its parts do.
        if (r.size.x > 0.0f && r.size.y > 0.0f && r.Contains(screenPoint) && IsTarget(n)) {
            top = n.handle();
        }
    });
    return top;
}

bool Overlay::IsPointOverOverlay(glm::vec2 screenPoint) const {
    return static_cast<bool>(TargetAt(screenPoint));
}

bool Overlay::IsPointerOverOverlay() const {
    return IsPointOverOverlay(scene().Get<Input>().mousePosition());
}

namespace {

// The control a press on `target` reaches: the nearest button or slider at or above it.
Component* ControlOf(Node* target) {
    for (Node* n = target; n; n = n->parent().get()) {
        if (auto* b = n->GetComponent<UiButton>(); b && b->enabled) return b;
        if (auto* s = n->GetComponent<UiSlider>(); s && s->enabled) return s;
        if (n->GetComponent<UiCanvas>()) break;
    }
    return nullptr;
}

}  // namespace

UiButton* Overlay::ButtonAt(glm::vec2 screenPoint) const {
    return dynamic_cast<UiButton*>(ControlOf(TargetAt(screenPoint).get()));
}

UiButton* Overlay::ActiveButton(std::string_view name) const {
    UiButton* button = nullptr;
    scene().ForEachNode([&](Node& n) {
        if (button || n.name != name || !IsShown(n)) return;
        button = n.GetComponent<UiButton>();
    });
    return button;
}

bool Overlay::PressButtonByName(std::string_view name) {
    UiButton* button = ActiveButton(name);
    if (!button) {
        LogError("overlay: no active node named '" + std::string(name) +
                 "' with a button to press");
        return false;
    }
    glm::vec2 at;
    if (!ReachablePoint(*button, &at)) {
        LogError("overlay: the centre of button '" + button->node().path() +
                 "' is covered by another element; the press lands there");
    }
    Input& input = scene().Get<Input>();
    input.PushPointerMoved(at);
    input.PushMouseButton(true);
    input.PushFrameBreak();
    input.PushMouseButton(false);
    return true;
}

bool Overlay::ReachablePoint(UiButton& button, glm::vec2* at) const {
    // Its own rectangle's centre, or, for a button drawn by parts placed elsewhere, the centre
    // of its first part that a press there would reach it through.
    *at = NodeRect(button.node()).center();
    if (ButtonAt(*at) == &button) return true;
    bool found = false;
    const std::function<void(Node&, const Rect&)> part = [&](Node& n, const Rect& r) {
        if (found || !IsTarget(n) || ControlOf(&n) != &button) return;
        if (ButtonAt(r.center()) != &button) return;
        *at = r.center();
        found = true;
    };
    auto each = [&part](Node& n, const Rect& r, const ElementParts&) { part(n, r); };
    Walk walk;
    VisitFrom(button.node(), walk, each);
    return found;
}

std::optional<glm::vec2> Overlay::PressPoint(std::string_view name) const {
    UiButton* button = ActiveButton(name);
    glm::vec2 at;
    if (!button || !ReachablePoint(*button, &at)) return std::nullopt;
    return at;
}

bool Overlay::ClickIfReachable(std::string_view name) {
    UiButton* button = ActiveButton(name);
    if (!button || !button->interactable || !button->enabled) return false;
    glm::vec2 at;
    if (!ReachablePoint(*button, &at)) return false;
    button->Click();
    return true;
}

void Overlay::ClaimEdge(std::string_view owner, ScreenEdge edge, float pixels) {
    auto same = [&](const Claim& c) { return c.owner == owner && c.edge == edge; };
    claims_.erase(std::remove_if(claims_.begin(), claims_.end(), same), claims_.end());
    if (pixels > 0.0f && std::isfinite(pixels)) {
        claims_.push_back(Claim{std::string(owner), edge, pixels});
    }
}

SafeInsets Overlay::claimedInsets() const {
    SafeInsets in;
    for (const Claim& c : claims_) {
        float& edge = c.edge == ScreenEdge::Left     ? in.left
                      : c.edge == ScreenEdge::Bottom ? in.bottom
                      : c.edge == ScreenEdge::Right  ? in.right
                                                     : in.top;
        edge = std::max(edge, c.pixels);
    }
    return in;
}

void Overlay::BeginFrame() {
    scene().Get<Input>().Refresh();
    Dispatch();
}

void Overlay::Unpress(size_t index) {
    const ComponentHandle control = presses_[index].control;
    presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(index));
    auto* b = dynamic_cast<UiButton*>(control.get());
    if (!b) return;
    const bool stillHeld = std::any_of(presses_.begin(), presses_.end(),
                                       [&](const Press& p) { return p.control == control; });
    if (!stillHeld) b->pressed_ = false;
}

namespace {

bool Usable(Component* c) {
    if (!c || !IsShown(c->node())) return false;
    if (auto* b = dynamic_cast<UiButton*>(c)) return b->enabled && b->interactable;
    if (auto* s = dynamic_cast<UiSlider*>(c)) return s->enabled && s->interactable;
    return false;
}

}  // namespace

void Overlay::DispatchSource(int source, const SourceState& state) {
    auto mine = [&] {
        for (size_t i = 0; i < presses_.size(); ++i) {
            if (presses_[i].source == source) return static_cast<std::ptrdiff_t>(i);
        }
        return std::ptrdiff_t{-1};
    };
    if (state.down) {
        if (const std::ptrdiff_t i = mine(); i >= 0) Unpress(static_cast<size_t>(i));
        Component* control = ControlOf(TargetAt(state.at).get());
        if (Usable(control)) {
            if (auto* b = dynamic_cast<UiButton*>(control)) b->pressed_ = true;
            presses_.push_back({source, control->handle(), state.at, false});
        }
    }
    const std::ptrdiff_t i = mine();
    if (i < 0) return;
    Component* control = presses_[static_cast<size_t>(i)].control.get();
    if (auto* s = dynamic_cast<UiSlider*>(control);
        s && Usable(s) && (state.held || state.down) && !state.cancelled) {
        const Rect r = NodeRect(s->node());
        const float v =
            r.size.x > 0.0f ? std::clamp((state.at.x - r.min.x) / r.size.x, 0.0f, 1.0f) : 0.0f;
        if (v != s->value) {
            s->value = v;
            if (s->onValueChanged) s->onValueChanged(v);
        }
    }
    // A button that only takes taps lets a press go once it has strayed as far as a drag.
    Press& press = presses_[static_cast<size_t>(i)];
    if (auto* b = dynamic_cast<UiButton*>(control); b && b->tapSlopMillimetres > 0.0f) {
        const float slop = b->tapSlopMillimetres * PixelsPerMillimetre(ScreenOf(scene()));
        press.strayed = press.strayed || glm::distance(state.at, press.at) > slop;
    }
    if (state.up || state.cancelled) {
        const bool tap = !press.strayed;
        Unpress(static_cast<size_t>(i));
        auto* b = dynamic_cast<UiButton*>(control);
        if (b && state.up && tap && Usable(b) && ControlOf(TargetAt(state.at).get()) == b) {
            b->Click();
        }
    }
}

void Overlay::Dispatch() {
    const Input& input = scene().Get<Input>();
    SourceState pointer;
    pointer.down = input.GetMouseButtonDown(0);
    pointer.held = input.GetMouseButton(0);
    pointer.up = input.GetMouseButtonUp(0);
    pointer.at = input.mousePosition();
    DispatchSource(kPointer, pointer);

    // The fingers that do not drive the pointer press on their own; a click's call may change
    // the input's touches, so they are read first.
    const std::vector<Touch> touches = input.touches();
    std::erase_if(heldFingers_, [&](int finger) {
        return std::none_of(touches.begin(), touches.end(),
                            [&](const Touch& t) { return t.fingerId == finger; });
    });
    for (const Touch& t : touches) {
        if (t.phase == TouchPhase::Began && TargetAt(t.position))
            heldFingers_.push_back(t.fingerId);
        if (t.primary) continue;
        SourceState finger;
        finger.down = t.phase == TouchPhase::Began;
        finger.held = t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
        finger.up = t.phase == TouchPhase::Ended;
        finger.cancelled = t.phase == TouchPhase::Cancelled;
        finger.at = t.position;
        DispatchSource(t.fingerId, finger);
    }
    // A finger gone from the touches without lifting (the input was reset) lets go too.
    for (size_t i = presses_.size(); i-- > 0;) {
        const int source = presses_[i].source;
        if (source == kPointer) continue;
        const bool present = std::any_of(touches.begin(), touches.end(), [&](const Touch& t) {
            return t.fingerId == source && !t.primary;
        });
        if (!present) Unpress(i);
    }
}

void Overlay::OnSuspend() {
    // The presses under way belong to the moment that is leaving: no click when the scene is back.
    while (!presses_.empty()) Unpress(presses_.size() - 1);
    heldFingers_.clear();
}

bool Overlay::IsDraggingSlider() const {
    return std::any_of(presses_.begin(), presses_.end(), [](const Press& p) {
        return dynamic_cast<UiSlider*>(p.control.get()) != nullptr;
    });
}

bool Overlay::IsPointerDraggingSlider() const {
    return std::any_of(presses_.begin(), presses_.end(), [](const Press& p) {
        return p.source == kPointer && dynamic_cast<UiSlider*>(p.control.get()) != nullptr;
    });
}

bool Overlay::HoldsFinger(int fingerId) const {
    return std::find(heldFingers_.begin(), heldFingers_.end(), fingerId) != heldFingers_.end();
}

std::vector<Touch> Overlay::TouchesOffOverlay() const {
    std::vector<Touch> out;
    for (const Touch& t : scene().Get<Input>().touches()) {
        if (!HoldsFinger(t.fingerId)) out.push_back(t);
    }
    return out;
}

void Overlay::EndOfFrame() {
    // Mirror the layout onto the nodes, parents before children.
    auto mirror = [](Node& n, const Rect& r, const ElementParts& parts) {
        if (parts.canvas) {
            n.SetPosition(glm::vec3(r.center(), n.position().z));
        } else if (const UiRect* e = parts.rect) {
            // The walk already laid this element out: its pivot point, as worldPosition() gives.
            n.SetPosition(glm::vec3(r.min + r.size * e->pivot, e->positionZ));
        }
    };
    std::vector<Node*> canvases;
    CollectCanvases(canvases);
    WalkCanvases(canvases, mirror);
}

}  // namespace hk
