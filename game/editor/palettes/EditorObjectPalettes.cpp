// The Add Objects tab's palettes: actor types, light and marker templates of "editor.xml", the two
// sound-source items and the camera.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "core/CoreServices.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "editor/palettes/EditorPaletteGraphics.h"
#include "editor/palettes/EditorPaletteSupport.h"
#include "editor/palettes/EditorPalettes.h"
#include "filesystem/FileSystemService.h"
#include "graphics/Bitmaps.h"
#include "framework/MirefallowCore.h"
#include "framework/MirefallowTaskQueue.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "stage/KeyValueStore.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

const char* const kEditorFile = "editor.xml";
// Radians per degree: the templates give angles in degrees, the objects hold radians, so 90
// becomes about 1.5708.
const float kDegrees = 0.017453292519943295f;
const float kMaximumRadius = 100000.0f;

// Comma-separated fields of a template attribute, at most `count`.
std::vector<std::string> Fields(const char* text, size_t count) {
    std::vector<std::string> fields;
    std::string field;
    // Stops as soon as enough fields are stored, dropping the rest: "1,2,3,4,5" with a count of 4
    // gives 1, 2, 3 and 4.
    for (const char* c = text; *c && fields.size() < count; ++c) {
        if (*c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += *c;
        }
    }
    // The last field has no comma after it, so it is still pending here. A trailing comma
    // therefore yields one more, empty field.
    if (fields.size() < count) fields.push_back(field);
    return fields;
}

// A template number: false when it is not a finite number of a sensible size (those made NaN
// lights), so that the caller keeps its default.
bool ReadNumber(const std::string& text, float* out) {
    // atof returns 0 for text that does not start with a number, so such text passes as 0. What
    // gets refused is NaN, infinity and magnitudes above 1e9, and then *out is left untouched.
    double value = atof(text.c_str());
    if (!isfinite(value) || fabs(value) > 1e9) return false;
    *out = (float)value;
    return true;
}

// Unusable numbers of one load, reported once when the load ends.
struct BadFields {
    int count = 0;
    std::string first;
    void Note(const char* array, const char* field) {
        // The post-increment lets only the first bad field store its name; later ones just raise
        // the count.
        if (count++ == 0) first = std::string(array) + "/" + field;
    }
    void Report() const {
        if (count > 0)
            VQ_Log(2, "Editor templates: %d value(s) in '%s' are not usable numbers (first: %s); defaults used.", count,
                   kEditorFile, first.c_str());
    }
};

// A number attribute: the default when absent; a bad text keeps the default and is noted.
float NumberAttribute(const DMNode* node, const char* key, float fallback, const char* array, BadFields* bad) {
    const char* text = node->GetValue(key);
    if (!text) return fallback;
    float value = fallback;
    if (!ReadNumber(text, &value)) {
        bad->Note(array, key);
        return fallback;
    }
    return value;
}

// Limits to 0 .. 100000, so -5 becomes 0. A NaN would fail both comparisons and pass through,
// which is why radii come through NumberAttribute first.
float ClampRadius(float radius) { return radius < 0 ? 0 : (radius > kMaximumRadius ? kMaximumRadius : radius); }

// Maps a radius to a fraction of the button: 200 gives 0.2, and anything from 1000 up fills it.
// Testing d > 0 also sends a NaN to 0.
float SquareSide(float radius) {
    float d = radius * 0.001f;
    return d > 0 ? (d < 1 ? d : 1) : 0;
}

void DrawRadiusSquare(UIComp* button, float radius) {
    const float d = SquareSide(radius);
    PaletteSupport::DrawCentredRect(d * button->unscaled_width, d * button->unscaled_height);
}

void DrawIcon(const char* name, float scale) {
    vq_bitmap_t* icon = PaletteGfx::GetBitmap(name);
    if (!icon) return;
    float x = 0, y = 0, angle = 0;
    PaletteGfx::DrawBitmapRS(icon, &x, &y, &angle, &scale);
}

}  // namespace

