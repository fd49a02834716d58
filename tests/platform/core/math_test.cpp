/*
 * Pins down the conventions and edge cases of the math library: +x right, +y up, +z forward,
 * angles in degrees unless a case says radians. Most tests run a table of inputs through one
 * function and compare by Near, SameRotation or SameAngle, which allow for rounding, for the two
 * signs of a quaternion and for the 0/360 seam. EXPECT_EQ is kept for results that must be exact,
 * such as quarter turns and steps that land on their goal. Some tests chain several functions the
 * way a game would, to place a spear or pick the tower face a camera sees.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Readable failure messages for GLM vectors compared with EXPECT_EQ.
namespace glm {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the vector's own
// namespace, glm.
inline void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace glm

namespace hk {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kHalfSqrt3 = 0.86602540f;

std::string Str(glm::vec3 v) {
    std::ostringstream s;
    glm::PrintTo(v, &s);
    return s.str();
}

// Each component is compared on its own against an absolute tolerance. A NaN component fails,
// because no comparison with NaN is true.
testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected, float tol = 1e-5f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tol))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << Str(actual) << " is not " << Str(expected);
}

// Rotations within tol degrees of each other; q and -q are the same rotation.
testing::AssertionResult SameRotation(glm::quat actual, glm::quat expected, float tol = 0.01f) {
    // The rotation left over between the two; it is the identity, or its negative, when they
    // agree.
    const glm::quat d = glm::inverse(expected) * actual;
    // atan2 stays accurate for tiny angles, where acos of w would not: 0.01 degrees gives a w of
    // about 1 - 4e-9, which a float rounds to 1. Taking the absolute value of w makes q and -q
    // count as the same.
    const float degrees =
        2.0f * glm::degrees(std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::fabs(d.w)));
    if (degrees <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << degrees << " degrees apart, forward "
                                       << Str(Forward(actual)) << " vs " << Str(Forward(expected));
}

// Two angles in degrees that name the same direction, even across the 0/360 seam.
testing::AssertionResult SameAngle(float actual, float expected, float tol = 1e-3f) {
    // DeltaAngle goes the short way round, so 359.9995 and 0 are 0.0005 apart, not almost 360.
    if (std::fabs(DeltaAngle(actual, expected)) <= tol) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not " << expected;
}

// ---- Space ----

TEST(MathSpace, QuarterTurnsFollowTheAxisConventions) {
    struct Case {
        float degrees;
        glm::vec3 axis, v, expected;
    };
    // The 30-degree rows would expose a swapped sine sign or axis that symmetric quarter turns
    // might hide. About up, (1, 2, 3) gives x = 1 * 0.8660 + 3 * 0.5 = 2.3660 and z = 3 * 0.8660 -
    // 1 * 0.5 = 2.0981.
    const std::vector<Case> cases = {
        {90, kWorldUp, kForward, kRight},         // +z towards +x
        {90, kWorldUp, kRight, -kForward},        //
        {90, kRight, kForward, -kWorldUp},        // forward tips down
        {90, kRight, kWorldUp, kForward},         //
        {90, kForward, kRight, kWorldUp},         // +x towards +y
        {-90, kWorldUp, kForward, -kRight},       //
        {180, kWorldUp, {1, 2, 3}, {-1, 2, -3}},  //
        {90, {0, 5, 0}, kForward, kRight},        // axis length does not matter
        {30, kWorldUp, {1, 2, 3}, {2.3660254f, 2, 2.0980762f}},
        {30, kRight, {1, 2, 3}, {1, 0.2320508f, 3.5980762f}},
        {30, kForward, {1, 2, 3}, {-0.1339746f, 2.2320508f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " about " + Str(c.axis));
        EXPECT_TRUE(Near(AngleAxis(c.degrees, c.axis) * c.v, c.expected));
        // GLM's own angleAxis turns the same way.
        EXPECT_TRUE(SameRotation(glm::angleAxis(glm::radians(c.degrees), glm::normalize(c.axis)),
                                 AngleAxis(c.degrees, c.axis)));
    }
}

TEST(MathSpace, QuarterTurnRotationsAreExact) {
    // Half of 180 degrees is a quarter turn, whose cosine must be exactly 0. Taking std::cos of a
    // float pi / 2 leaves about -4e-8, which would fail here.
    const glm::quat half = AngleAxis(180, kWorldUp);
    EXPECT_EQ(half.w, 0.0f);
    EXPECT_EQ(half.y, 1.0f);
    // A full turn has a half angle of 180 degrees, so w is -1: the same rotation as the identity
    // with the opposite sign. Compare rotations with SameRotation, not ==, unless the sign
    // matters.
    EXPECT_EQ(AngleAxis(360, kRight).w, -1.0f);
    // A zero axis cannot be normalized; the answer is the identity, not NaN.
    EXPECT_EQ(AngleAxis(90, {0, 0, 0}), kIdentity);
}

TEST(MathSpace, AxesOfARotation) {
    EXPECT_EQ(Forward(kIdentity), kForward);
    EXPECT_EQ(Up(kIdentity), kWorldUp);
    EXPECT_EQ(Right(kIdentity), kRight);
    const glm::quat q = AngleAxis(90, kWorldUp);
    EXPECT_TRUE(Near(Forward(q), kRight));
    EXPECT_TRUE(Near(Up(q), kWorldUp));
    EXPECT_TRUE(Near(Right(q), -kForward));
    // Fixes the order for building a right vector: up cross forward. Swapped, it would point to
    // -x.
    EXPECT_EQ(glm::cross(kWorldUp, kForward), kRight);
}

TEST(MathSpace, NonFiniteAnglesGiveNaNNotUndefinedBehaviour) {
    // C++ leaves converting infinity or NaN to an integer undefined, so an exact quarter-turn path
    // must not do it with these angles. They have to come out as NaN, even after a trip through a
    // quaternion and back.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(HorizontalDirection(inf).x));
    EXPECT_TRUE(std::isnan(AngleAxis(std::nanf(""), kWorldUp).w));
    EXPECT_TRUE(std::isnan(QuatToEuler(EulerToQuat({inf, 0, 0})).x));
}

// ---- Tower geometry ----

TEST(MathTower, HorizontalDirectionIsExactOnQuarterTurns) {
    // The angle runs from +x towards +z, as (cos, 0, sin). That is the reverse of yaw, which
    // starts at +z and turns towards +x, so the two cannot be swapped for each other.
    EXPECT_EQ(HorizontalDirection(0), glm::vec3(1, 0, 0));
    EXPECT_EQ(HorizontalDirection(90), glm::vec3(0, 0, 1));
    EXPECT_EQ(HorizontalDirection(-90), glm::vec3(0, 0, -1));
    EXPECT_EQ(HorizontalDirection(540), glm::vec3(-1, 0, 0));
    EXPECT_TRUE(Near(HorizontalDirection(55), {0.5735764f, 0, 0.8191520f}));
}

// The side a camera looks at, from its yaw, as the boiling-oil pour reads it.
int SideFacing(float yaw) {
    // Adding 90 and wrapping gives six sectors of 60 degrees, counted downwards: yaw 0 gives 90 /
    // 60, sector 1, side 4; yaw 300 wraps to 30, sector 0, side 5. Repeat stays strictly below
    // 360, so the sector is at most 5 and the side never falls below 0.
    return 5 - static_cast<int>(std::floor(Repeat(yaw + 90.0f, 360.0f) / 60.0f));
}

TEST(MathTower, CameraYawPicksTheFaceInView) {
    struct Case {
        float yaw;
        int side;
    };
    // Multiples of 60 sit in the middle of a side. The borders lie halfway between them, so the
    // pairs 29.9/30.1 and 269.9/270.1 check both sides of one, the second pair also crossing the
    // wrap from 360 to 0.
    const std::vector<Case> cases = {
        {0, 4},     {60, 3},    {120, 2},    {180, 1},    {240, 0},    {300, 5},
        {29.9f, 4}, {30.1f, 3}, {269.9f, 0}, {270.1f, 5}, {359.9f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw));
        // The camera looks down at the tower; its pitch and a little roll must not move its yaw.
        const float yaw = Yaw(EulerToQuat({35, c.yaw, 3}));
        EXPECT_TRUE(SameAngle(yaw, c.yaw));
        EXPECT_EQ(SideFacing(yaw), c.side);
    }
}

TEST(MathTower, ArrowSlitSpearPlacement) {
    struct Case {
        int group;
        float offset, height;
        glm::vec3 position, outward;
    };
    // Group 0 faces -z and each further group is 45 degrees on about up. For group 1 with offset
    // -1, x = -0.7071 - 8 * 0.7071 = -6.3640 and z = -8 * 0.7071 + 0.7071 = -4.9497.
    const std::vector<Case> cases = {
        {0, -2, 21.25f, {-2, 21.25f, -8}, {0, 0, -1}},
        {0, 2, 21.25f, {2, 21.25f, -8}, {0, 0, -1}},
        {1, -1, 21.25f, {-6.3639610f, 21.25f, -4.9497475f}, {-kHalfSqrt2, 0, -kHalfSqrt2}},
        {2, 1, -13.75f, {-8, -13.75f, -1}, {-1, 0, 0}},
        {4, 2, 1.25f, {-2, 1.25f, 8}, {0, 0, 1}},
        {6, 0, -3.75f, {8, -3.75f, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("group " + std::to_string(c.group) + " offset " + std::to_string(c.offset));
        const glm::quat r = AngleAxis(45.0f * float(c.group), kWorldUp);
        const glm::vec3 position = r * glm::vec3(c.offset, 0, -8) + glm::vec3(0, c.height, 0);
        // A direction, so it is only turned; the offset and the height belong to the position
        // alone.
        const glm::vec3 outward = r * glm::vec3(0, 0, -1);
        EXPECT_TRUE(Near(position, c.position));
        EXPECT_TRUE(Near(outward, c.outward));
        // Turned to point outwards, then thrust fully out of its slit.
        const glm::quat spear = LookRotation(outward);
        EXPECT_TRUE(Near(Forward(spear), c.outward));
        EXPECT_TRUE(Near(Up(spear), kWorldUp));
        EXPECT_TRUE(Near(position + Forward(spear) * 1.5f, c.position + 1.5f * c.outward));
    }
}

// ---- Look rotations ----

TEST(MathLook, LookRotationAxes) {
    // A hint that is not square to the spider's forward (0, 1, 0). Taking out the part along
    // forward leaves (0, 0, 1) as its up.
    const glm::vec3 toOutsideAndUp = glm::normalize(glm::vec3(0, 1, 1));
    struct Case {
        const char* name;
        glm::vec3 forward, up;
        glm::vec3 f, u, r;
    };
    // Forward always wins and the hint is bent to fit. For (1, 1, 0) normalized, the hint (0, 1,
    // 0) loses (0.5, 0.5, 0) and leaves (-0.5, 0.5, 0), which normalizes to the expected up. When
    // the hint is zero or parallel to forward nothing is left of it, and the shortest arc from +z
    // decides.
    const std::vector<Case> cases = {
        {"along +z", {0, 0, 1}, kWorldUp, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"along +x", {1, 0, 0}, kWorldUp, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"along -z", {0, 0, -1}, kWorldUp, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
        {"lengths ignored", {0, 0, 5}, {0, 3, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {"up hint squared off",
         {1, 1, 0},
         kWorldUp,
         {kHalfSqrt2, kHalfSqrt2, 0},
         {-kHalfSqrt2, kHalfSqrt2, 0},
         {0, 0, -1}},
        {"spider on the wall", {0, 1, 0}, toOutsideAndUp, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"up along the hint", kWorldUp, kForward, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        // Forward along the up hint: the shortest arc from +z.
        {"straight down", {0, -1, 0}, kWorldUp, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"straight up", {0, 2, 0}, kWorldUp, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {"no up hint", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        // An arrow flying along -z with world forward as its hint: a half turn about up.
        {"back along the hint", {0, 0, -1}, kForward, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::quat q = LookRotation(c.forward, c.up);
        // Only a unit quaternion turns vectors without distorting them, so the length is held to a
        // tighter tolerance than the axes.
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        EXPECT_TRUE(Near(Forward(q), c.f));
        EXPECT_TRUE(Near(Up(q), c.u));
        EXPECT_TRUE(Near(Right(q), c.r));
    }
}

TEST(MathLook, ZeroForwardIsIdentity) {
    // With no direction to face, the hint is ignored too, as the next line shows with kRight.
    EXPECT_EQ(LookRotation({0, 0, 0}), kIdentity);
    EXPECT_EQ(LookRotation({0, 0, 0}, kRight), kIdentity);
}

TEST(MathLook, FromToRotationTurnsFromIntoTo) {
    struct Case {
        glm::vec3 from, to;
        // An empty initializer leaves this zero, which skips the axis check below.
        glm::vec3 axisOfHalfTurn;  // for opposite directions only
    };
    // Opposite directions leave the axis of the half turn open. World up is used, or right when
    // the directions are themselves vertical and up would not turn them.
    const std::vector<Case> cases = {
        {kForward, kRight, {}},      {{0, 0, 2}, {0, 3, 3}, {}},    {kForward, -kForward, kWorldUp},
        {kRight, -kRight, kWorldUp}, {kWorldUp, -kWorldUp, kRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.from) + " to " + Str(c.to));
        const glm::quat q = FromToRotation(c.from, c.to);
        // Both sides are normalized because the rotation carries only the direction: (0, 0, 2) to
        // (0, 3, 3) is a turn of 45 degrees, with no scaling.
        EXPECT_TRUE(Near(q * glm::normalize(c.from), glm::normalize(c.to)));
        if (c.axisOfHalfTurn != glm::vec3(0)) {
            EXPECT_TRUE(SameRotation(q, AngleAxis(180, c.axisOfHalfTurn)));
        }
    }
    EXPECT_TRUE(SameRotation(FromToRotation(kForward, kRight), AngleAxis(90, kWorldUp)));
    EXPECT_EQ(FromToRotation({0, 0, 0}, kRight), kIdentity);
}

// ---- Euler angles ----

TEST(MathEuler, ComposesZThenXThenY) {
    EXPECT_TRUE(Near(EulerToQuat({0, 90, 0}) * kForward, kRight));
    EXPECT_TRUE(Near(EulerToQuat({30, 0, 0}) * kForward, {0, -0.5f, kHalfSqrt3}));
    // Pitch tips forward down first, then yaw swings it to the right. With yaw first, forward
    // would already lie on the x axis and the pitch would leave it there.
    EXPECT_TRUE(Near(EulerToQuat({30, 90, 0}) * kForward, {kHalfSqrt3, -0.5f, 0}));
    // Roll takes +x to +y, then pitch takes +y to +z. In the other order pitch would leave +x
    // alone and the result would be up.
    EXPECT_TRUE(Near(EulerToQuat({90, 0, 90}) * kRight, kForward));
    EXPECT_TRUE(Near(EulerToQuat({0, 90, 90}) * kRight, kWorldUp));
}

TEST(MathEuler, ReadBack) {
    struct Case {
        glm::vec3 in, out;
    };
    // Pitch reads back within 90 degrees of level, so 120 becomes 60 with yaw and roll both turned
    // by 180. At straight down yaw and roll share an axis and only their difference survives: 30 -
    // 40 = -10, read as 350. Straight up it is their sum, 70.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, 765, 0}, {0, 45, 0}},
        {{120, 0, 0}, {60, 180, 180}},
        {{80, 200, 10}, {80, 200, 10}},
        // Straight down or up: the roll folds into the heading.
        {{90, 30, 40}, {90, 350, 0}},
        {{270, 30, 40}, {270, 70, 0}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{90, 0, 0}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("euler " + Str(c.in));
        const glm::quat q = EulerToQuat(c.in);
        const glm::vec3 e = QuatToEuler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_TRUE(SameAngle(e[i], c.out[i])) << "angle " << i;
        }
        // Checks the rotation rather than the angles, so it also holds where the angles come back
        // different from those put in. The next line repeats it for the negated quaternion.
        EXPECT_TRUE(SameRotation(EulerToQuat(e), q));
        EXPECT_TRUE(SameRotation(EulerToQuat(QuatToEuler(-q)), q));
        EXPECT_TRUE(SameAngle(Yaw(q), c.out.y));
    }
}

TEST(MathEuler, AnglesJustBelowZeroStayBelow360) {
    // Floats near 360 are about 3e-5 apart, so -1e-5 + 360 rounds to 360 itself. The range leaves
    // 360 out, so wrapping has to catch that.
    for (float tiny : {-1e-5f, -1e-7f, -1e-9f}) {
        const glm::vec3 e = QuatToEuler(EulerToQuat({tiny, tiny, tiny}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
}

// ---- Rotation limits ----

TEST(MathRotation, AngleBetween) {
    struct Case {
        glm::quat a, b;
        float degrees;
    };
    const glm::quat turn = AngleAxis(90, kWorldUp);
    // The angle is the short way round and ignores the quaternion's sign. The last two rows
    // bracket the threshold: at 0.2 degrees the dot product is about 0.9999985 and counts as a
    // turn, at 0.1 it is about 0.9999996 and counts as equal.
    const std::vector<Case> cases = {
        {kIdentity, turn, 90},
        {kIdentity, AngleAxis(270, kWorldUp), 90},  // the shorter way round
        {kIdentity, AngleAxis(180, kRight), 180},
        {turn, -turn, 0},
        {turn, AngleAxis(135, kWorldUp), 45},
        {kIdentity, AngleAxis(0.2f, kWorldUp), 0.2f},
        {kIdentity, AngleAxis(0.1f, kWorldUp), 0},  // below the equality threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(AngleBetween(c.a, c.b), c.degrees, 0.01f);
        EXPECT_NEAR(AngleBetween(c.b, c.a), c.degrees, 0.01f);
    }
}

TEST(MathRotation, RotateTowardsStepsAndLands) {
    const glm::quat goal = AngleAxis(90, kWorldUp);
    EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, goal, 30), AngleAxis(30, kWorldUp)));
    // The negated goal is the same rotation, so the step must still take the short way.
    EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, -goal, 30), AngleAxis(30, kWorldUp)));
    EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, AngleAxis(270, kWorldUp), 30),
                             AngleAxis(-30, kWorldUp)));
    EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, goal, 0), kIdentity));
    // Exact equality: a step that covers the whole angle returns the goal itself, not an
    // interpolation that only comes close.
    EXPECT_EQ(RotateTowards(kIdentity, goal, 90), goal);
    EXPECT_EQ(RotateTowards(kIdentity, goal, 1000), goal);
    EXPECT_EQ(RotateTowards(AngleAxis(90.1f, kWorldUp), goal, 0), goal);  // equal within 0.16

    // Fixed steps reach the goal exactly and then stay on it.
    glm::quat q = kIdentity;
    int steps = 0;
    // The comparison is exact, so the loop ends early only if the last step lands on the goal.
    // Twelve steps of 7 degrees make 84 and the thirteenth covers the remaining 6. The cap of 100
    // keeps a near miss from looping forever.
    while (q != goal && steps < 100) {
        q = RotateTowards(q, goal, 7);
        ++steps;
    }
    EXPECT_EQ(steps, 13);
    EXPECT_EQ(RotateTowards(q, goal, 7), goal);
}

TEST(MathRotation, SlerpAndNormalizedBlend) {
    const glm::quat a = kIdentity;
    const glm::quat b = AngleAxis(90, kWorldUp);
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), AngleAxis(45, kWorldUp)));
    EXPECT_TRUE(SameRotation(Slerp(a, b, 0.25f), AngleAxis(22.5f, kWorldUp)));
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), AngleAxis(45, kWorldUp)));
    EXPECT_TRUE(SameRotation(Slerp(a, AngleAxis(270, kWorldUp), 0.5f), AngleAxis(-45, kWorldUp)));
    // The fraction is clamped to 0..1, so 2 stops at b and -1 stays at a.
    EXPECT_TRUE(SameRotation(Slerp(a, b, 2), b));
    EXPECT_TRUE(SameRotation(Slerp(a, b, -1), a));

    // A straight blend turns less than the arc early on: 21.60 degrees at a quarter, not 22.5.
    EXPECT_TRUE(SameRotation(NormalizedBlend(a, b, 0.25f), AngleAxis(21.5979f, kWorldUp)));
    // At the halfway point the straight blend and the arc agree by symmetry, so only other
    // fractions tell them apart.
    EXPECT_TRUE(SameRotation(NormalizedBlend(a, b, 0.5f), AngleAxis(45, kWorldUp)));
    EXPECT_TRUE(SameRotation(NormalizedBlend(a, -b, 0.5f), AngleAxis(45, kWorldUp)));
    EXPECT_TRUE(SameRotation(NormalizedBlend(a, b, 3), b));
    EXPECT_TRUE(SameRotation(NormalizedBlend(a, b, -3), a));
    // The straight blend at 0.3 is only about 0.936 long, so it must be normalized afterwards.
    EXPECT_NEAR(glm::length(NormalizedBlend(a, b, 0.3f)), 1.0f, 1e-6f);
}

// ---- Vectors ----

TEST(MathVector, MoveTowards) {
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(MoveTowards(10.0f, 0.0f, 3.0f), 7.0f);
    EXPECT_EQ(MoveTowards(0.0f, 10.0f, 20.0f), 10.0f);
    // None of these decimals is exact in binary, yet the result must equal the target exactly.
    EXPECT_EQ(MoveTowards(0.1f, 0.3f, 0.2f), 0.3f);

    struct Case {
        glm::vec3 a, b;
        float delta;
        glm::vec3 expected;
    };
    // The distance from (0, 0, 0) to (3, 4, 0) is 5, so a step of 2 covers 2/5 of each component.
    // When start and target coincide there is no direction to divide out, and the point stays put
    // even for a negative step.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {3, 4, 0}, 2, {1.2f, 1.6f, 0}}, {{1, 1, 1}, {1, 1, 4}, 1, {1, 1, 2}},
        {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},    // lands
        {{0, 0, 0}, {3, 4, 0}, 100, {3, 4, 0}},  // no overshoot
        {{2, 2, 2}, {2, 2, 2}, 0, {2, 2, 2}},    // already there
        {{2, 2, 2}, {2, 2, 2}, -1, {2, 2, 2}},   //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + " to " + Str(c.b));
        EXPECT_TRUE(Near(MoveTowards(c.a, c.b, c.delta), c.expected));
    }
    EXPECT_EQ(MoveTowards(glm::vec3(0), glm::vec3(3, 4, 0), 5.0f), glm::vec3(3, 4, 0));
    EXPECT_EQ(MoveTowards(glm::vec2(0), glm::vec2(3, 4), 100.0f), glm::vec2(3, 4));
    const glm::vec2 v2 = MoveTowards(glm::vec2(0), glm::vec2(3, 4), 2.0f);
    EXPECT_FLOAT_EQ(v2.x, 1.2f);
    EXPECT_FLOAT_EQ(v2.y, 1.6f);
}

TEST(MathVector, RotateTowards) {
    struct Case {
        const char* name;
        glm::vec3 current, target;
        // The turn limit is in radians here, unlike the quaternion overload above, which takes
        // degrees. The magnitude limits the change of length separately.
        float radians, magnitude;
        glm::vec3 expected;
    };
    // Direction and length move independently: from (0, 0, 2) towards (3, 0, 0) the direction
    // lands while the length goes only from 2 to 2.5. Opposite vectors turn about up, or about
    // right when vertical. A zero vector has no direction, so only the length limit moves it.
    const std::vector<Case> cases = {
        {"an eighth turn", {0, 0, 1}, {1, 0, 0}, kPi / 4, 0, {kHalfSqrt2, 0, kHalfSqrt2}},
        {"lands on the direction", {0, 0, 2}, {3, 0, 0}, kPi, 0.5f, {2.5f, 0, 0}},
        {"length only", {0, 0, 1}, {0, 0, 5}, 0, 1, {0, 0, 2}},
        {"length lands", {0, 0, 1}, {0, 0, 5}, 0, 10, {0, 0, 5}},
        {"shrinks", {0, 0, 3}, {0, 0.5f, 0}, kPi / 2, 1, {0, 2, 0}},
        {"opposite turns about up", {0, 0, 1}, {0, 0, -1}, kPi / 2, 0, {1, 0, 0}},
        {"opposite vertical", {0, 1, 0}, {0, -1, 0}, kPi / 2, 0, {0, 0, 1}},
        {"zero current moves", {0, 0, 0}, {0, 0, 3}, kPi, 1, {0, 0, 1}},
        {"zero target moves", {0, 0, 3}, {0, 0, 0}, kPi, 1, {0, 0, 2}},
        {"both zero", {0, 0, 0}, {0, 0, 0}, kPi, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Near(RotateTowards(c.current, c.target, c.radians, c.magnitude), c.expected));
    }

    // A unit heading turning half a turn per second at 60 frames per second stays unit.
    glm::vec3 heading = kForward;
    // Each frame turns 3 degrees, so the heading arrives after 30 frames and the last ten check
    // that it stays there. The length allowance of 1/60 must change nothing, as both lengths are
    // already 1.
    for (int frame = 0; frame < 40; ++frame)
        heading = RotateTowards(heading, -kRight, kPi / 60, 1.0f / 60);
    EXPECT_TRUE(Near(heading, -kRight));
}

TEST(MathVector, Angle) {
    struct Case {
        glm::vec3 a, b;
        float degrees;
    };
    // A zero or tiny vector gives 0 instead of a division by almost nothing. The cutoff is on the
    // product of the lengths: 1e-8 * 1e-8 = 1e-16 falls below it, 1e-7 * 1e-7 = 1e-14 does not.
    const std::vector<Case> cases = {
        {{1, 0, 0}, {0, 1, 0}, 90},
        {{1, 0, 0}, {-2, 0, 0}, 180},
        {{1, 1, 0}, {3, 0, 0}, 45},
        {{0, 0, 5}, {0, 0, 1}, 0},
        {{0, 0, 0}, {1, 0, 0}, 0},
        {{1e-8f, 0, 0}, {0, 1e-8f, 0}, 0},  // |a||b| below 1e-15
        {{1e-7f, 0, 0}, {0, 1e-7f, 0}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.a) + " " + Str(c.b));
        EXPECT_NEAR(Angle(c.a, c.b), c.degrees, 1e-4f);
    }
}

TEST(MathVector, NormalizedZeroesTinyVectors) {
    struct Case {
        glm::vec3 v, expected;
    };
    // The cutoff lies at a length of about 1e-5, with a row just to either side of it. The 1e20
    // row squares to 1e40, past the largest float of about 3.4e38, so the length cannot be worked
    // out in plain float squares.
    const std::vector<Case> cases = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, -7, 0}, {0, -1, 0}},
        {{1.1e-5f, 0, 0}, {1, 0, 0}}, {{0.9e-5f, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},       {{1e20f, 1e20f, 0}, {kHalfSqrt2, kHalfSqrt2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.v));
        EXPECT_TRUE(Near(Normalized(c.v), c.expected, 1e-6f));
    }
}

TEST(MathVector, ClosestPointOnPlane) {
    struct Case {
        glm::vec3 p0, n, p, expected;
    };
    const glm::vec3 tilted = glm::normalize(glm::vec3(1, 1, 0));
    // The point drops along the plane's unit normal. For the tilted plane, (2, 0, 0) is 1.4142
    // away, and taking 1.4142 times the normal off, which is (1, 1, 0), leaves (1, -1, 0).
    const std::vector<Case> cases = {
        {{0, 2, 0}, kWorldUp, {3, 7, -1}, {3, 2, -1}},
        {{1, 24.5f, 2}, kWorldUp, {5, 10, 6}, {5, 24.5f, 6}},  // a spearman turning flat
        {{0, 0, 0}, tilted, {2, 0, 0}, {1, -1, 0}},
        {{4, 4, 4}, kRight, {4, 9, 9}, {4, 9, 9}},  // already on the plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.p));
        EXPECT_TRUE(Near(ClosestPointOnPlane(c.p0, c.n, c.p), c.expected));
    }
}

// ---- Scalars ----

TEST(MathScalar, ClampAndLerp) {
    EXPECT_EQ(Clamp(5, 0, 10), 5.0f);
    EXPECT_EQ(Clamp(-1, 0, 10), 0.0f);
    EXPECT_EQ(Clamp(11, 0, 10), 10.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Lerp(2, 4, 0.5f), 3.0f);
    // The fraction is clamped, so 2 gives the end value 4 rather than 6, and -1 below gives 2
    // rather than 0.
    EXPECT_EQ(Lerp(2, 4, 2), 4.0f);
    EXPECT_EQ(Lerp(2, 4, -1), 2.0f);
}

TEST(MathScalar, RepeatAndDeltaAngle) {
    struct RepeatCase {
        float t, length, expected;
    };
    for (const RepeatCase& c : std::vector<RepeatCase>{
             {370, 360, 10}, {-90, 360, 270}, {360, 360, 0}, {-1e-8f, 360, 0}, {7.5f, 2, 1.5f}}) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(Repeat(c.t, c.length), c.expected);
        // Strictly below the length, even for -1e-8, where adding 360 would round to 360.
        // SideFacing relies on this to stay within its six sides.
        EXPECT_LT(Repeat(c.t, c.length), c.length);
    }
    struct DeltaCase {
        float from, to, expected;
    };
    // Results lie above -180 and up to 180 inclusive, so a half turn reads as +180 whichever way
    // it is given. From 10 to 350 is 340, which is past 180 and becomes 340 - 360 = -20.
    for (const DeltaCase& c : std::vector<DeltaCase>{{10, 350, -20},
                                                     {350, 10, 20},
                                                     {0, 180, 180},
                                                     {0, -180, 180},
                                                     {0, 540, 180},
                                                     {720, 30, 30}}) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        EXPECT_FLOAT_EQ(DeltaAngle(c.from, c.to), c.expected);
    }
}

}  // namespace
}  // namespace hk
