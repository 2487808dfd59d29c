#pragma once
// The parameters of placed devices: declared in CreateState with their defaults and the saved flag
// (the stage editor shows them and stage files keep them) unless the actor already has them, and
// read at game start. Commands' values are read strictly.
class KeyValueStore;

namespace DeviceParameters {
void DeclareBoolean(KeyValueStore* store, const char* name, bool value);
void DeclareFloat(KeyValueStore* store, const char* name, float value);
void DeclareString(KeyValueStore* store, const char* name, const char* value);
// The float of that name; NaN or infinite takes the default, reported once per device kind (the
// `reported` flag belongs to the caller).
float ReadFiniteFloat(const KeyValueStore* store, const char* name, float fallback, bool* reported);
// A command value that is a whole finite number ("1", "-1", "0.5"); false for null, "", "nan", "abc".
bool ParseCommandValue(const char* text, float* out);
// A command value read as a double ("7.9", "-1e3"); null, unreadable text and values that are not
// finite as floats ("nan", "1e99") give 0.
double ReadCommandNumber(const char* text);
}  // namespace DeviceParameters
