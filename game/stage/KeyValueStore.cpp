/*
 * Owns a list of typed, named values and moves it to and from text. Lookups run through Find, a
 * linear scan, which the typed getters, the setters and Add share. Node attributes and node arrays
 * both end in ReadSavedValue, which overwrites a value or adds one and marks it saved; the
 * one-line string form has its own parser and goes straight to Add, where a name already present
 * is refused. WriteToString and ReadFromString must change together, because the reader undoes the
 * writer's escapes in reverse order. Values handed out still belong to the store and end with
 * Remove, Clear or its destructor.
 */
#include "stage/KeyValueStore.h"

#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"

namespace {

// Counted in characters without the terminator, so a buffer for a field needs one byte more.
const int kMaxStringField = 2047;

// Appends to out the text of one string-form field up to its closing quote, undoing the
// writer's escapes; false when the text ends first. p is left on the closing quote.
bool ReadQuotedValue(const char*& p, nString* out) {
    TextBuffer buffer;
    // An escaped quote does not end the loop, because the backslash branch consumes the character
    // after the backslash too.
    while (*p && *p != '"') {
        char c = *p++;
        if (c == '\\' && *p) {
            char e = *p++;
            switch (e) {
                case 'b':
                    c = '\b';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                // Taking both characters of a doubled backslash at once keeps literal text apart
                // from the escape below: \\x26 reads as a backslash followed by x26, not as '&'.
                case '"':
                case '\\':
                    c = e;
                    break;
                case 'x':
                    // p[1] is looked at only after p[0] matched, so a text that ends right after
                    // \x is not read past its terminator.
                    if (p[0] == '2' && p[1] == '6') {
                        c = '&';
                        p += 2;
                        break;
                    }
                    // any other escape stays as written
                    [[fallthrough]];
                default:
                    // For example \q yields two characters: the backslash here and the q through
                    // the shared append below.
                    buffer.AppendBytes("\\", 1);
                    c = e;
            }
        }
        buffer.AppendBytes(&c, 1);
        // Tested after the append, so 2047 characters pass and one more fails the field.
        if (buffer.length > kMaxStringField) return false;
    }
    if (*p != '"') return false;
    buffer.AppendBytes("", 1);
    *out = buffer.data ? buffer.data : "";
    return true;
}

// Text up to (not including) the stop character; false when the text ends first or the field
// is too long.
bool ReadUntil(const char*& p, char stop, nString* out) {
    const char* start = p;
    while (*p && *p != stop) ++p;
    // A field of exactly 2047 characters passes and fills the array up to index 2046, which leaves
    // the last slot for the terminator.
    if (*p != stop || p - start > kMaxStringField) return false;
    char field[kMaxStringField + 1];
    memcpy(field, start, (size_t)(p - start));
    field[p - start] = 0;
    *out = field;
    return true;
}

// "&SC&" back to ";" and "&Q&" back to a double quote in one pass from the left: a marker that
// ends where another begins ("&Q&SC&Q&" for the text "SC" in quotes) is then never misread.
nString DecodeMarkers(const char* text) {
    TextBuffer buffer;
    for (const char* p = text; *p;) {
        if (strncmp(p, "&SC&", 4) == 0) {
            buffer.AppendBytes(";", 1);
            p += 4;
        } else if (strncmp(p, "&Q&", 3) == 0) {
            buffer.AppendBytes("\"", 1);
            p += 3;
        } else {
            // An '&' that starts neither marker is copied like any other character.
            buffer.AppendBytes(p++, 1);
        }
    }
    // nString takes a C string, so the bytes need their terminator first.
    buffer.AppendBytes("", 1);
    return nString(buffer.data);
}

}  // namespace

// An empty name finds nothing, because unnamed values are skipped and the first characters must
// agree. Several unnamed values can therefore sit in one store without counting as duplicates.
KeyValue* KeyValueStore::Find(const char* name) const {
    if (!name) return nullptr;
    // The first characters first: the engine's settings are looked up by name every step, and most
    // names differ there (a full compare of each was a twentieth of a stepped stage's time).
    for (int i = 0; i < values_.Count(); ++i) {
        const nString& n = values_[i]->GetName();
        if (!n.IsEmpty() && n.Get()[0] == name[0] && n == name) return values_[i];
    }
    return nullptr;
}

// The type test is what makes the static_cast in the typed finders valid, so each of them must
// pass the constant that belongs to its class.
KeyValue* KeyValueStore::FindOfType(const char* name, int32_t type) const {
    KeyValue* value = Find(name);
    return value && value->GetType() == type ? value : nullptr;
}

