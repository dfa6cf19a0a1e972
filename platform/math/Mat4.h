#pragma once
// 4x4 matrix, column-major (m[column * 4 + row]), acting on column vectors:
// p' = M * p. Translation lives in m[12], m[13], m[14].

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/math/Vec4.h"

namespace platform {

struct Mat4 {
    float m[16] = {}; // column-major elements

    constexpr Mat4() = default;

    static constexpr Mat4 zero() { return Mat4{}; }
    static constexpr Mat4 identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
    static constexpr Mat4 translate(const Vec3& pos) {
        Mat4 r = identity();
        r.m[12] = pos.x;
        r.m[13] = pos.y;
        r.m[14] = pos.z;
        return r;
    }
    static Mat4 rotate(const Quat& rot) { return trs(Vec3::zero(), rot, Vec3::one()); }
    static constexpr Mat4 scale(const Vec3& s) {
        Mat4 r;
        r.m[0] = s.x;
        r.m[5] = s.y;
        r.m[10] = s.z;
        r.m[15] = 1.0f;
        return r;
    }
    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Mat4 trs(const Vec3& pos, const Quat& rot, const Vec3& scale);
    // Projections from a left-handed view space (x right, y up, z forward,
    // the camera at the origin) to clip space: x, y and z divided by w fall in
    // -1..1 inside the view volume, z = -1 on the near plane, +1 on the far one.
    // Perspective: vertical field of view in degrees, aspect = width / height,
    // near and far distances (m) > 0; w = the view depth z.
    static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    // Orthographic: the view box edges (m); w = 1.
    static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
    constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
    constexpr Vec4 column(int col) const { return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]}; }
    constexpr Vec4 row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
    constexpr void setColumn(int col, const Vec4& v) {
        m[col * 4] = v.x;
        m[col * 4 + 1] = v.y;
        m[col * 4 + 2] = v.z;
        m[col * 4 + 3] = v.w;
    }

    // General inverse. A singular matrix logs a warning and gives identity;
    // tryInverse reports it instead.
    Mat4 inverse() const;
    bool tryInverse(Mat4& out) const;
    Mat4 transpose() const;
    float determinant() const;

    // Full projective transform: divides by the resulting w (skipped when w is 0).
    Vec3 multiplyPoint(const Vec3& p) const;
    // Affine transform (ignores the bottom row); faster for TRS matrices.
    constexpr Vec3 multiplyPoint3x4(const Vec3& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
    // Direction transform: no translation.
    constexpr Vec3 multiplyVector(const Vec3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z};
    }
    constexpr Vec4 operator*(const Vec4& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
    }
    constexpr Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0.0f;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + rr] * o.m[c * 4 + k];
                r.m[c * 4 + rr] = s;
            }
        return r;
    }
    constexpr bool operator==(const Mat4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i]) return false;
        return true;
    }
    constexpr bool operator!=(const Mat4& o) const { return !(*this == o); }

    constexpr Vec3 getPosition() const { return {m[12], m[13], m[14]}; }
    // Lengths of the basis columns (always positive; a mirrored matrix reads back unmirrored).
    Vec3 getScale() const;
    // Rotation of the basis with scale removed, taken from the forward and up
    // columns; identity for a degenerate basis.
    Quat getRotation() const;
    bool isIdentity() const { return *this == identity(); }
};

} // namespace platform
