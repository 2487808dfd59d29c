/*
 * Evaluates keyed curves by linear interpolation over a normalised age and builds the shared
 * default curves. Both evaluators settle the two ends first, so a t strictly between 0 and 1 is
 * what reaches the backward key search, and the key found there is blended with its successor.
 * Keys must be in ascending time, because nothing here sorts them.
 */
#include "particles/ParticleCurves.h"

namespace {

// Index of the last key whose time is not above t, searching from the end; -1 when none.
template <class Key>
int FindKey(const nArray<Key>& keys, float t) {
    // The search from the end makes the later of two keys with equal times win, so a duplicated
    // time acts as a step.
    for (int i = keys.Count() - 1; i >= 0; --i)
        if (!(keys[i].time > t)) return i;
    return -1;
}

struct DefaultCurves {
    FloatCurve curves[6];
    DefaultCurves() {
        Add(DEFAULT_CURVE_ONE, {{0.0f, 1.0f}});
        Add(DEFAULT_CURVE_RISE, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        Add(DEFAULT_CURVE_FALL, {{0.0f, 1.0f}, {1.0f, 0.0f}});
        Add(DEFAULT_CURVE_GROW, {{0.0f, 1.0f}, {1.0f, 1.5f}});
        Add(DEFAULT_CURVE_FLASH, {{0.0f, 0.0f}, {0.1f, 1.0f}, {1.0f, 0.0f}});
        Add(DEFAULT_CURVE_HOLD, {{0.0f, 0.0f}, {0.05f, 1.0f}, {0.8f, 1.0f}, {1.0f, 0.0f}});
    }
    void Add(DefaultCurve which, std::initializer_list<FloatCurveKey> keys) {
        for (const FloatCurveKey& key : keys) curves[which].Add(key);
    }
};

}  // namespace

float EvaluateFloatCurve(const FloatCurve* curve, float t) {
    if (!curve || curve->Count() == 0) return 0.0f;
    const FloatCurve& keys = *curve;
    if (!(t > 0.0f)) return keys[0].value;
    if (t >= 1.0f) return keys[keys.Count() - 1].value;
    int k = FindKey(keys, t);
    if (k < 0) return 0.0f;
    if (k == keys.Count() - 1) return keys[k].value;
    const FloatCurveKey& a = keys[k];
    const FloatCurveKey& b = keys[k + 1];
    float span = b.time - a.time;
    if (!(span != 0.0f)) return a.value;
    // On the FLASH curve t = 0.55 lies between (0.1, 1) and (1, 0): 1 + (0 - 1) * 0.45 / 0.9 =
    // 0.5.
    return a.value + (b.value - a.value) * (t - a.time) / span;
}

void EvaluateVector3Curve(const Vector3Curve* curve, float t, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!curve || curve->Count() == 0) return;
    const Vector3Curve& keys = *curve;
    const Vector3CurveKey* key = nullptr;
    if (!(t > 0.0f)) key = &keys[0];
    if (t >= 1.0f) key = &keys[keys.Count() - 1];
    // The -2 says a key is already chosen, so the -1 test below catches only a t before the first
    // key, which leaves out at zero.
    int k = key ? -2 : FindKey(keys, t);
    if (k == -1) return;
    if (!key && k == keys.Count() - 1) key = &keys[k];
    if (key) {
        out[0] = key->x;
        out[1] = key->y;
        out[2] = key->z;
        return;
    }
    const Vector3CurveKey& a = keys[k];
    const Vector3CurveKey& b = keys[k + 1];
    float span = b.time - a.time;
    float f = span != 0.0f ? (t - a.time) / span : 0.0f;
    out[0] = a.x + (b.x - a.x) * f;
    out[1] = a.y + (b.y - a.y) * f;
    out[2] = a.z + (b.z - a.z) * f;
}

const FloatCurve* GetDefaultCurve(DefaultCurve which) {
    static const DefaultCurves s_curves;
    return &s_curves.curves[which];
}
