/*
 * Turns the scene's interface elements into one flat list of triangles and draws it with a
 * separate GL program per sprite kind. Prepare fills vertices_ through OverlayGeometry::Build,
 * LooksLikeLastDrawn compares that list with the one drawn before, and Draw swaps the two, uploads
 * the result and issues one call per run of equal kind. A vertex carries its kind in shape.x, and
 * the fragment shader works the shape out per pixel as a distance; only text reads a texture, the
 * font atlas. Initialize has to succeed in a current context before Draw. ReleaseGpu deletes the
 * GL objects, while ForgetGpu only drops their names.
 */
#include "platform/render/overlay_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"

namespace hk {

namespace {

// ---- Sprite kinds (shape.x) ----
enum Kind : int {
    // Build writes these numbers into shape.x, ProgramFor puts them into KIND, and kUiFragment
    // compares KIND with bare literals. A number changed here has to change in the shader too.
    kText = 0,
    kRect = 1,
    kRounded = 2,
    kPill = 3,
    kPanel = 4,
    kButton = 5,
    kCircle = 6,
    kRing = 7,
    kGlow = 8,
    kShade = 9,
    kFrame = 10,
    kCrosshair = 11,
    kTouch = 12,
    kGateLeft = 13,
    kGateRight = 14,
    kSliderTrack = 15,
    kSliderFill = 16,
    kKnob = 17,
    // The shader takes kind - 20 as the icon id, and its last branch catches every id from 15 up.
    // An icon added after "icon_home" needs its own branch ahead of that one.
    kIcon = 20,  // + icon index
};

// Links a name that a UiImage can give to the shader branch that draws it. Several names may share
// a kind, as "circle" and "round" do. Even a plain outline needs a margin, because its soft edge
// reaches half a pixel past the rectangle.
struct SpriteInfo {
    std::string_view name;
    int kind;
    float margin;  // pixels drawn beyond the rectangle (shadows, glows)
};

// When an image's sprite is unknown, Build looks up a fallback in this table and uses the result
// without a check, so the row for that fallback has to stay.
const SpriteInfo kSprites[] = {
    {"", kRect, 0},
    {"rounded", kRounded, 1},
    {"pill", kPill, 1},
    {"panel", kPanel, 12},
    {"button", kButton, 10},
    {"circle", kCircle, 1},
    {"ring", kRing, 1},
    {"glow", kGlow, 0},
    {"shade", kShade, 0},
    {"frame", kFrame, 0},
    {"crosshair", kCrosshair, 1},
    {"touch", kTouch, 1},
    {"gate_left", kGateLeft, 0},
    {"gate_right", kGateRight, 0},
    {"icon_coin", kIcon + 0, 1},
    {"icon_clock", kIcon + 1, 1},
    {"icon_trophy", kIcon + 2, 1},
    {"icon_heart", kIcon + 3, 1},
    {"icon_skull", kIcon + 4, 1},
    {"icon_pause", kIcon + 5, 1},
    {"icon_play", kIcon + 6, 1},
    {"icon_plus", kIcon + 7, 1},
    {"icon_close", kIcon + 8, 1},
    {"icon_drop", kIcon + 9, 1},
    {"icon_star", kIcon + 10, 1},
    {"icon_arrow_up", kIcon + 11, 1},
    {"icon_bow", kIcon + 12, 1},
    {"icon_bug", kIcon + 13, 1},
    {"icon_restart", kIcon + 14, 1},
    {"icon_home", kIcon + 15, 1},
    // Other names the game's scenes use for the same shapes.
    {"round", kCircle, 1},
    {"warning_frame", kFrame, 0},
    {"slider", kSliderTrack, 1},
};

// Exact, case-sensitive search from the top, so the first of two equal names would win. The
// pointer leads into the constant table and stays valid for the whole run.
const SpriteInfo* FindSprite(std::string_view name) {
    for (const SpriteInfo& s : kSprites) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// ---- Shaders ----

// Both shaders are compiled once per sprite kind (KIND is #defined in front): llvmpipe runs every
// side of a branch, so each kind's program holds only its own code.
const char* kUiVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aExtra;
uniform vec2 uScreen;
out vec2 vLocal;
out vec4 vColor;
out vec4 vShape;
out vec4 vExtra;
void main() {
    vLocal = aLocal;
    vColor = aColor;
    vShape = aShape;
    vExtra = aExtra;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Outside text, vLocal is the pixel's offset from the element's centre (y up), vShape.yz its
// half-size and vShape.w the radial fill, negative for none. Text uses the same inputs for atlas
// coordinates and its outline. clamp(0.5 - d, 0, 1) turns a distance in pixels into edge coverage:
// d = -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0. RadialMask measures its angle clockwise from the
// top, so a fill of 0.25 keeps the upper right quarter. Colours leave premultiplied by alpha, as
// Draw's blend function expects.
const char* kUiFragment = R"(
precision highp float;
in vec2 vLocal;
in vec4 vColor;
in vec4 vShape;
in vec4 vExtra;
uniform sampler2D uAtlas;
uniform float uTime;
out vec4 outColor;

const float PI = 3.14159265;
float sdBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float sdStar(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float sdHeart(vec2 p) {
    p.x = abs(p.x);
    if (p.y + p.x > 1.0) return sqrt(dot(p - vec2(0.25, 0.75), p - vec2(0.25, 0.75))) - sqrt(2.0) / 4.0;
    return sqrt(min(dot(p - vec2(0.0, 1.0), p - vec2(0.0, 1.0)),
                    dot(p - 0.5 * max(p.x + p.y, 0.0), p - 0.5 * max(p.x + p.y, 0.0)))) * sign(p.x - p.y);
}
float hash(float n) { return fract(sin(n) * 43758.5453); }

// Icons on the square -1..1 (y up); returns (distance in that unit, shade 0..1).
vec2 Icon(int id, vec2 q) {
    float d = 1e3;
    float shade = 1.0;
    if (id == 0) {  // coin
        float r = length(q);
        d = r - 0.9;
        shade = r > 0.68 ? 0.82 : 1.0;
        float s = sdStar(q, 0.42, 0.45);
        if (s < 0.0) shade = 0.7;
    } else if (id == 1) {  // clock
        float r = length(q);
        d = abs(r - 0.78) - 0.13;
        d = min(d, sdSegment(q, vec2(0.0), vec2(0.0, 0.5)) - 0.09);
        d = min(d, sdSegment(q, vec2(0.0), vec2(0.36, -0.12)) - 0.09);
    } else if (id == 2) {  // trophy
        d = sdBox(q - vec2(0.0, 0.35), vec2(0.48, 0.45), 0.3);
        d = min(d, abs(length(q - vec2(-0.52, 0.42)) - 0.24) - 0.08);
        d = min(d, abs(length(q - vec2(0.52, 0.42)) - 0.24) - 0.08);
        d = min(d, sdBox(q - vec2(0.0, -0.3), vec2(0.1, 0.25), 0.02));
        d = min(d, sdBox(q - vec2(0.0, -0.72), vec2(0.42, 0.12), 0.05));
        if (q.y > 0.55 && abs(q.x) < 0.35) shade = 0.8;
    } else if (id == 3) {  // heart
        d = sdHeart(q * 1.05 + vec2(0.0, 0.55)) / 1.05;
    } else if (id == 4) {  // skull
        d = length(q - vec2(0.0, 0.12)) - 0.72;
        d = min(d, sdBox(q - vec2(0.0, -0.55), vec2(0.38, 0.25), 0.1));
        float eyes = min(length(q - vec2(-0.3, 0.08)) - 0.2, length(q - vec2(0.3, 0.08)) - 0.2);
        float nose = sdTriangle(q, vec2(-0.09, -0.28), vec2(0.09, -0.28), vec2(0.0, -0.1));
        float teeth = min(sdBox(q - vec2(-0.13, -0.62), vec2(0.03, 0.14), 0.0), sdBox(q - vec2(0.13, -0.62), vec2(0.03, 0.14), 0.0));
        d = max(d, -min(min(eyes, nose), teeth));
    } else if (id == 5) {  // pause
        d = min(sdBox(q - vec2(-0.36, 0.0), vec2(0.2, 0.72), 0.08), sdBox(q - vec2(0.36, 0.0), vec2(0.2, 0.72), 0.08));
    } else if (id == 6) {  // play
        d = sdTriangle(q, vec2(-0.55, -0.75), vec2(0.8, 0.0), vec2(-0.55, 0.75)) - 0.06;
    } else if (id == 7) {  // plus
        d = min(sdBox(q, vec2(0.75, 0.2), 0.06), sdBox(q, vec2(0.2, 0.75), 0.06));
    } else if (id == 8) {  // close
        d = min(sdSegment(q, vec2(-0.6), vec2(0.6)), sdSegment(q, vec2(-0.6, 0.6), vec2(0.6, -0.6))) - 0.17;
    } else if (id == 9) {  // drop
        d = length(q - vec2(0.0, -0.25)) - 0.6;
        d = min(d, sdTriangle(q, vec2(-0.52, -0.05), vec2(0.52, -0.05), vec2(0.0, 0.95)));
        if (length(q - vec2(-0.2, -0.2)) < 0.16) shade = 1.35;
    } else if (id == 10) {  // star
        d = sdStar(q, 0.95, 0.42);
    } else if (id == 11) {  // arrow up
        d = sdTriangle(q, vec2(-0.75, 0.05), vec2(0.75, 0.05), vec2(0.0, 0.85));
        d = min(d, sdBox(q - vec2(0.0, -0.4), vec2(0.24, 0.48), 0.04));
    } else if (id == 12) {  // bow and arrow
        d = abs(length(q - vec2(-0.55, 0.0)) - 1.05) - 0.1;
        d = max(d, q.x + 0.35 - 0.8);
        d = max(d, -(q.x - 0.05 + 0.6));
        d = min(d, sdSegment(q, vec2(-0.2, 0.86), vec2(-0.2, -0.86)) - 0.035);
        d = min(d, sdSegment(q, vec2(-0.6, 0.0), vec2(0.7, 0.0)) - 0.06);
        d = min(d, sdTriangle(q, vec2(0.62, 0.2), vec2(0.62, -0.2), vec2(0.95, 0.0)));
    } else if (id == 13) {  // bug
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
    } else if (id == 14) {  // restart
        float r = length(q);
        float a = atan(q.y, q.x);
        d = abs(r - 0.6) - 0.14;
        if (a > 0.5 && a < 1.7) d = max(d, 0.2);
        d = min(d, sdTriangle(q, vec2(0.08, 0.95), vec2(0.08, 0.25), vec2(0.6, 0.62)));
    } else {  // home
        d = sdTriangle(q, vec2(-0.9, 0.05), vec2(0.9, 0.05), vec2(0.0, 0.85));
        d = min(d, sdBox(q - vec2(0.0, -0.4), vec2(0.6, 0.45), 0.04));
        d = max(d, -sdBox(q - vec2(0.0, -0.55), vec2(0.17, 0.3), 0.03));
    }
    return vec2(d, shade);
}

float RadialMask(vec2 p) {
    if (vShape.w < 0.0) return 1.0;
    float a = atan(p.x, p.y);
    if (a < 0.0) a += 2.0 * PI;
    return a <= vShape.w * 2.0 * PI ? 1.0 : 0.0;
}

void main() {
    const int kind = KIND;
    vec2 p = vLocal;
    vec2 h = vShape.yz;
    float state = vExtra.x;  // 0 normal, 1 pressed, 2 disabled
    vec4 c = vec4(0.0);      // premultiplied
    if (kind == 0) {
        float d = texture(uAtlas, p).r;
        float w = max(fwidth(d), 1e-4) * 0.75;
        float a = smoothstep(0.5 - w, 0.5 + w, d) * vColor.a;
        vec3 col = vColor.rgb * a;
        if (vShape.y > 0.5) {
            float o = smoothstep(0.5 - vShape.z - w, 0.5 - vShape.z + w, d) * vExtra.a;
            c = vec4(col + vExtra.rgb * o * (1.0 - a), a + o * (1.0 - a));
        } else {
            c = vec4(col, a);
        }
        outColor = c;
        return;
    }
    float m = min(h.x, h.y);
    float alpha = 0.0;
    vec3 col = vColor.rgb;
    if (kind == 1) {
        alpha = 1.0;
    } else if (kind == 2 || kind == 3 || kind == 15 || kind == 16) {
        float r = (kind == 2) ? min(m * 0.3, 18.0) : m;
        float d = sdBox(p, h, r);
        alpha = clamp(0.5 - d, 0.0, 1.0);
        if (kind == 15) {  // slider track: sunk, dark
            col = vColor.rgb * (0.85 + 0.2 * (-p.y / h.y));
            float rim = smoothstep(-2.5, -1.5, d);
            col = mix(col, vec3(0.0), rim * 0.5);
        } else if (kind == 16) {  // slider fill: glossy
            col = vColor.rgb * (0.92 + 0.18 * (p.y / h.y));
            if (p.y > h.y * 0.2) col += 0.12;
        }
    } else if (kind == 4 || kind == 5) {
        float r = min(m * (kind == 4 ? 0.16 : 0.34), kind == 4 ? 26.0 : 22.0);
        vec2 q = p;
        bool pressed = state > 0.5 && state < 1.5;
        bool disabled = state > 1.5;
        if (pressed) q.y += 2.0;
        float d = sdBox(q, h, r);
        float body = clamp(0.5 - d, 0.0, 1.0);
        float drop = pressed ? 1.0 : 5.0;
        float sh = (1.0 - smoothstep(-6.0, 8.0, sdBox(p - vec2(0.0, -drop), h, r))) * 0.42;
        vec3 base = vColor.rgb;
        if (disabled) base = vec3(dot(base, vec3(0.3, 0.59, 0.11))) * 0.75;
        float t = clamp(q.y / h.y, -1.0, 1.0);
        vec3 b = base * (pressed ? 0.82 : 1.0) * (0.86 + 0.18 * t);
        if (kind == 5 && !pressed && q.y > h.y * 0.05) b = mix(b, vec3(1.0), 0.16 * (1.0 - q.y / h.y * 0.5));
        float rim = smoothstep(-3.5, -2.0, d);
        float highlight = smoothstep(-6.0, -4.0, d) * (1.0 - rim) * clamp(t, 0.0, 1.0);
        b = mix(b, base * 0.45, rim * 0.85);
        b = mix(b, vec3(1.0), highlight * 0.35);
        float a = body * (disabled ? 0.75 : 1.0);
        float s = sh * (1.0 - body) * vColor.a;
        c = vec4(b * a * vColor.a, a * vColor.a + s);
        outColor = c * RadialMask(p);
        return;
    } else if (kind == 6) {
        alpha = clamp(0.5 - (length(p) - m), 0.0, 1.0);
    } else if (kind == 7 || kind == 17) {
        float r = length(p);
        if (kind == 7) {
            float t = max(m * 0.14, 2.0);
            alpha = clamp(0.5 - (abs(r - (m - t * 0.5)) - t * 0.5), 0.0, 1.0);
        } else {  // slider knob: a white ball with a shadow
            float body = clamp(0.5 - (r - m * 0.8), 0.0, 1.0);
            float sh = (1.0 - smoothstep(m * 0.6, m, length(p - vec2(0.0, -m * 0.12)))) * 0.5;
            vec3 b = mix(vec3(0.82), vec3(1.0), clamp(p.y / m + 0.5, 0.0, 1.0));
            b = mix(b, vec3(0.35), smoothstep(m * 0.62, m * 0.8, r));
            c = vec4(b * body, body + sh * (1.0 - body)) * vColor.a;
            outColor = c;
            return;
        }
    } else if (kind == 8) {
        float r = length(p / max(h, vec2(1.0)));
        alpha = exp(-r * r * 3.5) * (1.0 - smoothstep(0.85, 1.0, r));
    } else if (kind == 9) {
        alpha = smoothstep(1.0, -1.0, p.y / h.y);
    } else if (kind == 10) {
        float e = min(h.x - abs(p.x), h.y - abs(p.y));
        float th = max(m * 0.09, 10.0);
        float pulse = 0.6 + 0.4 * sin(uTime * 6.0);
        float glow = exp(-e / th) * pulse;
        float line = 1.0 - smoothstep(3.0, 5.0, e);
        alpha = clamp(glow + line * 0.9, 0.0, 1.0);
    } else if (kind == 11) {
        float r = length(p);
        float t = max(m * 0.12, 2.0);
        float d = abs(r - m * 0.62) - t * 0.5;
        float ticks = min(sdBox(p, vec2(m, t * 0.5), 0.0), sdBox(p, vec2(t * 0.5, m), 0.0));
        ticks = max(ticks, -(r - m * 0.32));
        d = min(d, ticks);
        d = min(d, r - t * 0.8);
        alpha = clamp(0.5 - d, 0.0, 1.0);
    } else if (kind == 12) {
        float phase = fract(uTime * 1.6);
        float r = length(p);
        float rr = m * (0.25 + 0.7 * phase);
        float t = max(m * 0.1, 2.0) * (1.0 - phase * 0.6);
        alpha = clamp(0.5 - (abs(r - rr) - t * 0.5), 0.0, 1.0) * (1.0 - phase);
        alpha = max(alpha, clamp(0.5 - (r - m * 0.18), 0.0, 1.0) * 0.8);
    } else if (kind == 13 || kind == 14) {
        // Wooden gate: planks, gaps, two iron bands with rivets, a ring on the meeting edge.
        vec2 u = (p + h) / (2.0 * h);  // 0..1
        float planks = 5.0;
        float k = floor(u.x * planks);
        float f = fract(u.x * planks);
        vec3 wood = vec3(0.50, 0.32, 0.17) * (0.82 + 0.3 * hash(k + (kind == 13 ? 0.0 : 9.0)));
        wood *= 0.9 + 0.1 * sin(u.y * 60.0 + k * 3.0) * sin(u.y * 13.0 + k);
        float gap = smoothstep(0.0, 0.03, f) * smoothstep(1.0, 0.97, f);
        col = wood * (0.35 + 0.65 * gap);
        for (int i = 0; i < 2; ++i) {
            float by = i == 0 ? 0.25 : 0.75;
            float band = abs(u.y - by) - 0.035;
            if (band < 0.0) {
                col = vec3(0.22, 0.22, 0.25) * (1.0 + 2.0 * (u.y - by));
                float rv = length(vec2((fract(u.x * planks) - 0.5) / planks * 2.0 * h.x, (u.y - by) * 2.0 * h.y));
                if (rv < m * 0.025) col = vec3(0.55);
            }
        }
        // The ring: GateRingOf gives where it is drawn.
        float edgeX = kind == 13 ? 1.0 - u.x : u.x;
        float ring = abs(length(vec2(edgeX * 2.0 * h.x - m * 0.16, (u.y - 0.5) * 2.0 * h.y)) - m * 0.06) - m * 0.012;
        if (ring < 0.0) col = vec3(0.3, 0.3, 0.33);
        float frame = min(u.y, 1.0 - u.y) * 2.0 * h.y;
        frame = min(frame, (kind == 13 ? u.x : 1.0 - u.x) * 2.0 * h.x);
        if (frame < m * 0.035) col *= 0.55;
        alpha = 1.0;
        col *= vColor.rgb;
    } else if (kind >= 20) {
        vec2 q = p / m;
        vec2 ic = Icon(kind - 20, q);
        alpha = clamp(0.5 - ic.x * m, 0.0, 1.0);
        col = vColor.rgb * ic.y;
    }
    if (state > 1.5) alpha *= 0.55;
    alpha *= vColor.a * RadialMask(p);
    outColor = vec4(col * alpha, alpha);
}
)";

// ---- Geometry ----

/// A quad of the shape between lo and hi; a rotation turns where it is drawn about `center`
/// while the shape's own coordinates stay, so the shape turns with it.
void Quad(std::vector<UiVertex>& out, glm::vec2 lo, glm::vec2 hi, glm::vec2 center, glm::vec4 color,
          glm::vec4 shape, glm::vec4 extra, float rotationDegrees = 0.0f) {
    // Corners run around the edge from the lower left, which lets the two triangles below share
    // the diagonal from corner 0 to corner 2.
    const glm::vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // The factor is pi / 180. Positive angles turn counter-clockwise on screen, as y points up.
    const float a = rotationDegrees * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // With a rotation of 90, a corner 10 pixels right of the centre is placed 10 pixels above
        // it but keeps local (10, 0), so the shader still evaluates the upright shape.
        const glm::vec2 local = corners[i] - center;
        const glm::vec2 at =
            center + glm::vec2(c * local.x - s * local.y, s * local.x + c * local.y);
        v[i] = UiVertex{at, local, color, shape, extra};
    }
    // Six vertices per quad is a rule of the whole list: Draw steps through it six at a time to
    // find where a kind ends.
    out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

/// The nearest button at or above the node, within its canvas.
const UiButton* OwningButton(const Node& node) {
    // A node is tested for a button before it is tested for a canvas, so a button on the canvas
    // node itself still counts. A disabled button is returned as well; Build looks at its flags.
    for (const Node* n = &node; n; n = n->parent().get()) {
        if (const auto* b = n->GetComponent<UiButton>()) return b;
        if (n->GetComponent<UiCanvas>()) break;
    }
    return nullptr;
}

// Weighted brightness with weights that add up to 1, so white gives 1 and pure red 0.3. Build uses
// it to decide which text gets a dark outline.
float Luma(glm::vec4 c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// The fill of a slider the player sets.
constexpr glm::vec4 kSettingFill(1.0f, 0.76f, 0.3f, 1.0f);

// Blends in two halves that meet at amber: 0.25 is midway between green and amber, 0.75 midway
// between amber and red, and 0.5 gives amber from either side, so there is no jump. The mix would
// overshoot outside 0 to 1, which is why the caller passes the slider's clampedValue.
glm::vec4 FearColor(float v) {
    const glm::vec4 green(0.32f, 0.84f, 0.30f, 1.0f), amber(1.0f, 0.76f, 0.12f, 1.0f),
        red(0.95f, 0.18f, 0.14f, 1.0f);
    return v < 0.5f ? glm::mix(green, amber, v * 2.0f) : glm::mix(amber, red, (v - 0.5f) * 2.0f);
}

}  // namespace

// The list is built on the first call and kept, in table order and with the alias names included.
// The views point at string literals, so they never dangle.
const std::vector<std::string_view>& SpriteNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        for (const SpriteInfo& s : kSprites) n.push_back(s.name);
        return n;
    }();
    return names;
}

// Tells whether Build would find the name itself or have to use its fallback.
bool IsKnownSprite(std::string_view name) {
    return FindSprite(name) != nullptr;
}

// Repeats the arithmetic of shader kinds 13 and 14 on the CPU, so the constants here and there
// have to change together. For a left gate of 200 x 400, m is 100: the ring's centre lies 16 in
// from the right edge at mid-height, and the result is a square of 14.4 a side.
Rect GateRingOf(const Rect& gate, bool left) {
    // As the gate's shader draws it: centred 0.16 m in from the meeting edge, halfway up, its
    // outline 0.06 m round with a stroke of 0.012 m either side (m, the smaller half-size).
    const glm::vec2 half = gate.size * 0.5f;
    // The shader scales the ring by this same smaller half-size, which keeps it round on a tall
    // leaf.
    const float m = std::min(half.x, half.y);
    // The left leaf meets the other at its right side, the right leaf at its left side.
    const float edge = left ? gate.max().x : gate.min.x;
    const glm::vec2 centre(left ? edge - 0.16f * m : edge + 0.16f * m, gate.center().y);
    // 0.06 for the radius plus 0.012 for the outer half of the stroke.
    const float reach = 0.072f * m;
    return Rect{centre - reach, glm::vec2(2.0f * reach)};
}

// Each element adds its image first, then its slider, then its text, and the elements follow one
// another in ForEachElement's order. Draw uses no depth test, so this order alone decides what
// covers what. Positions are in screen pixels with y up.
void OverlayGeometry::Build(Scene& scene, std::vector<UiVertex>& out) {
    // Emptied before the overlay is looked up, so a scene without one yields an empty list and not
    // the shapes of an earlier call.
    out.clear();
    Overlay* overlay = scene.FindSystem<Overlay>();
    if (!overlay) return;
    overlay->ForEachElement([&](Node& node, const Rect& rect) {
        // Found by walking upwards, so a label or icon placed under a button follows the button's
        // pressed and disabled states.
        const UiButton* button = OwningButton(node);
        const float scale = UiScaleOf(node);  // screen pixels per canvas unit
        float state = 0.0f;
        glm::vec2 shift(0.0f);
        if (button) {
            if (!button->enabled || !button->interactable) {
                // The values match vExtra.x in the shader. Disabled is tested first and so wins
                // over pressed.
                state = 2.0f;
            } else if (button->pressed()) {
                state = 1.0f;
                shift.y = -2.0f * scale;  // what sits on a pressed button sinks with it
            }
        }
        // Separates the button's own graphic from what merely sits on it: only the former takes
        // the tint and the pressed look.
        const bool ownButton = button && node.GetComponent<UiButton>() == button;
        // Pulsing elements, this one or any above it, grow what is drawn about their centres.
        float grow = 1.0f;
        glm::vec2 lo = rect.min + shift, hi = rect.max() + shift;
        // Each pulsing ancestor scales the rectangle about its own centre, so a child moves
        // outwards as well as growing. Nested pulses multiply: 1.1 inside 1.2 gives a grow of
        // 1.32. The canvas check comes last in the loop, so a pulse on the canvas node is still
        // applied.
        for (const Node* p = &node; p; p = p->parent().get()) {
            const UiPulse* pulse = p->GetComponent<UiPulse>();
            const UiRect* pr = p->GetComponent<UiRect>();
            if (pulse && pr && pulse->scale() != 1.0f) {
                const float k = pulse->scale();
                const glm::vec2 c = pr->rect().center();
                // With the centre at 100 and k = 1.2, an edge at 90 moves to 88 and one at 110 to
                // 112.
                lo = c + (lo - c) * k;
                hi = c + (hi - c) * k;
                // Kept separately because font size and sprite margins are not derived from lo and
                // hi and have to be scaled by hand.
                grow *= k;
            }
            if (p->GetComponent<UiCanvas>()) break;
        }
        const glm::vec2 center = (lo + hi) * 0.5f;
        // The half-size of the whole element goes to the shader even when a fill shortens the
        // quad, so a partly filled shape is cropped and not squeezed.
        const glm::vec2 half = (hi - lo) * 0.5f;

        if (const auto* image = node.GetComponent<UiImage>(); image && image->enabled) {
            const SpriteInfo* sprite = FindSprite(image->sprite);
            // A name missing from the table still draws, using the fallback row.
            if (!sprite) sprite = FindSprite("");
            glm::vec4 color = image->color;
            // The shader draws its own pressed and disabled looks for "button"; other sprites take
            // the button's tint, as the button's own graphic.
            if (ownButton && sprite->kind != kButton) color *= button->tint();
            const float fill = image->clampedFill();
            // The table gives margins in canvas units, so they follow both the canvas scale and
            // the pulses.
            const float margin = sprite->margin * scale * grow;
            // a and b bound the area drawn, margin included, while lo and hi remain the element
            // itself.
            glm::vec2 a = lo - margin, b = hi + margin;
            float radial = -1.0f;
            switch (image->fillMethod) {
                case FillMethod::Horizontal:
                    // The cut is measured on the element without its margin: from 100 to 300 with
                    // a fill of 0.25, the quad ends at 150.
                    b.x = std::min(b.x, lo.x + (hi.x - lo.x) * fill);
                    break;
                case FillMethod::Vertical:
                    // Fills from the bottom upwards, as y points up.
                    b.y = std::min(b.y, lo.y + (hi.y - lo.y) * fill);
                    break;
                case FillMethod::Radial360:
                    // The quad stays whole here; RadialMask in the shader drops the pixels beyond
                    // the angle.
                    radial = fill;
                    break;
                case FillMethod::None:
                    break;
            }
            const glm::vec4 shape(static_cast<float>(sprite->kind), half, radial);
            // Graphics on a disabled button are faded by the shader along with it, but those on a
            // pressed button get state 0, since only the button's own graphic has a pressed look.
            const glm::vec4 extra(ownButton ? state : (state > 1.5f ? 2.0f : 0.0f), 0, 0, 0);
            if (sprite->kind == kFrame && color.a > 0.0f) {
                // Only the band along the edges glows: four strips, not the whole screen.
                const float m = std::min(half.x, half.y);
                // For 1920 x 1080 at scale 1, m is 540, the glow's falloff length 48.6 and the
                // band about 170 pixels. At 3.5 falloff lengths the glow has dropped to exp(-3.5),
                // about 3 percent, so the cut hardly shows. Capping the band at m keeps opposite
                // strips of a small element from overlapping.
                const float band = std::min(std::max(m * 0.09f, 10.0f * scale) * 3.5f, m);
                Quad(out, lo, {hi.x, lo.y + band}, center, color, shape, extra);
                Quad(out, {lo.x, hi.y - band}, hi, center, color, shape, extra);
                // The side strips fit between the bottom and top ones, so the corners are not
                // blended twice. All four strips share the element's centre and half-size, which
                // makes them pieces of one frame.
                Quad(out, {lo.x, lo.y + band}, {lo.x + band, hi.y - band}, center, color, shape,
                     extra);
                Quad(out, {hi.x - band, lo.y + band}, {hi.x, hi.y - band}, center, color, shape,
                     extra);
            } else if (b.x > a.x && b.y > a.y && color.a > 0.0f) {
                Quad(out, a, b, center, color, shape, extra, image->rotation);
            }
        }

        // Comes after the image, so the fill and knob lie over a track image on the same node.
        if (const auto* slider = node.GetComponent<UiSlider>(); slider && slider->enabled) {
            const float v = slider->clampedValue();
            // An image on the slider's node is its track; without one it draws its own.
            const auto* image = node.GetComponent<UiImage>();
            const bool ownTrack = !image || !image->enabled;
            // A slider the player sets stands as tall as a fingertip: its own track is a thin
            // groove along the middle, with a knob that fits the rectangle.
            const float ownTrackShare = slider->interactable ? 0.28f : 0.62f;
            // A half-height, never under 3 canvas units for the slider's own track. With half.y =
            // 20, a slider the player sets gets a groove of 5.6 and a gauge one of 12.4.
            const float trackH = ownTrack ? std::max(half.y * ownTrackShare, 3.0f * scale) : half.y;
            const glm::vec2 tlo(lo.x, center.y - trackH), thi(hi.x, center.y + trackH);
            if (ownTrack) {
                const glm::vec2 tc = (tlo + thi) * 0.5f, th = (thi - tlo) * 0.5f;
                Quad(out, tlo, thi, tc, glm::vec4(0.12f, 0.10f, 0.12f, 0.85f),
                     glm::vec4(kSliderTrack, th, -1.0f), glm::vec4(0.0f));
            }
            // Leaves a border of track visible around the fill: 4.4 for a trackH of 20 at scale 1,
            // and at least 3 canvas units on thin tracks.
            const float inset = std::max(3.0f * scale, trackH * 0.22f);
            // The value runs over the width left between the insets: on a track 200 wide with an
            // inset of 4, v = 0.5 ends the fill at 4 + 192 * 0.5 = 100.
            const glm::vec2 flo = tlo + inset,
                            fhi(tlo.x + inset + (thi.x - tlo.x - 2 * inset) * v, thi.y - inset);
            // Skips a fill of a pixel or less, so a value of 0 shows a bare track. A track too
            // narrow for its two insets gives a negative width and is skipped here too.
            if (fhi.x > flo.x + 1.0f) {
                // The fill keeps the full track's shape, cut at the value.
                const glm::vec2 fullHi = thi - inset, fc = (flo + fullHi) * 0.5f,
                                fh = (fullHi - flo) * 0.5f;
                // A gauge's fill runs from calm green to red as its level does; a setting's is
                // one warm colour however far it is set.
                const glm::vec4 fill = slider->interactable ? kSettingFill : FearColor(v);
                // The left end is round and the cut end straight; the right end's curve only
                // appears as the value nears 1.
                Quad(out, flo, fhi, fc, fill, glm::vec4(kSliderFill, fh, -1.0f), glm::vec4(0.0f));
            }
            if (slider->interactable) {
                // The shader draws the ball at 0.8 of this radius and uses the rest for its
                // shadow. With half.y = 20, the slider's own track gets r = 12.4 and a ball of
                // about 9.9, which stays inside the rectangle's height.
                const float r = ownTrack ? half.y * 0.62f : half.y * 1.05f;
                // The knob's centre travels the full track without the inset, so at 0 and 1 it
                // sits on the very end and half of it reaches past.
                const glm::vec2 knob(tlo.x + (thi.x - tlo.x) * v, center.y);
                Quad(out, knob - r, knob + r, knob, glm::vec4(1.0f), glm::vec4(kKnob, r, r, -1.0f),
                     glm::vec4(0.0f));
            }
        }

        if (const auto* text = node.GetComponent<UiText>();
            text && text->enabled && !text->text.empty()) {
            TextBox box;
            box.min = lo;
            box.size = hi - lo;
            // The text is laid out again at its final pixel size, so a pulse changes the glyph
            // quads themselves.
            box.fontSize = static_cast<float>(text->fontSize) * scale * grow;
            const int a = static_cast<int>(text->alignment);
            // Relies on the alignment values running row by row in threes: 5 gives horizontal 2
            // and vertical 1.
            box.horizontal = a % 3;
            box.vertical = a / 3;
            // Emptied for each text, so the loop below sees only this one's glyphs.
            glyphs_.clear();
            font_.Layout(text->text, box, glyphs_);
            glm::vec4 color = text->color;
            // Dimmed here because the shader's text branch returns before it reaches the disabled
            // test. The factor is the one the shader applies to other sprites.
            if (state > 1.5f) color.a *= 0.55f;
            // Light text gets a dark outline to stand out on bright backgrounds; text at or below
            // the threshold is drawn without one.
            const bool outline = Luma(color) > 0.55f;
            // Outline width in distance units: about a twelfth of the glyph height.
            const float outlineWidth = 0.16f;
            // Taken from the alpha after dimming, so the outline fades together with its letters.
            const glm::vec4 outlineColor(0.08f, 0.06f, 0.05f, 0.85f * color.a);
            // Glyphs bypass Quad because their local coordinate is a position in the atlas, not an
            // offset from a centre.
            for (const GlyphQuad& g : glyphs_) {
                const glm::vec2 c[4] = {
                    {g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
                const glm::vec2 uv[4] = {{g.uvMin.x, g.uvMin.y},
                                         {g.uvMax.x, g.uvMin.y},
                                         {g.uvMax.x, g.uvMax.y},
                                         {g.uvMin.x, g.uvMax.y}};
                UiVertex v[4];
                for (int i = 0; i < 4; ++i) {
                    // For text, shape.y switches the outline on, shape.z is its width and extra is
                    // its colour, so the usual half-size and button state have no place here.
                    v[i] = UiVertex{c[i], uv[i], color,
                                    glm::vec4(kText, outline ? 1.0f : 0.0f, outlineWidth, 0.0f),
                                    outlineColor};
                }
                out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
            }
        }
    });
}

// ---- GL ----

OverlayRenderer::OverlayRenderer() = default;

// Programs are built the first time their kind is drawn and then found by a linear search. A
// failed build is stored as 0 like the others, so it is not compiled and reported again on every
// frame.
GLuint OverlayRenderer::ProgramFor(int kind) {
    for (const auto& [k, program] : programs_) {
        if (k == kind) return program;
    }
    // GLSL wants #version on the first line, so the shader strings carry none and the KIND define
    // goes between it and their text.
    const std::string defines = "#version 300 es\n#define KIND " + std::to_string(kind) + "\n";
    const std::string vs = defines + kUiVertex, fs = defines + kUiFragment;
    const GLuint program = gl::BuildProgram("overlay", vs.c_str(), fs.c_str());
    programs_.emplace_back(kind, program);
    return program;
}

// Makes GL calls unless ForgetGpu or ReleaseGpu has run, so the context that owns the objects has
// to be current at that point.
OverlayRenderer::~OverlayRenderer() {
    ReleaseGpu();
}

// May be called again: objects from an earlier call are deleted first. After a lost context,
// ForgetGpu has to come before it, or names from the old context would be deleted in the new one.
bool OverlayRenderer::Initialize() {
    if (made_) ReleaseGpu();
    // Set before anything is created, so a failure further down still leaves ReleaseGpu something
    // to clean up.
    made_ = true;
    // The atlas is baked once, on the CPU, and kept: a new context gets the same texels.
    if (!font_.loaded() && !font_.Load()) {
        // Not a reason to stop: shapes need no font, and a one-texel atlas takes its place below.
        LogError("the embedded font cannot be read; the overlay draws no text");
    }
    // One kind is compiled up front as a test of both shaders; the others wait for their first use
    // in ProgramFor.
    if (!ProgramFor(kRounded)) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Attribute indices and sizes mirror the layout(location) inputs of kUiVertex. The vertex
    // array records them together with the buffer bound above, so a new UiVertex field needs a
    // change in both places.
    const GLsizei stride = sizeof(UiVertex);
    gl::FloatAttribute(0, 2, stride, offsetof(UiVertex, position));
    gl::FloatAttribute(1, 2, stride, offsetof(UiVertex, local));
    gl::FloatAttribute(2, 4, stride, offsetof(UiVertex, color));
    gl::FloatAttribute(3, 4, stride, offsetof(UiVertex, shape));
    gl::FloatAttribute(4, 4, stride, offsetof(UiVertex, extra));
    glBindVertexArray(0);
    // Atlas rows are one byte per texel and need not be a multiple of four long, which the default
    // alignment would assume.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A single texel of 0 lies below both the glyph edge at 0.5 and the outline's at 0.34, so
    // anything sampled from it is transparent.
    const unsigned char none = 0;
    atlas_ = font_.loaded() ? gl::MakeTexture(GL_R8, font_.atlasWidth(), font_.atlasHeight(),
                                              GL_RED, GL_UNSIGNED_BYTE, font_.atlas().data(),
                                              GL_LINEAR, GL_CLAMP_TO_EDGE)
                            : gl::MakeTexture(GL_R8, 1, 1, GL_RED, GL_UNSIGNED_BYTE, &none,
                                              GL_LINEAR, GL_CLAMP_TO_EDGE);
    return gl::CheckErrors("OverlayRenderer::Initialize");
}

// Safe to repeat: ForgetGpu clears made_ at the end, so a second call returns at once.
void OverlayRenderer::ReleaseGpu() {
    if (!made_) return;
    for (const auto& [kind, program] : programs_) {
        // Kinds whose build failed are in the list as 0.
        if (program) glDeleteProgram(program);
    }
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    ForgetGpu();
}

// Makes no GL calls, which suits a lost context whose objects are already gone. The loaded font is
// kept, so Initialize can upload the atlas again without another bake.
void OverlayRenderer::ForgetGpu() {
    programs_.clear();
    vao_ = vbo_ = atlas_ = 0;
    made_ = false;
}

// Works on the CPU only and has to run before each Draw, because Draw swaps the prepared list
// away.
void OverlayRenderer::Prepare(Scene& scene) {
    geometry_.Build(scene, vertices_);
    time_ = scene.clock().unscaledTime;
    // The warning frame's pulse and the touch ripple run on the overlay's clock in the shader.
    animated_ = std::any_of(vertices_.begin(), vertices_.end(), [](const UiVertex& v) {
        // These are the kinds whose shader code reads uTime. A new kind that does so has to be
        // added here, or LooksLikeLastDrawn would report an unchanged picture and its motion could
        // stall.
        return v.shape.x == static_cast<float>(kFrame) || v.shape.x == static_cast<float>(kTouch);
    });
}

// Meaningful between Prepare and Draw, when vertices_ holds the new shapes and drawn_ the previous
// ones. The empty case is settled first, so memcmp is not given the possibly null pointers of
// empty vectors. Only shapes are compared; a changed target size goes unnoticed here.
bool OverlayRenderer::LooksLikeLastDrawn() const {
    // Bit for bit: a shape a pixel away, or a colour a step apart, is a new picture.
    return !animated_ && vertices_.size() == drawn_.size() &&
           (vertices_.empty() ||
            std::memcmp(vertices_.data(), drawn_.data(), vertices_.size() * sizeof(UiVertex)) == 0);
}

// Drawing twice without a Prepare between would swap the older list back in.
void OverlayRenderer::Draw(glm::ivec2 size) {
    drawCalls_ = 0;
    drawn_.swap(vertices_);  // the prepared shapes are drawn from here; the next Prepare refills
    const std::vector<UiVertex>& vertices = drawn_;
    // Placed after the swap, so an emptied overlay is also remembered as the last picture drawn.
    // GL state is untouched in this case.
    if (vertices.empty()) return;
    glViewport(0, 0, size.x, size.y);
    // Later quads simply cover earlier ones, so depth is neither tested nor written.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // For premultiplied colours: the result is source + target * (1 - alpha), so half-transparent
    // white over black gives 0.5. A pixel with alpha but no colour only darkens, which is how the
    // button shadow works.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Replaces the whole buffer on each draw, so the list may grow or shrink freely.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    // One call per run of the same kind, in drawing order.
    std::size_t first = 0;
    // Only neighbours are merged, since sorting by kind would change what covers what: button,
    // text, button, text takes four calls with two programs.
    while (first < vertices.size()) {
        const float kind = vertices[first].shape.x;
        std::size_t end = first;
        while (end < vertices.size() && vertices[end].shape.x == kind) end += 6;
        const GLuint program = ProgramFor(static_cast<int>(kind));
        // A kind whose program failed to build is left out while the rest of the overlay still
        // appears.
        if (program) {
            glUseProgram(program);
            // A program that makes no use of a uniform may give location -1, which glUniform calls
            // ignore, so all kinds can be set up alike.
            glUniform2f(gl::Uniform(program, "uScreen"), static_cast<float>(size.x),
                        static_cast<float>(size.y));
            glUniform1f(gl::Uniform(program, "uTime"), time_);
            glUniform1i(gl::Uniform(program, "uAtlas"), 0);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first),
                         static_cast<GLsizei>(end - first));
            ++drawCalls_;
        }
        // Stands outside the check so that a missing program cannot keep the loop on the same run.
        first = end;
    }
    // Blending and depth writes are put back, but the depth test and face culling stay off, so a
    // later pass that needs them has to enable them.
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace hk
