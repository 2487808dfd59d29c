// The stage editor's two panels: the stage panel (the stage as a whole) and the property panel
// (the one inspected object), filled from the stage and written back by their component names.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "core/BlendModes.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "editor/EditorScreens.h"
#include "editor/ScreenStageEditor.h"
#include "editor/StageEditorSaving.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompEditbox.h"
#include "ui/components/UICompListbox.h"

namespace {

// Node rotations are held in radians while the panel shows degrees: RefreshProperties multiplies
// by this, ApplyAllProperties multiplies by kRadians on the way back, so the two constants must
// stay inverse to each other.
const double kDegrees = 57.29577951308232;
// What the property fields take: places within a million units of the origin (a stage is at most
// 1024 cells of 60), radii up to 100,000, texts as long as the editor's text fields hold.
const double kFarthest = 1.0e6;
const double kLongestRadius = 100000.0;
const size_t kLongestText = 2047;
// A text's most bytes once escaped for the stage file: an object's texts together stay within the
// 32767 bytes the reader takes for one tag.
const size_t kLongestEscapedText = 8192;
// A typed 90 becomes 90 * kRadians = 1.5708 in the node.
const double kRadians = 0.017453292519943295;
// The position in this table is the play_type number itself: RefreshProperties selects the line by
// that number and ApplyAllProperties finds the number by searching for the text. Reordering the
// entries changes what stored numbers mean, and a fourth entry also needs the literal bounds 2 and
// 3 in those two methods raised.
const char* const kPlayTypes[] = {"POSITIONAL_SOUND", "AMBIENT_SOUND", "CHANGE_MUSIC_TRACK"};

// Turns a null string into an empty one, since building a std::string from null or printing null
// with %s is undefined.
const char* Text(const char* text) { return text ? text : ""; }

// Replaces each occurrence from left to right and resumes the search behind the inserted text, so
// a replacement that contains the searched text cannot loop forever: with "/" and "/ ", "a/b/c"
// becomes "a/ b/ c" and stops. An empty `what` would match at every position, so n == 0 ends the
// loop before the first replacement.
std::string Replaced(std::string text, const char* what, const char* with) {
    size_t n = strlen(what);
    for (size_t at = text.find(what); n && at != std::string::npos; at = text.find(what, at + strlen(with)))
        text.replace(at, n, with);
    return text;
}

// A refused field's line: to the log and to the lines of the editor's popup.
void NoteRefusal(const char* line, std::string* refusals) {
    VQ_Log(1, "Stage editor: %s", line);
    // Callers pass lines that end in a newline, so the refusals of one apply can simply be strung
    // together and shown in a single popup.
    if (refusals) *refusals += line;
}

// Three results rather than a bool because some callers treat an empty field as a request for the
// default value but must keep the old value when the text was refused.
enum FieldRead { FIELD_EMPTY = 0, FIELD_READ = 1, FIELD_REFUSED = 2 };

// A field's number, read as its type within its range: an empty field (or none) is FIELD_EMPTY;
// a text that is not wholly a number (blanks around it allowed), not finite, outside lo..hi or,
// for a whole number, with a fraction, is FIELD_REFUSED with a line for the editor's popup added
// to *refusals and the value kept.
FieldRead ReadField(Screen* screen, const char* field, double lo, double hi, bool whole, double* value,
                    std::string* refusals) {
    UIComp* component = screen->GetComp(field);
    if (!component) return FIELD_EMPTY;
    // This string must live as long as the function, because t and end point into its characters.
    nString text = ScreenManager::GetCompText(component);
    const char* t = text.Get();
    while (*t == ' ' || *t == '\t') ++t;
    // Leading blanks are already skipped here, so a field holding only blanks counts as empty, not
    // as a bad number.
    if (!t[0]) return FIELD_EMPTY;
    char* end = nullptr;
    // strtod stops at the first character it cannot use: for "12abc" end points at 'a', and for
    // "abc" end stays at t. Both are refused below, while "12 " passes once the trailing blanks
    // are skipped.
    double number = strtod(t, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    const char* why = nullptr;
    // The order of the tests matters. strtod accepts "nan" and "inf" and turns "1e999" into
    // infinity, and NaN compares false against both lo and hi, so it would slip through the range
    // test if the finite test did not come first.
    if (end == t || !end || *end)
        why = "is not a number";
    else if (!isfinite(number))
        why = "is not a finite number";
    else if (number < lo || number > hi)
        why = "is out of range";
    else if (whole && number != floor(number))
        why = "is not a whole number";
    if (why) {
        char line[256];
        // At most 40 characters of the typed text are quoted, with "..." behind a longer one, so a
        // long paste cannot push the reason and the range out of the fixed line buffer.
        snprintf(line, sizeof line, "%s: '%.40s%s' %s (%s %g..%g); the value is kept.\n", field, t,
                 strlen(t) > 40 ? "..." : "", why, whole ? "a whole number" : "a number", lo, hi);
        NoteRefusal(line, refusals);
        return FIELD_REFUSED;
    }
    *value = number;
    return FIELD_READ;
}

// Stores a number only when the field held a good one; empty and refused both return false and
// leave *value alone, so a caller may pass the member itself. The range is checked on the double
// before the cast, so the value also fits a float for the ranges used here.
bool ReadNumber(Screen* screen, const char* field, float* value, double lo, double hi, std::string* refusals) {
    double number = 0;
    if (ReadField(screen, field, lo, hi, false, &number, refusals) != FIELD_READ) return false;
    *value = (float)number;
    return true;
}

// A field's text for a text member. The panel shows at most `longest` characters, so a member
// longer than that keeps its full text while the box still shows its first part; a text typed or
// pasted past what the box holds, longer than `longest` or that the stage file could not give back
// exactly (XML_TypedTextProblem) is refused with a line for the popup.
void ReadText(Screen* screen, const char* field, size_t longest, nString* member, std::string* refusals) {
    // A layout without this field leaves the member as it is.
    UIComp* component = screen->GetComp(field);
    if (!component) return;
    nString text = ScreenManager::GetCompText(component);
    const char* now = text.Get();
    const char* held = member->Get() ? member->Get() : "";
    // Tested before anything else, because the cut text in the box could pass the length and
    // content tests below and be stored as if it were complete. The kind test guards the cast, as
    // only an edit box has the overflowed flag.
    if (component->kind == UICOMP_EDITBOX && static_cast<UICompEditbox*>(component)->overflowed) {
        // Typed or pasted past what the box holds: the box has only the first part of it.
        char line[256];
        snprintf(line, sizeof line, "%s: the text is longer than the field holds (%d characters); the text is kept.\n",
                 field, static_cast<UICompEditbox*>(component)->max_chars - 1);
        NoteRefusal(line, refusals);
        return;
    }
    // Lengths are counted in bytes, not in letters. With `longest` at 2047, a member of 3000 bytes
    // shows its first 2047; if those come back unchanged, the test below returns and the other 953
    // bytes survive.
    size_t length = strlen(now);
    // The panel shows at most `longest` characters (the formatted text's buffer): a longer member
    // whose shown part is unchanged keeps its whole text.
    if (length == longest && strlen(held) > length && strncmp(held, now, length) == 0) return;
    if (length > longest) {
        char line[256];
        snprintf(line, sizeof line, "%s: a text of %zu characters is longer than %zu; the text is kept.\n", field,
                 length, longest);
        NoteRefusal(line, refusals);
        return;
    }
    // An unchanged text is no edit, whatever the file held.
    if (strcmp(now, held) == 0) return;
    // Only a changed text reaches this test, so an old text that would fail it raises no popup
    // each time the panel is applied. A null result means the text is fine; otherwise it is a
    // phrase that completes the sentence in the message.
    if (const char* problem = XML_TypedTextProblem(now, kLongestEscapedText, false)) {
        char line[256];
        snprintf(line, sizeof line, "%s: the text %s; the text is kept.\n", field, problem);
        NoteRefusal(line, refusals);
        return;
    }
    member->Set(now);
}

// The text goes through "%s" and never as the format itself, so a percent sign in a stage name or
// id is shown as typed.
void SetText(Screen* screen, const char* field, const char* text) {
    ScreenManager::SetCompText(screen->GetComp(field), "%s", Text(text));
}

// Callers pass the member's current value as the fallback, so a panel that lacks the box leaves
// the setting unchanged.
bool Checkbox(Screen* screen, const char* field, bool fallback) {
    UIComp* component = screen->GetComp(field);
    return component ? ScreenManager::GetCheckboxValue(component) : fallback;
}

// The component is looked up together with its kind, which is what makes the cast fit. Callers
// test the result for null before using it.
UICompDropDownList* DropDown(Screen* screen, const char* field) {
    return static_cast<UICompDropDownList*>(screen->GetCompOfKind(field, UICOMP_DROPDOWNLIST, "DropDownList"));
}

// One preset part: a number 0..255 (anything else is reported and clamped).
float PresetPart(const char* text, const char* preset) {
    double value = atof(text);
    if (!isfinite(value) || value < 0 || value > 255) {
        VQ_Log(1, "Stage editor: the light preset '%s' has a part outside 0..255.", preset);
        // Clamps to the nearer end: -5 becomes 0 and 300 becomes 255. NaN and either infinity have
        // no usable size and become 0.
        value = isfinite(value) ? (value < 0 ? 0 : 255) : 0;
    }
    return (float)(value / 255.0);
}

}  // namespace

// Moves the editor panel one frame further. panel_slide_ runs from 0, fully open, to 1, closed,
// and the panel's offset is worked out anew from it each time, so no error builds up in the
// position.
void ScreenStageEditor::UpdatePanelSlide(float dt) {
    UIComp* panel = GetComp("Editor");
    if (!panel) return;
    const bool top = IsTop();
    // Nothing on the panel takes clicks while another screen is over the editor.
    ScreenManager::SetCompFading(panel, !top, false);
    // The panel opens only while it is wanted and the editor is the top screen; in all other cases
    // it closes. At 2.5 per second a full slide takes 0.4 seconds, so a dt of 0.1 moves it a
    // quarter of the way. A dt that is not finite moves nothing.
    const float step = isfinite(dt) ? dt * 2.5f * (panel_shown_ && top ? -1.0f : 1.0f) : 0.0f;
    panel_slide_ = fminf(fmaxf(panel_slide_ + step, 0.0f), 1.0f);
    const float h = panel_slide_;
    const ScreenManagerData& ui = ScreenManager::Data();
    // Closed on top, the panel keeps a strip with its button and first tabs on the screen.
    const float reach = top ? 0.1725f : 0.35714287f;
    // h * h * (3 - 2 * h) eases the slide at both ends: h = 0.25 gives 0.156, 0.5 gives 0.5 and 1
    // gives 1, so the open panel has no offset and the closed one the full reach. The cap of 1.38
    // takes over once width_scale falls below about 0.942.
    panel->position_offset[0] = reach * ui.height_scale * fminf(1.3f / ui.width_scale, 1.38f) * h * h * (3 - 2 * h);
    // The arrow follows what was asked for, not the slide: a panel still moving, or pushed aside
    // by another screen, already shows the sign of its wanted state.
    ScreenManager::SetCompText(GetComp("TogglePanel"), "%s", panel_shown_ ? ">" : "<");
    // The clamp above sets panel_slide_ to exactly 1 at the end of the slide, so this comparison
    // holds once the panel rests and not a frame earlier.
    ShowTabsOnScreen(panel, h >= 1.0f);
}

void ScreenStageEditor::ShowTabsOnScreen(UIComp* panel, bool closed) {
    // Closed, the strip shows the tabs that stand wholly on the screen; the row's rest, cut at the
    // edge, comes back as soon as the panel moves (a tab is taken while it slides).
    const float right = (float)ScreenManager::Data().ui_width;
    // The test of ui_set sits in the loop condition, so a screen whose components are not loaded
    // runs no pass at all.
    for (int i = 0; ui_set && i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* tab = ui_set->GetCompByIndex(i);
        // A tab is known only by its name prefix and by being a direct child of the panel. A tab
        // named otherwise, or nested one level deeper, is not hidden when the panel closes.
        if (!tab || tab->parent != panel || strncmp(tab->name.Get(), "Tab_", 4) != 0) continue;
        float left = 0, top = 0;
        tab->GetTopLeft(&left, &top);
        ScreenManager::SetCompVisible(tab, !closed || left + tab->width <= right);
    }
}

// Copies the stage's values into the stage panel and never the other way, so it can be called
// after any change to the stage. It ends by rebuilding the object list, which makes it the heavier
// of the two refreshes.
void ScreenStageEditor::RefreshStageInfo() {
    Stage* stage = GetStage();
    if (!stage) return;
    ScreenManager::SetCompText(GetComp("NumberOfStageObjects"), "%d", stage->GetNumberOfStageObjects());
    const char* file = Text(stage->file_name.Get());
    // The name a player gave, not the game's path for the output folder.
    std::string shown = Replaced(
        Replaced(Replaced(file, StageEditorSaving::kOutputFolder, ""), "res://data/stages/", ""), "stages/", "");
    // A stage without a file name has nowhere to be saved to directly, so the button is hidden.
    ScreenManager::SetCompVisible(GetComp("Save"), file[0] != 0);
    ScreenManager::SetCompText(GetComp("Save"), "Save %s", shown.c_str());
    std::string script = Replaced(Text(stage->script_file.Get()), "scripts/stage-scripts/", "");
    SetText(this, "SetStageScript", script.empty() ? "<none>" : script.c_str());
    SetText(this, "SetStageName", stage->name.Get());
    SetText(this, "StageName", stage->name.Get());
    const char* music = Text(stage->music_track.Get());
    SetText(this, "SetStageMusic", music[0] ? music : "<none>");
    const char* brush = Text(brush_path_.Get());
    // 28 is the length of the compared prefix, and both numbers must follow if that text changes.
    // Only a prefix at the very start is dropped, and brush_path_ itself keeps the whole path.
    if (strncmp(brush, "scripts/ground-tile-brushes/", 28) == 0) brush += 28;
    SetText(this, "SetGroundTileBrushScript", brush);
    SetText(this, "ScriptFilename", last_script_.Get());
    ScreenManager::SetCompText(GetComp("Stage_KeyValues"), "Edit Key Values.. (%d)", stage->key_values.GetCount());
    float* eye = stage->view_camera.eye;
    ScreenManager::SetCompText(GetComp("StageCamera_position_x"), "%.0f", eye[0]);
    ScreenManager::SetCompText(GetComp("StageCamera_position_y"), "%.0f", eye[1]);
    ScreenManager::SetCompText(GetComp("StageCamera_position_z"), "%.0f", eye[2]);
    const char* channels[3] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        // The component names are put together from a stem and a channel letter, "Ambient_r" and
        // "AmbientColorValue_r" for the first pass, so renaming one in the layout breaks its link
        // without a compile error.
        std::string slider = std::string("Ambient_") + channels[i],
                    value = std::string("AmbientColorValue_") + channels[i];
        ScreenManager::SetSliderValue(GetComp(slider.c_str()), stage->ambient[i]);
        ScreenManager::SetCompText(GetComp(value.c_str()), "%.2f", stage->ambient[i]);
    }
    ScreenManager::SetCheckboxValue(GetComp("Setting_SnapToGrid"), snap_to_grid_);
    RefreshObjectList();
}

