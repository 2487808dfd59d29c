#pragma once
// Self-describing parameters of effect components: name, description, format, the particle class
// they apply to, their kind, whether they hold a value, and their value read from and written to
// text. Effect files, the help file and the effect editor work only through these.
#include <cstdint>

#include "core/nArray.h"
#include "core/nString.h"
#include "particles/ParticleCurves.h"

class Model;
class ParticleEffect;
struct vq_bitmap_t;
struct vq_font_t;
struct vq_sound_t;

enum ParticleEffectParameterKind {
    PARAMETER_BOOLEAN = 1,
    PARAMETER_VECTOR3 = 2,
    PARAMETER_VECTOR3_RANGE = 3,
    PARAMETER_INTEGER_RANGE = 4,
    PARAMETER_FLOAT_RANGE = 5,
    PARAMETER_ENUM = 6,
    PARAMETER_FLOAT_CURVE = 7,
    PARAMETER_VECTOR3_CURVE = 8,
    PARAMETER_BITMAPS = 10,
    PARAMETER_SOUNDS = 11,
    PARAMETER_FONTS = 12,
    PARAMETER_MODELS = 13,
    PARAMETER_STRINGS = 14,
    PARAMETER_PARTICLE_EFFECT = 15,
};

class ParticleEffectParameter {
public:
    ParticleEffectParameter(const char* name, const char* description, const char* format, int32_t particleClass,
                            int32_t kind, bool alwaysSet)
        : name(name),
          description(description),
          format(format),
          particle_class(particleClass),
          kind(kind),
          is_set(alwaysSet),
          always_set(alwaysSet) {}
    virtual ~ParticleEffectParameter() {}
    // True when the text was taken (value and is_set changed); a failure is reported and changes
    // nothing.
    virtual bool Parse(const char* text) = 0;
    // The value in the form Parse reads back; empty when there is nothing to write.
    virtual nString Format() const = 0;

    const char* name;
    const char* description;
    const char* format;
    int32_t particle_class;
    int32_t kind;
    bool is_set;
    bool always_set;

protected:
    bool Fail();
};

class ParticleEffectParameterBoolean : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    bool value = false;
};

class ParticleEffectParameterVector3 : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class ParticleEffectParameterVector3Range : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    float minimum[3] = {};
    float maximum[3] = {};
};

class ParticleEffectParameterIntegerRange : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    int32_t min = 0, max = 0;
};

class ParticleEffectParameterFloatRange : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    float min = 0.0f, max = 0.0f;
};

class ParticleEffectParameterEnum : public ParticleEffectParameter {
public:
    ParticleEffectParameterEnum(const char* name, const char* description, const char* valueNames,
                                int32_t particleClass, bool alwaysSet);
    bool Parse(const char* text) override;
    nString Format() const override;
    virtual nString GetValueName(int32_t index) const;
    const char* value_names;
    int32_t number_of_names;
    int32_t value = 0;
};

class ParticleEffectParameterFloatCurve : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    FloatCurve keys;
};

class ParticleEffectParameterVector3Curve : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    Vector3Curve keys;
};

// The lists of resources: every entry counts one reference in its service, given back when the
// list is parsed again or destroyed.
template <class T>
class ParticleEffectParameterList : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    nArray<T> items;

protected:
    virtual T Load(const char* part) const = 0;
    virtual const char* NameOf(const T& item) const = 0;
    virtual void Unload(T& item) const { (void)item; }
    // Empty parts are skipped rather than loaded under an empty name.
    virtual bool SkipsEmptyParts() const { return false; }
    void ReleaseItems();
};

class ParticleEffectParameterBitmaps : public ParticleEffectParameterList<vq_bitmap_t*> {
public:
    using ParticleEffectParameterList::ParticleEffectParameterList;
    // Here, not in the list's destructor: the release goes through this class's Unload.
    ~ParticleEffectParameterBitmaps() override { ReleaseItems(); }

protected:
    vq_bitmap_t* Load(const char* part) const override;
    const char* NameOf(vq_bitmap_t* const& item) const override;
    void Unload(vq_bitmap_t*& item) const override;
};

class ParticleEffectParameterSounds : public ParticleEffectParameterList<vq_sound_t*> {
public:
    using ParticleEffectParameterList::ParticleEffectParameterList;
    // Here, not in the list's destructor: the release goes through this class's Unload.
    ~ParticleEffectParameterSounds() override { ReleaseItems(); }

protected:
    vq_sound_t* Load(const char* part) const override;
    const char* NameOf(vq_sound_t* const& item) const override;
    void Unload(vq_sound_t*& item) const override;
};

class ParticleEffectParameterFonts : public ParticleEffectParameterList<vq_font_t*> {
public:
    using ParticleEffectParameterList::ParticleEffectParameterList;
    // Here, not in the list's destructor: the release goes through this class's Unload.
    ~ParticleEffectParameterFonts() override { ReleaseItems(); }

protected:
    vq_font_t* Load(const char* part) const override;
    const char* NameOf(vq_font_t* const& item) const override;
    void Unload(vq_font_t*& item) const override;
};

class ParticleEffectParameterModels : public ParticleEffectParameterList<Model*> {
public:
    using ParticleEffectParameterList::ParticleEffectParameterList;
    // Here, not in the list's destructor: the release goes through this class's Unload.
    ~ParticleEffectParameterModels() override { ReleaseItems(); }

protected:
    Model* Load(const char* part) const override;
    const char* NameOf(Model* const& item) const override;
    void Unload(Model*& item) const override;
    bool SkipsEmptyParts() const override { return true; }
};

class ParticleEffectParameterStrings : public ParticleEffectParameterList<nString> {
public:
    using ParticleEffectParameterList::ParticleEffectParameterList;

protected:
    nString Load(const char* part) const override { return nString(part); }
    const char* NameOf(const nString& item) const override { return item.Get(); }
};

class ParticleEffectParameterParticleEffect : public ParticleEffectParameter {
public:
    using ParticleEffectParameter::ParticleEffectParameter;
    bool Parse(const char* text) override;
    nString Format() const override;
    ParticleEffect* GetEffect() const { return effect; }
    ParticleEffect* effect = nullptr;
};

// Splits text at the separator into parts; a part of 512 characters or more reads as empty.
// Returns the number of parts (an empty text is one empty part).
int SplitParameterText(const char* text, char separator, nArray<nString>* parts);
// atof / atoi on the C locale's rules whatever LC_NUMERIC says; an empty text reads 0.
float ParameterToFloat(const char* text);
int32_t ParameterToInt(const char* text);
