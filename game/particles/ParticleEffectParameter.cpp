// Parsing and formatting of the effect parameters. Numbers are read and written on the C locale's
// rules whatever LC_NUMERIC says, so effect files mean the same on every machine.
#include "particles/ParticleEffectParameter.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "audio/vq_sound.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "graphics/Fonts.h"
#include "render/Model.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"

namespace {

// Size of the buffer each part is copied through, terminator included. A part of 511 bytes is
// kept; one of 512 or more is read as empty.
const int kLongestPart = 512;
// The most entries a resource list takes.
const int kLongestList = 256;

// Created on the first call and kept for the life of the process. AppendNumbers and
// ParameterToFloat share it, so nobody may free it.
locale_t CLocale() {
    static locale_t s_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return s_locale;
}

// "%g" of each value joined by the separator, on the C locale.
void AppendNumbers(nString* out, const float* values, int count, char separator) {
    // snprintf takes no locale argument, so the calling thread's locale is switched around the
    // loop. The previous one must be put back on every way out, or the thread would go on
    // formatting under C rules.
    locale_t previous = uselocale(CLocale());
    for (int i = 0; i < count; ++i) {
        char text[64];
        // Six significant digits are kept, so writing and reading back can round: 1234567 comes
        // out as 1.23457e+06.
        snprintf(text, sizeof(text), "%g", (double)values[i]);
        if (i) {
            char separatorText[2] = {separator, 0};
            out->Append(separatorText);
        }
        out->Append(text);
    }
    uselocale(previous);
}

// The text must not be null; the Parse methods test for that before counting.
int CountChar(const char* text, char c) {
    int n = 0;
    for (const char* p = text; *p; ++p) n += *p == c;
    return n;
}

// x, y, z from a text of comma-separated parts (missing parts read 0).
void ReadVector(const char* text, float out[3]) {
    nArray<nString> parts;
    int n = SplitParameterText(text, ',', &parts);
    // Parts after the third are ignored. The number of parts is not checked here, so a caller that
    // insists on three has to count the commas first.
    for (int i = 0; i < 3; ++i) out[i] = i < n ? ParameterToFloat(parts[i].Get()) : 0.0f;
}

}  // namespace

// Always yields one part more than there are separators, with nothing trimmed: "1,,2" gives "1",
// "" and "2", and an empty text gives one empty part. Only a null text gives none, so callers with
// a non-null text may use the first part unchecked.
int SplitParameterText(const char* text, char separator, nArray<nString>* parts) {
    parts->Clear();
    if (!text) return 0;
    const char* start = text;
    for (;;) {
        const char* end = strchr(start, separator);
        size_t length = end ? (size_t)(end - start) : strlen(start);
        nString part;
        // An overlong part is still added, as an empty string, so the parts after it keep their
        // positions.
        if (length < (size_t)kLongestPart) {
            char buffer[kLongestPart];
            memcpy(buffer, start, length);
            buffer[length] = 0;
            part.Set(buffer);
        }
        parts->Add(part);
        if (!end) break;
        // After a trailing separator this points at the terminator, and the next pass adds a last
        // empty part: "a;" gives "a" and "".
        start = end + 1;
    }
    return parts->Count();
}

float ParameterToFloat(const char* text) {
    if (!text) return 0.0f;
    // Reads the leading number and ignores what follows, so "1.5abc" is 1.5 and a text without a
    // number is 0.
    double value = strtod_l(text, nullptr, CLocale());
    // Past float's range counts as infinite.
    if (!std::isfinite((float)value)) {
        // Reached by "inf" and "nan", which strtod accepts, as well as by values such as 1e39.
        VQ_Log(1, "Effect parameter number '%s' is not finite; 0 is used.", text);
        return 0.0f;
    }
    return (float)value;
}

int32_t ParameterToInt(const char* text) {
    if (!text) return 0;
    // Reads decimal digits up to the first other character, so "3.7" is 3. The wider type lets the
    // range be tested before narrowing: "5000000000" becomes 2147483647 instead of wrapping.
    long long v = strtoll(text, nullptr, 10);
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return (int32_t)(-2147483647LL - 1);
    return (int32_t)v;
}

