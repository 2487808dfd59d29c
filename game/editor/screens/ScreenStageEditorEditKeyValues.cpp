/*
 * Shows the key values of a stage object, or of a store handed over alone, as rows of editable
 * cells and writes the edits back into the store. SetNamedObject picks the store, OnEnter builds
 * the rows from it, and row i stands for value i until the next RebuildRows. Typed text goes
 * through ApplyRowEdits, which checks it before changing a value; kinds that are not typed are
 * toggled or chosen on another screen. Such a choice is remembered in one of three pending
 * pointers, and OnScreenMessage completes it when the answer arrives. OnLeave then tells the
 * object about its values.
 */
#include "editor/screens/ScreenStageEditorEditKeyValues.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "data/XMLTextEscape.h"
#include "editor/EditorScreens.h"
#include "editor/screens/EditorSubScreen.h"
#include "framework/FrameworkScreens.h"
#include "framework/MirefallowCore.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "render/Model.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompEditbox.h"

namespace {

enum { kKeyEnter = 13, kKeyShift = 16, kKeyEscape = 27 };
// A field of an "AddCustom" name longer than this counts as none.
const size_t kLongestCustomField = 511;

// A value's text's most bytes once escaped for the stage file, and a name's most characters (the
// id box's).
const size_t kLongestValueText = 2048;
const size_t kLongestName = 127;

// Why a typed name cannot name the value in the stage file, or null: the file keeps it as part of
// an attribute's name, and two values of one name would load back as one.
const char* NameProblem(const KeyValueStore* store, const KeyValue* value, const std::string& name, bool cut) {
    // A cut text is refused even if what remains would be a good name, since its end is already
    // lost.
    if (cut || name.size() > kLongestName) return "is longer than the field holds";
    if (!KeyValue::IsValidName(name.c_str()))
        return "is no name (letters, digits, '-', '.' and '_', not beginning with a digit)";
    // Find may return the value being renamed itself, which is no clash; only a different value
    // with this name is.
    const KeyValue* other = store->Find(name.c_str());
    if (other && other != value) return "is the name of another value";
    return nullptr;
}

// Why a typed text cannot be the value, or null: it must read as the value's type and come back
// from the stage file as typed.
const char* ValueProblem(const KeyValue* value, const char* text, bool cut) {
    if (cut) return "is longer than the field holds";
    if (!KeyValue::ReadsAs(value->GetType(), text)) {
        if (value->GetType() == KEY_VALUE_INTEGER) return "is no whole number within 32 bits";
        return "is no finite number";
    }
    return XML_TypedTextProblem(text, kLongestValueText, false);
}

// The "new_%d" counter: one for the whole run, shared by both editors, so a freed name never
// comes back.
int g_new_counter = 0;

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

// Cell names carry the row index so that a click can be traced back to its value: index 3 with
// part "id" gives "value_3_id", and a null part gives "value_3" for the row marker. ParseRowName
// is the reverse and must keep to the same form.
std::string RowName(int index, const char* part) {
    char name[64];
    if (part)
        snprintf(name, sizeof name, "value_%d_%s", index, part);
    else
        snprintf(name, sizeof name, "value_%d", index);
    return name;
}

// "value_" n "_" part: n (-1 when not a number or 512 digits or more) and the part.
bool ParseRowName(const char* name, int* index, std::string* part) {
    if (!name || strncmp(name, "value_", 6) != 0) return false;
    const char* digits = name + 6;
    const char* end = strchr(digits, '_');
    // A row marker such as "value_3" has no second underscore and is rejected here, as is a name
    // with nothing after that underscore.
    if (!end || !end[1]) return false;
    const size_t length = (size_t)(end - digits);
    *index = -1;
    if (length > 0 && length < 512) {
        int64_t n = 0;
        bool ok = true;
        for (const char* p = digits; p < end && ok; ++p) {
            ok = *p >= '0' && *p <= '9';
            n = n * 10 + (*p - '0');
            // Checking after each digit keeps n within 32 bits before the next multiplication, so
            // the 64-bit sum cannot overflow however many digits follow. For example 2147483647 is
            // accepted, while 2147483648 leaves the index at -1.
            if (n > INT32_MAX) ok = false;
        }
        if (ok) *index = (int)n;
    }
    // A bad number still counts as a row name with index -1, so callers must check the index
    // before using it.
    part->assign(end + 1);
    return true;
}

// Strips the folder and the extension for display: "actors/guard.xml" becomes "guard". A name
// without them is returned unchanged, and a null type gives an empty text.
std::string ActorTypeFileName(const ActorType* type) {
    std::string name = type ? type->name.Get() : "";
    if (name.compare(0, 7, "actors/") == 0) name.erase(0, 7);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.erase(name.size() - 4);
    return name;
}

}  // namespace

