#pragma once
// Curves that particles are animated by over their normalised age, and the table of default
// curves. Particles never own curves: they point at an effect component's or at the defaults.
#include "core/nArray.h"

struct FloatCurveKey {
    float time;
    float value;
};

struct Vector3CurveKey {
    float time;
    float x, y, z;
};

typedef nArray<FloatCurveKey> FloatCurve;
typedef nArray<Vector3CurveKey> Vector3Curve;

// No keys: 0. t at or below 0 the first key's value, at or above 1 the last's. Otherwise the last
// key not after t, interpolated toward the next; before the first key's time 0.
float EvaluateFloatCurve(const FloatCurve* curve, float t);
void EvaluateVector3Curve(const Vector3Curve* curve, float t, float out[3]);

// The six default curves, built once on first use.
enum DefaultCurve {
    DEFAULT_CURVE_ONE = 0,    // (0, 1)
    DEFAULT_CURVE_RISE = 1,   // (0, 0), (1, 1)
    DEFAULT_CURVE_FALL = 2,   // (0, 1), (1, 0)
    DEFAULT_CURVE_GROW = 3,   // (0, 1), (1, 1.5): every particle's size curve
    DEFAULT_CURVE_FLASH = 4,  // (0, 0), (0.1, 1), (1, 0): every particle's alpha curve
    DEFAULT_CURVE_HOLD = 5,   // (0, 0), (0.05, 1), (0.8, 1), (1, 0)
};
const FloatCurve* GetDefaultCurve(DefaultCurve which);
