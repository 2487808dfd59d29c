/*
 * Multiplies out the three half-angle turns directly, with the scalar part in q[0].
 */
#include "stage/EffectAngles.h"

#include <cmath>

void EffectAnglesToQuaternion(const float a[3], float q[4]) {
    float c0 = cosf(a[0] * 0.5f), s0 = sinf(a[0] * 0.5f);
    float c1 = cosf(a[1] * 0.5f), s1 = sinf(a[1] * 0.5f);
    float c2 = cosf(a[2] * 0.5f), s2 = sinf(a[2] * 0.5f);
    q[0] = c0 * c1 * c2 - s0 * s1 * s2;
    // A turn about x or y alone comes out negated, one about z doesn't.
    q[1] = -(s0 * c1 * c2 + c0 * s1 * s2);
    q[2] = s0 * c1 * s2 - c0 * s1 * c2;
    q[3] = c0 * c1 * s2 + s0 * s1 * c2;
}