ScreenStageEditorEditKeyValues::ScreenStageEditorEditKeyValues()
    : ScreenStageEditorEditKeyValues("StageEditorEditKeyValues") {}

ScreenStageEditorEditKeyValues::ScreenStageEditorEditKeyValues(const char* name) { SetName(name); }

// The same editor under a second screen name; an instance of it has its own store, rows and
// pending pointers, so it does not disturb those of the first.
ScreenKeyValueStoreEditorSub::ScreenKeyValueStoreEditorSub()
    : ScreenStageEditorEditKeyValues("StageEditorEditKeyValuesSub") {}

bool ScreenStageEditorEditKeyValues::OnLoad() {
    LoadUI("ui/editor/StageEditorEditKeyValues.lua");
    store_ = nullptr;
    object_.Set(nullptr);
    has_object_ = false;
    pending_file_ = nullptr;
    gamepad_navigation_off = true;
    return true;
}

// Sets what is edited, and has to come before OnEnter, which builds the rows from it. A
// "StageObject" brings its own store and is told of changes in OnLeave; a "KeyValueStore" comes
// without an object, so nobody is told.
void ScreenStageEditorEditKeyValues::SetNamedObject(const char* name, void* object) {
    if (!name) return;
    if (strcmp(name, "StageObject") == 0) {
        StageObject* stage_object = static_cast<StageObject*>(object);
        store_ = stage_object ? stage_object->key_values : nullptr;
        object_.Set(stage_object);
        // Remembers that an object was given, because a null object_ alone cannot tell a deleted
        // object from a store handed over without one.
        has_object_ = stage_object != nullptr;
    } else if (strcmp(name, "KeyValueStore") == 0) {
        store_ = static_cast<KeyValueStore*>(object);
        object_.Set(nullptr);
        has_object_ = false;
    }
    // The pending pointers refer to values of the former store, so a late answer must not find
    // them.
    pending_file_ = pending_reference_ = pending_position_or_path_ = nullptr;
}

void ScreenStageEditorEditKeyValues::OnEnter() {
    // An object deleted since it was handed over leaves no list to show.
    if (has_object_ && !object_.Get()) store_ = nullptr;
    // pending_file_ is left alone on entry, unlike the other two, so a "SelectedValue" answer that
    // arrives after it still finds its value.
    RebuildRows();
    pending_reference_ = pending_position_or_path_ = nullptr;
    // Index 0 is this screen and 1 the one beneath it. The button for adding an object reference
    // is shown only when the name beneath begins with "StageEditor"; with no screen beneath it is
    // hidden.
    const char* below = ScreenManager::PeekScreenName(1);
    ScreenManager::SetCompVisible(GetComp("Add_STAGE_OBJECT_REFERENCE"),
                                  below && strncmp(below, "StageEditor", 11) == 0);
}

void ScreenStageEditorEditKeyValues::OnUpdate(float) {
    const bool top = ScreenManager::PeekScreen(0) == this;
    UIComp* panel = GetComp("panel");
    ScreenManager::SetCompFading(panel, !top, false);
    ScreenManager::SetCompFading(GetComp("fader"), !top, false);
    if (panel) {
        const float k = panel->fading_akey;
        // Eases the panel along a quarter cosine: the offset is 1 at k = 0, about 0.29 at k = 0.5
        // and 0 at k = 1, so the movement slows as k nears 1.
        panel->position_offset[1] = 1.0f - cosf((1.0f - k) * 3.14159265f / 2.0f);
    }
}

