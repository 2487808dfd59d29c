// The probe verb of world rendering (`kvorn --probe FILE`):
//   FRAME model NAME [ANIM]   loads the model NAME (and plays the animation ANIM on it in a loop,
//                             a sixtieth of a second a frame as the stage verb steps its stage:
//                             a capture shows the same pose in every run), and from then on
//                             draws one instance every frame: its largest extent
//                             400 pixels, its centre on the centre of the program's screen, lit by
//                             a white ambient light alone (a fixed camera: the frame's own 2D
//                             projection). The first frame drawn logs "Probe program: model at
//                             X,Y", the centre in window coordinates.
// The shader effects start with the first model (the game's program starts them in its Init).
#include "render/ModelProbeVerbs.h"

#include <math.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/ProbeVerbs.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "render/Model.h"
#include "render/ModelInstance.h"
#include "render/RenderSettings.h"
#include "render/ShaderEffect.h"
#include "render/Skeleton.h"

namespace {

struct ProbeModel {
    Model* model = nullptr;
    SkeletonAnimation* animation = nullptr;
    ModelInstance* instance = nullptr;
    int frames = 0;  // drawn since the model was loaded
    float centre[3] = {0, 0, 0};
    bool logged = false;
};

ProbeModel g_probe;
bool g_started;

const float kSize = 400.0f;
const float kDepth = 250.0f;  // between the frame's near (10.1) and far (384) depths

void WhiteAmbient(float rgba[4]) { rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f; }

void ScreenCentre(float* x, float* y) {
    const vq_program_t* program = VQI_GetCurrentProgram();
    const int width = program && program->width > 0 ? program->width : 1280;
    const int height = program && program->height > 0 ? program->height : 720;
    *x = (float)width * 0.5f;
    *y = (float)height * 0.5f;
}

// Scales the model so that its largest extent is kSize and puts the middle of its box at centre.
void Place(const Model* model, const float centre[3], float out[16]) {
    float extent = 0.0f;
    for (int k = 0; k < 3; ++k) extent = fmaxf(extent, model->bbox_max[k] - model->bbox_min[k]);
    const float s = extent > 0.0f ? kSize / extent : 1.0f;
    IdentityMatrix4x4(out);
    out[0] = out[5] = out[10] = s;
    for (int k = 0; k < 3; ++k) out[k * 4 + 3] = centre[k] - s * (model->bbox_min[k] + model->bbox_max[k]) * 0.5f;
}

void Release() {
    if (g_probe.instance) {
        g_probe.instance->Release();
        delete g_probe.instance;
    }
    if (g_probe.animation) SkeletonAnimation::Destroy(g_probe.animation);
    if (g_probe.model) ModelManager::ReleaseModel(ModelManager::Get(), g_probe.model);
    g_probe = ProbeModel();
}

void Draw() {
    if (!g_probe.instance || !vq || !vq->graphics) return;
    if (g_probe.animation) {
        const float seconds = (float)g_probe.frames++ / 60.0f;
        g_probe.instance->pose->ApplyAnimation(g_probe.animation, 0, seconds);
        g_probe.instance->InvalidateTransform();
    }
    g_probe.instance->Update(true);
    g_probe.instance->DrawOpaque();
    if (!g_probe.logged) {
        g_probe.logged = true;
        // The frame's screen transform (autoscaling) is the world transform during Draw; the
        // centre sits on the projection's axis, so depth does not move it.
        const float* m = vq->graphics->GetWorldTransform();
        const float x = g_probe.centre[0], y = g_probe.centre[1];
        const float wx = m ? m[0] * x + m[1] * y + m[3] : x, wy = m ? m[4] * x + m[5] * y + m[7] : y;
        VQ_Log(0, "Probe program: model at %d,%d", (int)wx, (int)wy);
    }
}

void Shutdown() {
    Release();
    ShaderEffectManager::Shutdown();
    RenderSettings::ResetSource();
}

void StartRendering() {
    if (g_started) return;
    g_started = true;
    RenderSettingsSource source = {};
    source.stage_ambient = WhiteAmbient;
    RenderSettings::SetSource(source);
    ShaderEffectManager::Init();
    VQI_AddProbeDrawHook(Draw);
    VQI_AddProbeShutdownHook(Shutdown);
}

// "NAME [ANIM]": the first two words.
void SplitArguments(const char* args, std::string* name, std::string* animation) {
    const char* p = args;
    while (*p == ' ') p++;
    const char* end = p;
    while (*end && *end != ' ') end++;
    name->assign(p, end - p);
    p = end;
    while (*p == ' ') p++;
    end = p;
    while (*end && *end != ' ') end++;
    animation->assign(p, end - p);
}

void ModelVerb(const char* args) {
    std::string name, animation;
    SplitArguments(args ? args : "", &name, &animation);
    if (name.empty()) {
        VQ_Log(2, "Probe program: model needs NAME.");
        return;
    }
    StartRendering();
    Release();
    Model* model = ModelManager::GetModel(ModelManager::Get(), name.c_str());
    if (!model || model->surfaces.empty()) {
        if (model) ModelManager::ReleaseModel(ModelManager::Get(), model);
        VQ_Log(2, "Probe program: model '%s' -> not loaded.", name.c_str());
        return;
    }
    g_probe.model = model;
    if (!animation.empty()) {
        g_probe.animation = SkeletonAnimation::LoadFromFile(animation.c_str());
        if (g_probe.animation && model->skeleton) {
            g_probe.animation->BindToSkeleton(model->skeleton);
        } else {
            VQ_Log(1, "Probe program: animation '%s' not played on '%s'.", animation.c_str(), name.c_str());
            if (g_probe.animation) SkeletonAnimation::Destroy(g_probe.animation);
            g_probe.animation = nullptr;
        }
    }
    ScreenCentre(&g_probe.centre[0], &g_probe.centre[1]);
    g_probe.centre[2] = kDepth;
    float world[16];
    Place(model, g_probe.centre, world);
    g_probe.instance = new ModelInstance();
    g_probe.instance->SetModel(model, false, true);
    g_probe.instance->SetTransform(world);
    VQ_Log(0, "Probe program: model '%s' -> loaded.", name.c_str());
}

}  // namespace

void World_RegisterModelProbeVerbs() { VQI_RegisterProbeVerb("model", ModelVerb); }
