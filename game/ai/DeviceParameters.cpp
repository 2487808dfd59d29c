/*
 * Declares default values for placed devices, reads them back within limits, and checks the paths
 * and command texts that come from data. The Declare functions add a value just where the name is
 * free; the readers never write to the store and replace unusable numbers with a fallback or a
 * limit. ReadFloatInRange builds on ReadFiniteFloat, and both tell of a replaced value through
 * ReportDevice, whose counter is shared by all devices and limits the log.
 */
#include "ai/DeviceParameters.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"

namespace DeviceParameters {

// The name alone decides: an existing value of another type also stops the declaration, and its
// value and flags stay as they are. The three functions below work the same way.
void DeclareBoolean(KeyValueStore* store, const char* name, bool value) {
    if (!store || store->Find(name)) return;
    // The flag is set on the value just created, and skipped when the store returns none.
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

void DeclareInteger(KeyValueStore* store, const char* name, int value) {
    if (!store || store->Find(name)) return;
    if (KeyValue* declared = store->SetInteger(name, value)) declared->SetFlag(KeyValue::kFlagSaved, 1);
}

// An integer value wins; the float is looked at when there is no integer of that name. The cut
// goes towards zero: 7.9 gives 7 and -7.9 gives -7.
int ReadInteger(const KeyValueStore* store, const char* name, int fallback) {
    if (!store) return fallback;
    if (const KeyValueInteger* whole = store->FindInteger(name)) return whole->value;
    const KeyValueFloat* number = store->FindFloat(name);
    if (!number || !std::isfinite(number->value)) return fallback;
    // Converting a float outside the int range is undefined in C++, so the limits come before the
    // cast. 2147483520 is the largest float below 2^31; it and everything above give 2147483647.
    if (number->value >= 2147483520.0f) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 itself does not fit an int.
    if (number->value <= -2147483648.0f) return -2147483647 - 1;
    return (int)number->value;
}

bool IsAcceptableDataPath(const char* path, const char* extension) {
    if (!path) return false;
    const size_t n = strlen(path);
    const size_t e = extension ? strlen(extension) : 0;
    // Something must stand before the extension: ".xml" alone has n = 4 and e = 4 and is refused.
    // This also keeps path + n - e inside the string on the next line.
    if (n <= e || n > 255) return false;
    if (extension && strcmp(path + n - e, extension) != 0) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    // Two dots are refused anywhere, even inside a name such as "a..b.xml".
    if (strchr(path, ':') || strchr(path, '\\') || strstr(path, "..")) return false;
    for (size_t i = 0; i < n; ++i)
        if ((unsigned char)path[i] < 0x20) return false;
    // Bytes from 0x80 up pass, since the cast to unsigned keeps them from counting as negative.
    return true;
}

namespace {
const char* KindOf(const Actor* device) {
    return device && device->parameters.ai ? device->parameters.ai->name.Get() : "Device";
}
}  // namespace

// A null store gives the fallback without a report.
float ReadFiniteFloat(const Actor* device, const KeyValueStore* store, const char* name, float fallback) {
    const float value = store ? store->GetFloat(name, fallback) : fallback;
    if (std::isfinite(value)) return value;
    ReportDevice(device, KindOf(device), "parameter '%s' is not a finite number; %g is used.", name, (double)fallback);
    return fallback;
}

float ReadFloatInRange(const Actor* device, const KeyValueStore* store, const char* name, float fallback, float low,
                       float high) {
    // The value is finite from here on. The fallback goes through the range test as well, so one
    // outside the range is clamped and reported too.
    const float value = ReadFiniteFloat(device, store, name, fallback);
    if (value >= low && value <= high) return value;
    const float clamped = value < low ? low : high;
    ReportDevice(device, KindOf(device), "parameter '%s' %g is outside %g..%g; %g is used.", name, (double)value,
                 (double)low, (double)high, (double)clamped);
    return clamped;
}

// The whole text must be used up: "1x" and "1 " fail. On failure *out keeps its old value.
bool ParseCommandValue(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const float value = strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// Unlike ParseCommandValue, text after the number is ignored: "7.9abc" gives 7.9.
double ReadCommandNumber(const char* text) {
    if (!text || !*text) return 0.0;
    char* end = nullptr;
    const double value = strtod(text, &end);
    // 1e99 is finite as a double but not as a float, hence the second test.
    if (end == text || !std::isfinite(value) || !std::isfinite((float)value)) return 0.0;
    return value;
}

bool IsSpawnerType(const ActorType* type) {
    const ActorAI* ai = type ? type->parameters.ai : nullptr;
    return ai && (ai->name == "EnemyGenerator" || ai->name == "TrafficSpawner");
}

void ReportDevice(const Actor* device, const char* prefix, const char* format, ...) {
    // Bounds a hostile stage of thousands of broken devices; ordinary faults stay far below.
    static const int kMaxReports = 1000;
    static std::atomic<int> s_reports{0};
    // fetch_add returns the count before this call, so 0 to 999 are printed, exactly one call gets
    // 1000 and prints the closing line, and later ones are silent.
    const int n = s_reports.fetch_add(1);
    if (n > kMaxReports) return;
    if (n == kMaxReports) {
        VQ_Log(1, "%s: more devices with faults; no more are reported.", prefix ? prefix : "Device");
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters and the terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VQ_Log(1, "%s '%.100s' (%d): %s", prefix ? prefix : "Device", device ? device->id.Get() : "",
           device ? device->reference_number : 0, text);
}

}  // namespace DeviceParameters
