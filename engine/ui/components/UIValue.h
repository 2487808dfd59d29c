// Property descriptors: a UIValue binds a property name to one field of its component and
// converts the field to and from text (the developer property editor, and the shader filter and
// light components, reach fields by name through them). Each component owns its table.
#pragma once

#include <stdint.h>

#include "core/nString.h"

struct lua_State;
struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;
class UIComp;

enum UIValueKind : int32_t {
    UIVALUE_BOOLEAN = 0,
    UIVALUE_INTEGER = 1,
    UIVALUE_FLOAT = 2,
    UIVALUE_COLOR = 3,
    UIVALUE_STRING = 4,
    UIVALUE_ENUMERATION = 5,
    UIVALUE_BITMAP = 6,
    UIVALUE_FONT = 7,
    UIVALUE_SOUND = 8,
    UIVALUE_FX = 9,
    UIVALUE_MODEL = 10,
    UIVALUE_UICOMPONENT = 11,
};

// Bit 0 of the flag: read-only for the developer property editor.
enum { UIVALUE_FLAG_READ_ONLY = 1 };

class UIValue {
public:
    UIValue(const char* name, int32_t kind, void* member, int32_t flag = 0)
        : name(name), kind(kind), flag(flag), member(member) {}
    virtual ~UIValue() = default;
    // Converts the text (null: no text) and stores it in the member.
    virtual void FromString(const char* text) = 0;
    virtual nString ToString() = 0;
    // A Lua boolean as "1" or "0", else the value's text form (numbers and strings); no text
    // (nil, tables ...) stores nothing and answers false.
    virtual bool FromLuaValue(lua_State* state, int index);
    // Pushes nothing: a property read through a descriptor yields no value.
    virtual int ToLuaValue(lua_State* state);

    const char* name;  // static text
    int32_t kind;
    int32_t flag;
    void* member;
};

// Field k (from 0) of a comma-separated text into buffer (512 bytes): 1 present, 0 empty (also
// every field past the end of a text that ends with a comma), -1 missing (fewer commas
// otherwise, or longer than 511 characters).
int UIValueCommaField(const char* text, int k, char buffer[512]);
// The value of the text's leading decimal number (blanks, sign, digits, point, exponent), 0 for
// none or no text. Only decimal forms: "nan", "inf" and hexadecimal read as 0.
double UIValueParseNumber(const char* text);

class UIValueBoolean : public UIValue {
public:
    UIValueBoolean(const char* name, bool* member) : UIValue(name, UIVALUE_BOOLEAN, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

class UIValueInteger : public UIValue {
public:
    UIValueInteger(const char* name, int32_t* member) : UIValue(name, UIVALUE_INTEGER, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

// A number that does not fit a float (1e39) gives the field's default with one report.
class UIValueFloat : public UIValue {
public:
    UIValueFloat(const char* name, float* member, float default_value)
        : UIValue(name, UIVALUE_FLOAT, member), default_value(default_value) {}
    void FromString(const char* text) override;
    nString ToString() override;
    float default_value;
};

// Four floats r, g, b, a from the comma-separated fields: missing 1, empty 0.
class UIValueColor : public UIValue {
public:
    UIValueColor(const char* name, float* member) : UIValue(name, UIVALUE_COLOR, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

class UIValueString : public UIValue {
public:
    UIValueString(const char* name, nString* member) : UIValue(name, UIVALUE_STRING, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

// An index into a comma-separated entry list (case-sensitive; no match 0).
class UIValueEnumeration : public UIValue {
public:
    UIValueEnumeration(const char* name, int32_t* member, const char* entries, int32_t flag = 0)
        : UIValue(name, UIVALUE_ENUMERATION, member, flag), entries(entries) {}
    void FromString(const char* text) override;
    nString ToString() override;
    const char* entries;
};

// Resource kinds hold one reference each: FromString always drops the old one and takes a new one.
class UIValueBitmap : public UIValue {
public:
    UIValueBitmap(const char* name, vq_bitmap_t** member) : UIValue(name, UIVALUE_BITMAP, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

class UIValueFont : public UIValue {
public:
    UIValueFont(const char* name, vq_font_t** member) : UIValue(name, UIVALUE_FONT, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

class UIValueSound : public UIValue {
public:
    UIValueSound(const char* name, vq_sound_t** member) : UIValue(name, UIVALUE_SOUND, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

// A UI effect of the UI effect library: a text names the effect, loaded and cached on first use
// (UIFXLibrary::CacheFX); an empty text leaves the member as it is.
class UIValueFX : public UIValue {
public:
    UIValueFX(const char* name, void** member) : UIValue(name, UIVALUE_FX, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

// A shared model of the game, through the UI game hooks: one reference held, the old one given back.
class UIValueModel : public UIValue {
public:
    UIValueModel(const char* name, void** member) : UIValue(name, UIVALUE_MODEL, member) {}
    void FromString(const char* text) override;
    nString ToString() override;
};

// A component of the owner's UI set by name (none when missing). For the owner's parent field
// the owner itself and its descendants are refused, as by the `parent` property.
class UIValueUIComponent : public UIValue {
public:
    UIValueUIComponent(const char* name, UIComp** member, UIComp* owner)
        : UIValue(name, UIVALUE_UICOMPONENT, member), owner(owner) {}
    void FromString(const char* text) override;
    nString ToString() override;
    UIComp* owner;
};
