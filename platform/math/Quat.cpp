/*
 * Builds, combines and interpolates rotations held as four floats, converting to and from Euler
 * angles, angle and axis, and direction pairs. Most routines normalise their inputs first and fall
 * back to the identity when a length is too small to give a direction. The look and from-to
 * builders share one route for parallel vectors, and stepping towards a rotation measures the
 * angle first and then hands a fraction of it to the spherical interpolation. Nothing is kept
 * between calls.
 */
#include "platform/math/Quat.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Rotation whose basis columns are the given orthonormal right, up and forward.
Quat fromBasis(const Vec3& r, const Vec3& u, const Vec3& f) {
    // The basis vectors become matrix columns, so mRC is row R, column C. Each branch takes one
    // component from a square root, since trace + 1 is 4w² and 1 + m00 - m11 - m22 is 4x², then
    // divides sums or differences of mirrored terms by it. Half a turn about y has diagonal -1, 1,
    // -1: the m11 branch gives s = 4, y = 1 and zeros elsewhere.
    const float m00 = r.x, m10 = r.y, m20 = r.z;
    const float m01 = u.x, m11 = u.y, m21 = u.z;
    const float m02 = f.x, m12 = f.y, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Pick the largest diagonal term to keep the square root well away from zero.
    if (trace > 0.0f) {
        const float s = 0.5f / std::sqrt(trace + 1.0f);
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Wraps degrees into [0, 360), never returning 360 or -0.
float wrapDegrees(double deg) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    deg = std::fmod(deg, 360.0);
    if (deg < 0.0) deg += 360.0;
    float f = static_cast<float>(deg);
    // Narrowing can round a double just under 360 up to 360.0f, so the range is checked again
    // after the cast. The zero test also turns -0 into +0.
    if (f >= 360.0f || f == 0.0f) f = 0.0f;
    return f;
}

} // namespace

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // Half angles, because the components hold the sine and cosine of half the turn.
    const float hx = xDeg * math::DEG2RAD * 0.5f;
    const float hy = yDeg * math::DEG2RAD * 0.5f;
    const float hz = zDeg * math::DEG2RAD * 0.5f;
    const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Vec3 Quat::eulerAngles() const {
    // Read the angles off the rotation matrix R = Ry * Rx * Rz in double precision.
    double qx = x, qy = y, qz = z, qw = w;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    // Zero angles here match the identity that normalized() gives for a vanishing quaternion,
    // although the cutoff is smaller.
    if (n < 1e-12) return Vec3::zero();
    qx /= n;
    qy /= n;
    qz /= n;
    qw /= n;
    const double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double r02 = 2.0 * (qx * qz + qw * qy);
    const double r10 = 2.0 * (qx * qy + qw * qz);
    const double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double r12 = 2.0 * (qy * qz - qw * qx);
    const double r20 = 2.0 * (qx * qz - qw * qy);
    const double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);

    // r02 and r22 are cos x times the sine and cosine of y, so this root is |cos x|. Being
    // non-negative, it keeps x between -90 and 90 before wrapping, which selects one of the two
    // Euler triples for the same rotation.
    const double cosX = std::sqrt(r02 * r02 + r22 * r22);
    const double ex = std::atan2(-r12, cosX);
    double ey, ez;
    if (cosX > 1e-6) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        ey = std::atan2(-r20, r00);
        // With x at 90 only y - z can be observed, so euler(90, 30, 10) reads back as about (90,
        // 20, 0): other numbers, same rotation.
        ez = 0.0;
    }
    constexpr double toDeg = 180.0 / 3.14159265358979323846;
    return {wrapDegrees(ex * toDeg), wrapDegrees(ey * toDeg), wrapDegrees(ez * toDeg)};
}