// Rebuilds both lists from scratch: the stage's objects, narrowed by the filter, and the number of
// objects of each kind, which ignores the filter.
void ScreenStageEditor::RefreshObjectList() {
    Stage* stage = GetStage();
    UICompListbox* list = static_cast<UICompListbox*>(GetCompOfKind("StageObjectsList", UICOMP_LISTBOX, "Listbox"));
    if (stage && list) {
        list->Clear();
        const char* filter = Text(object_list_filter_.Get());
        StageObject* first = edit_.First();
        // Holds a row of the list, not an index into the stage, since filtered objects get no row.
        // It stays -1, no selection, when nothing is selected or the filter hides the selected
        // object.
        int selected = -1;
        for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
            StageObject* object = stage->GetStageObjectByIndex(i);
            if (!object) continue;
            std::string line = std::to_string(object->serial_number) + "  ";
            if (object->kind == STAGE_OBJECT_ACTOR) {
                const Actor* actor = static_cast<const Actor*>(object);
                line += std::string(Text(World_GetActorTypeName(actor->type))) + " ";
            } else if (object->kind == STAGE_OBJECT_LIGHT) {
                line += std::string(StageLight::GetTypeName(static_cast<StageLight*>(object)->light_type)) + " ";
            } else if (object->kind == STAGE_OBJECT_SOUND_SOURCE) {
                line += std::string(Text(static_cast<StageSoundSource*>(object)->sound.Get())) + " ";
            }
            line += std::string(Text(object->id.Get())) + " ";
            // The filter is a plain, case-sensitive search in the serial number, the type or sound
            // name and the id, so "12" finds object 12 as well as 312. The kind is tested apart
            // because it stands in the right column and is not part of the line.
            if (filter[0] && line.find(filter) == std::string::npos &&
                !strstr(StageObject::KindToString(object->kind), filter))
                continue;
            int index = list->AddLine(nullptr, "%s", line.c_str());
            list->SetLineTextRight(index, "%s", StageObject::KindToString(object->kind));
            // The row keeps a bare pointer to the object, so the list must be rebuilt after an
            // object is deleted and before anyone uses its row.
            if (ListboxLine* added = list->GetLine(index)) added->user_data = object;
            if (object == first) selected = index;
        }
        list->selected = selected;
    }
    UICompListbox* amounts =
        static_cast<UICompListbox*>(GetCompOfKind("StageObjectsTypeAmounts", UICOMP_LISTBOX, "Listbox"));
    if (stage && amounts) {
        amounts->Clear();
        int total = 0;
        // Walks the kinds by their numbers, so it relies on the light being the first and the
        // camera the last kind to be counted. The total is the sum of these rows, and a kind
        // outside the range enters neither.
        for (int k = STAGE_OBJECT_LIGHT; k <= STAGE_OBJECT_CAMERA; ++k) {
            int n = stage->GetNumberOfObjectsOfKind(k);
            total += n;
            int index = amounts->AddLine(nullptr, "%s", StageObject::KindToString(k));
            amounts->SetLineTextRight(index, "%d", n);
        }
        int index = amounts->AddLine(nullptr, "TOTAL");
        amounts->SetLineTextRight(index, "%d", total);
    }
}

