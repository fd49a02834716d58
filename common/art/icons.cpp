#include "common/art/icons.h"

#include "platform/render/overlay_renderer.h"

namespace hk::common {

namespace {

// Each sets d (and shade) for q on the square -1..1.
constexpr IconRecipe kIcons[] = {
    {"icon_coin",  // a gold coin with a star struck in it
     R"(
    float r = length(q);
    d = r - 0.9;
    shade = r > 0.68 ? 0.82 : 1.0;
    float s = sdStar(q, 0.42, 0.45);
    if (s < 0.0) shade = 0.7;
)"},
    {"icon_clock",  // a clock face at ten past twelve
     R"(
    float r = length(q);
    d = abs(r - 0.78) - 0.13;
    d = min(d, sdSegment(q, vec2(0.0), vec2(0.0, 0.5)) - 0.09);
    d = min(d, sdSegment(q, vec2(0.0), vec2(0.36, -0.12)) - 0.09);
)"},
    {"icon_trophy",  // a cup with two handles on a stem and foot
     R"(
    d = sdBox(q - vec2(0.0, 0.35), vec2(0.48, 0.45), 0.3);
    d = min(d, abs(length(q - vec2(-0.52, 0.42)) - 0.24) - 0.08);
    d = min(d, abs(length(q - vec2(0.52, 0.42)) - 0.24) - 0.08);
    d = min(d, sdBox(q - vec2(0.0, -0.3), vec2(0.1, 0.25), 0.02));
    d = min(d, sdBox(q - vec2(0.0, -0.72), vec2(0.42, 0.12), 0.05));
    if (q.y > 0.55 && abs(q.x) < 0.35) shade = 0.8;
)"},
    {"icon_heart",
     R"(
    d = sdHeart(q * 1.05 + vec2(0.0, 0.55)) / 1.05;
)"},
    {"icon_skull",  // eyes, nose and teeth cut out
     R"(
    d = length(q - vec2(0.0, 0.12)) - 0.72;
    d = min(d, sdBox(q - vec2(0.0, -0.55), vec2(0.38, 0.25), 0.1));
    float eyes = min(length(q - vec2(-0.3, 0.08)) - 0.2, length(q - vec2(0.3, 0.08)) - 0.2);
    float nose = sdTriangle(q, vec2(-0.09, -0.28), vec2(0.09, -0.28), vec2(0.0, -0.1));
    float teeth = min(sdBox(q - vec2(-0.13, -0.62), vec2(0.03, 0.14), 0.0), sdBox(q - vec2(0.13, -0.62), vec2(0.03, 0.14), 0.0));
    d = max(d, -min(min(eyes, nose), teeth));
)"},
    {"icon_pause",  // two bars
     R"(
    d = min(sdBox(q - vec2(-0.36, 0.0), vec2(0.2, 0.72), 0.08), sdBox(q - vec2(0.36, 0.0), vec2(0.2, 0.72), 0.08));
)"},
    {"icon_play",  // a triangle pointing right
     R"(
    d = sdTriangle(q, vec2(-0.55, -0.75), vec2(0.8, 0.0), vec2(-0.55, 0.75)) - 0.06;
)"},
    {"icon_plus",
     R"(
    d = min(sdBox(q, vec2(0.75, 0.2), 0.06), sdBox(q, vec2(0.2, 0.75), 0.06));
)"},
    {"icon_close",  // a cross
     R"(
    d = min(sdSegment(q, vec2(-0.6), vec2(0.6)), sdSegment(q, vec2(-0.6, 0.6), vec2(0.6, -0.6))) - 0.17;
)"},
    {"icon_drop",  // a drop with a glint
     R"(
    d = length(q - vec2(0.0, -0.25)) - 0.6;
    d = min(d, sdTriangle(q, vec2(-0.52, -0.05), vec2(0.52, -0.05), vec2(0.0, 0.95)));
    if (length(q - vec2(-0.2, -0.2)) < 0.16) shade = 1.35;
)"},
    {"icon_star",  // five points
     R"(
    d = sdStar(q, 0.95, 0.42);
)"},
    {"icon_arrow_up",  // a head on a shaft
     R"(
    d = sdTriangle(q, vec2(-0.75, 0.05), vec2(0.75, 0.05), vec2(0.0, 0.85));
    d = min(d, sdBox(q - vec2(0.0, -0.4), vec2(0.24, 0.48), 0.04));
)"},
    {"icon_restart",  // a ring with a gap and an arrowhead
     R"(
    float r = length(q);
    float a = atan(q.y, q.x);
    d = abs(r - 0.6) - 0.14;
    if (a > 0.5 && a < 1.7) d = max(d, 0.2);
    d = min(d, sdTriangle(q, vec2(0.08, 0.95), vec2(0.08, 0.25), vec2(0.6, 0.62)));
)"},
    {"icon_home",  // a roof over a house with a door
     R"(
    d = sdTriangle(q, vec2(-0.9, 0.05), vec2(0.9, 0.05), vec2(0.0, 0.85));
    d = min(d, sdBox(q - vec2(0.0, -0.4), vec2(0.6, 0.45), 0.04));
    d = max(d, -sdBox(q - vec2(0.0, -0.55), vec2(0.17, 0.3), 0.03));
)"},
};

}  // namespace

void UseGameIcons() {
    RegisterIcons(kIcons);
}

}  // namespace hk::common
