#include <cstring>

#include "core/Log.h"
#include "stage/StageObject.h"

namespace {
const char* const kLightTypes[] = {"POINT", "DIRECTIONAL", "SPOT"};
}

const char* StageLight::GetTypeName(int32_t type) { return type >= 0 && type <= 2 ? kLightTypes[type] : "POINT"; }

bool StageLight::SetTypeFromString(const char* text) {
    for (int32_t type = 0; type <= 2; ++type) {
        if (text && strcmp(text, kLightTypes[type]) == 0) {
            light_type = type;
            return true;
        }
    }
    VQ_Log(1, "Unknown light type '%s'.", text ? text : "");
    return false;
}