// The suggestions are drawn after the components to lie on top of them. They change text, colour
// and alpha settings without putting them back, hence the reset at the end.
void ScreenStageEditorEditKeyValues::OnDraw(float) {
    DrawComps();
    DrawNameSuggestions();
    EditorSubScreen::ResetDrawState();
}

// Creates one component of a row and hangs it under the parent. The look names a template and the
// place names a column title whose position is copied, so that cells line up under their titles;
// either may be null. Returns null when the component cannot be created, which callers must check.
UIComp* ScreenStageEditorEditKeyValues::MakeCell(const char* kind, const char* look, const char* name, UIComp* parent,
                                                 const char* place) {
    UIComp* cell = ScreenManager::CreateComponentAtPosition(this, kind, 0, 0);
    if (!cell) return nullptr;
    if (look) {
        if (UIComp* template_comp = ScreenManager::FindTemplate(look))
            ScreenManager::ChangeComponentInheritTemplate(cell, template_comp);
    }
    cell->name.Set(name);
    // RebuildRows clears the old rows through RemoveDynamicComps, so a cell without this mark
    // would outlive its row.
    cell->dynamic = true;
    if (parent) cell->SetParent(parent, nullptr);
    if (UIComp* column = place ? GetComp(place) : nullptr) {
        cell->position[0] = column->position[0];
        cell->position[1] = column->position[1];
    }
    cell->align |= UI_ALIGN_VCENTER;
    return cell;
}

// The caption for a value chosen on another screen. An actor reference shows its number, kind and
// type file, ending for instance in ": guard"; a path shows its number of points, and an unset
// reference or empty text shows "NONE - Pick...".
std::string ScreenStageEditorEditKeyValues::ButtonLabel(const KeyValue* value) {
    if (!value) return "";
    char text[512];
    switch (value->GetType()) {
        case KEY_VALUE_STAGE_OBJECT_REFERENCE: {
            StageObject* object = static_cast<const KeyValueStageObjectReference*>(value)->Get();
            if (!object) return "NONE - Pick...";
            snprintf(text, sizeof text, "#%d %s", object->reference_number, StageObject::KindToString(object->kind));
            std::string label = text;
            if (object->kind == STAGE_OBJECT_ACTOR)
                label += ": " + ActorTypeFileName(static_cast<Actor*>(object)->type);
            return label;
        }
        case KEY_VALUE_PATH:
            snprintf(text, sizeof text, "%d points - Edit...", static_cast<const KeyValuePath*>(value)->points.Count());
            return text;
        default: {
            nString shown = value->ToString();
            return shown.IsEmpty() ? "NONE - Pick..." : shown.Get();
        }
    }
}

// Counts up from 1 and returns the first name the store lacks: with id_1 and id_2 taken it gives
// id_3. Without a store it gives id_1.
std::string ScreenStageEditorEditKeyValues::FreeIdName(const KeyValueStore* store) {
    char name[32];
    for (int n = 1;; ++n) {
        snprintf(name, sizeof name, "id_%d", n);
        if (!store || !store->Find(name)) return name;
    }
}