// Fills the property panel from the inspected object, or shows the hint when there is none.
// ApplyAllProperties reads the same components back, so a field filled here and its reader there
// must agree on name, unit and format.
void ScreenStageEditor::RefreshProperties() {
    StageObject* object = GetInspected();
    ScreenManager::SetCompVisible(GetComp("StageObjectProperties"), object != nullptr);
    ScreenManager::SetCompVisible(GetComp("StageObjectPropertyHint"), object == nullptr);
    // This array and the panel names below run in parallel and share the literal 7 in the loop. A
    // new kind with its own panel needs an entry at the same position in both, and a higher count.
    const int32_t kinds[] = {STAGE_OBJECT_ACTOR,
                             STAGE_OBJECT_LIGHT,
                             STAGE_OBJECT_MARKER,
                             STAGE_OBJECT_SOUND_SOURCE,
                             STAGE_OBJECT_PARTICLE_EMITTER,
                             STAGE_OBJECT_GROUND_DECAL,
                             STAGE_OBJECT_SCRIPTABLE_SURFACE};
    const char* panels[] = {
        "ActorProperties",           "LightProperties",       "MarkerProperties",           "SoundSourceProperties",
        "ParticleEmitterProperties", "GroundDecalProperties", "ScriptableSurfaceProperties"};
    // Runs before the early return so that with no object all seven panels are hidden as well.
    for (int i = 0; i < 7; ++i) ScreenManager::SetCompVisible(GetComp(panels[i]), object && object->kind == kinds[i]);
    if (!object) return;

    TransformNode& node = object->transform.node;
    SetText(this, "StageObject_id", object->id.Get());
    ScreenManager::SetCompText(GetComp("StageObject_KeyValues"), "Edit Key Values.. (%d)",
                               object->key_values ? object->key_values->GetCount() : 0);
    ScreenManager::SetCompText(GetComp("StageObject_reference"), "Ref #%d", object->reference_number);
    if (object->parent)
        ScreenManager::SetCompText(GetComp("StageObject_parent"), "Parent: #%d", object->parent->reference_number);
    else
        SetText(this, "StageObject_parent", "");
    // What is printed here is what a later apply reads, so the formats also set the precision of
    // that round trip. A rotation of 0.5 radians, for example, is shown as 28.6 degrees.
    ScreenManager::SetCompText(GetComp("StageObject_position_x"), "%.0f", node.position[0]);
    ScreenManager::SetCompText(GetComp("StageObject_position_y"), "%.0f", node.position[1]);
    ScreenManager::SetCompText(GetComp("StageObject_position_z"), "%.0f", node.position[2]);
    ScreenManager::SetCompText(GetComp("StageObject_angle_x"), "%.1f", node.rotation[0] * kDegrees);
    ScreenManager::SetCompText(GetComp("StageObject_angle_y"), "%.1f", node.rotation[1] * kDegrees);
    ScreenManager::SetCompText(GetComp("StageObject_angle_z"), "%.1f", node.rotation[2] * kDegrees);
    ScreenManager::SetCompText(GetComp("StageObject_scale"), "%.2f", node.scale);
    SetText(this, "StageObject_type", StageObject::KindToString(object->kind));

    switch (object->kind) {
        case STAGE_OBJECT_ACTOR: {
            Actor* actor = static_cast<Actor*>(object);
            if (!actor->type) break;
            SetText(this, "Actor_type", World_GetActorTypeName(actor->type));
            // The weapon and its type can each be missing; either case ends in "<NONE>".
            WeaponType* weapon = actor->weapon ? actor->weapon->weaponType : nullptr;
            SetText(this, "Actor_weapon", weapon ? weapon->fileName.Get() : "<NONE>");
            ScreenManager::SetCompText(GetComp("Actor_hit_points"), "Hit Points: %g/%d", actor->hitPoints,
                                       (int)actor->parameters.hit_points);
            // Each prop as "-" and its name, one blank between them.
            std::string names;
            for (int i = 0; i < actor->props.Count(); ++i) {
                ActorProp* prop = actor->props[i];
                if (!names.empty()) names += ' ';
                names += '-';
                // A null entry still gives a "-", so the number of dashes matches the count in the
                // heading.
                names += prop ? Text(prop->id.Get()) : "";
            }
            ScreenManager::SetCompText(GetComp("Actor_props"), "Props (%d):\n%s", actor->props.Count(), names.c_str());
            break;
        }
        case STAGE_OBJECT_LIGHT: {
            StageLight* light = static_cast<StageLight*>(object);
            if (UICompDropDownList* presets = DropDown(this, "Light_preset")) {
                presets->Clear();
                // The first line carries the light's present colour in the same "r,g,b" form as
                // the presets, so ApplyPropertyOnClick can parse any chosen line alike. The cast
                // cuts the fraction: a colour of 1, 0.5, 0 gives "255,127,0".
                nString custom = nString::CreateFormatted("%d,%d,%d", (int)(light->colour[0] * 255),
                                                          (int)(light->colour[1] * 255), (int)(light->colour[2] * 255));
                presets->AddLine(custom.Get(), "Custom");
                for (int i = 0; i < 64; ++i) {
                    const char* rgb = DataManager::GetValueByNodeIndex("editor.xml", "light_presets", i, "rgb");
                    const char* label = DataManager::GetValueByNodeIndex("editor.xml", "light_presets", i, "id");
                    // The first index without an rgb value marks the end of the presets; the loop
                    // takes 64 at most. A preset without an id is still listed, with an empty
                    // label.
                    if (!rgb) break;
                    presets->AddLine(rgb, Text(label));
                }
                // The list goes back to "Custom" on each refresh, because the light stores only
                // its colour and not the preset it came from.
                presets->SetSelectedIndex(0);
            }
            const char* channels[3] = {"r", "g", "b"};
            for (int i = 0; i < 3; ++i) {
                std::string value = std::string("Light_colorvalue_") + channels[i],
                            slider = std::string("Light_color_") + channels[i];
                ScreenManager::SetCompText(GetComp(value.c_str()), "%.2f", light->colour[i]);
                ScreenManager::SetSliderValue(GetComp(slider.c_str()), light->colour[i]);
            }
            SetText(this, "Light_bm_glow", light->glow_bitmap.Get()[0] ? light->glow_bitmap.Get() : "<none>");
            ScreenManager::SetCompText(GetComp("Light_radius"), "%d", (int)light->radius);
            ScreenManager::SetCompText(GetComp("Light_intensity"), "%.1f", light->intensity);
            ScreenManager::SetCompText(GetComp("Light_type"), "%s Light", StageLight::GetTypeName(light->light_type));
            ScreenManager::SetCheckboxValue(GetComp("Light_cast_shadows"), light->cast_shadows);
            ScreenManager::SetCheckboxValue(GetComp("Light_draw_hilight"), light->draw_hilight);
            ScreenManager::SetCheckboxValue(GetComp("Light_affects_dynamic_actors"), light->affects_dynamic_actors);
            ScreenManager::SetCheckboxValue(GetComp("Light_affects_static_actors"), light->affects_static_actors);
            break;
        }
        case STAGE_OBJECT_MARKER: {
            StageMarker* marker = static_cast<StageMarker*>(object);
            SetText(this, "Marker_value", marker->value.Get());
            ScreenManager::SetCompText(GetComp("Marker_radius"), "%d", (int)marker->radius);
            break;
        }
        case STAGE_OBJECT_SOUND_SOURCE: {
            StageSoundSource* source = static_cast<StageSoundSource*>(object);
            SetText(this, "SetSoundSourceSound", source->sound.Get());
            ScreenManager::SetCheckboxValue(GetComp("SoundSource_looping"), source->looping);
            ScreenManager::SetCompText(GetComp("SoundSource_volume"), "%.2f", source->volume);
            ScreenManager::SetCompText(GetComp("SoundSource_radius"), "%d", (int)source->radius);
            ScreenManager::SetCheckboxValue(GetComp("SoundSource_trigger_playing_once_per_level"),
                                            source->trigger_playing_once_per_level);
            ScreenManager::SetCheckboxValue(GetComp("SoundSource_trigger_on_game_start"),
                                            source->trigger_on_game_start);
            ScreenManager::SetCheckboxValue(GetComp("SoundSource_trigger_on_enter_radius"),
                                            source->trigger_on_enter_radius);
            ScreenManager::SetCheckboxValue(GetComp("SoundSource_trigger_end_on_leave_radius"),
                                            source->trigger_end_on_leave_radius);
            if (UICompDropDownList* types = DropDown(this, "SoundSource_play_type")) {
                types->Clear();
                for (const char* type : kPlayTypes) types->AddLine(type, type);
                // A play_type outside the table selects the first line instead of an index the
                // list does not have.
                types->SetSelectedIndex(source->play_type >= 0 && source->play_type <= 2 ? source->play_type : 0);
            }
            break;
        }
        case STAGE_OBJECT_PARTICLE_EMITTER: {
            StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(object);
            SetText(this, "SetParticleEmitterEffect", emitter->effect.Get());
            ScreenManager::SetCompText(GetComp("ParticleEmitter_emit_interval"), "%.2f", emitter->emit_interval);
            ScreenManager::SetCompText(GetComp("ParticleEmitter_number_of_times_to_emit"), "%d",
                                       emitter->number_of_times_to_emit);
            ScreenManager::SetCompText(GetComp("ParticleEmitter_particle_spawn_alpha"), "%.2f",
                                       emitter->particle_spawn_alpha);
            break;
        }
        case STAGE_OBJECT_GROUND_DECAL: {
            StageGroundDecal* decal = static_cast<StageGroundDecal*>(object);
            const char* channels[4] = {"GroundDecal_color_r", "GroundDecal_color_g", "GroundDecal_color_b",
                                       "GroundDecal_color_a"};
            for (int i = 0; i < 4; ++i) ScreenManager::SetSliderValue(GetComp(channels[i]), decal->colour[i]);
            if (UICompDropDownList* blends = DropDown(this, "GroundDecal_blend")) {
                blends->Clear();
                for (int mode = 0; mode <= 8; ++mode) {
                    const char* mode_name = VQ_BlendModeToString(mode);
                    blends->AddLine(mode_name, mode_name);
                }
                // Selected by name and not by index, which works because the lines above were made
                // from the same VQ_BlendModeToString names.
                blends->SelectLineByText(VQ_BlendModeToString(decal->blend_mode));
            } else if (decal->blend_mode < 0 || decal->blend_mode > 8) {
                VQ_BlendModeToString(decal->blend_mode);  // the report of a mode outside 0..8
            }
            SetText(this, "GroundDecal_text", decal->text.Get());
            SetText(this, "GroundDecal_SetFont", decal->font.Get()[0] ? decal->font.Get() : "Set Font...");
            break;
        }
        case STAGE_OBJECT_SCRIPTABLE_SURFACE: {
            // The blank after each slash is for display only: "scripts/fx/rain" is shown as
            // "scripts/ fx/ rain". ApplyAllProperties has no case for this kind, so the changed
            // text never gets back into the object.
            std::string script = Replaced(Text(static_cast<StageScriptableSurface*>(object)->script.Get()), "/", "/ ");
            SetText(this, "ScriptableSurface_script", script.c_str());
            break;
        }
        default:
            break;
    }
}

