#pragma once

// Vectors, rotations and scalar helpers of the engine, on top of GLM.
//
// Space: +y up, +x right, +z forward (left-handed seen from above). Angles are degrees unless a
// name or parameter says radians. A positive turn about +y goes from +z towards +x, about +x tips
// forward down, about +z goes from +x towards +y; these are exactly GLM's rotation formulas, so
// glm::quat * v applies a rotation and glm::cross is the ordinary cross product.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hk {

// ---- Constants ----

inline constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
// GLM leaves a default-constructed quaternion uninitialised; use this instead.
inline constexpr glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// ---- Scalars ----

/// v limited to [lo, hi].
float Clamp(float v, float lo, float hi);
/// v limited to [0, 1].
float Clamp01(float v);
/// a + (b - a) * t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
/// t wrapped into [0, length) for length > 0; never returns length itself.
float Repeat(float t, float length);
/// Shortest signed turn in degrees from current to target, in (-180, 180].
float DeltaAngle(float current, float target);
/// current moved towards target by at most maxDelta, landing on it when closer.
float MoveTowards(float current, float target, float maxDelta);

// ---- Vectors ----

/// v / |v| when |v| > 1e-5, otherwise the zero vector.
glm::vec3 Normalized(glm::vec3 v);
/// Angle between a and b in degrees, 0 when |a| |b| < 1e-15.
float Angle(glm::vec3 a, glm::vec3 b);
/// a moved towards b by at most maxDelta, landing on b when closer.
glm::vec2 MoveTowards(glm::vec2 a, glm::vec2 b, float maxDelta);
/// a moved towards b by at most maxDelta, landing on b when closer.
glm::vec3 MoveTowards(glm::vec3 a, glm::vec3 b, float maxDelta);
/// current's direction turned towards target's by at most maxRadians and its length moved
/// towards target's by at most maxMagnitudeDelta; a zero vector on either side moves instead.
glm::vec3 RotateTowards(glm::vec3 current, glm::vec3 target, float maxRadians,
                        float maxMagnitudeDelta);
/// The point of the plane through p0 with unit normal n closest to p.
glm::vec3 ClosestPointOnPlane(glm::vec3 p0, glm::vec3 n, glm::vec3 p);
/// Horizontal unit vector (cos a, 0, sin a), a in degrees from +x towards +z.
glm::vec3 HorizontalDirection(float degrees);

// ---- Rotations ----

/// Rotation by degrees about axis (normalised here); a zero axis gives the identity.
glm::quat AngleAxis(float degrees, glm::vec3 axis);
/// Rotation from Euler angles in degrees: z about +z, then x about +x, then y about +y.
glm::quat EulerToQuat(glm::vec3 degrees);
/// Euler angles in degrees, each in [0, 360), read back from q (z = 0 at straight up or down).
glm::vec3 QuatToEuler(glm::quat q);
/// The y angle of QuatToEuler: the heading about world up, 0 along +z, 90 along +x.
float Yaw(glm::quat q);
/// The direction q turns +z into.
glm::vec3 Forward(glm::quat q);
/// The direction q turns +y into.
glm::vec3 Up(glm::quat q);
/// The direction q turns +x into.
glm::vec3 Right(glm::quat q);
/// Rotation looking along forward with its up axis as near to the up hint as possible.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = kWorldUp);
/// Shortest-arc rotation turning direction from into direction to.
glm::quat FromToRotation(glm::vec3 from, glm::vec3 to);
/// Angle in degrees between two rotations, 0 when they are within about 0.16 degrees.
float AngleBetween(glm::quat a, glm::quat b);
/// Spherical interpolation from a to b along the shorter arc, t clamped to [0, 1].
glm::quat Slerp(glm::quat a, glm::quat b, float t);
/// Normalised linear blend from a to b along the shorter arc, t clamped to [0, 1].
glm::quat NormalizedBlend(glm::quat a, glm::quat b, float t);
/// a turned towards b by at most maxDegrees, landing exactly on b when closer.
glm::quat RotateTowards(glm::quat a, glm::quat b, float maxDegrees);

}  // namespace hk
