#pragma once
// Named, typed values that designers attach to stage objects, the stage, actor types and path
// points. Eleven types, each with a text form in both directions; the store that holds them is
// KeyValueStore.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"
#include "stage/StageObject.h"

struct vq_bitmap_t;
struct vq_sound_t;
class ActorType;
class ParticleEffect;
class KeyValueStore;

enum KeyValueType {
    KEY_VALUE_INVALID = 0,
    KEY_VALUE_BOOLEAN = 1,
    KEY_VALUE_FLOAT = 2,
    KEY_VALUE_INTEGER = 3,
    KEY_VALUE_STRING = 4,
    KEY_VALUE_STAGE_OBJECT_REFERENCE = 5,
    KEY_VALUE_BITMAP = 6,
    KEY_VALUE_SOUND = 7,
    KEY_VALUE_ACTOR_TYPE = 8,
    KEY_VALUE_PARTICLE_EFFECT = 9,
    KEY_VALUE_POSITION = 10,
    KEY_VALUE_PATH = 11,
};

class KeyValue {
public:
    static const int kNumberOfTypes = 11;
    // Bit of the flags: a declared parameter, written to the stage file.
    static const int32_t kFlagSaved = 1;

    virtual nString ToString() const = 0;
    virtual void FromString(const char* text) = 0;
    virtual KeyValue* Clone() const = 0;
    virtual ~KeyValue() {}

    const nString& GetName() const { return name_; }
    void SetName(const char* name);
    int32_t GetType() const { return type_; }
    int32_t GetFlags() const { return flags_; }
    KeyValue* SetFlag(int32_t bits, int on);
    bool HasFlag(int32_t bits) const { return (flags_ & bits) != 0; }
    const char* GetTypeName() const { return TypeToString(type_); }

    static const char* TypeToString(int32_t type);
    static int32_t TypeFromString(const char* text);
    static bool IsValidName(const char* text);
    // Whether the text is a whole value of the type: BOOLEAN "true" or "false", FLOAT a number
    // finite as a float, INTEGER a whole number within 32 bits; every other type takes any text.
    // (FromString is lenient: "abc" gives 0.)
    static bool ReadsAs(int32_t type, const char* text);
    // A new value of a type with its default value; null outside 1..11.
    static KeyValue* Create(int32_t type, const char* name);
    // Copy of the known names of a type (developer mode fills them; the editor offers them).
    static nArray<nString> GetKnownNames(int32_t type);
    static void FreeKnownNames();
    void RegisterKnownName() const;

protected:
    KeyValue(int32_t type, const char* name);
    // Clone's common part: name (registered again) and flags.
    template <class T>
    T* CloneBase() const {
        T* copy = new T(name_.Get());
        copy->flags_ = flags_;
        return copy;
    }

    nString name_;
    int32_t type_;
    int32_t flags_;
};

class KeyValueBoolean : public KeyValue {
public:
    explicit KeyValueBoolean(const char* name) : KeyValue(KEY_VALUE_BOOLEAN, name), value(0) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    uint8_t value;
};

class KeyValueFloat : public KeyValue {
public:
    explicit KeyValueFloat(const char* name) : KeyValue(KEY_VALUE_FLOAT, name), value(0.0f) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    float value;
};

class KeyValueInteger : public KeyValue {
public:
    explicit KeyValueInteger(const char* name) : KeyValue(KEY_VALUE_INTEGER, name), value(0) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    int32_t value;
};

class KeyValueString : public KeyValue {
public:
    explicit KeyValueString(const char* name) : KeyValue(KEY_VALUE_STRING, name) {}
    nString ToString() const override { return value; }
    void FromString(const char* text) override { value = text ? text : ""; }
    KeyValue* Clone() const override;
    nString value;
};

class KeyValueStageObjectReference : public KeyValue {
public:
    explicit KeyValueStageObjectReference(const char* name, StageObject* object = nullptr)
        : KeyValue(KEY_VALUE_STAGE_OBJECT_REFERENCE, name), pending_reference(0) {
        handle.Set(object);
    }
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    void Set(StageObject* object) { handle.Set(object); }
    StageObject* Get() const { return handle.Get(); }

    StageObjectHandle handle;
    // Reference number read from a stage file, resolved by the stage loader.
    int32_t pending_reference;
};

// Resource values hold a pointer they do not own. While the service behind them is absent the
// text given is kept, so that a stage saved meanwhile keeps its names.
class KeyValueBitmap : public KeyValue {
public:
    explicit KeyValueBitmap(const char* name) : KeyValue(KEY_VALUE_BITMAP, name), value(nullptr) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    vq_bitmap_t* value;
    nString unresolved;
};

class KeyValueSound : public KeyValue {
public:
    explicit KeyValueSound(const char* name) : KeyValue(KEY_VALUE_SOUND, name), value(nullptr) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    vq_sound_t* value;
    nString unresolved;
};

class KeyValueActorType : public KeyValue {
public:
    explicit KeyValueActorType(const char* name) : KeyValue(KEY_VALUE_ACTOR_TYPE, name), value(nullptr) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    ActorType* value;
    nString unresolved;
};

class KeyValueParticleEffect : public KeyValue {
public:
    explicit KeyValueParticleEffect(const char* name) : KeyValue(KEY_VALUE_PARTICLE_EFFECT, name), value(nullptr) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    ParticleEffect* value;
    nString unresolved;
};

class KeyValuePosition : public KeyValue {
public:
    explicit KeyValuePosition(const char* name) : KeyValue(KEY_VALUE_POSITION, name), x(0), y(0), z(0) {}
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;
    float x, y, z;
};

struct KeyValuePathPoint {
    KeyValueStore* keyValues;  // owned, may be null
    float x, y, z;

    KeyValuePathPoint() : keyValues(nullptr), x(0), y(0), z(0) {}
    void ClearKeyValues();
};

class KeyValuePath : public KeyValue {
public:
    explicit KeyValuePath(const char* name) : KeyValue(KEY_VALUE_PATH, name) {}
    // Copies the points with deep copies of their stores.
    KeyValuePath(const char* name, const nArray<KeyValuePathPoint>& initial);
    ~KeyValuePath() override { ClearPoints(); }
    nString ToString() const override;
    void FromString(const char* text) override;
    KeyValue* Clone() const override;

    void ReservePoints(int count);
    void ClearPoints();
    static void ParsePoint(KeyValuePathPoint* point, const char* text);
    static nString PointToString(const KeyValuePathPoint& point);

    nArray<KeyValuePathPoint> points;
};

// Reads one comma-separated coordinate of a text: field index 0..2, at most 511 characters (a
// longer or missing field reads 0). A field that is not a finite number reads 0 and is reported.
float KeyValue_ParseCoordinate(const char* text, int field);