// Throws away every row and makes new ones from the store. Component pointers to old cells are
// invalid afterwards, and the boxes show what the store holds, not what the old boxes contained.
void ScreenStageEditorEditKeyValues::RebuildRows() {
    if (ui_set) ui_set->RemoveDynamicComps();
    rows_ = 0;
    StageObject* object = object_.Get();
    if (object) {
        ScreenManager::SetCompText(GetComp("StageObjectName"), "%s #%d %s Key Values",
                                   StageObject::KindToString(object->kind), object->reference_number, object->id.Get());
    } else {
        ScreenManager::SetCompText(GetComp("StageObjectName"), "%s", "Key Values");
    }
    UIComp* aligner = GetComp("ValueAligner");
    UIComp* group = GetComp("TitleGroup");
    for (int i = 0; store_ && i < store_->GetCount(); ++i) {
        KeyValue* value = store_->GetAt(i);
        UIComp* row = MakeCell("MARKER", nullptr, RowName(i, nullptr).c_str(), aligner, nullptr);
        // rows_ counts only the rows really made, so ApplyRowEdits stops at the same place when a
        // row cannot be created.
        if (!row) break;
        row->position[0] = row->position[1] = 0;
        if (group) row->SetSize(group->width, group->height);
        ++rows_;
        if (UIComp* id = MakeCell("EDITBOX", "EditorEditboxWide", RowName(i, "id").c_str(), row, "TitleId")) {
            UICompEditbox* box = static_cast<UICompEditbox*>(id);
            box->max_chars = 128;
            box->localize = false;
            // The name is passed as an argument and not as the format, so a '%' in it is shown as
            // it is.
            box->SetText("%s", value->GetName().Get());
            id->scale = 0.8f;
        }
        if (UIComp* type = MakeCell("TEXTBOX", "EditorSmallTextbox", RowName(i, "type").c_str(), row, "TitleType")) {
            // Underscores are turned into spaces for reading only; this works on a copy and the
            // type's own name stays as it was.
            std::string shown = value->GetTypeName() ? value->GetTypeName() : "";
            for (char& c : shown)
                if (c == '_') c = ' ';
            type->localize = false;
            type->SetSize(140, type->height);
            ScreenManager::SetCompText(type, "%s", shown.c_str());
            type->scale = 0.8f;
        }
        // The type decides the cell: numbers and strings are typed in a box, a boolean gets a
        // checkbox, and the rest get a button that leads to another screen.
        const int32_t kind = value->GetType();
        UIComp* cell = nullptr;
        const std::string cell_name = RowName(i, "value");
        if (kind == KEY_VALUE_FLOAT || kind == KEY_VALUE_INTEGER || kind == KEY_VALUE_STRING) {
            cell = MakeCell("EDITBOX", "EditorEditboxWide", cell_name.c_str(), row, "TitleValue");
            if (cell) {
                UICompEditbox* box = static_cast<UICompEditbox*>(cell);
                box->max_chars = 256;
                box->localize = false;
                box->SetText("%s", value->ToString().Get());
            }
        } else if (kind == KEY_VALUE_BOOLEAN) {
            cell = MakeCell("CHECKBOX", "EditorCheckbox", cell_name.c_str(), row, "TitleValue");
            if (cell) {
                UICompCheckbox* box = static_cast<UICompCheckbox*>(cell);
                const bool on = static_cast<KeyValueBoolean*>(value)->value != 0;
                box->value = on ? 1 : 0;
                box->localize = false;
                box->SetText("%s", on ? "true" : "false");
            }
        } else {
            cell = MakeCell("BUTTON", "EditorSmallButton", cell_name.c_str(), row, "TitleValue");
            if (cell) {
                UICompButton* button = static_cast<UICompButton*>(cell);
                button->ninepatch_width = 244;
                button->localize = false;
                button->SetText("%s", ButtonLabel(value).c_str());
            }
        }
        if (cell)
            cell->scale = kind == KEY_VALUE_FLOAT || kind == KEY_VALUE_INTEGER || kind == KEY_VALUE_STRING ||
                                  kind == KEY_VALUE_BOOLEAN
                              ? 0.8f
                              : 0.65f;
        if (UIComp* remove =
                MakeCell("BUTTON", "EditorSmallSquareButton", RowName(i, "delete").c_str(), row, "TitleDelete")) {
            remove->localize = false;
            static_cast<UICompButton*>(remove)->SetText("%s", "X");
            remove->scale = 0.75f;
        }
    }
    // The create calls leave the last cell as the pointer's focus.
    ScreenManager::SetUIFocus(nullptr);
    if (ui_set) ui_set->RefreshLayouts();
}