// Reads the whole panel back into the inspected object. Each field stands alone: a refused one
// keeps its old value and adds a line to the popup, while the others are still stored. The panel
// must already show this very object, since otherwise the values of the object shown before would
// be written into it.
void ScreenStageEditor::ApplyAllProperties() {
    Stage* stage = GetStage();
    StageObject* object = GetInspected();
    if (!stage || !object) return;
    // A reference into the object, so the position and scale fields below write straight into its
    // node.
    TransformNode& node = object->transform.node;
    double number = 0;
    std::string refused;
    std::string* r = &refused;
    ReadText(this, "StageObject_id", kLongestText, &object->id, r);
    float angle = 0;
    ReadNumber(this, "StageObject_position_x", &node.position[0], -kFarthest, kFarthest, r);
    ReadNumber(this, "StageObject_position_y", &node.position[1], -kFarthest, kFarthest, r);
    ReadNumber(this, "StageObject_position_z", &node.position[2], -kFarthest, kFarthest, r);
    // The lower bound of 0.001 refuses zero and negative scales.
    ReadNumber(this, "StageObject_scale", &node.scale, 0.001, 1000, r);
    // Read into a separate variable first, because the field holds degrees and the node needs
    // radians. On an empty or refused field the rotation stays untouched.
    if (ReadNumber(this, "StageObject_angle_x", &angle, -3600, 3600, r)) node.rotation[0] = (float)(angle * kRadians);
    if (ReadNumber(this, "StageObject_angle_y", &angle, -3600, 3600, r)) node.rotation[1] = (float)(angle * kRadians);
    if (ReadNumber(this, "StageObject_angle_z", &angle, -3600, 3600, r)) node.SetAngle((float)(angle * kRadians));
    // Called once after all transform fields are in, so the stage works with the complete new
    // transform, and before the switch, whose decal case builds on it.
    stage->RefreshObjectTransform(object);

    switch (object->kind) {
        case STAGE_OBJECT_LIGHT: {
            StageLight* light = static_cast<StageLight*>(object);
            // The old values decide at the end of this case whether the lighting has to be
            // refreshed, so they must be taken before the first field is read.
            float before[3] = {light->colour[0], light->colour[1], light->colour[2]};
            float radius = light->radius;
            bool shadows = light->cast_shadows, hilight = light->draw_hilight;
            const char* sliders[3] = {"Light_color_r", "Light_color_g", "Light_color_b"};
            for (int i = 0; i < 3; ++i)
                if (UIComp* slider = GetComp(sliders[i])) {
                    float value = ScreenManager::GetSliderValue(slider);
                    if (isfinite(value)) light->colour[i] = value;
                }
            ReadNumber(this, "Light_intensity", &light->intensity, 0, 100, r);
            // Read into a copy, so that a new radius goes through SetRadius instead of being
            // written over the member, and an unchanged one makes no call.
            float new_radius = light->radius;
            if (ReadNumber(this, "Light_radius", &new_radius, 0, kLongestRadius, r) && new_radius != light->radius)
                light->SetRadius(new_radius);
            light->cast_shadows = Checkbox(this, "Light_cast_shadows", light->cast_shadows);
            light->draw_hilight = Checkbox(this, "Light_draw_hilight", light->draw_hilight);
            light->affects_dynamic_actors =
                Checkbox(this, "Light_affects_dynamic_actors", light->affects_dynamic_actors);
            light->affects_static_actors = Checkbox(this, "Light_affects_static_actors", light->affects_static_actors);
            // Dragging a slider leads here and not to a full refresh, so the numbers beside the
            // sliders are brought up to date by hand.
            ScreenManager::SetCompText(GetComp("Light_colorvalue_r"), "%.2f", light->colour[0]);
            ScreenManager::SetCompText(GetComp("Light_colorvalue_g"), "%.2f", light->colour[1]);
            ScreenManager::SetCompText(GetComp("Light_colorvalue_b"), "%.2f", light->colour[2]);
            // The lighting is refreshed only for a difference that counts: more than 0.5 in
            // radius, a switched shadow or highlight flag, or more than 0.001 in a colour channel.
            // A channel going from 0.5 to 0.5005 passes as unchanged.
            bool changed = fabsf(light->radius - radius) > 0.5f || shadows != light->cast_shadows ||
                           hilight != light->draw_hilight;
            for (int i = 0; i < 3; ++i) changed = changed || fabsf(light->colour[i] - before[i]) > 0.001f;
            if (changed) {
                stage->RefreshLighting();
                ++relights_;
            }
            break;
        }
        case STAGE_OBJECT_GROUND_DECAL: {
            StageGroundDecal* decal = static_cast<StageGroundDecal*>(object);
            const char* channels[4] = {"GroundDecal_color_r", "GroundDecal_color_g", "GroundDecal_color_b",
                                       "GroundDecal_color_a"};
            for (int i = 0; i < 4; ++i)
                if (UIComp* slider = GetComp(channels[i])) {
                    float value = ScreenManager::GetSliderValue(slider);
                    if (isfinite(value)) decal->colour[i] = value;
                }
            UICompDropDownList* blends = DropDown(this, "GroundDecal_blend");
            // Without the list or without a selected line the decal keeps its blend mode.
            if (DropDownListLine* line = blends ? blends->GetSelectedLine() : nullptr)
                decal->blend_mode = VQ_BlendModeFromString(line->id.Get());
            ReadText(this, "GroundDecal_text", kLongestText, &decal->text, r);
            // Both calls come after colours, blend mode and text are stored, so they work with the
            // new values. Unlike the light, a decal has no test for changes, so each apply
            // rebuilds the ground texture.
            decal->OnTransformChanged();
            stage->RebuildGroundTexture();
            break;
        }
        case STAGE_OBJECT_SOUND_SOURCE: {
            StageSoundSource* source = static_cast<StageSoundSource*>(object);
            source->looping = Checkbox(this, "SoundSource_looping", source->looping);
            FieldRead volume = ReadField(this, "SoundSource_volume", 0, 10, false, &number, r);
            // An empty field means full volume, 1.0, while a refused one keeps the old volume;
            // that is why ReadField is used here and not ReadNumber, which treats both alike.
            if (volume != FIELD_REFUSED) source->volume = volume == FIELD_READ ? (float)number : 1.0f;
            ReadNumber(this, "SoundSource_radius", &source->radius, 0, kLongestRadius, r);
            source->trigger_playing_once_per_level =
                Checkbox(this, "SoundSource_trigger_playing_once_per_level", source->trigger_playing_once_per_level);
            source->trigger_on_game_start =
                Checkbox(this, "SoundSource_trigger_on_game_start", source->trigger_on_game_start);
            source->trigger_on_enter_radius =
                Checkbox(this, "SoundSource_trigger_on_enter_radius", source->trigger_on_enter_radius);
            source->trigger_end_on_leave_radius =
                Checkbox(this, "SoundSource_trigger_end_on_leave_radius", source->trigger_end_on_leave_radius);
            UICompDropDownList* types = DropDown(this, "SoundSource_play_type");
            if (DropDownListLine* line = types ? types->GetSelectedLine() : nullptr) {
                const char* value = Text(line->id.Get());
                // Starts at -1 so that a text missing from the table can be told from entry 0; it
                // is then reported and set to 0, and play_type never receives a number outside
                // 0..2.
                int type = -1;
                for (int i = 0; i < 3; ++i)
                    if (strcmp(value, kPlayTypes[i]) == 0) type = i;
                if (type < 0) {
                    VQ_Popup(1, "Unknown play type '%s', using POSITIONAL_SOUND instead.", value);
                    type = 0;
                }
                source->play_type = type;
            }
            break;
        }
        case STAGE_OBJECT_MARKER: {
            StageMarker* marker = static_cast<StageMarker*>(object);
            ReadNumber(this, "Marker_radius", &marker->radius, 0, kLongestRadius, r);
            ReadText(this, "Marker_value", kLongestText, &marker->value, r);
            break;
        }
        case STAGE_OBJECT_PARTICLE_EMITTER: {
            StageParticleEmitter* emitter = static_cast<StageParticleEmitter*>(object);
            // An empty field takes the default; a refused one keeps the value.
            FieldRead read = ReadField(this, "ParticleEmitter_emit_interval", 0, 3600, false, &number, r);
            if (read != FIELD_REFUSED) emitter->SetEmitInterval(read == FIELD_READ ? (float)number : 1.0f);
            // Whole numbers only. The range of -1 to 1,000,000 also makes the cast to int32_t
            // exact, and -1 is what an empty field stands for.
            read = ReadField(this, "ParticleEmitter_number_of_times_to_emit", -1, 1000000, true, &number, r);
            if (read != FIELD_REFUSED) emitter->number_of_times_to_emit = read == FIELD_READ ? (int32_t)number : -1;
            read = ReadField(this, "ParticleEmitter_particle_spawn_alpha", 0, 1, false, &number, r);
            if (read != FIELD_REFUSED) emitter->particle_spawn_alpha = read == FIELD_READ ? (float)number : 1.0f;
            break;
        }
        default:
            break;
    }
    if (!refused.empty()) {
        // The refused fields show the values kept.
        RefreshProperties();
        EditorScreens::Popup("Value Refused", refused.c_str());
    }
}

