/*
 * Implements the typed values: how each type is created, named, read from text, written back and
 * cloned. Create picks the class for a type number, FromString fills it, and ToString gives a text
 * that FromString can take again. Numbers pass through shared helpers that turn bad input into 0
 * or a limit instead of failing. Resource types share three templates that keep either a found
 * pointer or the text that was not found. Paths own a key-value store per point and must free and
 * copy these by hand. In developer mode names are also collected in lists guarded by a mutex.
 */
#include "stage/KeyValue.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// Indexed by the KeyValueType number, so the order must match the enum. TypeFromString compares
// against these same strings, so renaming one stops texts with the old name from being recognised.
const char* const kTypeNames[] = {
    "INVALID", "BOOLEAN", "FLOAT",      "INTEGER",         "STRING",   "STAGE_OBJECT_REFERENCE",
    "BITMAP",  "SOUND",   "ACTOR_TYPE", "PARTICLE_EFFECT", "POSITION", "PATH"};

// The editor's suggestions; loader threads name values too, so the lists take a lock.
std::mutex s_knownMutex;
// One list per type number; the extra slot is for 0, which lets type_ serve as the index directly.
nArray<nString> s_knownNames[KeyValue::kNumberOfTypes + 1];

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_';
}

// A number read from key-value text; anything that is not finite as a float reads 0 with a report.
float FiniteFloat(const char* text) {
    // atof gives 0 for text without a number, which passes as a normal 0 without a report; "nan"
    // or "inf" reach the log line.
    float value = (float)atof(text);
    if (std::isfinite(value)) return value;
    VQ_Log(1, "Key value number '%.64s' is not a finite number; 0 is used.", text);
    return 0.0f;
}

int32_t SaturatedInteger(const char* text) {
    errno = 0;
    // strtoll stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives
    // 0. Values beyond 32 bits are clamped: "3000000000" becomes 2147483647.
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

}  // namespace

KeyValue::KeyValue(int32_t type, const char* name) : name_(name ? name : ""), type_(type), flags_(0) {
    RegisterKnownName();
}

void KeyValue::SetName(const char* name) {
    name_ = name ? name : "";
    // The new name is added to the suggestions; the old one stays in the list.
    RegisterKnownName();
}

KeyValue* KeyValue::SetFlag(int32_t bits, int on) {
    if (on)
        flags_ |= bits;
    else
        flags_ &= ~bits;
    // Returned so that calls can be chained onto Create or a further SetFlag.
    return this;
}

const char* KeyValue::TypeToString(int32_t type) {
    if (type < 1 || type > kNumberOfTypes) return kTypeNames[0];
    return kTypeNames[type];
}

int32_t KeyValue::TypeFromString(const char* text) {
    if (!text) return 0;
    // Starts at 1, so "INVALID" gives 0 just as an unknown text does. The comparison is
    // case-sensitive.
    for (int type = 1; type <= kNumberOfTypes; ++type) {
        if (strcmp(text, kTypeNames[type]) == 0) return type;
    }
    return 0;
}

bool KeyValue::IsValidName(const char* text) {
    if (!text || !*text) return false;
    if (!IsNameStart((unsigned char)text[0])) return false;
    for (const unsigned char* p = (const unsigned char*)text + 1; *p; ++p) {
        // Digits are allowed from the second character on: "a1" is valid, "1a" is not.
        if (!IsNameStart(*p) && !(*p >= '0' && *p <= '9')) return false;
    }
    return true;
}

bool KeyValue::ReadsAs(int32_t type, const char* text) {
    if (type != KEY_VALUE_BOOLEAN && type != KEY_VALUE_FLOAT && type != KEY_VALUE_INTEGER) return true;
    if (!text) return false;
    if (type == KEY_VALUE_BOOLEAN) return strcmp(text, "true") == 0 || strcmp(text, "false") == 0;
    char* end = nullptr;
    const double value = strtod(text, &end);
    // strtod leaves end at the start when it found no number, as for "abc" or an empty text.
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left after trailing blanks rejects the text: "7 " passes, "7x" does not.
    if (*end != '\0' || !std::isfinite(value)) return false;
    if (type == KEY_VALUE_FLOAT) return std::isfinite((float)value);
    // A double holds every 32-bit integer exactly, so these comparisons lose nothing; "2.5" fails
    // the floor test.
    return value == floor(value) && value >= (double)INT32_MIN && value <= (double)INT32_MAX;
}