// Moves names and typed values from the boxes into the store. Rows and values are matched by index
// alone, so after a value is removed the rows must be rebuilt before this runs again.
void ScreenStageEditorEditKeyValues::ApplyRowEdits() {
    // A refused text leaves the value as it was, shown again in its box, and a line in the popup.
    std::string refused;
    for (int i = 0; store_ && i < store_->GetCount() && i < rows_; ++i) {
        KeyValue* value = store_->GetAt(i);
        UICompEditbox* id = EditorSubScreen::Editbox(this, RowName(i, "id").c_str());
        if (!id) continue;
        std::string name = id->GetText() ? id->GetText() : "";
        if (name.empty()) {
            // The first free number: a random one could repeat a name and would move the gameplay
            // generator.
            name = FreeIdName(store_);
            // The generated name is put in the box too, then goes through the same checks below as
            // a typed one.
            id->SetText("%s", name.c_str());
        }
        const nString held_name = value->GetName();
        const char* old_name = held_name.Get() ? held_name.Get() : "";
        if (name != old_name) {
            // Only a changed name is checked, so a value that already has an unusual name keeps it
            // without a message as long as its box is left alone.
            if (const char* problem = NameProblem(store_, value, name, id->overflowed)) {
                refused += "Name '" + name.substr(0, 40) + (name.size() > 40 ? "...' " : "' ") + problem + ".\n";
                id->SetText("%s", old_name);
            } else {
                value->SetName(name.c_str());
            }
        }
        const int32_t kind = value->GetType();
        // The other kinds have no text box; they are changed by clicks and by answers from other
        // screens.
        if (kind != KEY_VALUE_FLOAT && kind != KEY_VALUE_INTEGER && kind != KEY_VALUE_STRING) continue;
        UICompEditbox* box = EditorSubScreen::Editbox(this, RowName(i, "value").c_str());
        if (!box) continue;
        const char* text = box->GetText() ? box->GetText() : "";
        const nString held = value->ToString();
        // An unchanged text is read again only when the box was cut: a number's shown form may round it.
        if (!box->overflowed && strcmp(text, held.Get() ? held.Get() : "") == 0) continue;
        if (const char* problem = ValueProblem(value, text, box->overflowed)) {
            const std::string typed(text);
            // Read after the renaming above, so the message names the value as its row now shows
            // it.
            const nString value_name = value->GetName();
            refused += std::string(value_name.Get() ? value_name.Get() : "") + ": '" + typed.substr(0, 40) +
                       (typed.size() > 40 ? "...' " : "' ") + problem + "; the value is kept.\n";
            box->SetText("%s", held.Get() ? held.Get() : "");
        } else {
            value->FromString(text);
        }
    }
    // The refusals of all rows are gathered into one popup instead of one for each.
    if (!refused.empty()) EditorScreens::Popup("Value Refused", refused.c_str());
}

// Leaving any edit box applies all rows, not just the one that was left.
void ScreenStageEditorEditKeyValues::OnCursorFocusLeave(UICursor*, UIComp* component) {
    if (component && component->kind == UICOMP_EDITBOX) ApplyRowEdits();
}

void ScreenStageEditorEditKeyValues::OpenPicker(KeyValue* value, const char* folder, const char* wildcard) {
    // Remembers which value the picked file is for; the picker answers under the key
    // "SelectedValue", which OnScreenMessage matches with this pointer. A second call replaces the
    // first value.
    pending_file_ = value;
    MirefallowCore::OpenFilePicker(folder, wildcard, true, "SelectedValue", true);
}

