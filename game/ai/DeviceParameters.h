#pragma once
// The parameters of placed devices: declared in CreateState with their defaults and the saved flag
// (the stage editor shows them and stage files keep them) unless the actor already has them, and
// read at game start. Commands' values are read strictly.
class Actor;
class ActorType;
class KeyValueStore;

namespace DeviceParameters {
void DeclareBoolean(KeyValueStore* store, const char* name, bool value);
void DeclareFloat(KeyValueStore* store, const char* name, float value);
void DeclareString(KeyValueStore* store, const char* name, const char* value);
void DeclareInteger(KeyValueStore* store, const char* name, int value);
// The whole number of that name: an integer value, or a finite float value cut to an int and held
// within the int range; anything else gives the fallback.
int ReadInteger(const KeyValueStore* store, const char* name, int fallback);
// A data file named by stage or mod data: a relative path inside the packages ending in the
// extension (".xml"; null for any), without a scheme, drive, absolute start, ".." or control bytes.
bool IsAcceptableDataPath(const char* path, const char* extension);
// The float of that name; NaN or infinite takes the default, reported for that device.
float ReadFiniteFloat(const Actor* device, const KeyValueStore* store, const char* name, float fallback);
// The float of that name held within [low, high]: NaN or infinite takes the default, a value outside
// is clamped to the nearer end; either reported for that device.
float ReadFloatInRange(const Actor* device, const KeyValueStore* store, const char* name, float fallback, float low,
                       float high);
// A command value that is a whole finite number ("1", "-1", "0.5"); false for null, "", "nan", "abc".
bool ParseCommandValue(const char* text, float* out);
// A command value read as a double ("7.9", "-1e3"); null, unreadable text and values that are not
// finite as floats ("nan", "1e99") give 0.
double ReadCommandNumber(const char* text);
// True when actors of the type spawn actors themselves (an enemy generator, a traffic spawner): a
// spawner spawning spawners doubles without end, so spawners refuse such types.
bool IsSpawnerType(const ActorType* type);
// One line about one placed device: "<prefix> '<id>' (<reference>): <text>". Each device reports its
// own fault (one broken device never hides the next); past 1000 lines a run reports no more devices.
void ReportDevice(const Actor* device, const char* prefix, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}  // namespace DeviceParameters