// The caller owns the result. A new type needs a case here as well as its enum number, its entry
// in kTypeNames and a higher kNumberOfTypes.
KeyValue* KeyValue::Create(int32_t type, const char* name) {
    switch (type) {
        case KEY_VALUE_BOOLEAN:
            return new KeyValueBoolean(name);
        case KEY_VALUE_FLOAT:
            return new KeyValueFloat(name);
        case KEY_VALUE_INTEGER:
            return new KeyValueInteger(name);
        case KEY_VALUE_STRING:
            return new KeyValueString(name);
        case KEY_VALUE_STAGE_OBJECT_REFERENCE:
            return new KeyValueStageObjectReference(name);
        case KEY_VALUE_BITMAP:
            return new KeyValueBitmap(name);
        case KEY_VALUE_SOUND:
            return new KeyValueSound(name);
        case KEY_VALUE_ACTOR_TYPE:
            return new KeyValueActorType(name);
        case KEY_VALUE_PARTICLE_EFFECT:
            return new KeyValueParticleEffect(name);
        case KEY_VALUE_POSITION:
            return new KeyValuePosition(name);
        case KEY_VALUE_PATH:
            return new KeyValuePath(name);
        default:
            return nullptr;
    }
}

void KeyValue::RegisterKnownName() const {
    if (!VQ_IsDeveloperModeEnabled()) return;
    const char* name = name_.Get();
    // Names with these prefixes are never offered as suggestions.
    if (strncmp(name, "id_", 3) == 0 || strncmp(name, "new_", 4) == 0) return;
    if (type_ < 0 || type_ > kNumberOfTypes) return;
    std::lock_guard<std::mutex> lock(s_knownMutex);
    nArray<nString>& list = s_knownNames[type_];
    for (int i = 0; i < list.Count(); ++i) {
        // Already listed: a name appears once per type, however many values carry it.
        if (list[i] == name) return;
    }
    list.Add(nString(name));
}

nArray<nString> KeyValue::GetKnownNames(int32_t type) {
    std::lock_guard<std::mutex> lock(s_knownMutex);
    if (type < 0 || type > kNumberOfTypes) return nArray<nString>();
    // The copy is made while the lock is held, so the caller can walk it while other threads add
    // names.
    return s_knownNames[type];
}

void KeyValue::FreeKnownNames() {
    std::lock_guard<std::mutex> lock(s_knownMutex);
    for (auto& list : s_knownNames) list = nArray<nString>();
}

// Boolean, float, integer, string.

nString KeyValueBoolean::ToString() const { return nString(value ? "true" : "false"); }
// Only the exact text "true" sets it; "TRUE", "1" and null all give false.
void KeyValueBoolean::FromString(const char* text) { value = text && strcmp(text, "true") == 0; }
KeyValue* KeyValueBoolean::Clone() const {
    KeyValueBoolean* copy = CloneBase<KeyValueBoolean>();
    copy->value = value;
    return copy;
}

// %g writes six significant digits: 0.1234567 becomes "0.123457".
nString KeyValueFloat::ToString() const { return nString::CreateFormatted("%g", value); }
void KeyValueFloat::FromString(const char* text) { value = text ? FiniteFloat(text) : 0.0f; }
KeyValue* KeyValueFloat::Clone() const {
    KeyValueFloat* copy = CloneBase<KeyValueFloat>();
    copy->value = value;
    return copy;
}

nString KeyValueInteger::ToString() const { return nString::CreateFormatted("%d", value); }
void KeyValueInteger::FromString(const char* text) { value = text ? SaturatedInteger(text) : 0; }
KeyValue* KeyValueInteger::Clone() const {
    KeyValueInteger* copy = CloneBase<KeyValueInteger>();
    copy->value = value;
    return copy;
}

KeyValue* KeyValueString::Clone() const {
    KeyValueString* copy = CloneBase<KeyValueString>();
    copy->value = value;
    return copy;
}

// Stage-object reference.

nString KeyValueStageObjectReference::ToString() const {
    StageObject* object = handle.Get();
    // An empty reference is written as empty text, which FromString reads as reference 0.
    if (!object) return nString("");
    return nString::CreateFormatted("%d", object->reference_number);
}

void KeyValueStageObjectReference::FromString(const char* text) {
    int32_t reference = text ? SaturatedInteger(text) : 0;
    Stage* stage = Stage::Get();
    // The lookup happens at once in the current stage, so the object must already be there;
    // without a stage the handle is emptied. pending_reference is not touched.
    handle.Set(stage ? stage->GetStageObjectByReference(reference) : nullptr);
}

