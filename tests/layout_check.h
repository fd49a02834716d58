#pragma once
// Layout check for an overlay: walks every active control and text under one overlay root and
// reports what a player would trip over on that screen, one line per fault:
//   - a control or text outside the screen (or the safe area, when one is given);
//   - a control or text over a strip that must stay clear (the advert banner's, and its band);
//   - on a phone, a control less than `minControlMm` tall;
//   - a text that overflows its own box, a button caption that the layout wraps (it breaks
//     mid-phrase: captions break only where their author put a '\n') or that comes closer to its
//     button's edges than `captionPadding` of its font size;
//   - two controls or texts that overlap, unless one stands inside the other (a caption on its
//     button). Full-screen controls (a panel tapped anywhere) are backdrops, not checked. A
//     caption that wraps into the line under it shows both as a wrap and as an overlap;
//   - a text on a plate of its own (a tag, a pill: an opaque plain, "pill" or "rounded" image on
//     the text's node or its parent) whose colour stands out from the plate's by less than
//     `minContrast` (the contrast ratio of their luminances, as the web's guidelines measure it).
// A button whose own node has no size (it follows a point while its parts are placed in a slot)
// is measured by the parts that take the pointer.
// Texts are measured as the renderer lays them out: the block of lines the font wraps them into.
//
//   layout_check::Rules rules = layout_check::RulesFor(scene, device);
//   EXPECT_EQ(layout_check::Report(layout_check::Check(*overlayRoot, rules)), "");

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/font.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk::layout_check {

/// A screen the layouts are checked on.
struct Device {
    const char* name;
    int width, height;
    float dpi;  // pixels per inch of the glass
    bool phone;
};

/// The screens every overlay is checked on: a desktop, tablets both ways up, a phone both ways
/// up, the browser test's phone both ways up (412 x 915 CSS pixels at 2.6, which the page lays
/// out at 160 CSS pixels an inch), and a small 4:3 tablet.
inline constexpr Device kDevices[] = {
    {"desktop 1920x1080", 1920, 1080, 96.0f, false},
    {"desktop 1280x720", 1280, 720, 96.0f, false},
    {"tablet 2048x1536", 2048, 1536, 264.0f, false},
    {"tablet upright 1536x2048", 1536, 2048, 264.0f, false},
    {"tablet 4:3 1024x768", 1024, 768, 132.0f, false},
    {"phone upright 1080x2340", 1080, 2340, 403.0f, true},
    {"phone on its side 2340x1080", 2340, 1080, 403.0f, true},
    {"phone in a browser 1071x2379", 1071, 2379, 416.0f, true},
    {"phone in a browser on its side 2379x1071", 2379, 1071, 416.0f, true},
};

/// A device by its name, in test listings and failures.
inline void PrintTo(const Device& d, std::ostream* os) {
    *os << d.name;
}

/// A device's name as a test's name may have it: its letters and digits.
inline std::string TestName(const Device& d) {
    std::string name;
    for (const char* c = d.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
    return name;
}

/// The screen of a device, for Input::SetScreen.
inline Screen ScreenOf(const Device& d) {
    Screen s;
    s.width = d.width;
    s.height = d.height;
    s.dpi = d.dpi;
    return s;
}

struct Rules {
    Rect screen;                  // pixels
    Rect safeArea;                // where controls and text must stay; the screen when empty
    std::vector<Rect> keepClear;  // strips nothing may overlap
    float pixelsPerMm = 0.0f;     // above 0 (a phone): controls must be minControlMm tall
    float minControlMm = 9.0f;
    float captionPadding = 0.12f;   // of the font size, between a caption and its button's edges
    float minContrast = 3.0f;       // between a text and the plate it sits on
    std::vector<std::string> skip;  // names of subtrees left out
};

struct Problem {
    std::string element;  // the node's path
    std::string what;
};

// ---- Helpers ----

inline const Font& CheckFont() {
    static const Font font = [] {
        Font f;
        f.Load();
        return f;
    }();
    return font;
}

inline bool Overlaps(const Rect& a, const Rect& b, float tolerance = 0.5f) {
    const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
    return hi.x - lo.x > tolerance && hi.y - lo.y > tolerance;
}

inline bool Inside(const Rect& inner, const Rect& outer, float tolerance = 0.5f) {
    return inner.min.x >= outer.min.x - tolerance && inner.min.y >= outer.min.y - tolerance &&
           inner.max().x <= outer.max().x + tolerance && inner.max().y <= outer.max().y + tolerance;
}

inline std::string Text(const Rect& r) {
    auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    std::string out;
    out.append("(").append(n(r.min.x)).append(", ").append(n(r.min.y)).append(") ");
    out.append(n(r.size.x)).append("x").append(n(r.size.y));
    return out;
}

/// The full-width strip of the advert banner while it is drawn, or an empty rect.
/// The band round the banner that takes presses and does nothing with them: nothing of the game
/// may stand there either.
inline Rect BannerGuard(Scene& scene) {
    Rect guard;
    scene.ForEachNode([&](Node& n) {
        if (n.name != "AdGuard" || !n.activeInHierarchy()) return;
        if (const auto* r = n.GetComponent<UiRect>()) guard = r->rect();
    });
    return guard;
}

inline Rect BannerStrip(Scene& scene) {
    Rect strip;
    scene.ForEachNode([&](Node& n) {
        if (n.name != "AdBanner" || !n.activeInHierarchy()) return;
        if (const auto* r = n.GetComponent<UiRect>()) {
            const Rect b = r->rect();
            strip =
                Rect{{0.0f, b.min.y}, {static_cast<float>(hk::ScreenOf(scene).width), b.size.y}};
        }
    });
    return strip;
}

/// The rules for the scene's screen on that device: its banner strip and band kept clear, and on a
/// phone the controls' height in millimetres.
inline Rules RulesFor(Scene& scene, const Device& device) {
    Rules rules;
    const Screen& s = hk::ScreenOf(scene);
    rules.screen = Rect{{0.0f, 0.0f}, {static_cast<float>(s.width), static_cast<float>(s.height)}};
    if (const Rect strip = BannerStrip(scene); strip.size.y > 0.0f) rules.keepClear = {strip};
    if (const Rect guard = BannerGuard(scene); guard.size.y > 0.0f)
        rules.keepClear.push_back(guard);
    if (device.phone) rules.pixelsPerMm = PixelsPerMillimetre(s);
    return rules;
}

/// Where a control is pressed: its own rectangle, or, for one whose node stands elsewhere and
/// whose parts are placed in a slot, the union of the parts that take the pointer.
inline Rect FaceOf(Node& control) {
    const Rect own = control.GetComponent<UiRect>()->rect();
    if (own.size.x > 0.0f && own.size.y > 0.0f) return own;
    Rect face = own;
    bool any = false;
    auto walk = [&](auto& self, Node& n) -> void {
        for (int i = 0; i < n.childCount(); ++i) {
            Node* c = n.child(i).get();
            if (!c || !c->activeSelf() || GivesWay(*c) || c->GetComponent<UiButton>()) continue;
            const UiImage* image = c->GetComponent<UiImage>();
            const UiRect* r = c->GetComponent<UiRect>();
            if (image && image->enabled && image->raycastTarget && r) {
                const Rect part = r->rect();
                const glm::vec2 lo = any ? glm::min(face.min, part.min) : part.min;
                const glm::vec2 hi = any ? glm::max(face.max(), part.max()) : part.max();
                face = Rect{lo, hi - lo};
                any = true;
            }
            self(self, *c);
        }
    };
    walk(walk, control);
    return face;
}

/// Relative luminance of a colour, as the web's contrast guidelines define it.
inline float Luminance(glm::vec4 c) {
    auto channel = [](float v) {
        return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

/// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
inline float Contrast(glm::vec4 a, glm::vec4 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

/// The plate a text sits on: an opaque plain, "pill" or "rounded" image on its node or its
/// parent, or nullptr.
inline const UiImage* PlateOf(const Node& text) {
    for (const Node* n = &text; n; n = n == &text ? n->parent().get() : nullptr) {
        const UiImage* image = n->GetComponent<UiImage>();
        if (!image || !image->enabled || image->color.a < 0.9f) continue;
        if (image->sprite.empty() || image->sprite == "pill" || image->sprite == "rounded") {
            return image;
        }
    }
    return nullptr;
}

// ---- The check ----

/// Every fault of the overlay tree under `root` on the rules' screen.
inline std::vector<Problem> Check(Node& root, const Rules& rules) {
    struct Item {
        Node* node;
        Rect box;
        bool control;   // pressable, so its height counts
        bool backdrop;  // covers the whole screen
    };
    std::vector<Item> items;
    std::vector<Problem> problems;
    const Rect area = rules.safeArea.size.x > 0.0f ? rules.safeArea : rules.screen;
    auto report = [&](const Node& n, std::string what) {
        problems.push_back(Problem{n.path(), std::move(what)});
    };

    const Font& font = CheckFont();
    auto walk = [&](auto& self, Node& n) -> void {
        if (!n.activeSelf() || n.destroyPending() || GivesWay(n)) return;
        if (std::find(rules.skip.begin(), rules.skip.end(), n.name) != rules.skip.end()) return;
        const UiRect* rect = n.GetComponent<UiRect>();
        if (rect) {
            const Rect r = rect->rect();
            const auto* button = n.GetComponent<UiButton>();
            const auto* slider = n.GetComponent<UiSlider>();
            if ((button && button->enabled) || (slider && slider->enabled)) {
                const Rect face = button ? FaceOf(n) : r;
                const bool backdrop = Inside(rules.screen, face);
                const bool pressable = button || slider->interactable;
                items.push_back(Item{&n, face, pressable, backdrop});
            }
            const auto* text = n.GetComponent<UiText>();
            if (text && text->enabled && !text->text.empty() && text->color.a > 0.0f) {
                const float px = static_cast<float>(text->fontSize) * UiScaleOf(n);
                const auto lines = font.Lines(text->text, px, r.size.x);
                float width = 0.0f;
                for (std::string_view line : lines)
                    width = std::max(width, font.LineWidth(line, px));
                const float height = font.LineHeight(px) * static_cast<float>(lines.size());
                const int a = static_cast<int>(text->alignment);
                const int h = a % 3, v = a / 3;
                float x = r.min.x;
                if (h == 1) x += (r.size.x - width) * 0.5f;
                if (h == 2) x += r.size.x - width;
                float top = r.max().y;
                if (v == 1) top = r.min.y + (r.size.y + height) * 0.5f;
                if (v == 2) top = r.min.y + height;
                const Rect block{{x, top - height}, {width, height}};
                items.push_back(Item{&n, block, false, false});

                if (!Inside(block, r)) {
                    report(n, "text \"" + text->text + "\" " + Text(block) + " overflows its box " +
                                  Text(r));
                }
                if (const UiImage* plate = PlateOf(n)) {
                    const float contrast = Contrast(text->color, plate->color);
                    if (contrast < rules.minContrast) {
                        report(n, "text \"" + text->text + "\" stands out from its plate by " +
                                      std::to_string(contrast).substr(0, 4) + ":1, under " +
                                      std::to_string(rules.minContrast).substr(0, 4) + ":1");
                    }
                }
                // The caption of a button: unwrapped, and clear of the button's edges.
                for (Node* p = &n; p; p = p->parent().get()) {
                    const auto* owner = p->GetComponent<UiButton>();
                    if (!owner || !p->GetComponent<UiRect>()) continue;
                    const Rect b = FaceOf(*p);
                    if (Inside(rules.screen, b)) break;  // a backdrop, not a caption's button
                    if (lines.size() > font.Lines(text->text, px, 0.0f).size()) {
                        report(n, "caption \"" + text->text + "\" wraps onto " +
                                      std::to_string(lines.size()) + " lines");
                    }
                    const float pad = rules.captionPadding * px;
                    const Rect inner{b.min + pad, b.size - 2.0f * pad};
                    if (!Inside(block, inner, 0.0f)) {
                        report(n, "caption \"" + text->text + "\" " + Text(block) +
                                      " comes within " + std::to_string(static_cast<int>(pad)) +
                                      " px of the edges of its button " + Text(b));
                    }
                    break;
                }
            }
        }
        for (int i = 0; i < n.childCount(); ++i) {
            if (Node* c = n.child(i).get()) self(self, *c);
        }
    };
    walk(walk, root);

    const float minHeight = rules.minControlMm * rules.pixelsPerMm;
    for (const Item& it : items) {
        if (it.backdrop) continue;
        if (!Inside(it.box, area)) {
            report(*it.node, Text(it.box) + " is not inside the screen " + Text(area));
        }
        for (const Rect& strip : rules.keepClear) {
            if (Overlaps(it.box, strip)) {
                report(*it.node, Text(it.box) + " overlaps the strip " + Text(strip));
            }
        }
        if (it.control && rules.pixelsPerMm > 0.0f && it.box.size.y < minHeight - 0.5f) {
            report(*it.node, "is " +
                                 std::to_string(it.box.size.y / rules.pixelsPerMm).substr(0, 4) +
                                 " mm tall, under " +
                                 std::to_string(rules.minControlMm).substr(0, 4) + " mm");
        }
    }
    auto isAncestor = [](const Node* a, const Node* b) {
        for (const Node* p = b->parent().get(); p; p = p->parent().get()) {
            if (p == a) return true;
        }
        return false;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Item &a = items[i], &b = items[j];
            if (a.backdrop || b.backdrop || a.node == b.node) continue;
            if (isAncestor(a.node, b.node) || isAncestor(b.node, a.node)) continue;
            if (Overlaps(a.box, b.box)) {
                report(*a.node, Text(a.box) + " overlaps " + b.node->path() + " " + Text(b.box));
            }
        }
    }
    return problems;
}

/// The problems one per line, "" when there are none.
inline std::string Report(const std::vector<Problem>& problems) {
    std::string out;
    for (const Problem& p : problems) out += p.element + ": " + p.what + "\n";
    return out;
}

}  // namespace hk::layout_check
