/*
 * Does the engine's scalar, vector and quaternion arithmetic as free functions that share no
 * state, so calls may come in any order. Much of the vector work widens floats to double and
 * rounds back to float at the end. Euler angles become rotations through products of AngleAxis and
 * are read back from the turned axes, while LookRotation falls back on FromToRotation when the up
 * hint fixes no right axis. Inputs without a direction, such as zero vectors, mostly take an early
 * branch before a division.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace hk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

struct SinCos {
    double sin;
    double cos;
};

// Reduces to the nearest quarter turn first, so multiples of 90 degrees come out exact (cos 90 is
// 0, not 6e-17) and the side directions and quarter-turn rotations carry no noise.
SinCos SinCosDegrees(double degrees) {
    const double r = std::fmod(degrees, 360.0);
    // fmod of an infinity is NaN, and converting NaN to int below would be undefined, so it leaves
    // here as NaN in both parts.
    if (!std::isfinite(r)) return {r, r};
    // For 100 degrees quarter is 1 and the remainder 10, so case 1 gives sin 100 = cos 10 and cos
    // 100 = -sin 10. The remainder stays within 45 degrees either way.
    const double quarter = std::nearbyint(r / 90.0);
    const double rem = (r - 90.0 * quarter) * kDegToRad;
    const double s = std::sin(rem) + 0.0;  // + 0.0 turns -0 into 0
    const double c = std::cos(rem) + 0.0;
    // quarter runs from -4 to 4 and % keeps the sign, so the + 4 is needed: -1 becomes case 3.
    switch ((static_cast<int>(quarter) % 4 + 4) % 4) {
        case 1:
            return {c, -s + 0.0};
        case 2:
            return {-s + 0.0, -c + 0.0};
        case 3:
            return {-c + 0.0, s};
        default:
            return {s, c};
    }
}

// Lengths in double: squaring a float vector's components neither overflows nor underflows here.
double Length(glm::vec3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

double Length(glm::vec2 v) {
    const double x = v.x, y = v.y;
    return std::sqrt(x * x + y * y);
}

// [0, 360) for degrees read back from a rotation; a value that rounds up to 360 becomes 0.
float WrapDegrees(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    // fmod(-360, 360) is -0, which the test above lets through; adding 0 clears the sign.
    const float f = static_cast<float>(r) + 0.0f;
    return f >= 360.0f ? 0.0f : f;
}

// A unit vector square to unit vector a: the one nearest world up, or nearest +x when a is
// vertical. It is the turning axis between opposite directions, which have none of their own, so
// that a horizontal direction turning round stays horizontal.
glm::dvec3 PerpendicularTo(glm::dvec3 a) {
    // Takes from world up its part along a. What is left vanishes as a nears vertical, where
    // normalising it would give noise.
    glm::dvec3 p = glm::dvec3(kWorldUp) - a * a.y;
    if (glm::dot(p, p) < 1e-12) p = glm::dvec3(kRight) - a * a.x;
    return glm::normalize(p);
}

}  // namespace

// ---- Scalars ----

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float Repeat(float t, float length) {
    // Written as a negation so that a NaN length also returns 0.
    if (!(length > 0.0f)) return 0.0f;
    double r = std::fmod(static_cast<double>(t), static_cast<double>(length));
    // fmod keeps the sign of t: -30 over 360 gives -30, then 330. A tiny negative t can round up
    // to length itself, which the last line turns into 0.
    if (r < 0.0) r += length;
    const float f = static_cast<float>(r) + 0.0f;
    return f >= length ? 0.0f : f;
}

float DeltaAngle(float current, float target) {
    float d = Repeat(static_cast<float>(static_cast<double>(target) - current), 360.0f);
    // From 350 to 10 Repeat gives 20, kept as it is; from 10 to 350 it gives 340, which becomes
    // -20. Exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    const float d = target - current;
    if (!(std::fabs(d) > maxDelta)) return target;
    return current + (d > 0.0f ? maxDelta : -maxDelta);
}

// ---- Vectors ----

glm::vec3 Normalized(glm::vec3 v) {
    const double len = Length(v);
    if (!(len > 1e-5)) return glm::vec3(0.0f);
    return glm::vec3(glm::dvec3(v) / len);
}

float Angle(glm::vec3 a, glm::vec3 b) {
    const double denom = Length(a) * Length(b);
    if (!(denom >= 1e-15)) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    const double c = std::clamp(glm::dot(glm::dvec3(a), glm::dvec3(b)) / denom, -1.0, 1.0);
    return static_cast<float>(std::acos(c) * kRadToDeg);
}

glm::vec2 MoveTowards(glm::vec2 a, glm::vec2 b, float maxDelta) {
    const glm::vec2 diff = b - a;
    const double dist = Length(diff);
    // The zero test is separate because a negative maxDelta would pass the second one and divide
    // by zero.
    if (dist == 0.0 || !(dist > maxDelta)) return b;
    return a + glm::vec2(glm::dvec2(diff) / dist * static_cast<double>(maxDelta));
}

glm::vec3 MoveTowards(glm::vec3 a, glm::vec3 b, float maxDelta) {
    const glm::vec3 diff = b - a;
    const double dist = Length(diff);
    if (dist == 0.0 || !(dist > maxDelta)) return b;
    return a + glm::vec3(glm::dvec3(diff) / dist * static_cast<double>(maxDelta));
}

glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians,
                        float maxMagnitudeDelta) {
    const double lc = Length(current);
    const double lg = Length(target);
    if (lc == 0.0 || lg == 0.0) return MoveTowards(current, target, maxMagnitudeDelta);

    const glm::dvec3 c = glm::dvec3(current) / lc;
    const glm::dvec3 g = glm::dvec3(target) / lg;
    const double cosAngle = glm::dot(c, g);
    const glm::dvec3 perp = g - c * cosAngle;
    const double sinAngle = glm::length(perp);
    // atan2 stays accurate near 0 and 180 degrees, where acos of the dot product loses digits.
    const double angle = std::atan2(sinAngle, cosAngle);

    glm::dvec3 dir = g;
    if (maxRadians < angle) {
        // Opposite directions: turn about the axis nearest world up, keeping horizontals level.
        const glm::dvec3 w = sinAngle > 1e-9 ? perp / sinAngle : glm::cross(PerpendicularTo(c), c);
        // c and w are square unit vectors, so this walks the arc from c. From (0, 0, 2) towards
        // (4, 0, 0) with pi/6 and 1, dir is (0.5, 0, 0.866) and the length 3, giving about (1.5,
        // 0, 2.6).
        const double turn = maxRadians;
        dir = c * std::cos(turn) + w * std::sin(turn);
    }
    const float len =
        MoveTowards(static_cast<float>(lc), static_cast<float>(lg), maxMagnitudeDelta);
    return glm::vec3(dir * static_cast<double>(len));
}

glm::vec3 ClosestPointOnPlane(glm::vec3 p0, glm::vec3 n, glm::vec3 p) {
    // Needs a unit n, since n enters twice: a normal of length 2 would move p four times too far.
    return p - n * glm::dot(n, p - p0);
}

glm::vec3 HorizontalDirection(float degrees) {
    // Counts the opposite way to Yaw: 90 here is +z, which is yaw 0.
    const SinCos sc = SinCosDegrees(degrees);
    return {static_cast<float>(sc.cos), 0.0f, static_cast<float>(sc.sin)};
}

// ---- Rotations ----

glm::quat AngleAxis(float degrees, glm::vec3 axis) {
    const double len = Length(axis);
    if (len == 0.0) return kIdentity;
    const glm::dvec3 n = glm::dvec3(axis) / len;
    // A quaternion holds half the angle, so a half turn gets w of exactly 0, and 360 degrees gives
    // w = -1, the same rotation as the identity.
    const SinCos half = SinCosDegrees(static_cast<double>(degrees) / 2.0);
    return glm::quat(glm::dquat(half.cos, n * half.sin));
}

glm::quat EulerToQuat(glm::vec3 degrees) {
    // The rightmost factor acts first; QuatToEuler relies on this order.
    return AngleAxis(degrees.y, kWorldUp) * AngleAxis(degrees.x, kRight) *
           AngleAxis(degrees.z, kForward);
}

glm::vec3 QuatToEuler(glm::quat q) {
    q = glm::normalize(q);
    const glm::vec3 f = Forward(q);
    const glm::vec3 r = Right(q);
    const glm::vec3 u = Up(q);
    const double fy = f.y;
    // In this order forward.y is -sin x. asin yields only -90 to 90, so Euler (100, 0, 0) reads
    // back as about (80, 180, 180), the same rotation.
    const double x = std::asin(std::clamp(-fy, -1.0, 1.0));
    double y = 0.0;
    double z = 0.0;
    // Within about 0.08 degrees of vertical, f.x and f.z are too small to give a heading.
    if (std::fabs(std::fabs(fy) - 1.0) <= 1e-6) {
        // Straight up or down the heading lives in the right axis: with z = 0, right = (cos y, 0,
        // -sin y).
        y = std::atan2(-static_cast<double>(r.z), static_cast<double>(r.x));
    } else {
        y = std::atan2(static_cast<double>(f.x), static_cast<double>(f.z));
        z = std::atan2(static_cast<double>(r.y), static_cast<double>(u.y));
    }
    return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

float Yaw(glm::quat q) {
    return QuatToEuler(q).y;
}

glm::vec3 Forward(glm::quat q) {
    return q * kForward;
}

glm::vec3 Up(glm::quat q) {
    return q * kWorldUp;
}

glm::vec3 Right(glm::quat q) {
    return q * kRight;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const double lf = Length(forward);
    if (lf == 0.0) return kIdentity;
    const glm::dvec3 f = glm::dvec3(forward) / lf;
    const glm::dvec3 hint(up);
    const glm::dvec3 right = glm::cross(hint, f);
    const double rr = glm::dot(right, right);
    // Scaled by the hint's length, so only the angle between hint and forward counts; a zero hint
    // also lands here.
    if (rr <= 1e-12 * glm::dot(hint, hint)) return FromToRotation(kForward, glm::vec3(f));
    const glm::dvec3 r = right / std::sqrt(rr);
    // The hint need not be square to forward, so up is rebuilt from the other two axes.
    const glm::dvec3 u = glm::cross(f, r);
    return glm::quat(glm::normalize(glm::quat_cast(glm::dmat3(r, u, f))));
}

glm::quat FromToRotation(glm::vec3 from, glm::vec3 to) {
    const double lf = Length(from);
    const double lt = Length(to);
    if (lf == 0.0 || lt == 0.0) return kIdentity;
    const glm::dvec3 a = glm::dvec3(from) / lf;
    const glm::dvec3 b = glm::dvec3(to) / lt;
    const double d = glm::dot(a, b);
    const glm::dvec3 c = glm::cross(a, b);
    // The cross product also vanishes for equal directions; d < 0 leaves those to the general
    // formula.
    if (d < 0.0 && glm::dot(c, c) < 1e-18) {
        // Opposite directions: every axis square to both is a shortest arc; take a half turn.
        return glm::quat(glm::dquat(0.0, PerpendicularTo(a)));
    }
    // 1 + cos and sin of the angle are in the ratio of cos and sin of its half. For 90 degrees,
    // (1, axis) normalises to (0.707, 0.707 axis).
    return glm::quat(glm::normalize(glm::dquat(1.0 + d, c)));
}

float AngleBetween(glm::quat a, glm::quat b) {
    // q and -q are the same rotation, so the sign is dropped.
    const float d = std::fabs(glm::dot(a, b));
    if (d > 1.0f - 1e-6f) return 0.0f;
    return static_cast<float>(2.0 * std::acos(static_cast<double>(d)) * kRadToDeg);
}

glm::quat Slerp(glm::quat a, glm::quat b, float t) {
    t = Clamp01(t);
    a = glm::normalize(a);
    b = glm::normalize(b);
    float d = glm::dot(a, b);
    // Flipping b's sign keeps its rotation but takes the shorter arc.
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    // Nearly equal rotations: sin of the angle vanishes, and the straight blend is as good.
    if (d > 1.0f - 1e-6f) return glm::normalize(a * (1.0f - t) + b * t);
    // theta is half the turn between the rotations. For 90 degrees and t = 1/3 the weights are
    // 0.707 and 0.366, which give a 30 degree turn.
    const double theta = std::acos(static_cast<double>(d));
    const double s = std::sin(theta);
    const auto wa = static_cast<float>(std::sin((1.0 - t) * theta) / s);
    const auto wb = static_cast<float>(std::sin(t * theta) / s);
    return glm::normalize(a * wa + b * wb);
}

glm::quat NormalizedBlend(glm::quat a, glm::quat b, float t) {
    t = Clamp01(t);
    if (glm::dot(a, b) < 0.0f) b = -b;
    // Cheaper than Slerp but not at even speed: a quarter of the way through 90 degrees it has
    // turned about 21.6, not 22.5.
    return glm::normalize(a * (1.0f - t) + b * t);
}

glm::quat RotateTowards(glm::quat a, glm::quat b, float maxDegrees) {
    const float angle = AngleBetween(a, b);
    // The zero test also guards the division below. With 100 degrees to go and maxDegrees 25, t is
    // 0.25; a negative maxDegrees is clamped in Slerp and stays at a.
    if (angle == 0.0f || maxDegrees >= angle) return b;
    return Slerp(a, b, maxDegrees / angle);
}

}  // namespace hk
