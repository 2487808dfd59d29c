/*
 * Lets a probe script load a stage and look at it from a fixed overhead view, without the game's
 * own loop. The "stage" verb brings the world up if needed, hooks the frame and shutdown callbacks
 * once, then loads; after that the draw hook steps and draws whatever s_probed points to. Loading
 * sets s_probed, and a failed load or the end of the probe clears it, so the frame call then does
 * nothing. The "mark" verb reads the same pointer, so it finds markers only after a successful
 * load.
 */
#include "render/stage/StageProbe.h"

#include <string.h>

#include <string>

#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "render/stage/StageWorldRendering.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"

namespace {

Stage* s_probed = nullptr;
bool s_baked = false;
// The probe's own view: the game's camera, which the game listener's frame update moves, never
// takes over a probed stage.
float s_eye[3];
const float s_orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // straight down

void HoldProbeView(Stage* stage) {
    memcpy(stage->view_camera.orientation, s_orientation, sizeof s_orientation);
    stage->view_camera.SetPosition(s_eye);
}

RenderStageProbeWorld s_world = {};
bool s_worldUp = false;
bool s_hooked = false;

// The first word of the verb's arguments.
std::string FirstWord(const char* args) {
    // Null arguments count as empty. Text after the first blank is dropped, so "  a.stg fast"
    // gives "a.stg" and a path cannot contain spaces.
    const char* p = args ? args : "";
    while (*p == ' ' || *p == '\t') p++;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t') end++;
    return std::string(p, (size_t)(end - p));
}

void DrawProbedStage() { RenderStage_ProbeFrame(); }

// The stage is freed first, while the renderer is still attached and the world still runs; the
// world stops last.
void EndProbe() {
    RenderStage_ProbeEnd();
    RenderStage_Uninstall();
    if (s_worldUp && s_world.stop) s_world.stop();
    s_worldUp = false;
}

void StageVerb(const char* args) {
    const std::string path = FirstWord(args);
    if (path.empty()) {
        VQ_Log(2, "Probe program: stage needs PATH.");
        return;
    }
    // A failed start leaves the flag false, so the next "stage" verb tries again. Without a start
    // callback the world counts as up.
    if (!s_worldUp) {
        if (s_world.start && !s_world.start()) {
            VQ_Log(2, "Probe program: the game's world did not start; stage '%s' not loaded.", path.c_str());
            return;
        }
        s_worldUp = true;
    }
    // Hooked once however many stages are loaded. This comes before the load, which is fine
    // because a frame without s_probed returns at once.
    if (!s_hooked) {
        s_hooked = true;
        VQI_AddProbeDrawHook(DrawProbedStage);
        VQI_AddProbeShutdownHook(EndProbe);
    }
    RenderStage_ProbeStage(path.c_str());
}

void MarkVerb(const char* args) {
    const std::string name = FirstWord(args);
    if (name.empty()) {
        VQ_Log(2, "Probe program: mark needs NAME.");
        return;
    }
    int x = 0, y = 0;
    RenderStage_ProbeMark(name.c_str(), &x, &y);
}

}  // namespace

bool RenderStage_ProbeStage(const char* path) {
    RenderStage_Install();
    World_ConnectRenderSettings();
    Stage* stage = Stage::Get();
    if (!stage || !path || !stage->Load(path)) {
        VQ_Log(2, "Probe program: stage '%s' did not load.", path ? path : "");
        s_probed = nullptr;
        return false;
    }
    stage->active = true;
    stage->StartGame();
    // The camera straight above the centre, far enough to see the whole stage.
    s_eye[0] = stage->world_width * 0.5f;
    s_eye[1] = stage->world_height * 0.5f;
    s_eye[2] = -1600.0f;
    HoldProbeView(stage);
    s_probed = stage;
    // The new stage's ground texture is rebuilt on its first probed frame.
    s_baked = false;
    VQ_Print("Probe program: stage '%s' started.", path);
    return true;
}

void RenderStage_ProbeFrame() {
    Stage* stage = s_probed;
    if (!stage || stage != Stage::Get()) return;
    stage->Update(1.0f / 60.0f);
    if (!s_baked) {
        stage->RebuildGroundTexture();
        s_baked = true;
    }
    // Set again after the step, which may have moved the camera, and before the camera is applied.
    HoldProbeView(stage);
    stage->visible_set.Update(0.0f);
    stage->view_camera.Apply();
    stage->Draw();
    stage->view_camera.RestoreScreenProjection();
}

bool RenderStage_ProbeMark(const char* name, int* x, int* y) {
    Stage* stage = s_probed;
    StageObject* marker = nullptr;
    // A null stage or name skips the loop and ends as "not found", leaving x and y untouched. The
    // first match stops the search.
    for (int i = 0; stage && name && i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER) && !marker; ++i) {
        StageObject* m = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i);
        if (m->id == name) marker = m;
    }
    if (!marker) {
        VQ_Print("Probe program: marker '%s' not found", name ? name : "");
        return false;
    }
    float p[3], screen[3];
    marker->GetWorldPosition(p);
    HoldProbeView(stage);
    stage->view_camera.WorldToScreen(p, screen);
    *x = (int)screen[0];
    *y = (int)screen[1];
    VQ_Print("Probe program: marker '%s' at %d,%d", name, *x, *y);
    return true;
}

void RenderStage_ProbeEnd() {
    if (s_probed && s_probed == Stage::Get()) s_probed->Free();
    s_probed = nullptr;
}

void RenderStage_RegisterProbeVerbs(const RenderStageProbeWorld* world) {
    s_world = world ? *world : RenderStageProbeWorld{};
    VQI_RegisterProbeVerb("stage", StageVerb);
    VQI_RegisterProbeVerb("mark", MarkVerb);
}