Quat Quat::angleAxis(float deg, const Vec3& axis) {
    const Vec3 n = axis.normalized();
    // normalized() returns exact zero for very short vectors, so this exact comparison also
    // catches an axis of length 1e-5 or less.
    if (n == Vec3::zero()) return identity();
    const float half = deg * math::DEG2RAD * 0.5f;
    const float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

void Quat::toAngleAxis(float& deg, Vec3& axis) const {
    const Quat q = normalized();
    // Rounding can leave w slightly beyond 1, where acos would return NaN.
    const float cw = math::clamp(q.w, -1.0f, 1.0f);
    // The sign of w is not folded away, so angles above 180 are possible: w = -0.5 gives 240.
    deg = 2.0f * std::acos(cw) * math::RAD2DEG;
    const float s = std::sqrt(std::max(0.0f, 1.0f - cw * cw));
    // The sine of the half angle is too small to recover an axis. A full turn with w = -1 also
    // lands here and is reported as 0 degrees.
    if (s < 1e-6f) {
        axis = Vec3::right();
        deg = 0.0f;
    } else {
        axis = Vec3{q.x, q.y, q.z} / s;
    }
}

Quat Quat::lookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = forward.normalized();
    if (f == Vec3::zero()) return identity();
    // In this left-handed space up x forward is right. The length depends on up and on the angle
    // between the two, so it must be divided out below.
    Vec3 r = Vec3::cross(up, f);
    const float rLen = r.magnitude();
    // Up missing or parallel to forward: any roll will do, take the shortest turn from +z.
    if (rLen < 1e-6f * std::max(1.0f, up.magnitude())) return fromToRotation(Vec3::forward(), f);
    r /= rLen;
    // Rebuilt from f and r, so the basis is orthonormal even when the given up leans towards
    // forward.
    const Vec3 u = Vec3::cross(f, r);
    return fromBasis(r, u, f);
}

Quat Quat::fromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = from.normalized();
    const Vec3 b = to.normalized();
    if (a == Vec3::zero() || b == Vec3::zero()) return identity();
    const float d = Vec3::dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite directions: half a turn about any axis perpendicular to from.
        Vec3 axis = Vec3::cross(a, Vec3::right());
        // The first cross product vanishes when a lies along x; up is then certain to be
        // perpendicular enough.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::cross(a, Vec3::up());
        axis.normalize();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vec3 c = Vec3::cross(a, b);
    // For an angle t the cross product has length sin t and w is 1 + cos t, which are in the ratio
    // sin(t/2) to cos(t/2), so normalising yields the half angle without trigonometry. From +x to
    // +y gives (0, 0, 1, 1), then about (0, 0, 0.707, 0.707).
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::slerp(const Quat& a, const Quat& b, float t) { return slerpUnclamped(a, b, math::clamp01(t)); }

Quat Quat::slerpUnclamped(const Quat& a, const Quat& b, float t) {
    const Quat qa = a.normalized();
    Quat qb = b.normalized();
    float d = dot(qa, qb);
    // q and -q are the same rotation, so flipping one end picks the shorter arc and leaves d in
    // the range the acos below expects.
    if (d < 0.0f) {
        qb = {-qb.x, -qb.y, -qb.z, -qb.w};
        d = -d;
    }
    float wa, wb;
    if (d > 0.9995f) {
        // Nearly the same rotation: sin(theta) is too small to divide by.
        wa = 1.0f - t;
        wb = t;
    } else {
        // d is at most 0.9995 here, so the sine is at least about 0.03 and the divisions are well
        // conditioned.
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat{qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb}
        .normalized();
}

Quat Quat::lerp(const Quat& a, const Quat& b, float t) { return lerpUnclamped(a, b, math::clamp01(t)); }

Quat Quat::lerpUnclamped(const Quat& a, const Quat& b, float t) {
    // Flips b onto a's side for the shorter way. Unlike slerp, the inputs are not normalised
    // first, so unequal lengths would skew the blend.
    const float s = dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float u = 1.0f - t;
    return Quat{a.x * u + b.x * s * t, a.y * u + b.y * s * t, a.z * u + b.z * s * t, a.w * u + b.w * s * t}
        .normalized();
}

Quat Quat::rotateTowards(const Quat& from, const Quat& to, float maxDeg) {
    const float total = angle(from, to);
    // Guards the division below. With 90 degrees to go and maxDeg 30 the fraction is 1/3; a
    // negative maxDeg gives a negative fraction and turns away from to.
    if (total == 0.0f) return to;
    return slerpUnclamped(from, to, std::min(1.0f, maxDeg / total));
}

Quat Quat::inverse(const Quat& q) {
    // Dividing the conjugate by the squared length makes this a true inverse for non-unit input
    // too.
    const float n = dot(q, q);
    if (n < 1e-12f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quat::angle(const Quat& a, const Quat& b) {
    // Angle of the relative rotation; atan2 stays accurate near 0 where acos(dot) does not.
    const Quat r = inverse(a.normalized()) * b.normalized();
    const float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // Taking |w| treats q and -q alike and keeps the result within 0..180.
    return 2.0f * std::atan2(v, std::fabs(r.w)) * math::RAD2DEG;
}

} // namespace platform