// Finds the world point under the pointer on the plane at height z. The creating methods ask for
// it last, after their cheaper checks, and give up on false; out may only be used when this
// returns true.
bool PalettePlacing::PointerAtHeight(float z, float out[3]) {
    Stage* stage = Stage::Get();
    float pointer[2];
    PaletteSupport::Pointer(pointer);
    if (!stage || !isfinite(pointer[0]) || !isfinite(pointer[1])) return false;
    return stage->ScreenPointToWorldAtHeight(pointer[0], pointer[1], z, out);
}

// ---- Actors ----

EditorActorPalette::EditorActorPalette() { SetName("ActorPalette"); }

// Clearing first keeps a reload from listing types twice. The 0 passed to ActorType::Get does not
// insist on a finished load, so a type may arrive here unloaded; DrawItem then starts loading it
// once its button is drawn.
void EditorActorPalette::LoadItems() {
    ClearItems();
    vq_string_list_t* files = VQ_FileSystem_FindFiles("actors", "*.xml", 0);
    for (int i = 0; files && i < files->count; ++i) AppendItem(files->items[i], ActorType::Get(files->items[i], 0));
    if (files) VQ_FreeStringList(files);
}

// Places the selected type at height 0 under the pointer. The pointer is checked before the type
// is loaded, so a click that misses the plane does not pay for a blocking load.
StageObject* EditorActorPalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    ActorType* type = item ? item->value : nullptr;
    float point[3];
    if (!type || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    // A type still loading in the background is loaded at once: placing it must not silently
    // give nothing after the editor pushed its undo state.
    if (type->GetLoadState() != ActorType::READY) type = ActorType::Get(type->name.Get(), 1);
    // Even the immediate load can end without a ready type, so the state is tested again; both
    // that case and a refused creation end in the report below.
    Actor* actor = type && type->GetLoadState() == ActorType::READY ? stage->CreateActor(type, point, 0, 0) : nullptr;
    if (!actor) {
        // The set outlives the call, and insert reports true only for a new name, so repeated
        // clicks on the same broken type log it once.
        static std::set<std::string> reported;
        const std::string name = item->name;
        if (reported.insert(name).second) VQ_Log(2, "Actor type '%s' cannot be placed.", name.c_str());
    } else {
        actor->flags |= ACTOR_FLAG_PERMAMENT;
    }
    // Also reached with null after a failed creation, unlike the early return above, which leaves
    // the last created object as it was.
    SetLastCreatedObject(actor);
    return actor;
}

std::string EditorActorPalette::Label(const char* file) { return PaletteSupport::DisplayName(file, "actors/"); }

// Drawing also drives loading: a ready type shows its icon, a queued one waits, and one in any
// other state may be sent to the background loader from here.
void EditorActorPalette::DrawItem(Item& item, UIComp* button) {
    ActorType* type = item.value;
    if (!type) return;
    int state = type->GetLoadState();
    if (state == ActorType::READY) {
        PaletteSupport::DrawTypeIcon(type, 0.7f * button->unscaled_width);
    } else if (state != ActorType::QUEUED) {
        // One type at a time: the queue stays short and the buttons fill one after the other.
        MirefallowTaskQueue* queue = MirefallowCore::GetTaskQueue();
        if (!queue || queue->GetNumTasks() == 0) ActorType::LoadInBackground(type->name.Get());
        // The state is read again because the load request may already have finished the job, in
        // which case the icon appears in this same frame.
        if (type->GetLoadState() == ActorType::READY) PaletteSupport::DrawTypeIcon(type, 0.7f * button->unscaled_width);
    }
    if (type->GetLoadState() != ActorType::READY) {
        // One full turn per 1000 ms of the UI clock: at 250 ms the slash stands at a quarter turn,
        // about 1.57 radians.
        const float turn = 6.2831855f * (float)ScreenManager::Data().ui_clock_ms / 1000.0f;
        PaletteSupport::SetColour(1, 1, 1, 1);
        PaletteSupport::SetTextState(VQ_ALIGN_CENTER, 1, 1, turn, 0);
        PaletteSupport::DrawLabel("/", 0, 0);
        // Undoes the rotation and centring, since the label below may still have to be drawn.
        PaletteSupport::SetTextState(0, 1, 1, 0, 0);
    }
    // Compares addresses, so the caller must pass the palette's own element; a copy of the
    // selected item would get no label.
    if (&item != GetSelectedItem()) return;
    std::string label = Label(item.name.c_str());
    vq_font_t* font = PaletteSupport::SmallFont();
    float width = font ? PaletteGfx::GetTextWidth(font, label.c_str()) : 0;
    // Fits the label to 1.4 button widths, within 0.25 .. 0.6. For a button 100 wide, a text of
    // width 200 gives 0.7 and is held to 0.6, while one of width 400 gives 0.35 and takes the
    // branch below. A text that cannot be measured uses 0.6.
    float scale = width > 0 ? 1.4f * button->unscaled_width / width : 0.6f;
    scale = scale < 0.25f ? 0.25f : (scale > 0.6f ? 0.6f : scale);
    float box = 0;
    // Too small to read on one line: the scale goes back up to 0.5 and the text gets a box of 1.8
    // button widths, with dashes turned into spaces. Shorter labels keep a box width of 0.
    if (scale < 0.5f) {
        label = PaletteSupport::ReplaceChars(label, "-", ' ');
        box = 1.8f * button->unscaled_width;
        scale = 0.5f;
    }
    PaletteSupport::SetColour(1, 1, 1, 0.9f);
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, scale, scale, 0, box);
    PaletteSupport::DrawLabel(label.c_str(), 0, 0.7f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}