// Acts on a click in row index. An index of -1 from ParseRowName or one past the end is ignored.
// The rows are not redrawn here; OnClick does that afterwards.
void ScreenStageEditorEditKeyValues::HandleRowClick(UIComp*, int index, const char* part) {
    if (!store_ || index < 0 || index >= store_->GetCount() || !part) return;
    KeyValue* value = store_->GetAt(index);
    if (strcmp(part, "delete") == 0) {
        // Any pending pointer to this value must be dropped before the removal, or a later answer
        // would be written into a value that is gone.
        if (pending_file_ == value) pending_file_ = nullptr;
        if (pending_reference_ == value) pending_reference_ = nullptr;
        if (pending_position_or_path_ == value) pending_position_or_path_ = nullptr;
        store_->Remove(value);
        // Returns before ApplyRowEdits: the later values have moved up by one, and each remaining
        // row would write its text into the wrong value.
        return;
    }
    // Typed text is applied first, so the click works on current data; a string just renamed to
    // "animation" already opens the picker below.
    ApplyRowEdits();
    if (strcmp(part, "value") != 0) return;
    switch (value->GetType()) {
        case KEY_VALUE_BOOLEAN: {
            KeyValueBoolean* flag = static_cast<KeyValueBoolean*>(value);
            flag->value = flag->value ? 0 : 1;
            break;
        }
        case KEY_VALUE_STRING: {
            // Only a string with this name has a picker. For an actor with a model the list is
            // narrowed to that model: "knight" gives "knight*.anim". An actor without a model, or
            // a store without an object, gets the general list, and an object of another kind gets
            // none.
            if (value->GetName() != "animation") break;
            StageObject* object = object_.Get();
            if (object && object->kind == STAGE_OBJECT_ACTOR) {
                ActorType* type = static_cast<Actor*>(object)->type;
                Model* model = type ? type->GetModel() : nullptr;
                if (model) {
                    std::string wildcard = std::string(model->name.Get()) + "*.anim";
                    OpenPicker(value, "models/animations/", wildcard.c_str());
                    break;
                }
            } else if (object) {
                break;
            }
            // Holding Shift widens the general list from the humanoid animations to all of them.
            OpenPicker(value, "models/animations/", Held(kKeyShift) ? "*.anim" : "humanoid*.anim");
            break;
        }
        case KEY_VALUE_STAGE_OBJECT_REFERENCE:
            if (Screen* chooser = Screen::FindScreen("StageEditorSelectStageObject")) {
                // The chooser is told before it opens under which key to answer; the key must
                // match the one OnScreenMessage compares.
                ScreenManager::SendScreenMessage(this, chooser, "ReturnMessageKey", "SelectStageObjectReference");
                ScreenManager::SendScreenMessage(this, chooser, "Message", "Select stage object reference.");
                ScreenManager::PushScreen(chooser, 0);
                // Set only if the chooser exists; without a pending value OnScreenMessage ignores
                // the answer.
                pending_reference_ = value;
            }
            break;
        case KEY_VALUE_BITMAP:
            OpenPicker(value, "", "*.png;*.jpg");
            break;
        case KEY_VALUE_SOUND:
            OpenPicker(value, "", "*.wav;*.ogg;*.mp3");
            break;
        case KEY_VALUE_ACTOR_TYPE:
            OpenPicker(value, "actors/", "*.xml");
            break;
        case KEY_VALUE_PARTICLE_EFFECT:
            OpenPicker(value, "effects/", "*.xml");
            break;
        case KEY_VALUE_POSITION:
        case KEY_VALUE_PATH: {
            // Both kinds take the same route: the screen receives the value's present text to
            // start from, and its answer comes back as text for FromString. Only the screen, the
            // key and the caption differ.
            const bool position = value->GetType() == KEY_VALUE_POSITION;
            const char* name = position ? "StageEditorSetPosition" : "StageEditorEditPath";
            if (Screen* screen = Screen::FindScreen(name)) {
                ScreenManager::SendScreenMessage(this, screen, "ReturnMessageKey",
                                                 position ? "SetKeyValuePosition" : "EditKeyValuePath");
                ScreenManager::SendScreenMessage(this, screen, "Message",
                                                 position ? "Set key value position" : "Edit Path");
                ScreenManager::SendScreenMessage(this, screen, "Value", value->ToString().Get());
                ScreenManager::PushScreen(screen, 0);
                pending_position_or_path_ = value;
            }
            break;
        }
        default:
            break;
    }
}

// Adds an empty value under a fresh name: if the counter stands at 4 and new_4 is taken, the value
// becomes new_5 and the counter moves on to 6.
void ScreenStageEditorEditKeyValues::AddValueOfType(const char* type_name) {
    if (!store_) return;
    char name[32];
    do {
        snprintf(name, sizeof name, "new_%d", g_new_counter++);
    } while (store_->Find(name));
    if (KeyValue* added = store_->Add(name, KeyValue::TypeFromString(type_name), ""))
        added->SetFlag(KeyValue::kFlagSaved, 1);
    RebuildRows();
    // RebuildRows clears the focus, so the last row's name box can be focused only after it.
    if (rows_ > 0) ScreenManager::SetUIFocus(GetComp(RowName(rows_ - 1, "id").c_str()));
}

