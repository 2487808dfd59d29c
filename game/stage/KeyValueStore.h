#pragma once
// The ordered list of key values that a stage object, the stage, an actor type or a path point
// owns, with its three text forms: "key_<TYPE>_<name>" attributes of a stage-file node, an array
// of nodes (actor type files), and a one-line string form (inside path points).
#include "core/nArray.h"
#include "core/nString.h"
#include "stage/KeyValue.h"

struct TextBuffer;
class DMNode;
class DMArray;

class KeyValueStore {
public:
    KeyValueStore() {}
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;
    ~KeyValueStore() { Clear(); }

    // First value with the name (any type); null for a null name or none.
    KeyValue* Find(const char* name) const;
    // The first value with the name when it has the type; the search stops at the first name match.
    KeyValueBoolean* FindBoolean(const char* name) const;
    KeyValueInteger* FindInteger(const char* name) const;
    KeyValueFloat* FindFloat(const char* name) const;
    KeyValueString* FindString(const char* name) const;
    KeyValueStageObjectReference* FindStageObjectReference(const char* name) const;
    KeyValueBitmap* FindBitmap(const char* name) const;
    KeyValuePosition* FindPosition(const char* name) const;
    KeyValuePath* FindPath(const char* name) const;

    bool GetBoolean(const char* name, bool fallback) const;
    float GetFloat(const char* name, float fallback) const;
    const char* GetString(const char* name, const char* fallback) const;

    // Write into the value of that name, or append a new one; a name held by a value of another
    // type is left alone and null is returned.
    KeyValueBoolean* SetBoolean(const char* name, bool value);
    KeyValueInteger* SetInteger(const char* name, int32_t value);
    KeyValueFloat* SetFloat(const char* name, float value);
    KeyValueString* SetString(const char* name, const char* value);
    KeyValueStageObjectReference* SetStageObjectReference(const char* name, StageObject* object);
    KeyValueBitmap* SetBitmap(const char* name, vq_bitmap_t* bitmap);

    // A new value read from text; null for a duplicate name (reported) or a type outside 1..11.
    KeyValue* Add(const char* name, int32_t type, const char* text);
    int GetCount() const { return values_.Count(); }
    KeyValue* GetAt(int index) const { return values_[index]; }
    void Remove(KeyValue* value);
    void Clear();
    void CopyFrom(const KeyValueStore* other);
    static KeyValueStore* Clone(const KeyValueStore* other);

    // Saved values as attributes, escaped for the game's XML reader.
    void WriteXmlAttributes(TextBuffer* buffer) const;
    void ReadXmlAttributes(const DMNode* node);
    void ReadXmlArray(const DMArray* array);

    static bool IsStoreString(const char* text);
    nString WriteToString() const;
    void ReadFromString(const char* text);

private:
    KeyValue* FindOfType(const char* name, int32_t type) const;
    KeyValue* SetFromText(const char* name, int32_t type, const char* text);
    // Attribute and array readers: a value of the name takes the text by its own type (a
    // reference keeps it as a pending number); a missing one is added. Either gets the saved flag.
    // A text that does not read as the value's type (KeyValue::ReadsAs) leaves the value as it is
    // (a new one at its type's default), with a report.
    void ReadSavedValue(const char* name, int32_t type, const char* text);

    nArray<KeyValue*> values_;
};
