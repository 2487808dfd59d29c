// Light types, falloff and the light colour sampled at a point.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {
// Indexed by the light type, so the order must follow the enum values from kPoint to kSpot. Entry
// 0 stands for a type that was not recognised.
const char* const kLightTypes[] = {"UNKNOWN", "POINT", "DIRECTIONAL", "SPOT"};

// d receives the vector from the point to the light, not normalised.
float Distance(const StageLight* light, const float point[3], float d[3]) {
    float p[3];
    light->GetWorldPosition(p);
    for (int i = 0; i < 3; ++i) d[i] = p[i] - point[i];
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// NaN fails the first comparison and gives 0.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
}  // namespace

const char* StageLight::GetTypeName(int32_t type) {
    return type >= kPoint && type <= kSpot ? kLightTypes[type] : kLightTypes[0];
}

// The match is exact and case-sensitive. Null or any other word gives 0, which GetTypeName turns
// into "UNKNOWN".
int32_t StageLight::TypeFromString(const char* text) {
    if (!text) return 0;
    if (strcmp(text, "DIRECTIONAL") == 0) return kDirectional;
    if (strcmp(text, "SPOT") == 0) return kSpot;
    if (strcmp(text, "POINT") == 0) return kPoint;
    return 0;
}

// Depends on distance and radius alone; the light's type and direction play no part here.
float StageLight::GetIntensityAt(const float point[3]) const {
    float p[3];
    GetWorldPosition(p);
    return DistanceFalloff(p, radius, point);
}

float StageLight::GetIntensityAtSurface(const float point[3], const float normal[3]) const {
    float p[3];
    GetWorldPosition(p);
    return SurfaceFalloff(p, radius, point, normal);
}

// A directional light reaches everything and an unrecognised type nothing. For the others touching
// is not enough: radius 100 and sphere 20 reach 120, and a distance of exactly 120 gives false.
bool StageLight::AffectsSphere(const float centre[3], float sphereRadius) const {
    if (light_type == kDirectional) return true;
    if (light_type != kPoint && light_type != kSpot) return false;
    float d[3];
    float distance = Distance(this, centre, d);
    float reach = radius + sphereRadius;
    return distance * distance < reach * reach;
}

// Sums ambient and the stage's lights without any shadow test. Clamping waits until the end, so
// the order of the lights does not matter: 0.2 + 0.5 + 0.5 = 1.2 becomes 1. Alpha is the ambient
// one.
void Stage::GetLightColorAt(const float point[3], float out[4]) const {
    for (int c = 0; c < 3; ++c) out[c] = ambient[c];
    for (int i = 0; i < lights.Count(); ++i) {
        float f = lights[i]->GetIntensityAt(point);
        for (int c = 0; c < 3; ++c) out[c] += lights[i]->colour[c] * f;
    }
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(out[c]);
    out[3] = Clamp01(ambient[3]);
}

// The same sum as GetLightColorAt, with each light also weighted by how the surface faces it.
void Stage::GetLightColorAtSurface(const float point[3], const float normal[3], float out[4]) const {
    for (int c = 0; c < 3; ++c) out[c] = ambient[c];
    for (int i = 0; i < lights.Count(); ++i) {
        float f = lights[i]->GetIntensityAtSurface(point, normal);
        for (int c = 0; c < 3; ++c) out[c] += lights[i]->colour[c] * f;
    }
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(out[c]);
    out[3] = Clamp01(ambient[3]);
}

// out needs room for kMaximumLightsInRange pointers. When that many are found the search stops, so
// the result follows list order and not nearness. Here a light that just touches the range counts.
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

void StageLight::SetRadius(float newRadius) {
    radius = newRadius;
    // The bounds depend on the radius and must be updated before the stage refreshes its record of
    // them. The lighting grid is not relit here.
    UpdateBoundingBox();
    if (stage) stage->RefreshObjectBounds(this);
}

void StageLight::SetColor(float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

// The copied direction holds until the next OnTransformChanged, which derives it from the node's
// angle again.
void StageLight::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other->kind != STAGE_OBJECT_LIGHT || other == this) return;
    const StageLight* light = static_cast<const StageLight*>(other);
    light_type = light->light_type;
    radius = light->radius;
    for (int c = 0; c < 4; ++c) colour[c] = light->colour[c];
    intensity = light->intensity;
    cast_shadows = light->cast_shadows;
    draw_hilight = light->draw_hilight;
    for (int i = 0; i < 3; ++i) direction[i] = light->direction[i];
    spot_falloff_length = light->spot_falloff_length;
    glow_bitmap = light->glow_bitmap;
    affects_static_actors = light->affects_static_actors;
    affects_dynamic_actors = light->affects_dynamic_actors;
}

void StageLight::OnTransformChanged() {
    StageObject::OnTransformChanged();
    // The direction lies in the ground plane and follows the world angle: angle 0 gives (1, 0, 0).
    float a = transform.node.GetWorldAngle();
    direction[0] = cosf(a);
    direction[1] = sinf(a);
    direction[2] = 0.0f;
    UpdateBoundingBox();
}