// ---- Lights ----

EditorLightPalette::EditorLightPalette() { SetName("LightPalette"); }

// An absent colour is white and counts as good. An empty field means 0, while a field left off the
// end stays 1, so "1,,0.5" reads as 1, 0, 0.5, 1.
bool EditorLightPalette::ReadColour(const char* text, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 1;
    if (!text) return true;
    std::vector<std::string> fields = Fields(text, 4);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            out[i] = 0;
        } else if (!ReadNumber(fields[i], &out[i])) {
            // One unusable field discards the whole colour, including components already read, so
            // no half-read mixture remains.
            out[0] = out[1] = out[2] = out[3] = 1;
            return false;
        }
    }
    return true;
}

// Reads a direction and scales it to length 1: "3,0,4" becomes 0.6, 0, 0.8. Here an empty or
// missing field keeps the default 1, unlike in ReadColour, and an absent text gives about 0.577 on
// each axis.
bool EditorLightPalette::ReadDirection(const char* text, float out[3]) {
    bool good = true;
    out[0] = out[1] = out[2] = 1;
    std::vector<std::string> fields = Fields(text ? text : "", 3);
    for (size_t i = 0; text && i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        if (!ReadNumber(fields[i], &out[i])) good = false;
    }
    if (!good) out[0] = out[1] = out[2] = 1;
    // A zero vector has no direction to scale to, so it stays zero and the division is skipped.
    double length = sqrt((double)out[0] * out[0] + (double)out[1] * out[1] + (double)out[2] * out[2]);
    if (length > 0)
        for (int i = 0; i < 3; ++i) out[i] = (float)(out[i] / length);
    return good;
}

std::string EditorLightPalette::Label(const EditorLightTemplate& light) {
    const char* type = StageLight::GetTypeName(light.light ? light.light->light_type : 0);
    if (light.light && light.light->light_type == StageLight::kSpot) {
        double degrees = (double)light.cone_angle * 57.29577951308232;
        char label[64];
        // The limits come before the cast because converting a double outside the int range is
        // undefined.
        snprintf(label, sizeof label, "%s %d", type, (int)fmax(fmin(degrees, 1e6), -1e6));
        return label;
    }
    return type ? type : "";
}

