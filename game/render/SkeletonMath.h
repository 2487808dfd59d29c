#pragma once
// Small helpers of poses and animations: the identity key, the local matrix of a key, the
// spherical interpolation of rotations and the saturating frame number.
#include <climits>
#include <cmath>

inline void SkeletonMath_IdentityKey(float translation[3], float rotation[4], float* scale) {
    translation[0] = translation[1] = translation[2] = 0.0f;
    rotation[0] = 1.0f;
    rotation[1] = rotation[2] = rotation[3] = 0.0f;
    *scale = 1.0f;
}

// T(translation) x Rot(rotation) x Scale(scale): scale first, then rotation, then translation.
inline void SkeletonMath_LocalMatrix(const float t[3], const float q[4], float s, float out[16]) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    out[0] = (1.0f - 2.0f * (y * y + z * z)) * s;
    out[1] = 2.0f * (x * y - w * z) * s;
    out[2] = 2.0f * (x * z + w * y) * s;
    out[3] = t[0];
    out[4] = 2.0f * (x * y + w * z) * s;
    out[5] = (1.0f - 2.0f * (x * x + z * z)) * s;
    out[6] = 2.0f * (y * z - w * x) * s;
    out[7] = t[1];
    out[8] = 2.0f * (x * z - w * y) * s;
    out[9] = 2.0f * (y * z + w * x) * s;
    out[10] = (1.0f - 2.0f * (x * x + y * y)) * s;
    out[11] = t[2];
    out[12] = out[13] = out[14] = 0.0f;
    out[15] = 1.0f;
}

// w1 qa + w2 qb, not renormalised. The weights come from the angle between the two (sines, or
// 1 - f and f when it is tiny); w2 is negated when the rotations point apart, so q against -q
// gives q.
inline void SkeletonMath_Slerp(const float qa[4], const float qb[4], float f, float out[4]) {
    float c = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    float ac = fabsf(c);
    if (ac > 1.0f) ac = 1.0f;
    float theta = acosf(ac);
    float st = sinf(theta);
    float w1, w2;
    if (st > 0.000001f) {
        w1 = sinf((1.0f - f) * theta) / st;
        w2 = sinf(f * theta) / st;
    } else {
        w1 = 1.0f - f;
        w2 = f;
    }
    if (c < 0.0f) w2 = -w2;
    for (int k = 0; k < 4; ++k) out[k] = w1 * qa[k] + w2 * qb[k];
}

// int(v) held to the int range; not-a-number gives 0.
inline int SkeletonMath_SaturateToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return (int)v;
}
