#include "siege/art/siege_art.h"

#include "platform/render/overlay_renderer.h"

namespace hk::siege {

namespace {

// Each sets d (and shade) for q on the square -1..1.
constexpr IconRecipe kIcons[] = {
    {"icon_bow",  // the bow drawn, the arrow on the string
     R"(
    d = abs(length(q - vec2(-0.55, 0.0)) - 1.05) - 0.1;
    d = max(d, q.x + 0.35 - 0.8);
    d = max(d, -(q.x - 0.05 + 0.6));
    d = min(d, sdSegment(q, vec2(-0.2, 0.86), vec2(-0.2, -0.86)) - 0.035);
    d = min(d, sdSegment(q, vec2(-0.6, 0.0), vec2(0.7, 0.0)) - 0.06);
    d = min(d, sdTriangle(q, vec2(0.62, 0.2), vec2(0.62, -0.2), vec2(0.95, 0.0)));
)"},
    {"icon_bug",  // a body and head on eight legs
     R"(
    d = length(q - vec2(0.0, -0.1)) - 0.4;
    d = min(d, length(q - vec2(0.0, 0.42)) - 0.22);
    for (int i = 0; i < 4; ++i) {
        float y = 0.3 - 0.25 * float(i);
        vec2 a = vec2(0.2, y * 0.6);
        vec2 k = vec2(0.62, y + 0.35);
        vec2 f = vec2(0.92, y - 0.25 - 0.05 * float(i));
        vec2 m = vec2(abs(q.x), q.y);
        d = min(d, min(sdSegment(m, a, k), sdSegment(m, k, f)) - 0.06);
    }
)"},
};

}  // namespace

void UseSiegeIcons() {
    RegisterIcons(kIcons);
}

}  // namespace hk::siege