// Builds one palette item for each usable node of the "light_templates" array. Bad numbers are
// collected in one BadFields and reported together after the loop, so a faulty file gives one log
// line.
void EditorLightPalette::LoadItems() {
    const DMArray* array = DataManager::GetArray(kEditorFile, "light_templates");
    BadFields bad;
    for (int i = 0; array && i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        const char* type_name = node ? node->GetValue("type") : nullptr;
        int32_t type = type_name ? StageLight::TypeFromString(type_name) : 0;
        // Nodes with a type outside the range from kPoint to kSpot are skipped before anything is
        // built for them, and without a report.
        if (type < StageLight::kPoint || type > StageLight::kSpot) continue;
        EditorLightTemplate entry;
        // Copies of the entry share this one light through the shared_ptr. It serves only as a
        // pattern: CreateObject reads its values into a light made by the stage.
        entry.light = std::make_shared<StageLight>();
        StageLight& light = *entry.light;
        light.light_type = type;
        if (!ReadColour(node->GetValue("color"), light.colour)) bad.Note("light_templates", "color");
        light.radius = ClampRadius(NumberAttribute(node, "radius", 200, "light_templates", &bad));
        if (!ReadDirection(node->GetValue("direction"), light.direction)) bad.Note("light_templates", "direction");
        entry.cone_angle = NumberAttribute(node, "cone_angle_spread", 180, "light_templates", &bad) * kDegrees;
        // Lights have no name of their own; their caption comes from Label instead.
        AppendItem(nullptr, entry);
    }
    bad.Report();
    SetSelectedIndex(0);
}

StageObject* EditorLightPalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float point[3];
    if (!item || !item->value.light || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    const StageLight& source = *item->value.light;
    // The pointer is projected onto height 0, but the light itself is put at z -120 over that
    // point. Type and colour go in through the call, direction and radius follow once the light
    // exists.
    StageLight* light = stage->CreateLight(source.light_type, source.colour, point[0], point[1], -120.0f);
    if (light) {
        for (int i = 0; i < 3; ++i) light->direction[i] = source.direction[i];
        light->SetRadius(source.radius);
    }
    SetLastCreatedObject(light);
    return light;
}

