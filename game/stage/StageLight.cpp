// Light types, falloff and the light colour sampled at a point.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {
const char* const kLightTypes[] = {"UNKNOWN", "POINT", "DIRECTIONAL", "SPOT"};

float Distance(const StageLight* light, const float point[3], float d[3]) {
    float p[3];
    light->GetWorldPosition(p);
    for (int i = 0; i < 3; ++i) d[i] = p[i] - point[i];
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
}  // namespace

const char* StageLight::GetTypeName(int32_t type) {
    return type >= kPoint && type <= kSpot ? kLightTypes[type] : kLightTypes[0];
}

int32_t StageLight::TypeFromString(const char* text) {
    if (!text) return 0;
    if (strcmp(text, "DIRECTIONAL") == 0) return kDirectional;
    if (strcmp(text, "SPOT") == 0) return kSpot;
    if (strcmp(text, "POINT") == 0) return kPoint;
    return 0;
}

float StageLight::GetIntensityAt(const float point[3]) const {
    // A zero or negative radius would divide by zero: such a light lights nothing.
    if (!(radius > 0.0f)) return 0.0f;
    float d[3];
    float distance = Distance(this, point, d);
    return Clamp01((radius - distance) / radius);
}

float StageLight::GetIntensityAtSurface(const float point[3], const float normal[3]) const {
    if (!(radius > 0.0f)) return 0.0f;
    float d[3];
    float distance = Distance(this, point, d);
    float lambert = (normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / distance;
    if (!(lambert > 0.0f)) return 0.0f;
    return Clamp01(lambert * (radius - distance) / radius);
}

bool StageLight::AffectsSphere(const float centre[3], float sphereRadius) const {
    if (light_type == kDirectional) return true;
    if (light_type != kPoint && light_type != kSpot) return false;
    float d[3];
    float distance = Distance(this, centre, d);
    float reach = radius + sphereRadius;
    return distance * distance < reach * reach;
}

void Stage::GetLightColorAt(const float point[3], float out[4]) const {
    for (int c = 0; c < 3; ++c) out[c] = ambient[c];
    for (int i = 0; i < lights.Count(); ++i) {
        float f = lights[i]->GetIntensityAt(point);
        for (int c = 0; c < 3; ++c) out[c] += lights[i]->colour[c] * f;
    }
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(out[c]);
    out[3] = Clamp01(ambient[3]);
}

void Stage::GetLightColorAtSurface(const float point[3], const float normal[3], float out[4]) const {
    for (int c = 0; c < 3; ++c) out[c] = ambient[c];
    for (int i = 0; i < lights.Count(); ++i) {
        float f = lights[i]->GetIntensityAtSurface(point, normal);
        for (int c = 0; c < 3; ++c) out[c] += lights[i]->colour[c] * f;
    }
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(out[c]);
    out[3] = Clamp01(ambient[3]);
}

int Stage::GetLightsInRange(StageLight** out, const float point[3], float margin) const {
    int n = 0;
    for (int i = 0; i < lights.Count() && n < kMaximumLightsInRange; ++i) {
        float d[3];
        float distance = Distance(lights[i], point, d);
        float reach = lights[i]->radius + margin;
        if (distance * distance <= reach * reach) out[n++] = lights[i];
    }
    return n;
}
