#include "actors/ActorRenderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "actors/Actor.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "render/Model.h"

namespace {
std::recursive_mutex s_mutex;
// The registries own their renderers until the end of the run.
template <class T>
struct Owned : std::vector<T*> {
    ~Owned() {
        for (T* item : *this) delete item;
    }
};
Owned<ActorRenderer> s_renderers;
Owned<ActorPropRenderer> s_propRenderers;

float ReadFloat(DMNode* node, const char* key, float fallback) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text) return fallback;
    float v = strtof(text, nullptr);
    return std::isfinite(v) ? v : fallback;
}

bool ReadBool(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// "Model" draws the type's model once the world rendering exists; it keeps dead actors as corpses.
class ActorRendererModel : public ActorRenderer {
public:
    ActorRendererModel() : ActorRenderer("Model") {}
    bool IsRemovedAfterDeath(Actor*) override { return false; }
};
}  // namespace

void ActorRendererData::Reset() {
    model = nullptr;
    death_animation = nullptr;
    death_animation_length = 0.0f;
    birth_animation_playback_speed = 1.0f;
    death_animation_playback_speed = 1.0f;
    allow_gpu_skinning = 0;
    trail_length = 0.0f;
    trail_thickness = 0.0f;
    trail_alpha = 0.0f;
}

ActorRenderer::ActorRenderer(const char* n) : name(n) {}

void ActorRenderer::LoadActorTypeData(ActorRendererData* data, DMDatabase* database) {
    DMNode* node = database ? database->GetNode("ACTOR", "PARAMETERS") : nullptr;
    if (!data || !node) return;
    const char* model = node->GetValue("model");
    if (model && *model) data->model = ModelManager::GetModel(ModelManager::Get(), model);
    data->birth_animation_playback_speed = ReadFloat(node, "birth_animation_playback_speed", 1.0f);
    data->death_animation_playback_speed = ReadFloat(node, "death_animation_playback_speed", 1.0f);
    data->allow_gpu_skinning = ReadBool(node->GetValue("allow_gpu_skinning")) ? 1 : 0;
}

void ActorRenderer::ReleaseActorTypeData(ActorRendererData* data) {
    if (!data) return;
    if (data->model) ModelManager::ReleaseModel(ModelManager::Get(), data->model);
    data->model = nullptr;
}

void ActorRenderer::GetVisualCenter(Actor* actor, float out[3]) {
    if (actor) {
        actor->GetWorldPosition(out);
    } else {
        out[0] = out[1] = out[2] = 0.0f;
    }
}

void ActorRenderer::GetVisualExtents(Actor* actor, float out[3]) {
    float d = GetVisualRadius(actor) * 2.0f;
    out[0] = out[1] = out[2] = d;
}

ActorRenderer* ActorRenderer::Find(const char* n) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    if (s_renderers.empty()) RegisterBuiltIns();
    for (ActorRenderer* renderer : s_renderers) {
        if (n && renderer->name == n) return renderer;
    }
    VQ_Popup(1, "Unknown Actor Renderer '%s'.", n ? n : "");
    return nullptr;
}

void ActorRenderer::Register(ActorRenderer* renderer) {
    if (!renderer) return;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    s_renderers.push_back(renderer);
}

void ActorRenderer::RegisterBuiltIns() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorRenderer* renderer : s_renderers) {
        if (renderer->name == "Default") return;
    }
    s_renderers.push_back(new ActorRenderer("Default"));
    s_renderers.push_back(new ActorRendererModel());
}

void ActorRenderer::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorRenderer* renderer : s_renderers) delete renderer;
    s_renderers.clear();
}

ActorPropRenderer::ActorPropRenderer(const char* n) : name(n) {}

ActorPropRenderer* ActorPropRenderer::Find(const char* n) {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    if (s_propRenderers.empty()) RegisterBuiltIns();
    for (ActorPropRenderer* renderer : s_propRenderers) {
        if (n && renderer->name == n) return renderer;
    }
    return nullptr;
}

void ActorPropRenderer::Register(ActorPropRenderer* renderer) {
    if (!renderer) return;
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    s_propRenderers.push_back(renderer);
}

void ActorPropRenderer::RegisterBuiltIns() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorPropRenderer* renderer : s_propRenderers) {
        if (renderer->name == "Model") return;
    }
    s_propRenderers.push_back(new ActorPropRenderer("Model"));
    s_propRenderers.push_back(new ActorPropRenderer("PropWeapon"));
}

void ActorPropRenderer::DeleteAll() {
    std::lock_guard<std::recursive_mutex> lock(s_mutex);
    for (ActorPropRenderer* renderer : s_propRenderers) delete renderer;
    s_propRenderers.clear();
}