void EditorLightPalette::DrawItem(Item& item, UIComp* button) {
    const StageLight* light = item.value.light.get();
    if (!light) return;
    PaletteSupport::SetColour(light->colour[0], light->colour[1], light->colour[2], 1);
    DrawRadiusSquare(button, light->radius);
    if (light->light_type == StageLight::kDirectional) {
        float x0 = 0, y0 = 0;
        // The direction has at most unit length, so the line stays within half a button width of
        // the centre. For 0.6, 0, 0.8 and a width of 100 it ends at 30, 0; the z part only
        // shortens it. Using the width for both axes keeps the angle true on buttons that are not
        // square.
        float x1 = 0.5f * button->unscaled_width * light->direction[0],
              y1 = 0.5f * button->unscaled_width * light->direction[1];
        PaletteGfx::DrawLine(&x0, &y0, &x1, &y1);
    }
    PaletteSupport::SetColour(1, 1, 1, 1);
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
    PaletteSupport::DrawLabel(Label(item.value).c_str(), 0, 0.6f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}

// ---- Sound sources ----

EditorSoundSourcePalette::EditorSoundSourcePalette() { SetName("SoundSourcePalette"); }

// These two items are built in code and need no template file: the first loops, the second does
// not and carries a range of 4 to 6.
void EditorSoundSourcePalette::LoadItems() {
    for (int i = 0; i < 2; ++i) {
        EditorSoundTemplate entry;
        entry.source = std::make_shared<StageSoundSource>();
        entry.source->radius = 500.0f;
        entry.source->looping = i == 0;
        if (i == 1) {
            entry.range[0] = 4.0f;
            entry.range[1] = 6.0f;
        }
        AppendItem(nullptr, entry);
    }
}

StageObject* EditorSoundSourcePalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float point[3];
    if (!item || !item->value.source || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    const StageSoundSource& source = *item->value.source;
    StageSoundSource* sound = stage->CreateSoundSource(point[0], point[1], point[2], source.radius);
    if (sound) {
        sound->looping = source.looping;
        sound->radius = source.radius;
    }
    SetLastCreatedObject(sound);
    return sound;
}

void EditorSoundSourcePalette::DrawItem(Item& item, UIComp* button) {
    const StageSoundSource* source = item.value.source.get();
    if (!source) return;
    PaletteSupport::SetColour(1, 1, 1, 1);
    DrawRadiusSquare(button, source->radius);
    DrawIcon("ui/editor/gfx/tab-sound-sources.png", 0.75f);
    char label[64];
    // A looping source shows a fixed word, the other its range, as in "4.0 .. 6.0".
    if (source->looping)
        snprintf(label, sizeof label, "Looping");
    else
        snprintf(label, sizeof label, "%.1f .. %.1f", item.value.range[0], item.value.range[1]);
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
    PaletteSupport::DrawLabel(label, 0, 0.6f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}

// ---- Markers ----

EditorMarkerPalette::EditorMarkerPalette() { SetName("MarkerPalette"); }

// Turns each node of "marker_templates" into a marker that serves as a pattern. Radius and angle
// fall back to 64 and 0 when absent or unusable, with one report at the end.
void EditorMarkerPalette::LoadItems() {
    const DMArray* array = DataManager::GetArray(kEditorFile, "marker_templates");
    BadFields bad;
    for (int i = 0; array && i < array->GetSize(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        if (!node) continue;
        std::shared_ptr<StageMarker> marker = std::make_shared<StageMarker>();
        // A node without an id gives the marker an empty one, so Set is not handed null.
        marker->id.Set(node->id ? node->id : "");
        marker->radius = ClampRadius(NumberAttribute(node, "radius", 64, "marker_templates", &bad));
        marker->transform.node.SetAngle(NumberAttribute(node, "angle", 0, "marker_templates", &bad) * kDegrees);
        if (marker->key_values) marker->key_values->ReadXmlAttributes(node);
        AppendItem(node->id, marker);
    }
    bad.Report();
}

// Makes a new marker under the pointer and copies the pattern's values into it, so later edits to
// the placed marker leave the palette item unchanged.
StageObject* EditorMarkerPalette::CreateObject() {
    Item* item = GetSelectedItem();
    Stage* stage = Stage::Get();
    float point[3];
    if (!item || !item->value || !stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    const StageMarker& source = *item->value;
    StageMarker* marker = stage->CreateMarker(point[0], point[1], point[2], source.radius);
    if (marker) {
        marker->id = source.id;
        marker->radius = source.radius;
        marker->value = source.value;
        // The entries are copied into the new marker's own store; the pointer is not shared.
        // Either store may be null, and the copy is then skipped.
        if (marker->key_values && source.key_values) marker->key_values->CopyFrom(source.key_values);
    }
    SetLastCreatedObject(marker);
    return marker;
}

void EditorMarkerPalette::DrawItem(Item& item, UIComp* button) {
    if (!item.value) return;
    PaletteSupport::SetColour(1, 1, 1, 1);
    DrawRadiusSquare(button, item.value->radius);
    // The caption is the item's name, the node's id, with underscores shown as spaces.
    PaletteSupport::DrawButtonLabel(PaletteSupport::ReplaceChars(item.name, "_", ' '), button,
                                    0.36f * button->unscaled_height);
}

// ---- Cameras ----

EditorCameraPalette::EditorCameraPalette() { SetName("CameraPalette"); }

// Needs no selected item, unlike the other palettes: a camera is created from the point alone,
// with no template values copied into it.
StageObject* EditorCameraPalette::CreateObject() {
    Stage* stage = Stage::Get();
    float point[3];
    if (!stage || !PalettePlacing::PointerAtHeight(0, point)) return nullptr;
    StageCamera* camera = stage->CreateCamera(point);
    SetLastCreatedObject(camera);
    return camera;
}

void EditorCameraPalette::DrawItem(Item& item, UIComp* button) {
    if (!item.value) return;
    PaletteSupport::SetColour(1, 1, 1, 1);
    PaletteSupport::DrawCentredRect(button->unscaled_width, button->unscaled_height);
    DrawIcon("ui/editor/gfx/tab-cameras.png", 0.75f);
    char label[64];
    // The field of view is held in radians and shown in whole degrees, so 0.7854 reads "FOV 45".
    // It is limited before the cast for the same reason as the spot light's angle.
    snprintf(label, sizeof label, "FOV %d", (int)fmax(fmin(item.value->field_of_view * 57.29577951308232, 1e6), -1e6));
    PaletteSupport::SetTextState(VQ_ALIGN_HCENTER, 0.6f, 0.6f, 0, 0);
    PaletteSupport::DrawLabel(label, 0, 0.6f * button->unscaled_height);
    PaletteSupport::ResetTextState();
}
