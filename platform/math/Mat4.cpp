/*
 * Builds, inverts and takes apart 4x4 transforms. trs and the projections write elements directly
 * by column-major index. tryInverse and determinant share another path: an accessor by row and
 * column, in double, feeds minorsOf, and the result is narrowed to float only at the end. inverse
 * wraps tryInverse and replaces failure with identity, so a caller that must notice a singular
 * matrix uses tryInverse. getScale and getRotation read back what trs put into the columns.
 */
#include "platform/math/Mat4.h"

#include "platform/base/Log.h"

#include <cmath>

namespace platform {

Mat4 Mat4::trs(const Vec3& pos, const Quat& rot, const Vec3& scale) {
    // The rotation of any length: s = 2 / |q|^2 stands in for normalising
    // first (callers mostly pass a rotation they have just normalised, so a
    // square root here was the second one).
    const float n = Quat::dot(rot, rot);
    // A quaternion this short has no usable direction and would blow up 2 / n, so identity takes
    // its place, with the factor 2 that fits its unit length.
    const Quat q = n < 1e-12f ? Quat::identity() : rot;
    // For q = (0, 0, 1, 1), n is 2 and s is 1, so zz = wz = 1 and the x axis lands on y: a quarter
    // turn about z without normalising.
    const float s = n < 1e-12f ? 2.0f : 2.0f / n;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    Mat4 r;
    // Each scale factor multiplies a whole column, which is what makes the scale act before the
    // rotation.
    r.m[0] = (1.0f - (yy + zz)) * scale.x;
    r.m[1] = (xy + wz) * scale.x;
    r.m[2] = (xz - wy) * scale.x;
    r.m[4] = (xy - wz) * scale.y;
    r.m[5] = (1.0f - (xx + zz)) * scale.y;
    r.m[6] = (yz + wx) * scale.y;
    r.m[8] = (xz + wy) * scale.z;
    r.m[9] = (yz - wx) * scale.z;
    r.m[10] = (1.0f - (xx + yy)) * scale.z;
    r.m[12] = pos.x;
    r.m[13] = pos.y;
    r.m[14] = pos.z;
    r.m[15] = 1.0f;
    return r;
}

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265358979f / 180.0f);
    Mat4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    // With near 1 and far 3 this is 2 and m[14] is -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3
    // / 3 = 1.
    r.m[10] = (zFar + zNear) / (zFar - zNear);
    // Copies the view depth into w for the later divide. m[15] has to stay 0 for that, so r starts
    // from zeros and not from identity.
    r.m[11] = 1.0f;
    r.m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    return r;
}

Mat4 Mat4::ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Mat4 r = identity();
    // Scale and offset map each edge pair onto -1..1: left 0 and right 10 give 0.2 and an offset
    // of -1, so x = 10 lands on 1.
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = 2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

namespace {
// The 2x2 sub-determinants of the top (s) and bottom (c) row pairs, in
// double; the determinant and the inverse are both built from them.
struct Minors {
    double s0, s1, s2, s3, s4, s5;
    double c0, c1, c2, c3, c4, c5;
    // Each product pairs two columns of the top rows with the other two columns of the bottom
    // rows, the signs alternating as in a Laplace expansion.
    double determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

// Both s and c number the column pairs in the order 01, 02, 03, 12, 13, 23. The formulas that use
// them depend on this order.
template <class At>
Minors minorsOf(const At& a) {
    Minors n;
    n.s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    n.s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    n.s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    n.s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    n.s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    n.s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    n.c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    n.c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    n.c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    n.c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    n.c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    n.c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return n;
}
} // namespace

bool Mat4::tryInverse(Mat4& out) const {
    auto a = [this](int row, int col) { return static_cast<double>(m[col * 4 + row]); };
    const Minors n = minorsOf(a);
    const double det = n.determinant();
    // Only an exact zero or a non-finite value is refused. A tolerance would reject valid small
    // scales: 1e-5 on each axis already gives a determinant of 1e-15. On failure out is left
    // untouched.
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double s0 = n.s0, s1 = n.s1, s2 = n.s2, s3 = n.s3, s4 = n.s4, s5 = n.s5;
    const double c0 = n.c0, c1 = n.c1, c2 = n.c2, c3 = n.c3, c4 = n.c4, c5 = n.c5;
    const double k = 1.0 / det;

    // The adjugate divided by the determinant. It is completed in b before out is written, so out
    // may be this same matrix.
    const double b[4][4] = {
        {(a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * k, (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * k,
         (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * k, (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * k},
        {(-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * k, (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * k,
         (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * k, (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * k},
        {(a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * k, (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * k,
         (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * k, (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * k},
        {(-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * k, (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * k,
         (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * k, (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * k},
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out.m[col * 4 + row] = static_cast<float>(b[row][col]);
    return true;
}

Mat4 Mat4::inverse() const {
    Mat4 r;
    if (!tryInverse(r)) {
        Log::warning("Mat4::inverse: matrix is singular, using identity");
        return identity();
    }
    return r;
}

Mat4 Mat4::transpose() const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r.m[row * 4 + col] = m[col * 4 + row];
    return r;
}

float Mat4::determinant() const {
    auto a = [this](int row, int col) { return static_cast<double>(m[col * 4 + row]); };
    // The narrowing can round a tiny determinant to 0 even though tryInverse, which tests the
    // double, still succeeds.
    return static_cast<float>(minorsOf(a).determinant());
}

Vec3 Mat4::multiplyPoint(const Vec3& p) const {
    const Vec4 r = *this * Vec4(p, 1.0f);
    if (r.w == 0.0f) return r.xyz();
    return r.xyz() / r.w;
}

Vec3 Mat4::getScale() const {
    // The columns of a pure rotation have length 1, so after trs each column's length is the size
    // of its scale factor.
    return {column(0).xyz().magnitude(), column(1).xyz().magnitude(), column(2).xyz().magnitude()};
}

Quat Mat4::getRotation() const {
    // Forward and up fix the rotation; lookRotation re-orthogonalises them, so
    // shear, rounding and a mirrored x column do not leak into the quaternion.
    const Vec3 u = column(1).xyz();
    const Vec3 f = column(2).xyz();
    // A zero y or z scale leaves no up or forward direction to build from. A zero x scale does no
    // harm, because column 0 is not read.
    if (f.normalized() == Vec3::zero() || u.normalized() == Vec3::zero()) return Quat::identity();
    return Quat::lookRotation(f, u);
}

} // namespace platform