// Returns false so that a Parse can report and refuse in one statement. Each caller does so before
// it changes anything, which leaves the former value and is_set as they were.
bool ParticleEffectParameter::Fail() {
    VQ_Popup(1, "Expecting %s parameter for '%s'", format, name);
    return false;
}

bool ParticleEffectParameterBoolean::Parse(const char* text) {
    // Only these three spellings are true. Everything else, including "True" and null, is false
    // and still counts as set; this Parse never refuses.
    value = text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
    is_set = true;
    return true;
}

nString ParticleEffectParameterBoolean::Format() const { return nString(value ? "true" : "false"); }

bool ParticleEffectParameterVector3::Parse(const char* text) {
    // Exactly three parts are required, so "1,2" is refused here rather than filled up with 0.
    if (!text || CountChar(text, ',') != 2) return Fail();
    float v[3];
    ReadVector(text, v);
    x = v[0];
    y = v[1];
    z = v[2];
    is_set = true;
    return true;
}

nString ParticleEffectParameterVector3::Format() const {
    nString out;
    float v[3] = {x, y, z};
    AppendNumbers(&out, v, 3, ',');
    return out;
}

bool ParticleEffectParameterVector3Range::Parse(const char* text) {
    if (!text) return Fail();
    // Two forms are accepted: "0,0,0;1,2,3" gives the two ends, and a single "1,2,3" is used for
    // both.
    int semicolons = CountChar(text, ';');
    if (semicolons == 1) {
        nArray<nString> parts;
        SplitParameterText(text, ';', &parts);
        // Commas are not counted in this form, so "1,2;3,4,5" gives a minimum of 1,2,0.
        ReadVector(parts[0].Get(), minimum);
        ReadVector(parts[1].Get(), maximum);
    } else if (semicolons == 0 && CountChar(text, ',') == 2) {
        ReadVector(text, minimum);
        memcpy(maximum, minimum, sizeof(maximum));
    } else {
        return Fail();
    }
    is_set = true;
    return true;
}

nString ParticleEffectParameterVector3Range::Format() const {
    nString out;
    AppendNumbers(&out, minimum, 3, ',');
    // Equal ends are written as one vector, which Parse copies back into both. The comparison is
    // exact, so ends that differ slightly are written in full.
    if (!(minimum[0] == maximum[0] && minimum[1] == maximum[1] && minimum[2] == maximum[2])) {
        out.Append(";");
        AppendNumbers(&out, maximum, 3, ',');
    }
    return out;
}

// More lenient than the float range: it never refuses. Null or empty text gives 0 to 0, "5" gives
// 5 to 5, "3;7" gives 3 to 7, and parts after the second are ignored. The ends are stored as
// given, without ordering them.
bool ParticleEffectParameterIntegerRange::Parse(const char* text) {
    is_set = true;
    if (!text) {
        min = max = 0;
        return true;
    }
    if (!*text || strchr(text, ';')) {
        nArray<nString> parts;
        int n = SplitParameterText(text, ';', &parts);
        min = ParameterToInt(parts[0].Get());
        // An empty text has just one part, so the second is read only when it exists.
        max = n > 1 ? ParameterToInt(parts[1].Get()) : 0;
        return true;
    }
    min = max = ParameterToInt(text);
    return true;
}

nString ParticleEffectParameterIntegerRange::Format() const {
    return min == max ? nString::CreateFormatted("%d", (int)min)
                      : nString::CreateFormatted("%d;%d", (int)min, (int)max);
}

bool ParticleEffectParameterFloatRange::Parse(const char* text) {
    // Unlike the integer range, an empty text or a second semicolon is refused with a message.
    if (!text || !*text) return Fail();
    int semicolons = CountChar(text, ';');
    if (semicolons > 1) return Fail();
    if (semicolons == 0) {
        min = max = ParameterToFloat(text);
    } else {
        nArray<nString> parts;
        SplitParameterText(text, ';', &parts);
        min = ParameterToFloat(parts[0].Get());
        max = ParameterToFloat(parts[1].Get());
    }
    is_set = true;
    return true;
}

nString ParticleEffectParameterFloatRange::Format() const {
    nString out;
    float v[2] = {min, max};
    float d = min - max;
    // Ends less than a millionth apart are written as the minimum alone and read back as equal, so
    // a range from 0 to 0.0000005 becomes 0.
    AppendNumbers(&out, v, (d < 0.000001f && d > -0.000001f) ? 1 : 2, ';');
    return out;
}