// Reads "type,name,value", where the value may be left out. Nothing is added when the type or name
// is absent or the name is already taken.
void ScreenStageEditorEditKeyValues::AddCustom(const char* fields) {
    if (!store_ || !fields) return;
    std::string parts[3];
    bool present[3] = {false, false, false};
    const char* at = fields;
    for (int i = 0; i < 3 && at; ++i) {
        // The third field is not split, so a value may contain commas: "a,b,1,2" gives type a,
        // name b and value "1,2".
        const char* comma = i < 2 ? strchr(at, ',') : nullptr;
        const size_t length = comma ? (size_t)(comma - at) : strlen(at);
        // A field that is too long is marked absent, but reading goes on after its comma, so the
        // later fields keep their places.
        if (length <= kLongestCustomField) {
            parts[i].assign(at, length);
            present[i] = true;
        }
        at = comma ? comma + 1 : nullptr;
    }
    if (!present[0] || !present[1] || store_->Find(parts[1].c_str())) return;
    KeyValue* added = store_->Add(parts[1].c_str(), KeyValue::TypeFromString(parts[0].c_str()), "");
    if (!added) return;
    added->SetFlag(KeyValue::kFlagSaved, 1);
    if (present[2]) added->FromString(parts[2].c_str());
    RebuildRows();
}

bool ScreenStageEditorEditKeyValues::OnClick(UIComp* component, int) {
    if (!component || component->name.IsEmpty()) return true;
    const char* name = component->name.Get();
    int index = -1;
    std::string part;
    if (ParseRowName(name, &index, &part)) {
        // Read before the click is handled, because its result decides on the rebuild: rebuilding
        // after a click into an edit box would destroy the box being typed in. Rows are also left
        // alone when the click opened another screen; the answer rebuilds them.
        const bool edit_box = component->kind == UICOMP_EDITBOX;
        HandleRowClick(component, index, part.c_str());
        // The component may be gone now; only what was read before counts.
        if (!edit_box && ScreenManager::PeekScreen(0) == this) RebuildRows();
    } else if (strcmp(name, "Back") == 0 || strcmp(name, "fader") == 0) {
        // A screen already on its way out must not be closed a second time.
        if (leaving) return true;
        ApplyRowEdits();
        EditorSubScreen::Close(this);
    } else if (strncmp(name, "Add_", 4) == 0) {
        AddValueOfType(name + 4);
    } else if (strncmp(name, "AddCustom", 9) == 0) {
        AddCustom(name + 9);
    }
    return true;
}

bool ScreenStageEditorEditKeyValues::OnInput(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN) return true;
    if (event->small.i == kKeyEnter) {
        RebuildRows();
    } else if (event->small.i == kKeyEscape && !leaving) {
        EditorSubScreen::Close(this);
    }
    return true;
}

// Receives the answers of the screens opened by HandleRowClick. Each pending pointer is cleared
// once used, so a repeated answer changes nothing, and the rows are rebuilt to show the new value.
bool ScreenStageEditorEditKeyValues::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    const char* text = value ? value : "";
    if (strcmp(key, "SelectStageObjectReference") == 0) {
        // The type is checked because the cast below relies on it.
        if (!pending_reference_ || pending_reference_->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) return true;
        Stage* stage = Stage::Get();
        const int reference = EditorSubScreen::LeadingInt(text);
        // Reference 0, or a missing stage, gives a null object, which is then set as the
        // reference.
        StageObject* object = stage && reference != 0 ? stage->GetStageObjectByReference(reference) : nullptr;
        static_cast<KeyValueStageObjectReference*>(pending_reference_)->Set(object);
        pending_reference_ = nullptr;
        RebuildRows();
    } else if (strcmp(key, "SetKeyValuePosition") == 0 || strcmp(key, "EditKeyValuePath") == 0) {
        if (!pending_position_or_path_) return true;
        pending_position_or_path_->FromString(text);
        pending_position_or_path_ = nullptr;
        RebuildRows();
    } else if (strcmp(key, "SelectedValue") == 0) {
        if (!pending_file_) return true;
        // Every picked file passes through here, whatever the value's kind, so the stripping of
        // sound extensions is applied to images, animations and types as well.
        pending_file_->FromString(EditorSubScreen::StripSoundExtensions(text).c_str());
        pending_file_ = nullptr;
        RebuildRows();
    }
    return true;
}