KeyValueBoolean* KeyValueStore::FindBoolean(const char* name) const {
    return static_cast<KeyValueBoolean*>(FindOfType(name, KEY_VALUE_BOOLEAN));
}
KeyValueInteger* KeyValueStore::FindInteger(const char* name) const {
    return static_cast<KeyValueInteger*>(FindOfType(name, KEY_VALUE_INTEGER));
}
KeyValueFloat* KeyValueStore::FindFloat(const char* name) const {
    return static_cast<KeyValueFloat*>(FindOfType(name, KEY_VALUE_FLOAT));
}
KeyValueString* KeyValueStore::FindString(const char* name) const {
    return static_cast<KeyValueString*>(FindOfType(name, KEY_VALUE_STRING));
}
KeyValueStageObjectReference* KeyValueStore::FindStageObjectReference(const char* name) const {
    return static_cast<KeyValueStageObjectReference*>(FindOfType(name, KEY_VALUE_STAGE_OBJECT_REFERENCE));
}
KeyValueBitmap* KeyValueStore::FindBitmap(const char* name) const {
    return static_cast<KeyValueBitmap*>(FindOfType(name, KEY_VALUE_BITMAP));
}
KeyValuePosition* KeyValueStore::FindPosition(const char* name) const {
    return static_cast<KeyValuePosition*>(FindOfType(name, KEY_VALUE_POSITION));
}
KeyValuePath* KeyValueStore::FindPath(const char* name) const {
    return static_cast<KeyValuePath*>(FindOfType(name, KEY_VALUE_PATH));
}

// A value held under the name with another type counts as missing: the fallback is returned and
// nothing is converted.
bool KeyValueStore::GetBoolean(const char* name, bool fallback) const {
    KeyValueBoolean* value = FindBoolean(name);
    return value ? value->value != 0 : fallback;
}
float KeyValueStore::GetFloat(const char* name, float fallback) const {
    KeyValueFloat* value = FindFloat(name);
    return value ? value->value : fallback;
}
// The pointer comes from the stored string, so use or copy it before the value is changed or
// removed.
const char* KeyValueStore::GetString(const char* name, const char* fallback) const {
    KeyValueString* value = FindString(name);
    return value ? value->value.Get() : fallback;
}

namespace {
// The value of the name when it has the type; a new one appended when the name is free; null
// when another type holds the name.
template <class V>
V* SetterTarget(KeyValueStore* store, nArray<KeyValue*>* values, const char* name, int32_t type) {
    // A null name is never found, so such a call appends a new value each time.
    KeyValue* existing = store->Find(name);
    if (existing) return existing->GetType() == type ? static_cast<V*>(existing) : nullptr;
    // The type must belong to V, since the cast is not checked; from here on the list owns the
    // value.
    V* value = static_cast<V*>(KeyValue::Create(type, name));
    values->Add(value);
    return value;
}
}  // namespace

KeyValueBoolean* KeyValueStore::SetBoolean(const char* name, bool on) {
    KeyValueBoolean* value = SetterTarget<KeyValueBoolean>(this, &values_, name, KEY_VALUE_BOOLEAN);
    if (value) value->value = on ? 1 : 0;
    return value;
}
KeyValueInteger* KeyValueStore::SetInteger(const char* name, int32_t number) {
    KeyValueInteger* value = SetterTarget<KeyValueInteger>(this, &values_, name, KEY_VALUE_INTEGER);
    if (value) value->value = number;
    return value;
}
KeyValueFloat* KeyValueStore::SetFloat(const char* name, float number) {
    KeyValueFloat* value = SetterTarget<KeyValueFloat>(this, &values_, name, KEY_VALUE_FLOAT);
    if (value) value->value = number;
    return value;
}
KeyValueString* KeyValueStore::SetString(const char* name, const char* text) {
    KeyValueString* value = SetterTarget<KeyValueString>(this, &values_, name, KEY_VALUE_STRING);
    if (value) value->FromString(text);
    return value;
}
KeyValueStageObjectReference* KeyValueStore::SetStageObjectReference(const char* name, StageObject* object) {
    KeyValueStageObjectReference* value =
        SetterTarget<KeyValueStageObjectReference>(this, &values_, name, KEY_VALUE_STAGE_OBJECT_REFERENCE);
    if (value) value->Set(object);
    return value;
}
KeyValueBitmap* KeyValueStore::SetBitmap(const char* name, vq_bitmap_t* bitmap) {
    KeyValueBitmap* value = SetterTarget<KeyValueBitmap>(this, &values_, name, KEY_VALUE_BITMAP);
    if (value) {
        value->value = bitmap;
        value->unresolved.Clear();
    }
    return value;
}