ParticleEffectParameterEnum::ParticleEffectParameterEnum(const char* name, const char* description,
                                                         const char* valueNames, int32_t particleClass, bool alwaysSet)
    : ParticleEffectParameter(name, description, valueNames, particleClass, PARAMETER_ENUM, alwaysSet),
      value_names(valueNames),
      number_of_names(CountChar(valueNames, ',') + 1) {}

nString ParticleEffectParameterEnum::GetValueName(int32_t index) const {
    nArray<nString> names;
    int n = SplitParameterText(value_names, ',', &names);
    // An index outside the list gives an empty string.
    return index >= 0 && index < n ? names[index] : nString();
}

bool ParticleEffectParameterEnum::Parse(const char* text) {
    if (!text) return Fail();
    nArray<nString> names;
    int n = SplitParameterText(value_names, ',', &names);
    for (int i = 0; i < n; ++i)
        if (names[i] == text) {
            // The value is the name's position in the list: with "a,b,c", the text "b" gives 1.
            // Reordering the list therefore changes what stored numbers mean.
            value = i;
            is_set = true;
            return true;
        }
    return Fail();
}

nString ParticleEffectParameterEnum::Format() const { return GetValueName(value); }

bool ParticleEffectParameterFloatCurve::Parse(const char* text) {
    // An empty text is refused without a message, and the present keys stay.
    if (!text || !*text) return false;
    keys.Clear();
    is_set = true;
    nArray<nString> parts, values;
    int n = SplitParameterText(text, ';', &parts);
    for (int i = 0; i < n; ++i) {
        // The split clears the array first, so one array serves every key.
        int m = SplitParameterText(parts[i].Get(), ',', &values);
        FloatCurveKey key = {m > 0 ? ParameterToFloat(values[0].Get()) : 0.0f,
                             m > 1 ? ParameterToFloat(values[1].Get()) : 0.0f};
        // Keys are kept in text order, without sorting. "0,1;1,0" gives two keys, and a trailing
        // semicolon adds one more at 0,0.
        keys.Add(key);
    }
    return true;
}

nString ParticleEffectParameterFloatCurve::Format() const {
    nString out;
    // Semicolons part the keys and commas the numbers within one, as Parse expects. A curve
    // without keys gives an empty text, which Parse refuses.
    for (int i = 0; i < keys.Count(); ++i) {
        if (i) out.Append(";");
        float v[2] = {keys[i].time, keys[i].value};
        AppendNumbers(&out, v, 2, ',');
    }
    return out;
}

bool ParticleEffectParameterVector3Curve::Parse(const char* text) {
    if (!text || !*text) return false;
    keys.Clear();
    is_set = true;
    nArray<nString> parts, values;
    int n = SplitParameterText(text, ';', &parts);
    for (int i = 0; i < n; ++i) {
        int m = SplitParameterText(parts[i].Get(), ',', &values);
        float v[4];
        // The order is time, x, y, z, and missing numbers are 0: "0.5,1" is a key at 0.5 with
        // 1,0,0.
        for (int k = 0; k < 4; ++k) v[k] = k < m ? ParameterToFloat(values[k].Get()) : 0.0f;
        Vector3CurveKey key = {v[0], v[1], v[2], v[3]};
        keys.Add(key);
    }
    return true;
}

nString ParticleEffectParameterVector3Curve::Format() const {
    nString out;
    for (int i = 0; i < keys.Count(); ++i) {
        if (i) out.Append(";");
        float v[4] = {keys[i].time, keys[i].x, keys[i].y, keys[i].z};
        AppendNumbers(&out, v, 4, ',');
    }
    return out;
}

template <class T>
void ParticleEffectParameterList<T>::ReleaseItems() {
    // Each item is unloaded before the array is cleared, since the array holds the pointers needed
    // to release them.
    for (int i = 0; i < items.Count(); ++i) Unload(items[i]);
    items.Clear();
}