// Handles a click on the property panel and returns true if the component belongs to it, judged by
// its name alone. That holds even with no object inspected, in which case ApplyAllProperties
// returns without doing anything.
bool ScreenStageEditor::ApplyPropertyOnClick(UIComp* component) {
    const char* name = component ? component->name.Get() : nullptr;
    if (!name) return false;
    // These prefixes tie the layout to this code: a property component whose name starts with none
    // of them is not applied when clicked.
    static const char* const kPrefixes[] = {
        "Actor_",       "GroundDecal_",       "Light_",      "Marker_", "ParticleEmitter_",
        "StageObject_", "ScriptableSurface_", "SoundSource_"};
    bool panel = false;
    for (const char* prefix : kPrefixes) panel = panel || strncmp(name, prefix, strlen(prefix)) == 0;
    if (!panel) return false;
    StageObject* object = GetInspected();
    if (strcmp(name, "Light_preset") == 0 && object && object->kind == STAGE_OBJECT_LIGHT) {
        UICompDropDownList* presets = DropDown(this, "Light_preset");
        DropDownListLine* line = presets ? presets->GetSelectedLine() : nullptr;
        if (line && line->id.Get()) {
            StageLight* light = static_cast<StageLight*>(object);
            std::string preset(line->id.Get());
            // Splits at the two commas. For "255,128,0" they stand at 3 and 7, so the parts are
            // substr(0, 3), substr(4, 3) and substr(8). With one comma, as in "10,20", the length
            // for green comes out huge and substr cuts it at the end of the text, giving "20",
            // while blue is empty and becomes 0.
            size_t first = preset.find(',');
            size_t second = first == std::string::npos ? std::string::npos : preset.find(',', first + 1);
            std::string r = preset.substr(0, first);
            std::string g = first == std::string::npos ? "" : preset.substr(first + 1, second - first - 1);
            std::string b = second == std::string::npos ? "" : preset.substr(second + 1);
            light->SetColor(PresetPart(r.c_str(), line->id.Get()), PresetPart(g.c_str(), line->id.Get()),
                            PresetPart(b.c_str(), line->id.Get()));
            // Must run before ApplyAllProperties below, which takes the light's colour from the
            // sliders: with the sliders still at the old colour it would undo the preset at once.
            // It also clears and refills the preset list, so `line` must not be used after this
            // call.
            RefreshProperties();
        }
    }
    // Any click on the panel applies all its fields, not just the clicked one, so a number typed
    // in one box is stored when another control is used.
    ApplyAllProperties();
    return true;
}