KeyValue* KeyValueStageObjectReference::Clone() const {
    KeyValueStageObjectReference* copy = CloneBase<KeyValueStageObjectReference>();
    copy->handle.Set(handle.Get());
    // Copied too, so that a clone taken before the reference is resolved still knows its number.
    copy->pending_reference = pending_reference;
    return copy;
}

// Resources: a found resource is named by its service; an unresolved text is kept as given.

namespace {
template <class V, class R>
void SetResource(V* value, const char* text, R* (*lookup)(const char*)) {
    // Both fields are reset first, so afterwards at most one is set: the pointer if the lookup
    // succeeded, otherwise the text.
    value->value = nullptr;
    value->unresolved.Clear();
    if (!text || !*text) return;
    value->value = lookup(text);
    if (!value->value) value->unresolved = text;
}

template <class V, class R>
nString ResourceText(const V* value, const char* (*name)(const R*)) {
    // A found resource is written under the name its service gives, which may differ from the text
    // it was read from.
    if (value->value) {
        const char* text = name(value->value);
        return nString(text ? text : "");
    }
    return value->unresolved;
}

template <class V>
KeyValue* CloneResource(const V* value, V* copy) {
    // Takes over the pointer without a new lookup, so original and clone refer to the same
    // resource.
    copy->value = value->value;
    copy->unresolved = value->unresolved;
    return copy;
}
}  // namespace

nString KeyValueBitmap::ToString() const { return ResourceText(this, &World_GetBitmapName); }
void KeyValueBitmap::FromString(const char* text) { SetResource(this, text, &World_GetBitmap); }
KeyValue* KeyValueBitmap::Clone() const { return CloneResource(this, CloneBase<KeyValueBitmap>()); }

nString KeyValueSound::ToString() const { return ResourceText(this, &World_GetSoundName); }
void KeyValueSound::FromString(const char* text) { SetResource(this, text, &World_GetSound); }
KeyValue* KeyValueSound::Clone() const { return CloneResource(this, CloneBase<KeyValueSound>()); }

nString KeyValueActorType::ToString() const { return ResourceText(this, &World_GetActorTypeName); }
void KeyValueActorType::FromString(const char* text) { SetResource(this, text, &World_GetActorType); }
KeyValue* KeyValueActorType::Clone() const { return CloneResource(this, CloneBase<KeyValueActorType>()); }

nString KeyValueParticleEffect::ToString() const { return ResourceText(this, &World_GetParticleEffectName); }
void KeyValueParticleEffect::FromString(const char* text) { SetResource(this, text, &World_GetParticleEffect); }
KeyValue* KeyValueParticleEffect::Clone() const { return CloneResource(this, CloneBase<KeyValueParticleEffect>()); }

// Position.

float KeyValue_ParseCoordinate(const char* text, int field) {
    if (!text) return 0.0f;
    const char* start = text;
    // Skips one comma per field: for "10,20,30" and field 1 start moves to "20,30", the next comma
    // ends the field, and "20" is converted.
    for (int i = 0; i < field; ++i) {
        start = strchr(start, ',');
        if (!start) return 0.0f;
        ++start;
    }
    const char* end = strchr(start, ',');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    // Each call has its own buffer: loader threads parse at the same time.
    char buffer[512];
    // Leaves room for the terminating zero: 511 characters fit, 512 read as 0.
    if (length >= sizeof buffer) return 0.0f;
    memcpy(buffer, start, length);
    buffer[length] = 0;
    return FiniteFloat(buffer);
}

nString KeyValuePosition::ToString() const { return nString::CreateFormatted("%g,%g,%g", x, y, z); }

void KeyValuePosition::FromString(const char* text) {
    x = KeyValue_ParseCoordinate(text, 0);
    y = KeyValue_ParseCoordinate(text, 1);
    z = KeyValue_ParseCoordinate(text, 2);
}

KeyValue* KeyValuePosition::Clone() const {
    KeyValuePosition* copy = CloneBase<KeyValuePosition>();
    copy->x = x;
    copy->y = y;
    copy->z = z;
    return copy;
}

// Path.

void KeyValuePathPoint::ClearKeyValues() {
    // A point has no destructor, so its store is freed only through this call. Copies of a point
    // share the pointer, and only one of them may clear it.
    if (!keyValues) return;
    keyValues->Clear();
    delete keyValues;
    keyValues = nullptr;
}

