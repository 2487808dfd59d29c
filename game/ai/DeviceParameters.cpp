#include "ai/DeviceParameters.h"

#include <cmath>
#include <cstdlib>

#include "core/Log.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace DeviceParameters {

void DeclareBoolean(KeyValueStore* store, const char* name, bool value) {
    if (!store || store->Find(name)) return;
    if (KeyValue* declared = store->SetBoolean(name, value)) declared->SetFlag(KeyValue::kFlagSaved, 1);
}

void DeclareFloat(KeyValueStore* store, const char* name, float value) {
    if (!store || store->Find(name)) return;
    if (KeyValue* declared = store->SetFloat(name, value)) declared->SetFlag(KeyValue::kFlagSaved, 1);
}

void DeclareString(KeyValueStore* store, const char* name, const char* value) {
    if (!store || store->Find(name)) return;
    if (KeyValue* declared = store->SetString(name, value)) declared->SetFlag(KeyValue::kFlagSaved, 1);
}

float ReadFiniteFloat(const KeyValueStore* store, const char* name, float fallback, bool* reported) {
    const float value = store ? store->GetFloat(name, fallback) : fallback;
    if (std::isfinite(value)) return value;
    if (reported && !*reported) {
        *reported = true;
        VQ_Log(1, "Device parameter '%s' is not a finite number; %g is used.", name, (double)fallback);
    }
    return fallback;
}

bool ParseCommandValue(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const float value = strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

double ReadCommandNumber(const char* text) {
    if (!text || !*text) return 0.0;
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (end == text || !std::isfinite(value) || !std::isfinite((float)value)) return 0.0;
    return value;
}

}  // namespace DeviceParameters
