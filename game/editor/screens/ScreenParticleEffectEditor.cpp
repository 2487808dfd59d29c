/*
 * Edits particle effects in a live preview: it fills a settings panel from the selected
 * component's parameters, writes changes back into that component and spawns the effect in a small
 * stage. The open effect, the detail level and the selected line of the component list together
 * decide which component is current. ShowComponentSettings carries values from the component to
 * the panel and ApplySettings carries them back, so edits have to be applied before a test spawn
 * or a save and shown again after a change of selection. Clicks arrive by component name, and file
 * picker answers arrive as screen messages.
 */
#include "editor/screens/ScreenParticleEffectEditor.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "editor/EditorScreens.h"
#include "editor/StageEditorSaving.h"
#include "editor/screens/EditorSaveTarget.h"
#include "framework/MirefallowCore.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "particles/ModelParticleBatcher.h"
#include "particles/ParticleDraw.h"
#include "stage/WorldServices.h"
#include "stage/Stage.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompAligner.h"
#include "ui/components/UICompCheckbox.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompListbox.h"

namespace {

// The instance built last, handed out by Get. It is null before the first construction and after
// that instance is destroyed.
ScreenParticleEffectEditor* g_editor = nullptr;

const char* const kPreviewStage = "stages/particle-stage.xml";
const char* const kNewEffectName = "effects/new-untitled-effect.xml";
// Longest parameter name, in characters, that ParameterNameOfKey accepts out of a message key.
const size_t kMaxParameterName = 511;
// A setting's value box at its full size, against its label.
const float kValueScale = 0.75f;

// Keyboard keys, pointer buttons and gamepad inputs share one number space, so Held can ask for
// any of them. Letter keys have no entry here and are passed as their capital character, such as
// 'A'.
enum {
    KEY_SHIFT = 16,
    KEY_ESCAPE = 27,
    KEY_PAGEUP = 33,
    KEY_PAGEDOWN = 34,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_1 = 49,
    KEY_2 = 50,
    KEY_ADD = 107,
    KEY_SUBTRACT = 109,
    BUTTON_LEFT = 510,
    BUTTON_MIDDLE = 512,
    PAD_LEFT_TRIGGER = 801,
    PAD_UP = 810,
    PAD_DOWN = 811,
};

bool Held(int key) { return (VQ_GetKeyState(key) & VQ_KEY_STATE_DOWN) != 0; }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The length test comes first because size() - n is unsigned and would wrap round for a text
// shorter than the ending.
bool EndsWith(const std::string& text, const char* end) {
    const size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::string Named(const char* prefix, const char* name) { return std::string(prefix) + name; }

// The file name after the last '/'.
const char* BaseName(const char* path) {
    // The result points into the path passed in, or at a literal for null, so it must not outlive
    // that text. "models/rock.model" gives "rock.model", and a path without a slash comes back
    // whole.
    const char* slash = path ? strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

}  // namespace

ScreenParticleEffectEditor::ScreenParticleEffectEditor() {
    SetName("ParticleEffectEditor");
    g_editor = this;
}

ScreenParticleEffectEditor::~ScreenParticleEffectEditor() {
    // If another editor was constructed in the meantime, its registration has to survive this
    // one's end.
    if (g_editor == this) g_editor = nullptr;
    // Live particles may use the default component's curves.
    particle_system_.Clear();
    delete default_component_;
}

ScreenParticleEffectEditor* ScreenParticleEffectEditor::Get() { return g_editor; }

// Resets the editing state but keeps a default component made by an earlier load, since the
// settings panel and the fallback values are both built from it.
bool ScreenParticleEffectEditor::OnLoad() {
    detail_level_ = 0;
    LoadUI("ui/editor/ParticleEffectEditor.lua");
    covers_screen = true;
    effect_ = nullptr;
    current_component_ = nullptr;
    if (!default_component_) default_component_ = new ParticleEffectComponent();
    spawn_point_[0] = spawn_point_[1] = 0;
    spawn_point_[2] = -120;
    camera_target_[0] = camera_target_[1] = camera_target_[2] = 0;
    return true;
}

// Loads the preview stage and places the spawn point at its centre, at the depth asked for. The
// camera looks 200 units to the right of it: a 1000 by 600 world gives the spawn point 500, 300
// and the camera target 700, 300. The positions are set even when the load reports failure, from
// whatever size the stage then has.
void ScreenParticleEffectEditor::LoadPreviewStage(float spawn_z) {
    Stage* stage = Stage::Get();
    if (!stage) return;
    if (!stage->Load(kPreviewStage))
        VQ_Log(1, "Particle effect editor: the preview stage '%s' did not load.", kPreviewStage);
    spawn_point_[0] = stage->world_width * 0.5f;
    spawn_point_[1] = stage->world_height * 0.5f;
    spawn_point_[2] = spawn_z;
    camera_target_[0] = spawn_point_[0] + 200;
    camera_target_[1] = spawn_point_[1];
    camera_target_[2] = spawn_z;
}

void ScreenParticleEffectEditor::OnEnter() {
    gamepad_navigation_off = true;
    ScreenManager::SetCompFading(GetComp("EffectSaved"), true, true);
    ScreenManager::SetCompFading(GetComp("EffectPanel"), true, true);
    particle_system_.Clear();
    camera_pitch_ = 0.25f;
    camera_distance_ = 1600;
    camera_yaw_ = 0;
    // ApplySettings needs a current component, so the default one stands in until an effect has
    // been opened.
    if (!current_component_) current_component_ = default_component_;
    // The panel's components must exist before the calls below can list, show or hide them.
    BuildSettingsPanel();
    RefreshComponentList();
    ShowComponentSettings();
    LoadPreviewStage(-60);
    // A zero time step puts the camera in place at once without letting a held zoom or turn key
    // move it.
    UpdateCamera(0);
}

void ScreenParticleEffectEditor::OnLeave() {
    // This writes the panel into the component in memory, so values typed but not yet applied are
    // kept when the screen is left. It does not write a file.
    if (effect_) ApplySettings();
}

void ScreenParticleEffectEditor::Close() { ScreenManager::PopScreen(this, true); }

void ScreenParticleEffectEditor::OnDraw(float) {
    VQ_Graphics_ClearScreen(0.1f, 0.1f, 0.1f);
    DrawComps();
    const float one = 1;
    // Components leave their own colour, alpha and blend behind, so these are put back to plain
    // values for whatever draws next.
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

// Draws the preview inside the interface: stage, spawn marker, optional velocity lines, then
// particles. It switches from the screen's projection to the stage camera and back, so every path
// past the first check must reach RestoreScreenProjection, or the components drawn afterwards
// would use the wrong projection.
void ScreenParticleEffectEditor::OnDrawComp(UIComp* component) {
    Stage* stage = Stage::Get();
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!component || !stage || !g) return;
    VQ_Graphics_SetRenderStateBool(4, 1);
    VQ_Graphics_ClearDepth(1.0f);
    VQ_Graphics_SetRenderStateBool(4, 0);
    int width = 0, height = 0;
    ScreenManager::GetDisplaySize(&width, &height);
    // A display height of zero would divide by zero, so the aspect falls back to 1.
    const float aspect = height > 0 ? (float)width / (float)height : 1.0f;
    StageCamera& camera = stage->view_camera;
    // The first distance grows as the eye moves back along negative z: an eye at -1600 gives 100 +
    // 800 = 900, and an eye at 0 gives 100.
    camera.SetPerspective(100.0f - 0.5f * camera.eye[2], 175000.0f, 0.5235988f, aspect);
    if (stage->cells) {
        // The ground is baked after a load (the world's drawing shows it through the camera).
        if (stage->ground_rebuild_pending) stage->RebuildGroundTexture();
        camera.Apply();
        stage->Draw();
    } else {
        // With no cells there is no world to draw, but the marker and the particles still need the
        // camera.
        camera.Apply();
    }
    VQ_Graphics_SetRenderStateBool(2, 0);
    VQ_Graphics_SetRenderStateBool(4, 0);
    // The spawn marker: a white dot at its depth inside a half-dark frame drawn over everything.
    const float one = 1, half = 0.5f, zero = 0;
    // For a spawn point at x 500 the dot covers 499 to 502 and the frame below covers 498 to 503,
    // which leaves a border of one unit on each side.
    float x = spawn_point_[0] - 1, y = spawn_point_[1] - 1, size = 3;
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetDepth(&spawn_point_[2]);
    VQ_Graphics_DrawRect(&x, &y, &size, &size);
    x = spawn_point_[0] - 2, y = spawn_point_[1] - 2, size = 5;
    VQ_Graphics_SetColor(&zero, &zero, &zero);
    VQ_Graphics_SetAlpha(&half);
    VQ_Graphics_SetDepth(&zero);
    VQ_Graphics_DrawRect(&x, &y, &size, &size);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetAlpha(&one);
    ParticleComponentList* list = CurrentList();
    UIComp* velocity = GetComp("VisualizeVelocity");
    // The lines sample the first component of the current list, whichever one is selected. A
    // hundred new random velocities are drawn each frame, so the lines flicker and together
    // outline the spread. Each line ends where a particle would be after one unit of time at that
    // velocity.
    if (velocity && ScreenManager::GetCheckboxValue(velocity) && list && list->Count() > 0) {
        for (int i = 0; i < 100; ++i) {
            float v[3];
            (*list)[0]->GetRandomInitialVelocity(v);
            vq_vertex_t line[2] = {};
            line[0].x = spawn_point_[0], line[0].y = spawn_point_[1], line[0].z = spawn_point_[2];
            line[0].color = 0x7FFFFFFFu;
            line[1].x = spawn_point_[0] + v[0], line[1].y = spawn_point_[1] + v[1], line[1].z = spawn_point_[2] + v[2];
            line[1].color = 0x66FFFFFFu;
            VQ_Graphics_DrawLineVertices(line);
        }
    }
    ModelParticleBatcher* batcher = Particles_GetStageBatcher();
    // The stage's batcher and particle batches are shared, so both are emptied before the particle
    // system draws and are sent out only after its two passes. Clearing them later would throw
    // away what those passes queued.
    batcher->BeginFrame();
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
        stage->bitmap_batches[i].Clear();
    particle_system_.Draw(0);
    particle_system_.Draw(1);
    VQ_Graphics_SetRenderStateInt(1, 2);
    VQ_Graphics_SetRenderStateBool(2, 1);
    VQ_Graphics_SetRenderStateBool(4, 1);
    batcher->Draw(0);
    VQ_Graphics_SetRenderStateBool(2, 1);
    VQ_Graphics_SetRenderStateBool(4, 0);
    batcher->Draw(1);
    for (int i = Stage::BITMAP_BATCH_PARTICLES_LOW; i <= Stage::BITMAP_BATCH_PARTICLES_HIGH; ++i)
        stage->bitmap_batches[i].Flush();
    VQ_Graphics_SetRenderStateBool(2, 0);
    VQ_Graphics_SetRenderStateBool(4, 0);
    // Undoes camera.Apply for the interface components that follow.
    camera.RestoreScreenProjection();
}

void ScreenParticleEffectEditor::OnUpdate(float dt) {
    FitSettingValues();
    Stage* stage = Stage::Get();
    if (stage) {
        // Sounds are heard from the spawn point and not from the camera, so zooming out does not
        // move the listener away from the effect.
        for (int i = 0; i < 3; ++i) stage->sound_listener[i] = spawn_point_[i];
        stage->Update(dt);
    }
    particle_system_.Update(dt);
    UpdateTooltip();
    // The stage, particles and tooltip keep running above this line. The movement keys stop here,
    // because letters typed into an edit box, or keys meant for a screen on top, would otherwise
    // drag the spawn point about.
    if (ScreenManager::GetTypingEditbox() || ScreenManager::PeekScreen(0) != this) return;
    UpdateCamera(dt);
    // The spawn point moves 100 units for each second a key is held, whatever the frame rate.
    const float step = 100.0f * dt;
    if (Held('A')) spawn_point_[0] -= step;
    if (Held('D')) spawn_point_[0] += step;
    if (Held('W')) spawn_point_[1] -= step;
    if (Held('S')) spawn_point_[1] += step;
    if (Held('R')) spawn_point_[2] -= step;
    if (Held('F')) spawn_point_[2] += step;
}

// Turns held keys into distance, pitch and yaw, then puts the eye on a sphere round the camera
// target. Everything is scaled by dt, except keys 1 and 2, which set their values outright.
void ScreenParticleEffectEditor::UpdateCamera(float dt) {
    const bool shift = Held(KEY_SHIFT), trigger = Held(PAD_LEFT_TRIGGER);
    if (Held(KEY_ADD) || (shift && Held(KEY_PAGEDOWN)) || (trigger && Held(PAD_UP))) camera_distance_ += 500 * dt;
    if (Held(KEY_SUBTRACT) || (shift && Held(KEY_PAGEUP)) || (trigger && Held(PAD_DOWN))) camera_distance_ -= 500 * dt;
    // With shift held, page up and page down change the distance above, so they must not tilt the
    // camera as well.
    if (!shift) {
        if (Held(KEY_PAGEUP) || Held(KEY_DOWN)) camera_pitch_ += dt;
        if (Held(KEY_PAGEDOWN) || Held(KEY_UP)) camera_pitch_ -= dt;
    }
    if (Held(KEY_LEFT)) camera_yaw_ += dt;
    if (Held(KEY_RIGHT)) camera_yaw_ -= dt;
    if (Held(KEY_1)) {
        // Looks at the spawn point's surroundings again after it has been moved; the target does
        // not follow it by itself.
        camera_target_[0] = spawn_point_[0] + 200;
        camera_target_[1] = spawn_point_[1];
        camera_target_[2] = spawn_point_[2] - 120;
    }
    if (Held(KEY_2)) camera_yaw_ = camera_pitch_ = 0;
    Stage* stage = Stage::Get();
    if (!stage) return;
    // The distance is negated because the eye sits on the negative z side of its target. With
    // distance 1600, multiplier 1, yaw 0 and pitch 0.25, s is -1600 and the eye lies about 396
    // units further along y and 1550 back along z. With both angles at zero it is straight behind,
    // at z - 1600.
    const float s = EngineSettings::Get()->GetFloat("camera_view_distance_multiplier", 1.0f) * -camera_distance_;
    const float eye[3] = {camera_target_[0] + s * sinf(camera_yaw_),
                          camera_target_[1] - s * cosf(camera_yaw_) * sinf(camera_pitch_),
                          camera_target_[2] + s * cosf(camera_yaw_) * cosf(camera_pitch_)};
    stage->view_camera.SetPosition(eye);
    stage->view_camera.SetRotation(camera_yaw_, camera_pitch_, 0);
}

// Gives null when no effect is open, when the level is outside 0 to 2, or when the effect has no
// list for that level, so callers have to test the result.
ParticleComponentList* ScreenParticleEffectEditor::CurrentList() const {
    if (!effect_ || detail_level_ < 0 || detail_level_ > 2) return nullptr;
    return effect_->lists[detail_level_];
}

// Creates the controls for each parameter of the default component as a chain of parents: a PARM_
// group holds a TEXTBOX_ or BOOLEAN_ label, the label holds a VALUE_ box, and that may hold an
// AddVALUE_ button. The other methods find controls by these prefixes plus the parameter name, so
// a prefix changed here must change in all of them.
void ScreenParticleEffectEditor::BuildSettingsPanel() {
    if (!ui_set || !default_component_) return;
    UIComp* aligner = GetComp("setting_aligner");
    UIComp* textbox_look = ScreenManager::FindTemplate("EditorTextbox");
    UIComp* checkbox_look = ScreenManager::FindTemplate("EditorCheckbox");
    UIComp* dropdown_look = ScreenManager::FindTemplate("EditorDropDownList");
    UIComp* editbox_look = ScreenManager::FindTemplate("EditorEditboxWide");
    UIComp* button_look = ScreenManager::FindTemplate("EditorSmallSquareButton");
    auto make = [this](const char* kind, const std::string& name, UIComp* look, UIComp* parent) -> UIComp* {
        UIComp* c = ScreenManager::CreateComponentAtPosition(this, kind, 0, 0);
        if (!c) return nullptr;
        c->name.Set(name.c_str());
        c->dynamic = true;
        // The texts are parameter names and values, which must appear exactly as they are and not
        // be looked up as translations.
        c->localize = false;
        if (look) ScreenManager::ChangeComponentInheritTemplate(c, look);
        if (parent) ScreenManager::ChangeComponentParent(c, parent);
        return c;
    };
    const nArray<ParticleEffectParameter*>& parameters = default_component_->parameters;
    for (int i = 0; i < parameters.Count(); ++i) {
        const ParticleEffectParameter* p = parameters[i];
        // OnEnter runs this on every visit, and the groups from an earlier visit are kept, so a
        // parameter that already has one is passed over.
        if (GetComp(Named("PARM_", p->name).c_str())) continue;
        UIComp* group = make("Marker", Named("PARM_", p->name), nullptr, aligner);
        if (!group) continue;
        group->width = group->unscaled_width = 150;
        group->height = group->unscaled_height = 24;
        group->align = 4;  // vertically centred
        const bool boolean = p->kind == PARAMETER_BOOLEAN;
        UIComp* label = nullptr;
        // A parameter that cannot be switched off needs no checkbox, only its name. A boolean
        // still gets one, since the tick is its value.
        if (p->always_set && !boolean) {
            label = make("Textbox", Named("TEXTBOX_", p->name), textbox_look, group);
            ScreenManager::SetCompText(label, "%s", p->name);
        } else {
            label = GetComp(Named("BOOLEAN_", p->name).c_str());
            if (label && GetComp(Named("VALUE_", p->name).c_str())) continue;
            if (!label) label = make("Checkbox", Named("BOOLEAN_", p->name), checkbox_look, group);
            if (label && label->kind == UICOMP_CHECKBOX) {
                UICompCheckbox* box = static_cast<UICompCheckbox*>(label);
                box->toggle_value_on_click = !p->always_set;
                box->SetText("%s", p->name);
            }
        }
        // A boolean is finished here, as its checkbox already shows the value.
        if (!label || boolean) continue;
        UIComp* value = nullptr;
        if (p->kind == PARAMETER_ENUM) {
            value = make("DropDownList", Named("VALUE_", p->name), dropdown_look, label);
            const ParticleEffectParameterEnum* e = static_cast<const ParticleEffectParameterEnum*>(p);
            if (value && value->kind == UICOMP_DROPDOWNLIST)
                for (int n = 0; n < e->number_of_names; ++n) {
                    // The same text serves as the line's id and its label, because
                    // ShowComponentSettings selects the line by the parameter's formatted text.
                    nString line = e->GetValueName(n);
                    static_cast<UICompDropDownList*>(value)->AddLine(line.Get(), line.Get());
                }
        } else {
            value = make("Editbox", Named("VALUE_", p->name), editbox_look, label);
        }
        if (!value) continue;
        // Placed and sized to end inside its column by FitSettingValues.
        value->position[0] = 1.25f;
        value->scale = kValueScale;
        if (p->kind == PARAMETER_BITMAPS || p->kind == PARAMETER_MODELS) {
            UIComp* add = make("Button", Named("AddVALUE_", p->name), button_look, value);
            if (add) {
                ScreenManager::SetCompText(add, "+");
                add->position[0] = 1.05f;
                add->scale = 0.75f;
            }
        }
    }
}

// Sizes each value box so that label and box end inside one column of the aligner. It runs every
// frame, so it follows changes to the panel's size. The box shrinks first, down to 0.6 of its full
// size, and only then do label and box shrink together.
void ScreenParticleEffectEditor::FitSettingValues() {
    UIComp* aligner = GetComp("setting_aligner");
    if (!aligner || aligner->kind != UICOMP_ALIGNER || !default_component_) return;
    const UICompAligner* grid = static_cast<const UICompAligner*>(aligner);
    // Zero columns gives a width of zero, and the check below then leaves the layout as it is.
    // Writing it as !(column > 0) also rejects a value that is not a number.
    const float column = grid->fixed_num_columns > 0 ? grid->area_width / (float)grid->fixed_num_columns : 0;
    if (!(column > 0)) return;
    const float gap = 8, narrowest = 0.6f;
    const UIComp* checkbox_look = ScreenManager::FindTemplate("EditorCheckbox");
    const UIComp* textbox_look = ScreenManager::FindTemplate("EditorTextbox");
    const nArray<ParticleEffectParameter*>& parameters = default_component_->parameters;
    for (int i = 0; i < parameters.Count(); ++i) {
        UIComp* value = GetComp(Named("VALUE_", parameters[i]->name).c_str());
        UIComp* label = value ? value->parent : nullptr;
        if (!label || !(label->unscaled_width > 0) || !(value->unscaled_width > 0)) continue;
        // Worked out from the looks' own scales each time, so a fit is never fitted again.
        const UIComp* look = label->kind == UICOMP_CHECKBOX ? checkbox_look : textbox_look;
        float label_scale = look && look->scale > 0 ? look->scale : 1.0f;
        const float outer = label->parent ? label->parent->GetAbsoluteScale() : 1.0f;
        float box_scale = kValueScale;
        // In the column's units: the label, the gap, the box, and the gap before the next column.
        float text = label->unscaled_width * label_scale * outer;
        const float full = value->unscaled_width * kValueScale * label_scale * outer;
        // Take a column of 300, a box of 150 at full size and a label of 180. The room is 300 - 16
        // - 180 = 104, so the box is drawn at 104 / 150, about 0.69 of its full size, and fits
        // without touching the label.
        const float room = column - 2 * gap - text;
        if (room < full) {
            box_scale = kValueScale * fmaxf(room / full, narrowest);
            // Still too long: the label is drawn smaller as well.
            const float box = full * box_scale / kValueScale;
            if (text + box > column - 2 * gap) {
                // With a label of 220 in that column, the box stops at 0.6 and takes 90, so 310
                // units compete for 284. The label's scale is multiplied by 284 / 310, about 0.92.
                // The box is the label's child and shrinks with it, so its own scale stays as it
                // is.
                const float shrink = (column - 2 * gap) / (text + box);
                label_scale *= shrink;
                text *= shrink;
            }
        }
        // The comparison keeps the layout from being refreshed every frame once the scale has
        // settled.
        if (label->scale != label_scale) {
            label->scale = label_scale;
            // Its width, which the box's place is a share of, follows the scale now.
            label->RefreshLayout();
        }
        value->scale = box_scale;
        // The position counts in label widths, with 1 being the label's right edge. A gap of 8
        // beside a label 100 wide gives 1.08; the lower bound of 1 avoids dividing by a tiny
        // width.
        value->position[0] = 1.0f + gap / fmaxf(text, 1.0f);
    }
}

// Makes the selected list line the current component and copies its parameters into the panel.
// Text typed but not applied is overwritten, so callers that want to keep it must run
// ApplySettings first. With no list, or an empty one, the panel stays as it was.
void ScreenParticleEffectEditor::ShowComponentSettings() {
    ParticleComponentList* list = CurrentList();
    if (!list || list->Count() == 0) return;
    if (UIComp* c = GetComp("EffectComponents"); c && c->kind == UICOMP_LISTBOX) {
        const int line = static_cast<UICompListbox*>(c)->GetSelectedIndex();
        // A selection outside the list, such as none at all, keeps the component that was current
        // before.
        if (line >= 0 && line < list->Count()) current_component_ = (*list)[line];
    }
    ParticleEffectComponent* component = current_component_;
    if (!component) return;
    // Parameters of class 0 belong to all particle classes and stay visible. The others show only
    // when their class matches, so a component without a class shows just the shared ones.
    const int32_t particle_class = component->class_ ? component->class_->value : 0;
    for (int i = 0; i < component->parameters.Count(); ++i) {
        ParticleEffectParameter* p = component->parameters[i];
        ScreenManager::SetCompVisible(GetComp(Named("PARM_", p->name).c_str()),
                                      p->particle_class == 0 || p->particle_class == particle_class);
        if (!p->is_set) {
            // An unset parameter shows what it would be without a value of its own.
            if (p->kind == PARAMETER_BOOLEAN) {
                p->Parse("false");
            } else {
                ParticleEffectParameter* fallback =
                    default_component_ ? default_component_->GetParameter(p->name) : nullptr;
                nString text = fallback ? fallback->Format() : nString("");
                if (!text.IsEmpty()) p->Parse(text.Get());
            }
            // Filling in a fallback is for display only; the parameter must not count as set
            // because of it.
            if (!p->always_set) p->is_set = false;
        }
        nString text = p->Format();
        // For a boolean the tick means set and true, so one set to "false" appears unticked. For
        // the other kinds it means only that the parameter has a value of its own.
        ScreenManager::SetCheckboxValue(GetComp(Named("BOOLEAN_", p->name).c_str()),
                                        p->is_set && (p->kind != PARAMETER_BOOLEAN || strcmp(text.Get(), "true") == 0));
        UIComp* value = GetComp(Named("VALUE_", p->name).c_str());
        if (!value) continue;
        if (p->kind == PARAMETER_ENUM && value->kind == UICOMP_DROPDOWNLIST)
            static_cast<UICompDropDownList*>(value)->SelectLineByText(text.Get());
        else
            ScreenManager::SetCompText(value, "%s", text.Get());
    }
}

// Copies the whole panel into the current component, hidden groups included. It walks the PARM_
// groups and uses the rest of each name to find the parameter, so it relies on the panel still
// showing the component that is current.
void ScreenParticleEffectEditor::ApplySettings() {
    if (!ui_set || !current_component_) return;
    for (int i = 0; i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* group = ui_set->GetCompByIndex(i);
        if (!group || !StartsWith(group->name.Get(), "PARM_")) continue;
        // Skips the five characters of "PARM_".
        const char* name = group->name.Get() + 5;
        ParticleEffectParameter* p = current_component_->GetParameter(name);
        if (!p) continue;
        const bool checked = ScreenManager::GetCheckboxValue(GetComp(Named("BOOLEAN_", name).c_str()));
        if (p->kind == PARAMETER_BOOLEAN) p->Parse(checked ? "true" : "false");
        // Unticking an optional parameter switches it off, and the text left in its box is then
        // not read.
        if (!p->always_set) p->is_set = checked;
        UIComp* value = GetComp(Named("VALUE_", name).c_str());
        // Takes away the green that OnCharacterInput puts on an edited box, also for parameters
        // that are off.
        if (value) value->color[0] = value->color[1] = value->color[2] = value->color[3] = 1;
        if (!p->is_set) continue;
        if (p->kind == PARAMETER_BOOLEAN) {
            p->Parse("true");
        } else if (value) {
            nString text = ScreenManager::GetCompText(value);
            p->Parse(text.Get());
        }
    }
}

// Rebuilds the lines of the component list from the current detail level. Each line's position
// equals the component's index in the list, which ShowComponentSettings and
// RemoveSelectedComponent depend on.
void ScreenParticleEffectEditor::RefreshComponentList() {
    // Has to come first, because it settles detail_level_ and may create the list that CurrentList
    // returns below.
    SelectDetailLevel();
    ScreenManager::SetCompVisible(GetComp("SaveEffect"), effect_ != nullptr);
    UIComp* c = GetComp("EffectComponents");
    if (!c || c->kind != UICOMP_LISTBOX) return;
    UICompListbox* box = static_cast<UICompListbox*>(c);
    // Remembered across Clear and restored at the end, so that a refresh does not change which
    // component is being edited.
    const int selected = box->GetSelectedIndex();
    box->Clear();
    ParticleComponentList* list = CurrentList();
    for (int i = 0; list && i < list->Count(); ++i) {
        ParticleEffectComponent* component = (*list)[i];
        std::string line =
            "#" + std::to_string(i) + ": " + (component->class_ ? component->class_->Format().Get() : "");
        if (component->bitmaps && component->bitmaps->items.Count() > 0) {
            line += std::string(" ") + BaseName(component->bitmaps->Format().Get());
            // Format joins the names with ';': only the first one's name is shown.
            const size_t cut = line.find(';');
            if (cut != std::string::npos) line.erase(cut);
            if (component->bitmaps->items.Count() > 1) line += " ...";
        }
        if (component->models && component->models->items.Count() > 0) {
            std::string models = component->models->Format().Get();
            // Only the first model is kept before the folder is removed, because BaseName searches
            // the whole text for its last slash. "models/a.model;models/b.model" becomes
            // "models/a.model", then "a.model", and the dots added below show that there are more.
            models = models.substr(0, models.find(';'));
            line += std::string(" ") + BaseName(models.c_str());
            if (component->models->items.Count() > 1) line += " ...";
        }
        box->AddLine(nullptr, "%s", line.c_str());
    }
    box->selected = selected;
}

// Lists the three detail levels in order, so a line's index is its level. A level the effect lacks
// reads "Add" and its name. The selection goes back to the first line, and a caller that wants
// another line must select it again.
void ScreenParticleEffectEditor::FillDetailLevelList() {
    UIComp* c = GetComp("DetailLevel");
    if (!c || c->kind != UICOMP_DROPDOWNLIST) return;
    UICompDropDownList* list = static_cast<UICompDropDownList*>(c);
    list->Clear();
    if (effect_) {
        for (int level = 0; level < 3; ++level) {
            const char* key = ParticleDetailLevelName(level);
            std::string label = effect_->lists[level] ? key : std::string("Add ") + key;
            // The plain level name is kept as the line's id, so SelectDetailLevel can recognise
            // the level whatever the label says.
            list->AddLine(key, label.c_str());
        }
    }
    list->SetSelectedIndex(0);
    ScreenManager::SetCompVisible(GetComp("RemoveDetailLevel"), false);
}

// Takes the detail level from the drop-down list. Choosing a level the effect does not have yet
// creates it, which changes the effect in memory. If no line is selected, detail_level_ keeps its
// value.
void ScreenParticleEffectEditor::SelectDetailLevel() {
    UIComp* c = GetComp("DetailLevel");
    if (!effect_ || !c || c->kind != UICOMP_DROPDOWNLIST) return;
    UICompDropDownList* list = static_cast<UICompDropDownList*>(c);
    DropDownListLine* line = list->GetSelectedLine();
    const int32_t level = line ? ParticleDetailLevelFromName(line->id.Get()) : -1;
    if (level >= 0) detail_level_ = level;
    if (level >= 0 && !effect_->lists[level]) {
        effect_->CreateDetailLevelFromDefault(level);
        // The new level's label must lose its "Add", so the list is filled again. That resets the
        // selection, which is why the index is saved first.
        const int index = list->GetSelectedIndex();
        FillDetailLevelList();
        list->SetSelectedIndex(index);
    }
    // Level 0 is the base and cannot be removed, so the button shows only for later lines.
    ScreenManager::SetCompVisible(GetComp("RemoveDetailLevel"), list->GetSelectedIndex() > 0);
}

// Makes an effect the one being edited and selects its first component. Null is ignored and the
// present effect stays open, so callers can pass a failed lookup straight in.
void ScreenParticleEffectEditor::OpenEffect(ParticleEffect* effect) {
    if (!effect) return;
    effect_ = effect;
    // Puts the drop-down list back on its first line before the level is read from it; otherwise a
    // level chosen for the previous effect would be created in this one.
    FillDetailLevelList();
    SelectDetailLevel();
    ScreenManager::SetCompFading(GetComp("EffectPanel"), false, false);
    ParticleComponentList* list = CurrentList();
    if (list && list->Count() > 0) {
        current_component_ = (*list)[0];
        // Set before the refresh, because RefreshComponentList keeps whichever line is selected.
        if (UIComp* c = GetComp("EffectComponents"); c && c->kind == UICOMP_LISTBOX)
            static_cast<UICompListbox*>(c)->selected = 0;
        RefreshComponentList();
        ShowComponentSettings();
        ScreenManager::SetCompText(GetComp("EffectFilename"), "%s", effect->name.Get());
    }
}

void ScreenParticleEffectEditor::UpdateTooltip() {
    UIComp* tooltip = GetComp("Tooltip");
    if (!tooltip) return;
    UIComp* over = ScreenManager::Data().cursors[0].over;
    const char* rest = over ? over->name.Get() : "";
    // Label, checkbox, value box and group all lead to the same parameter once their prefix is
    // taken off. Any other name finds no parameter, which empties the tooltip.
    for (const char* prefix : {"BOOLEAN_", "VALUE_", "TEXTBOX_", "PARM_"})
        if (StartsWith(rest, prefix)) rest += strlen(prefix);
    ParticleEffectParameter* p = over && current_component_ ? current_component_->GetParameter(rest) : nullptr;
    if (p)
        ScreenManager::SetCompText(tooltip, "%s (%s)", p->description ? p->description : "",
                                   p->format ? p->format : "");
    else
        ScreenManager::SetCompText(tooltip, "%s", "");
}

void ScreenParticleEffectEditor::OnCharacterInput(UIComp* component, int character) {
    if (!component || !StartsWith(component->name.Get(), "VALUE_")) return;
    // Character 13 is the enter key. It applies the whole panel, not just this box, and so turns
    // every value box white again.
    if (character == 13) {
        ApplySettings();
        return;
    }
    // Green until applied: the typed text is not the parameter's value yet.
    component->color[0] = 0.2f, component->color[1] = 1.0f, component->color[2] = 0.3f, component->color[3] = 1.0f;
}

// Spawns the open effect at the spawn point in this editor's own particle system, with the panel's
// current values applied first so that the test shows what is on screen.
void ScreenParticleEffectEditor::SpawnTest() {
    if (!effect_) return;
    ApplySettings();
    // The detail level is a setting of the whole library. It is switched to the level being edited
    // for this one spawn and then put back, so that effects elsewhere keep theirs.
    const int32_t previous = ParticleEffectLibrary::GetDetailLevel();
    ParticleEffectLibrary::SetDetailLevel(detail_level_);
    const float angles[3] = {0, 0, 0};
    const float delay = 0;
    ParticleEffectLibrary::SpawnEffect(effect_, &particle_system_, spawn_point_, angles, &delay, nullptr, true);
    ParticleEffectLibrary::SetDetailLevel(previous);
}

// Writes the open effect to a target worked out from the name, and reports failure in a popup. The
// caller must make sure an effect is open and that the panel has been applied. last_save_target_
// records the attempt whether or not it succeeds.
bool ScreenParticleEffectEditor::SaveEffectTo(const char* name) {
    std::string target;
    if (!EditorSaveTarget::Prepare(name, &target)) {
        last_save_target_ = name ? name : "";
        EditorScreens::Popup("Save Failed", last_save_target_.c_str());
        return false;
    }
    last_save_target_ = target;
    // The notice only for a file that was written.
    if (!effect_->Save(target.c_str())) {
        EditorScreens::Popup("Save Failed", StageEditorSaving::ShownPath(target.c_str()).c_str());
        return false;
    }
    VQ_Log(3, "Particle effect saved to '%s'.", target.c_str());
    UIComp* notice = GetComp("EffectSaved");
    if (notice) {
        ScreenManager::SetCompFading(notice, false, true);
        // Put back to 1 before the fade starts, so a second save during an earlier fade begins its
        // notice afresh.
        notice->fading_akey = 1.0f;
        ScreenManager::SetCompFading(notice, true, false);
    }
    return true;
}

bool ScreenParticleEffectEditor::EffectNameForSaveAs(const char* chosen, std::string* name) {
    name->clear();
    if (!chosen || !chosen[0]) return false;
    *name = chosen;
    if (name->compare(0, 11, "res://data/") == 0) name->erase(0, 11);
    if (name->empty()) return false;
    if (!EndsWith(*name, ".xml")) *name += ".xml";
    return true;
}

void ScreenParticleEffectEditor::SaveEffectAs() {
    const std::string answer =
        EditorSaveTarget::ChosenName("Particle effect definitions xml", GetComp("EffectFilename"));
    std::string name;
    if (!EffectNameForSaveAs(answer.c_str(), &name)) {
        VQ_Log(1, "Particle effect editor: no file name to save the effect as.");
        return;
    }
    if (!SaveEffectTo(name.c_str())) return;
    RefreshComponentList();
    ShowComponentSettings();
    // Editing moves on to the effect the library returns for the new name. If it returns none, the
    // effect already open stays.
    OpenEffect(ParticleEffectLibrary::GetEffect(name.c_str()));
}

void ScreenParticleEffectEditor::RemoveSelectedComponent() {
    ParticleComponentList* list = CurrentList();
    UIComp* c = GetComp("EffectComponents");
    if (!list || !c || c->kind != UICOMP_LISTBOX) return;
    UICompListbox* box = static_cast<UICompListbox*>(c);
    const int a = box->GetSelectedIndex();
    // A list always keeps at least one component here, which is why taking its first entry further
    // down is valid.
    if (list->Count() < 2 || a < 0 || a >= list->Count()) return;
    // Particles of every system (this editor's, the palettes' previews, the stage's emitters) may
    // still use the component's curves and resources.
    Particles_ClearAllSystems();
    ParticleEffectComponent* gone = (*list)[a];
    list->RemoveAt(a);
    // Repointed before the delete, so that current_component_ does not refer to freed memory while
    // the panel is refreshed.
    if (current_component_ == gone) current_component_ = (*list)[0];
    delete gone;
    box->selected = a - 1 > 0 ? a - 1 : 0;
    RefreshComponentList();
    box->selected = a - 1 > 0 ? a - 1 : 0;
    ShowComponentSettings();
}

// Opens the file picker with a folder and file types that suit the parameter's kind. Kinds that do
// not name files return without opening anything.
void ScreenParticleEffectEditor::OpenPickerForParameter(const char* parameter_name) {
    ParticleEffectParameter* p = current_component_ ? current_component_->GetParameter(parameter_name) : nullptr;
    if (!p) return;
    const char* folder = nullptr;
    const char* wildcard = nullptr;
    switch (p->kind) {
        case PARAMETER_BITMAPS:
            folder = "/", wildcard = "*.png;*.jpg";
            break;
        case PARAMETER_SOUNDS:
            folder = "sfx", wildcard = "*.wav";
            break;
        case PARAMETER_FONTS:
            folder = "fonts", wildcard = "*.mft";
            break;
        case PARAMETER_MODELS:
            folder = "models", wildcard = "*.model";
            break;
        case PARAMETER_PARTICLE_EFFECT:
            folder = "effects", wildcard = "*.xml";
            break;
        default:
            return;
    }
    // The picker's answer carries this key, and OnScreenMessage reads the parameter name back from
    // behind the comma.
    const std::string key = Named("AddParm,", parameter_name);
    MirefallowCore::OpenFilePicker(folder, wildcard, true, key.c_str(), false);
}

bool ScreenParticleEffectEditor::OnClick(UIComp* component, int) {
    const char* name = component ? component->name.Get() : "";
    if (strcmp(name, "Effects") == 0) {
        RefreshComponentList();
        ShowComponentSettings();
    } else if (strcmp(name, "DetailLevel") == 0) {
        SelectDetailLevel();
        RefreshComponentList();
        ShowComponentSettings();
    } else if (strcmp(name, "RemoveDetailLevel") == 0) {
        if (effect_ && detail_level_ > 0) {
            // Copied first, because the level is reset below. The list's selection and
            // detail_level_ both have to be back at 0 before the refresh, or SelectDetailLevel
            // would create the removed level again.
            const int level = detail_level_;
            effect_->RemoveDetailLevel(level);
            FillDetailLevelList();
            detail_level_ = 0;
            RefreshComponentList();
            ShowComponentSettings();
        }
    } else if (strcmp(name, "EffectComponents") == 0) {
        ShowComponentSettings();
    } else if (strcmp(name, "ReloadEffects") == 0) {
        UIComp* c = GetComp("EffectComponents");
        const int line = c && c->kind == UICOMP_LISTBOX ? static_cast<UICompListbox*>(c)->GetSelectedIndex() : 0;
        ParticleEffectLibrary::ReloadAll();
        RefreshComponentList();
        if (c && c->kind == UICOMP_LISTBOX) static_cast<UICompListbox*>(c)->selected = line;
        ShowComponentSettings();
    } else if (strcmp(name, "SaveEffect") == 0) {
        if (effect_) {
            ApplySettings();
            SaveEffectTo(effect_->name.Get());
        }
    } else if (strcmp(name, "SaveEffectAs") == 0) {
        if (effect_) {
            ApplySettings();
            SaveEffectAs();
        }
    } else if (strcmp(name, "NewEffect") == 0) {
        OpenEffect(ParticleEffectLibrary::CreateEffect(kNewEffectName));
    } else if (strcmp(name, "OpenEffect") == 0) {
        if (EditorScreens::Available("FilePicker")) {
            // The picker is configured before it is pushed, so that it opens with the right folder
            // and file type. Its answer comes back to OnScreenMessage under the key given here.
            EditorScreens::Send("FilePicker", "ReturnMessageKey", "FilePickerSelectedEffect");
            EditorScreens::Send("FilePicker", "SearchFolder", "effects");
            EditorScreens::Send("FilePicker", "SearchWildcard", "*.xml");
            EditorScreens::Send("FilePicker", "RecurseSubdirectories", "0");
            EditorScreens::Push("FilePicker");
        }
    } else if (strcmp(name, "Reset") == 0) {
        LoadPreviewStage(-30);
        camera_yaw_ = camera_pitch_ = 0;
        particle_system_.Clear();
    } else if (strcmp(name, "AddComponent") == 0) {
        if (ParticleComponentList* list = CurrentList()) {
            // The list takes over the new component, and RemoveSelectedComponent later deletes it.
            list->Add(new ParticleEffectComponent());
            RefreshComponentList();
        }
    } else if (strcmp(name, "RemoveComponent") == 0) {
        RemoveSelectedComponent();
    } else if (strcmp(name, "SpawnTest") == 0) {
        SpawnTest();
    } else if (StartsWith(name, "AddVALUE_")) {
        OpenPickerForParameter(name + 9);
    } else if (StartsWith(name, "VALUE_") || StartsWith(name, "BOOLEAN_")) {
        // Showing the values again after applying them replaces the typed text with the form the
        // parameter itself gives.
        ApplySettings();
        ShowComponentSettings();
    } else if (strcmp(name, "Back") == 0) {
        Close();
    }
    return true;
}

bool ScreenParticleEffectEditor::OnInput(const vq_event_t* event) {
    if (!event) return true;
    if (event->type == VQ_EVENT_KEY_DOWN && VQ_EventGetInt32(event, 4) == KEY_ESCAPE) {
        Close();
        return true;
    }
    const bool pointer = event->type == VQ_EVENT_POINTER_MOVED || event->type == VQ_EVENT_POINTER_DOWN ||
                         event->type == VQ_EVENT_POINTER_UP;
    if (!pointer) return true;
    const float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
    // The first pointer event has no earlier position to compare with, so it counts as no
    // movement; otherwise the camera would jump.
    const float dx = pointer_known_ ? x - pointer_[0] : 0, dy = pointer_known_ ? y - pointer_[1] : 0;
    // Stored on every pointer event, not only during a drag, so that a drag begins from where the
    // pointer really was.
    pointer_[0] = x, pointer_[1] = y;
    pointer_known_ = true;
    if (event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) == BUTTON_LEFT && effect_) {
        float ui[3];  // ScreenToUI writes x, y and depth
        const float point[2] = {x, y};
        ScreenManager::ScreenToUI(point, ui);
        // The view itself is a component (drawn by the screen): a press on it, or on nothing that
        // takes clicks, spawns.
        UIComp* hit = ScreenManager::GetCompAtPosition(this, ui[0], ui[1]);
        if (!hit || hit->custom_draw || !hit->ChainVisible() || !hit->ChainInteractive()) SpawnTest();
    }
    if (event->type == VQ_EVENT_POINTER_MOVED && Held(BUTTON_MIDDLE)) {
        int width = 0, height = 0;
        ScreenManager::GetDisplaySize(&width, &height);
        // A drag across the full width turns the camera by 5 radians, whatever the resolution: 192
        // pixels on a display 1920 wide give 0.5.
        if (width > 0) camera_yaw_ += dx * 5.0f / (float)width;
        if (height > 0) camera_pitch_ -= dy * 5.0f / (float)height;
    }
    return true;
}

// Extracts the parameter name from a key of the form prefix, comma, name, with anything after a
// second comma ignored: "AddParm,bitmaps,1" with the prefix "AddParm" gives "bitmaps". An empty or
// overlong name is refused, and the output is then left empty.
bool ScreenParticleEffectEditor::ParameterNameOfKey(const char* key, const char* prefix, std::string* name) {
    name->clear();
    const size_t n = strlen(prefix);
    // The comma must follow the prefix directly, so a longer word that merely begins with the
    // prefix does not match.
    if (!key || strncmp(key, prefix, n) != 0 || key[n] != ',') return false;
    const char* start = key + n + 1;
    const char* end = strchr(start, ',');
    const size_t length = end ? (size_t)(end - start) : strlen(start);
    if (length == 0 || length > kMaxParameterName) return false;
    name->assign(start, length);
    return true;
}

bool ScreenParticleEffectEditor::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    std::string parameter;
    if (strcmp(key, "FilePickerSelectedEffect") == 0) {
        OpenEffect(ParticleEffectLibrary::GetEffect(value));
    } else if (ParameterNameOfKey(key, "Parm", &parameter)) {
        ParticleEffectParameter* p = current_component_ ? current_component_->GetParameter(parameter.c_str()) : nullptr;
        if (p) p->Parse(value ? value : "");
        ShowComponentSettings();
    } else if (ParameterNameOfKey(key, "AddParm", &parameter)) {
        ParticleEffectParameter* p = current_component_ ? current_component_->GetParameter(parameter.c_str()) : nullptr;
        if (p) {
            std::string text = p->Format().Get();
            // Entries are separated by ';', so "a.png" and a chosen "b.png" become "a.png;b.png".
            // An empty value gets no separator in front.
            if (!text.empty()) text += ";";
            text += value ? value : "";
            p->Parse(text.c_str());
        }
        ShowComponentSettings();
    }
    return true;
}