void StageLight::UpdateBoundingBox() {
    transform.node.GetWorldPosition(bounds.centre);
    bounds.extent = radius;
    for (int i = 0; i < 3; ++i) {
        bounds.min[i] = bounds.centre[i] - radius;
        bounds.max[i] = bounds.centre[i] + radius;
    }
}

void Stage::SetAmbientLight(float r, float g, float b) {
    ambient[0] = r;
    ambient[1] = g;
    ambient[2] = b;
    // Ambient is the base under every sample's summed colour, so changing it means building the
    // whole grid again.
    RefreshLighting();
}

void Stage::RefreshLighting() {
    for (int i = 0; i < GetNumberOfActors(); ++i) static_cast<Actor*>(GetActorByIndex(i))->UpdateModelLighting();
    // Invalidate has to come before Reset, which does nothing while a region is open. Reset then
    // paints plain ambient, and the loop adds each light once.
    lighting_grid.Invalidate();
    lighting_grid.Reset(ambient);
    for (int i = 0; i < lights.Count(); ++i) lighting_grid.ApplyLight(lights[i]);
}

// Widens the pending region around an obstacle that changed near point. The samples are recomputed
// later, in RecalculateLighting.
void Stage::RelightAround(const float point[2], float margin) {
    // Once play has started the grid is no longer rebuilt for obstacles.
    if (started) return;
    auto reaches = [point, margin](const StageLight* light) {
        float p[3];
        light->GetWorldPosition(p);
        float reach = light->radius + margin;
        // Tests a square around the light instead of a circle, which can take in a light too many
        // at the corners but does not miss one.
        return reach > fabsf(p[0] - point[0]) && reach > fabsf(p[1] - point[1]);
    };
    for (int i = 0; i < lights.Count(); ++i) {
        // An obstacle matters only to lights that cast shadows, so one of these must be in reach
        // before anything is done.
        if (!lights[i]->cast_shadows || !reaches(lights[i])) continue;
        if (!lighting_grid.IsRegionOpen()) lighting_grid.BeginRegionUpdate();
        for (int k = 0; k < lights.Count(); ++k) {
            if (reaches(lights[k])) lighting_grid.AddLightToRegion(lights[k]);
        }
        // The inner loop has already added each light in reach, so the first match is enough.
        return;
    }
}

// Adds the light's area to the pending region and relights the actors near it. Nothing happens
// while the stage is being freed or before it has cells.
void Stage::RelightLight(StageLight* light) {
    if (!light || freeing_ || !cells) return;
    ++relight_requests_;
    if (!light->affects_static_actors) return;
    if (!lighting_grid.IsRegionOpen()) lighting_grid.BeginRegionUpdate();
    lighting_grid.AddLightToRegion(light);
    if (!spatial_database) return;
    float p[3];
    light->GetWorldPosition(p);
    StageObject* found[kQueryCapacity];
    // The kind mask lets in actors alone, which the casts below rely on.
    SpatialQuery query{1 << STAGE_OBJECT_ACTOR, nullptr, found, 0, kQueryCapacity};
    // Half extents 2 x radius around (x, y, 0), 350000 in z; the query takes whole sizes.
    float size = 4.0f * (light->radius > 0.0f ? light->radius : 0.0f);
    spatial_database->QueryBox(&query, p[0], p[1], 0.0f, size, size, 700000.0f);
    // Each actor's own model is relit; merged copies of the lit vertices are rebuilt.
    for (int i = 0; i < query.count; ++i) {
        static_cast<Actor*>(found[i])->UpdateModelLighting();
        MarkCombinedModelStale(static_cast<Actor*>(found[i]));
    }
}

// Walks the children too, so changing a parent also relights the lights attached below it.
void Stage::RelightObjectTree(StageObject* object) {
    if (!object) return;
    if (object->kind == STAGE_OBJECT_LIGHT) RelightLight(static_cast<StageLight*>(object));
    for (int i = 0; i < object->children.Count(); ++i) RelightObjectTree(object->children[i]);
}

void Stage::RecalculateLighting() {
    if (!lighting_grid.IsRegionOpen()) return;
    // Samples hold just the summed colour, so one light cannot be taken out. The region goes back
    // to ambient and the lights over it are added again.
    lighting_grid.FillRegionAmbient(ambient);
    // Every light whose square overlaps the region (more than touching) is applied again.
    float centre[2], size[2];
    lighting_grid.GetRegionCenter(&centre[0], &centre[1]);
    lighting_grid.GetRegionSize(&size[0], &size[1]);
    for (int i = 0; i < lights.Count(); ++i) {
        float p[3];
        lights[i]->GetWorldPosition(p);
        // With a region centred at 100 and 40 wide, a light of radius 50 counts while its distance
        // along that axis is below 70.
        float r = lights[i]->radius;
        if (r + size[0] * 0.5f > fabsf(p[0] - centre[0]) && r + size[1] * 0.5f > fabsf(p[1] - centre[1]))
            lighting_grid.ApplyLight(lights[i]);
    }
    lighting_grid.MarkRegionCellsDirty();
    // The region is closed last: ApplyLight clips to it only while it is open, and without the
    // clip the samples outside would receive the same light twice.
    lighting_grid.Invalidate();
}
