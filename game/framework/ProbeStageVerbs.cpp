// The probe program's stage verbs (kvorn --probe): "stage FILE" loads and starts a stage with its
// camera above the stage's centre, then steps and draws it every frame; "mark NAME" logs a
// marker's window coordinates; "setting NAME on|off" sets an engine switch. A probe run has no
// game start-up, so the first stage verb makes what a stage needs: object pools, the one stage,
// the effect library and the type look-ups.
#include "framework/ProbeStageVerbs.h"

#include <cstdio>
#include <cstring>

#include "actors/ActorType.h"
#include "actors/FriendGroup.h"
#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "render/stage/StageProbe.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"
#include "stage/WorldServices.h"

namespace {

bool s_prepared = false;
bool s_drawing = false;

void PrepareWorld() {
    if (s_prepared) return;
    s_prepared = true;
    StageObjectPools::Init();
    Stage::Construct();
    ParticleEffectLibrary::Init();
    ActorType::InstallResourceHooks();
    FriendGroup::LoadAll();
    GroundTileType::LoadAll();
}

void DrawStage() { RenderStage_ProbeFrame(); }

void EndStage() { RenderStage_ProbeEnd(); }

void StageVerb(const char* args) {
    PrepareWorld();
    if (!RenderStage_ProbeStage(args)) return;
    if (s_drawing) return;
    s_drawing = true;
    VQI_AddProbeDrawHook(DrawStage);
    VQI_AddProbeShutdownHook(EndStage);
}

void MarkVerb(const char* args) {
    int x = 0, y = 0;
    RenderStage_ProbeMark(args, &x, &y);
}

void SettingVerb(const char* args) {
    char name[128], value[16];
    if (!args || sscanf(args, "%127s %15s", name, value) != 2 || (strcmp(value, "on") && strcmp(value, "off"))) {
        VQ_Log(1, "Probe program: setting needs a name and on or off, not '%s'.", args ? args : "");
        return;
    }
    EngineSettings::SetBool(name, strcmp(value, "on") == 0);
    VQ_Print("Probe program: setting '%s' %s", name, value);
}

}  // namespace

void Framework_RegisterStageProbeVerbs() {
    VQI_RegisterProbeVerb("stage", StageVerb);
    VQI_RegisterProbeVerb("mark", MarkVerb);
    VQI_RegisterProbeVerb("setting", SettingVerb);
}
