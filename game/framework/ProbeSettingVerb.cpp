// The probe program's "setting NAME on|off" verb (kvorn --probe): sets an engine switch, so that an
// outside check can compare runs with a switch on and off (draw_particles, for one).
#include "framework/ProbeSettingVerb.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/ProbeVerbs.h"
#include "stage/WorldServices.h"

namespace {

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

void Framework_RegisterSettingProbeVerb() { VQI_RegisterProbeVerb("setting", SettingVerb); }