KeyValue* KeyValueStore::Add(const char* name, int32_t type, const char* text) {
    if (name && Find(name)) {
        VQ_Popup(1, "KeyValue with key '%s' already exists.", name);
        return nullptr;
    }
    // A type that Create rejects ends here quietly, without the report a duplicate name gets.
    KeyValue* value = KeyValue::Create(type, name);
    if (!value) return nullptr;
    value->FromString(text);
    values_.Add(value);
    return value;
}

void KeyValueStore::Remove(KeyValue* value) {
    // The delete depends on the list having held the pointer, so a value of another store is left
    // alone.
    if (values_.Remove(value)) delete value;
}

void KeyValueStore::Clear() {
    for (int i = 0; i < values_.Count(); ++i) delete values_[i];
    values_.Clear();
}

void KeyValueStore::CopyFrom(const KeyValueStore* other) {
    // Copying a store onto itself has to stop here: with an unnamed value the merge loop would
    // append clones to the very list it is counting and not end.
    if (!other || other == this) return;
    // An empty store takes clones in order without lookups, so repeated names in the source
    // survive; the merge below would fold them into one.
    if (values_.IsEmpty()) {
        for (int i = 0; i < other->GetCount(); ++i) values_.Add(other->GetAt(i)->Clone());
        return;
    }
    for (int i = 0; i < other->GetCount(); ++i) {
        KeyValue* source = other->GetAt(i);
        // A named value that is already here keeps its own type and takes the source's text, so
        // differing types are converted through the string form. Unnamed values are appended as
        // clones.
        KeyValue* target = source->GetName().IsEmpty() ? nullptr : Find(source->GetName().Get());
        if (target)
            target->FromString(source->ToString().Get());
        else
            values_.Add(source->Clone());
    }
}

KeyValueStore* KeyValueStore::Clone(const KeyValueStore* other) {
    KeyValueStore* store = new KeyValueStore();
    store->CopyFrom(other);
    return store;
}

// XML attribute form.

void KeyValueStore::WriteXmlAttributes(TextBuffer* buffer) const {
    if (!buffer) return;
    // Unsaved values count too: with four values of which one is saved, that one is still followed
    // by a line break.
    bool lineBreaks = values_.Count() >= 4;
    for (int i = 0; i < values_.Count(); ++i) {
        const KeyValue* value = values_[i];
        if (!value->HasFlag(KeyValue::kFlagSaved)) continue;
        FormatAppend(buffer, "key_%s_%s=\"", value->GetTypeName(), value->GetName().Get());
        XML_AppendEscapedValue(buffer, value->ToString().Get(), VQ_XML_ESCAPE_GAME);
        FormatAppend(buffer, "\" %s", lineBreaks ? "\n " : "");
    }
}

// The type of a value already in the store wins over the one in the file: where an integer is
// declared and the file names a float, the text is tested and read as an integer. The value is
// changed in place, so pointers to it and its position in the list stay good.
void KeyValueStore::ReadSavedValue(const char* name, int32_t type, const char* text) {
    KeyValue* existing = Find(name);
    if (type == KEY_VALUE_STAGE_OBJECT_REFERENCE) {
        if (!existing) existing = Add(name, KEY_VALUE_STAGE_OBJECT_REFERENCE, nullptr);
        // A value of another type under the name keeps its own type and value.
        if (!existing || existing->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) return;
        // The number is kept as read and no object is looked up here. Text that does not start
        // with a number gives 0, as atoi does.
        static_cast<KeyValueStageObjectReference*>(existing)->pending_reference = text ? atoi(text) : 0;
        existing->SetFlag(KeyValue::kFlagSaved, 1);
        return;
    }
    // A text that is no value of the type (a device declared "countdown_timer" a float; the file
    // says "abc", "nan" or "1e30" for an integer) is not coerced to 0 or 1: the value keeps what it
    // has, the device's default.
    const int32_t target = existing ? existing->GetType() : type;
    // The test has to come before FromString, which would already have replaced the old value.
    if (text && !KeyValue::ReadsAs(target, text)) {
        if (!existing) existing = Add(name, type, nullptr);
        if (!existing) return;
        VQ_Log(1, "Key value '%s': '%.64s' is no %s; %s is kept.", name ? name : "", text,
               KeyValue::TypeToString(target), existing->ToString().Get());
        existing->SetFlag(KeyValue::kFlagSaved, 1);
        return;
    }
    if (existing) {
        existing->FromString(text);
        existing->SetFlag(KeyValue::kFlagSaved, 1);
        return;
    }
    KeyValue* added = Add(name, type, text);
    if (added) added->SetFlag(KeyValue::kFlagSaved, 1);
}