KeyValuePath::KeyValuePath(const char* name, const nArray<KeyValuePathPoint>& initial)
    : KeyValue(KEY_VALUE_PATH, name) {
    ReservePoints(initial.Count());
    for (int i = 0; i < initial.Count(); ++i) {
        // This plain copy still points at the source's store. The next line replaces it with a
        // clone; otherwise both paths would delete the same store.
        KeyValuePathPoint point = initial[i];
        point.keyValues = initial[i].keyValues ? KeyValueStore::Clone(initial[i].keyValues) : nullptr;
        points.Add(point);
    }
}

void KeyValuePath::ReservePoints(int count) {
    if (count <= points.Capacity()) return;
    // Grows by doubling, to at least count, with a minimum of 8, or 32 for the first allocation:
    // from 0 a count of 5 gives 32, and from 32 a count of 33 gives 64.
    int n = points.Capacity() * 2;
    if (n < count) n = count;
    if (n < 8) n = 8;
    if (points.Capacity() == 0 && n < 32) n = 32;
    points.SetCapacity(n);
}

void KeyValuePath::ClearPoints() {
    // The stores go first, because clearing the array alone would leak them.
    for (int i = 0; i < points.Count(); ++i) points[i].ClearKeyValues();
    points.Clear();
}

nString KeyValuePath::PointToString(const KeyValuePathPoint& point) {
    // Path coordinates are rounded to whole numbers, 12.6 to "13", unlike those of a position
    // value. A store that is not empty follows after a third comma.
    nString text = nString::CreateFormatted("%.0f,%.0f,%.0f", point.x, point.y, point.z);
    if (point.keyValues && point.keyValues->GetCount() > 0) {
        text.Append(",");
        text.Append(point.keyValues->WriteToString().Get());
    }
    return text;
}

nString KeyValuePath::ToString() const {
    TextBuffer buffer;
    for (int i = 0; i < points.Count(); ++i) {
        if (i > 0) buffer.AppendBytes(";", 1);
        nString point = PointToString(points[i]);
        buffer.AppendBytes(point.Get(), point.Length());
    }
    // Appends the terminating zero that the nString constructor below needs to find the end.
    buffer.AppendBytes("", 1);
    return nString(buffer.data ? buffer.data : "");
}

void KeyValuePath::ParsePoint(KeyValuePathPoint* point, const char* text) {
    if (!point || !text || !*text) return;
    point->x = KeyValue_ParseCoordinate(text, 0);
    point->y = KeyValue_ParseCoordinate(text, 1);
    point->z = KeyValue_ParseCoordinate(text, 2);
    const char* rest = text;
    // Moves past three commas to the text after z. With fewer commas rest becomes null and the
    // point gets coordinates only.
    for (int i = 0; i < 3 && rest; ++i) {
        rest = strchr(rest, ',');
        if (rest) ++rest;
    }
    if (!rest || !KeyValueStore::IsStoreString(rest)) return;
    // An existing store is emptied and used again, so a point can be parsed more than once without
    // leaking.
    if (point->keyValues)
        point->keyValues->Clear();
    else
        point->keyValues = new KeyValueStore();
    point->keyValues->ReadFromString(rest);
}

void KeyValuePath::FromString(const char* text) {
    ClearPoints();
    if (!text || !*text) return;
    // One field more than there are semicolons: "1,2,3;4,5,6" gives 2. A semicolon at the end
    // counts as well and adds a last point at the origin.
    int fields = 1;
    for (const char* p = text; *p; ++p) {
        if (*p == ';') ++fields;
    }
    if (fields != points.Capacity()) points.SetCapacity(fields);
    const char* start = text;
    for (int i = 0; i < fields; ++i) {
        const char* end = strchr(start, ';');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        KeyValuePathPoint point;
        // An empty or over-long field still makes a point, at the origin.
        if (length > 0 && length <= 4095) {
            char* copy = (char*)malloc(length + 1);
            if (copy) {
                memcpy(copy, start, length);
                copy[length] = 0;
                ParsePoint(&point, copy);
                free(copy);
            }
        }
        // The array's copy takes over the store that ParsePoint may have made; the local point
        // goes away without freeing it.
        points.Add(point);
        if (!end) break;
        start = end + 1;
    }
}

KeyValue* KeyValuePath::Clone() const {
    // Uses the constructor that deep-copies the points instead of CloneBase, so the flags have to
    // be copied separately.
    KeyValuePath* copy = new KeyValuePath(name_.Get(), points);
    copy->flags_ = flags_;
    return copy;
}
