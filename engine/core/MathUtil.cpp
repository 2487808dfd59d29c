#include "core/MathUtil.h"

#include <cmath>
#include <cstring>

void IdentityMatrix4x4(float m[16]) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void MultiplyMatrix4x4(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[row * 4 + k] * b[k * 4 + col];
            r[row * 4 + col] = s;
        }
    }
    memcpy(out, r, sizeof r);
}

void InvertMatrix4x4(float m[16]) {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    float r = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] * r;
}

namespace {
// Most nodes turn only about z: an angle of zero (either sign) gives exactly what cosf and sinf
// would, without calling them.
inline void CosSin(float a, float* c, float* s) {
    if (a == 0.0f) {
        *c = 1.0f;
        *s = a;
        return;
    }
    *c = cosf(a);
    *s = sinf(a);
}
}  // namespace

void MakeTransformMatrix(const float position[3], const float rotation[3], float scale, float out[16]) {
    float cz, sz;
    CosSin(rotation[2], &cz, &sz);
    MakeTransformMatrixWithZ(position, rotation, cz, sz, scale, out);
}

void MakeTransformMatrixWithZ(const float position[3], const float rotation[3], float cz, float sz, float scale,
                              float out[16]) {
    float cy, sy, cx, sx;
    CosSin(-rotation[1], &cy, &sy);
    CosSin(-rotation[0], &cx, &sx);
    // Rz x Ry x Rx, then scaled and translated.
    float r[9] = {
        cz * cy,
        cz * sy * sx - sz * cx,
        cz * sy * cx + sz * sx,
        sz * cy,
        sz * sy * sx + cz * cx,
        sz * sy * cx - cz * sx,
        -sy,
        cy * sx,
        cy * cx,
    };
    // Each row is put together in a register and stored whole: readers copy the matrix in wide
    // loads right after, and a load that spans several narrow stores waits for them to retire.
    typedef float Row __attribute__((vector_size(16)));
    for (int row = 0; row < 3; ++row) {
        const Row v = {r[row * 3] * scale, r[row * 3 + 1] * scale, r[row * 3 + 2] * scale, position[row]};
        memcpy(out + row * 4, &v, sizeof v);
    }
    const Row last = {0.0f, 0.0f, 0.0f, 1.0f};
    memcpy(out + 12, &last, sizeof last);
}

float ReduceAngle16(float angle) {
    int binary = (int)((double)angle * 10430.378350470453);
    binary &= 0xFFFF;
    float r = (float)((double)binary * 9.587379924285257e-05);
    if (r > 3.14159265f) r -= 6.2831855f;
    return r;
}

float RotateAngleTowards(float current, float target, float step) {
    float c = ReduceAngle16(current);
    float t = ReduceAngle16(target);
    float diff = ReduceAngle16(t - c);
    float s = fabsf(step);
    if (diff < 0.0f) s = -s;
    return fabsf(s) > fabsf(diff) ? diff : s;
}