void KeyValueStore::ReadXmlAttributes(const DMNode* node) {
    if (!node) return;
    for (int i = 0; i < node->pairs.Count(); ++i) {
        const char* key = node->pairs[i].key;
        if (!key || strncmp(key, "key_", 4) != 0) continue;
        const char* rest = key + 4;
        int32_t type = -1;
        size_t typeLength = 0;
        // Matches by prefix and stops at the first hit, so the order of the type numbers decides
        // if one type name begins another. typeLength keeps the length of the matched name: in
        // "key_<TYPE>_speed" the name then starts typeLength + 1 characters into rest.
        for (int t = 0; t <= KeyValue::kNumberOfTypes; ++t) {
            const char* typeName = KeyValue::TypeToString(t);
            typeLength = strlen(typeName);
            if (strncmp(rest, typeName, typeLength) == 0) {
                type = t;
                break;
            }
        }
        // The separator is skipped unchecked; a key that ends at the type name has no name.
        const char* name = type > 0 && rest[typeLength] ? rest + typeLength + 1 : nullptr;
        // Type 0 is refused just like no match (-1), and a bad key does not stop the remaining
        // ones from being read.
        if (type <= 0 || !name || !*name) {
            VQ_Popup(1, "Invalid key value type in node with id '%s'", node->id ? node->id : "");
            continue;
        }
        ReadSavedValue(name, type, node->pairs[i].value);
    }
}

void KeyValueStore::ReadXmlArray(const DMArray* array) {
    if (!array) return;
    for (int i = 0; i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        if (!node) continue;
        int32_t type = KeyValue::TypeFromString(node->GetValue("type"));
        if (type == 0) {
            VQ_Popup(1, "Invalid key value type in node with id '%s' in array '%s'.", node->id ? node->id : "",
                     array->id ? array->id : "");
            continue;
        }
        // The node's id serves as the value's name. A second node with the same id goes to the
        // value the first one made instead of being refused as a duplicate.
        ReadSavedValue(node->id, type, node->GetValue("value"));
    }
}

// String form.

bool KeyValueStore::IsStoreString(const char* text) {
    if (!text) return false;
    size_t length = strlen(text);
    // The minimum of 3 leaves out "{}", which WriteToString gives for an empty store, so reading
    // that back returns without a report.
    return length >= 3 && text[0] == '{' && text[length - 1] == '}';
}

// The order of the replacements matters. The C escapes come first, because the backslash of \x26
// must not be escaped again; the two markers come last, because they bring in '&' themselves. The
// value a&b; becomes a\x26b; and then a\x26b&SC&, with &Q& standing for the quotes around it.
nString KeyValueStore::WriteToString() const {
    TextBuffer buffer;
    buffer.AppendBytes("{", 1);
    for (int i = 0; i < values_.Count(); ++i) {
        const KeyValue* value = values_[i];
        char* escaped = EscapeCString(value->ToString().Get());
        nString text(escaped ? escaped : "");
        free(escaped);
        // '&' would be taken for the start of "&SC&" or "&Q&" by the reader.
        text.Replace("&", "\\x26");
        FormatAppend(&buffer, "%s{%s,\"%s\",\"%s\"}", i > 0 ? "," : "", value->GetTypeName(), value->GetName().Get(),
                     text.Get());
    }
    // Two bytes: the brace and the terminator of the literal.
    buffer.AppendBytes("}", 2);
    nString result(buffer.data);
    result.Replace(";", "&SC&");
    result.Replace("\"", "&Q&");
    return result;
}

// Entries have the form {type,"name","value"}. Values read before a broken entry stay in the
// store. An entry whose name is taken, or whose type Create rejects, is dropped by Add and reading
// goes on with the next one.
void KeyValueStore::ReadFromString(const char* given) {
    if (!IsStoreString(given)) return;
    nString decoded = DecodeMarkers(given);
    // p points into decoded, which must therefore live as long as the loop. The +1 passes the
    // outer brace that IsStoreString has checked.
    const char* p = decoded.Get() + 1;
    for (;;) {
        if (*p == 0 || *p == '}') return;
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p != '{') break;
        ++p;
        nString type, name, value;
        if (!ReadUntil(p, ',', &type)) break;
        ++p;
        // Separators are tested just for the end of the text, so that p cannot step past the
        // terminator.
        if (!*p++) break;  // opening quote
        if (!ReadUntil(p, '"', &name)) break;
        ++p;
        if (!*p++) break;  // the comma after the name
        if (!*p++) break;  // opening quote
        // The value runs to its unescaped closing quote, so commas and braces inside it do not
        // split the entry.
        if (!ReadQuotedValue(p, &value)) break;
        ++p;
        // The name is validated here because Add does not do it.
        if (*p != '}' || type.IsEmpty() || !KeyValue::IsValidName(name.Get())) break;
        ++p;
        Add(name.Get(), KeyValue::TypeFromString(type.Get()), value.Get());
    }
    VQ_Popup(1, "Broken key value store string representation with string '%s'", given);
}