// Takes the answer of a picker, recognised by its key. True means the key belongs here, even if
// the answer was dropped; false leaves it to the caller. The inspected object is looked up when
// the answer arrives, so its kind is tested before each cast, as it may not be the one the picker
// was opened for.
bool ScreenStageEditor::HandleInspectorAnswer(const char* key, const char* value) {
    if (!key) return false;
    StageObject* object = GetInspected();
    if (strcmp(key, "FilePickerSoundSource") == 0) {
        // A null or empty answer is passed on as null, so both forms reach SetSound alike.
        if (object && object->kind == STAGE_OBJECT_SOUND_SOURCE)
            static_cast<StageSoundSource*>(object)->SetSound(value && value[0] ? value : nullptr);
        return true;
    }
    if (strcmp(key, "SetParticleEmitterEffect") == 0) {
        if (object && object->kind == STAGE_OBJECT_PARTICLE_EMITTER)
            static_cast<StageParticleEmitter*>(object)->SetEffect(value && value[0] ? value : nullptr);
        return true;
    }
    if (strcmp(key, "Light_bm_glow") == 0) {
        if (object && object->kind == STAGE_OBJECT_LIGHT)
            static_cast<StageLight*>(object)->glow_bitmap.Set(Text(value));
        return true;
    }
    return false;
}