template <class T>
bool ParticleEffectParameterList<T>::Parse(const char* text) {
    // The old items go before the text is looked at, so a null or empty text empties the list and
    // leaves is_set unchanged.
    ReleaseItems();
    if (!text || !*text) return true;
    is_set = true;
    nArray<nString> parts;
    int n = SplitParameterText(text, ';', &parts);
    // Every entry is a resource load: a list is bounded like any count read from a file.
    if (n > kLongestList) {
        VQ_Log(1, "Parameter '%s' lists %d entries; the first %d are used.", name, n, kLongestList);
        n = kLongestList;
    }
    for (int i = 0; i < n; ++i) {
        // Each list type decides whether an empty part is skipped or passed to Load.
        if (parts[i].IsEmpty() && SkipsEmptyParts()) continue;
        // A null result is added too, so whoever walks the items must expect null entries.
        items.Add(Load(parts[i].Get()));
    }
    return true;
}

template <class T>
nString ParticleEffectParameterList<T>::Format() const {
    nString out;
    for (int i = 0; i < items.Count(); ++i) {
        if (i) out.Append(";");
        const char* itemName = NameOf(items[i]);
        // A nameless item is written as an empty part, its separator kept.
        out.Append(itemName ? itemName : "");
    }
    return out;
}

// The template bodies are in this source file, so each item type has to be instantiated here; a
// new one without its line would fail to link.
template class ParticleEffectParameterList<vq_bitmap_t*>;
template class ParticleEffectParameterList<vq_sound_t*>;
template class ParticleEffectParameterList<vq_font_t*>;
template class ParticleEffectParameterList<Model*>;
template class ParticleEffectParameterList<nString>;

vq_bitmap_t* ParticleEffectParameterBitmaps::Load(const char* part) const {
    // Without the graphics interface or its function the result is null, and the list then holds a
    // null entry.
    return vq && vq->graphics && vq->graphics->LoadBitmap ? vq->graphics->LoadBitmap(part, 4) : nullptr;
}
const char* ParticleEffectParameterBitmaps::NameOf(vq_bitmap_t* const& item) const { return item ? item->name : ""; }
void ParticleEffectParameterBitmaps::Unload(vq_bitmap_t*& item) const {
    if (item && vq && vq->graphics && vq->graphics->ReleaseBitmap) vq->graphics->ReleaseBitmap(item);
    // The item is passed by reference and cleared even when nothing could release it, so a second
    // Unload does nothing.
    item = nullptr;
}

vq_sound_t* ParticleEffectParameterSounds::Load(const char* part) const {
    return vq && vq->audio && vq->audio->LoadSound ? vq->audio->LoadSound(part) : nullptr;
}
const char* ParticleEffectParameterSounds::NameOf(vq_sound_t* const& item) const { return item ? item->name : ""; }
void ParticleEffectParameterSounds::Unload(vq_sound_t*& item) const {
    if (item && vq && vq->audio && vq->audio->ReleaseSound) vq->audio->ReleaseSound(item);
    item = nullptr;
}

vq_font_t* ParticleEffectParameterFonts::Load(const char* part) const {
    return vq && vq->graphics && vq->graphics->LoadFont ? vq->graphics->LoadFont(part) : nullptr;
}
const char* ParticleEffectParameterFonts::NameOf(vq_font_t* const& item) const { return item ? item->name : ""; }
void ParticleEffectParameterFonts::Unload(vq_font_t*& item) const {
    if (item && vq && vq->graphics && vq->graphics->ReleaseFont) vq->graphics->ReleaseFont(item);
    item = nullptr;
}

Model* ParticleEffectParameterModels::Load(const char* part) const {
    // Models go through their manager rather than the vq interface, and must be released through
    // it as well.
    return ModelManager::GetModel(ModelManager::Get(), part);
}
const char* ParticleEffectParameterModels::NameOf(Model* const& item) const { return item ? item->name.Get() : ""; }
void ParticleEffectParameterModels::Unload(Model*& item) const {
    if (item) ModelManager::ReleaseModel(ModelManager::Get(), item);
    item = nullptr;
}

bool ParticleEffectParameterParticleEffect::Parse(const char* text) {
    is_set = true;
    // The library's answer is stored unchecked and the parse succeeds whatever it is, so a null
    // text is the way to clear the effect.
    effect = text ? ParticleEffectLibrary::GetEffect(text) : nullptr;
    return true;
}

nString ParticleEffectParameterParticleEffect::Format() const {
    // With no effect, or an effect without a name, the text is empty.
    const char* effectName = effect ? World_GetParticleEffectName(effect) : nullptr;
    return nString(effectName ? effectName : "");
}
