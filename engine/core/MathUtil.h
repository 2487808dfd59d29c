#pragma once
// 4x4 matrices are 16 floats row after row (element k is row k / 4, column k % 4); points are
// column vectors, so the translation sits in elements 3, 7 and 11, and A x B applies B first.

// Replaces m by its inverse (cofactors over the determinant, single precision). A singular
// matrix is not detected: its elements become infinite or not-a-number.
void InvertMatrix4x4(float m[16]);
// out = a x b.
void MultiplyMatrix4x4(const float a[16], const float b[16], float out[16]);
void IdentityMatrix4x4(float m[16]);
// T(position) x Rz(rotation z) x Ry(-rotation y) x Rx(-rotation x) x S(scale).
void MakeTransformMatrix(const float position[3], const float rotation[3], float scale, float out[16]);
// The same with cos and sin of rotation z given (kept by callers whose heading seldom changes).
void MakeTransformMatrixWithZ(const float position[3], const float rotation[3], float cosZ, float sinZ, float scale,
                              float out[16]);
// The signed turn to add this step: never overshoots, always the short way round, angles
// compared at 1/65536 of a turn.
float RotateAngleTowards(float current, float target, float step);
// An angle reduced to a 16-bit binary angle, in (-pi, pi].
float ReduceAngle16(float angle);
// v held to [lo, hi]; not-a-number passes through unchanged.
inline float ClampFloat(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float ClampUnit(float v) { return ClampFloat(v, 0.0f, 1.0f); }

// Three floats stored as one 8-byte and one 4-byte write, the way a 12-byte copy reads them back.
// A read that spans several narrower writes still in flight waits until they retire; hot paths
// store vectors whole so that the next copy of them goes straight on.
inline void StoreFloat3(float out[3], float x, float y, float z) {
    typedef float Pair __attribute__((vector_size(8)));
    const Pair xy = {x, y};
    __builtin_memcpy(out, &xy, sizeof xy);
    out[2] = z;
}