void ScreenStageEditorEditKeyValues::OnLeave() {
    StageObject* object = object_.Get();
    // Nobody is told if the object was deleted, if the store came without an object, or if the
    // object now holds a different store.
    if (!object || !store_ || object->key_values != store_) return;
    // Each value is reported whether or not it was changed, since no record of changes is kept;
    // the object's handler must cope with unchanged values.
    for (int i = 0; i < store_->GetCount(); ++i) object->OnKeyValueChanged(store_->GetAt(i));
    if (object->kind == STAGE_OBJECT_SCRIPTABLE_SURFACE)
        static_cast<StageScriptableSurface*>(object)->SendKeyValuesToScript();
}

// Lists the known names for the value's type under the name box that has the focus. Nothing is
// drawn for other boxes, for a row index outside the store, or when no name matches.
void ScreenStageEditorEditKeyValues::DrawNameSuggestions() {
    UIComp* focus = ScreenManager::Data().cursors[0].focus;
    if (!focus || focus->kind != UICOMP_EDITBOX || focus->screen != this || !store_) return;
    int index = -1;
    std::string part;
    if (!ParseRowName(focus->name.Get(), &index, &part) || part != "id" || index < 0 || index >= store_->GetCount())
        return;
    vq_font_t* font = ScreenManager::Data().default_font;
    if (!font) return;
    const char* typed = static_cast<UICompEditbox*>(focus)->GetText();
    nArray<nString> known = KeyValue::GetKnownNames(store_->GetAt(index)->GetType());
    std::vector<std::string> shown;
    float widest = 0;
    for (int i = 0; i < known.Count(); ++i) {
        // A name stays if it contains the typed text anywhere, with upper and lower case
        // distinguished; an empty box shows them all.
        if (typed && typed[0] && !strstr(known[i].Get(), typed)) continue;
        shown.push_back(known[i].Get());
        widest = fmaxf(widest, VQ_Graphics_GetTextWidth(font, "%s", known[i].Get()));
    }
    if (shown.empty()) return;
    const float one = 1, zero = 0, half = 0.5f;
    const int32_t align = 0;
    VQ_Graphics_SetTextTransform(&one, &one, &zero);
    VQ_Graphics_SetTextAlign(&align);
    VQ_Graphics_SetDepth(&zero);
    float transform[16];
    focus->GetWorldTransform(transform);
    // From here on coordinates are relative to the box's own corner. The matching pop is at the
    // end, so no return may be added in between.
    VQ_Graphics_PushWorldTransform(transform);
    const float line = (float)font->line_height;
    // The backing reaches 4 units beyond the text above and below. With a box 200 wide and 30
    // high, three names up to 150 wide and lines of 20, it starts at y 26 and is 208 by 68, while
    // the text runs from y 30 to 90.
    float x = 1, y = focus->height - 4, w = fmaxf(widest, focus->width) + 8, h = shown.size() * line + 8;
    VQ_Graphics_SetColor(&zero, &zero, &zero);
    VQ_Graphics_SetAlpha(&half);
    VQ_Graphics_DrawRect(&x, &y, &w, &h);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    float text_y = focus->height;
    for (const std::string& name : shown) {
        float text_x = 5, at_y = text_y;
        VQ_Graphics_DrawText(font, &text_x, &at_y, "%s", name.c_str());
        text_y += line;
    }
    VQ_Graphics_PopWorldTransform();
}
