/*
 * Shows one model with its materials, surfaces, bones and up to two animations, changes it on
 * request and saves it. A click acts at once or opens a picker, whose answer returns to
 * OnScreenMessage under the name of the clicked component. SetModel deals with the model's
 * reference, while ShowModel rebuilds what depends on the model: draw state, pose, panels and bone
 * list. Edits to textures, geometry or shaders end in RebuildDrawingData, which shows the same
 * model again and keeps the view. OnUpdate advances the animations and reads the light settings,
 * and OnInput turns, shifts and scales the view.
 */
#include "editor/screens/ScreenModelViewer.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/TagSet.h"
#include "core/vq_api.h"
#include "editor/EditorScreens.h"
#include "editor/StageEditorSaving.h"
#include "editor/screens/EditorSaveTarget.h"
#include "editor/screens/ScreenColorPicker.h"
#include "framework/MirefallowCore.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsTypes.h"
#include "render/Model.h"
#include "render/ShaderEffect.h"
#include "render/Skeleton.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompButton.h"
#include "ui/components/UICompDropDownList.h"
#include "ui/components/UICompListbox.h"

namespace {

// The viewer constructed last. The destructor clears it only if it still points to that object, so
// destroying an older viewer leaves a newer one reachable through Get.
ScreenModelViewer* g_viewer = nullptr;

enum { KEY_SHIFT = 16, KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40 };

// The six texture slots by the names their buttons carry.
const char* const kSlotNames[ModelSurfaceMaterial::SLOT_COUNT] = {"",         "Diffuse", "Normal",
                                                                  "Specular", "Glow",    "SphereMap"};

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool Held(int key) { return VQ_GetKeyState(key) != 0; }

// Gives -1 for an unknown name, which SetTextureSlot takes as nothing to change.
int SlotOfName(const char* name) {
    for (int i = 0; i < ModelSurfaceMaterial::SLOT_COUNT; ++i)
        if (strcmp(name, kSlotNames[i]) == 0) return i;
    return -1;
}

// The kind is checked before each cast, as GetComp returns the base type. A null or other
// component gives -1, and ShowBone hides its group on that.
int SelectedLine(UIComp* c) {
    if (!c) return -1;
    if (c->kind == UICOMP_DROPDOWNLIST) return static_cast<UICompDropDownList*>(c)->GetSelectedIndex();
    if (c->kind == UICOMP_LISTBOX) return static_cast<UICompListbox*>(c)->GetSelectedIndex();
    return -1;
}

}  // namespace

ScreenModelViewer::ScreenModelViewer() {
    SetName("ModelViewer");
    g_viewer = this;
}

namespace {
const float kFirstLook[3] = {1.1f, 0.0f, 0.6f};
}  // namespace

ScreenModelViewer::~ScreenModelViewer() {
    if (g_viewer == this) g_viewer = nullptr;
    // Gives back the model's reference and deletes the pose. The animations belong to the slots
    // and are destroyed separately.
    SetModel(nullptr);
    EmptySlot(0);
    EmptySlot(1);
}

ScreenModelViewer* ScreenModelViewer::Get() { return g_viewer; }

bool ScreenModelViewer::OnLoad() {
    LoadUI("ui/editor/ModelViewer.lua");
    // Comes after LoadUI, because emptying the model and the slots also sets the texts and
    // visibility of their components.
    SetModel(nullptr);
    EmptySlot(0);
    EmptySlot(1);
    const float camera[3] = {0, 0, -400}, light[3] = {60, -110, -138};
    memcpy(camera_position, camera, sizeof camera);
    memcpy(light_position, light, sizeof light);
    memset(view_angles, 0, sizeof view_angles);
    memset(pan, 0, sizeof pan);
    light_radius = 500;
    const float ambient[4] = {0.4f, 0.4f, 0.4f, 1}, background[4] = {0, 0.1f, 0, 1}, white[4] = {1, 1, 1, 1};
    memcpy(ambient_color, ambient, sizeof ambient);
    memcpy(background_color, background, sizeof background);
    memcpy(light_color, white, sizeof white);
    // No tab chosen: every tab's group hidden (shown all at once they lay over each other).
    SelectTab(nullptr);
    // UpdateLight reads this text back at every update, so the starting radius has to be written
    // here or the layout's own text would replace it.
    ScreenManager::SetCompText(GetComp("light_radius"), "%d", (int)light_radius);
    covers_screen = false;
    gamepad_navigation_off = true;
    return true;
}

void ScreenModelViewer::OnEnter() {
    const float camera[3] = {0, 0, -400};
    memcpy(camera_position, camera, sizeof camera);
}

void ScreenModelViewer::OnLeave() {
    // Releases the model, so a viewer entered again starts without one. The animation slots are
    // left as they are; the next ShowModel empties those that do not fit its skeleton.
    SetModel(nullptr);
    // The stage editor's stage comes back from its own copy as well; this restore is harmless.
    if (ScreenManager::IsScreenInStack("StageEditor"))
        ScreenManager::SendScreenMessage(this, Screen::FindScreen("StageEditor"), "SetStageFromTopUndoState", "");
}

// Takes over one reference from the caller and releases the previous model's only after the new
// one is in place. Passing the model already shown releases nothing, so a caller that got an
// additional reference to it must give that back itself.
void ScreenModelViewer::SetModel(Model* model) {
    Model* previous = model_;
    ShowModel(model);
    if (previous && previous != model) ModelManager::ReleaseModel(ModelManager::Get(), previous);
}

// Leaves the reference counts alone, which lets RebuildDrawingData pass null and then the same
// model without losing it. Null clears the draw state and pose and skips the rest, so the panels
// keep their last texts.
void ScreenModelViewer::ShowModel(Model* model) {
    model_ = model;
    ScreenManager::SetCompVisible(GetComp("ModelDetails"), model != nullptr);
    // The draw state was given pose_, so it is cleared before the pose is deleted.
    ModelDrawState::Init(&draw_state_, nullptr, nullptr);
    delete pose_;
    pose_ = nullptr;
    if (!model) return;
    if (model->IsSkinned() && model->skeleton) pose_ = model->skeleton->CreatePose();
    ModelDrawState::Init(&draw_state_, model, pose_);
    // An animation stays only if it is bound to the new model's skeleton. Showing the same model
    // again therefore keeps its bound animations.
    for (int i = 0; i < 2; ++i)
        if (slots_[i].animation && !slots_[i].animation->IsBoundTo(model->skeleton)) EmptySlot(i);
    const char* name = model->name.Get();
    // Cuts the seven characters of "models/", so "models/rock.model" is shown as "rock.model".
    ScreenManager::SetCompText(GetComp("ModelName"), "%s", StartsWith(name, "models/") ? name + 7 : name);
    model->RebuildVertexBuffers();
    ModelDrawState::RefreshSurfaces(&draw_state_);
    const bool lit = ScreenManager::GetCheckboxValue(GetComp("LightingEnabled"));
    ModelDrawState::BindShaderEffects(&draw_state_, lit);
    // The game draws its models lit only: a material without an unlit effect is drawn lit rather
    // than not at all.
    bool unbound = false;
    for (int i = 0; i < draw_state_.entry_count; ++i) unbound = unbound || !draw_state_.entries[i].effect;
    // One entry without an effect is enough to bind the whole model lit.
    if (!lit && unbound) ModelDrawState::BindShaderEffects(&draw_state_, true);
    memcpy(draw_state_.lighting.ambient, ambient_color, sizeof ambient_color);
    RefreshPanels();
    // A three-quarter view from the front and above: the model's height and front both show.
    view_angles[0] = kFirstLook[0], view_angles[1] = kFirstLook[1], view_angles[2] = kFirstLook[2];
    memset(pan, 0, sizeof pan);
    // Bigger models get a smaller scale: a radius of 40 gives 10 / 40 = 0.25. Without a radius the
    // slider stays where it was, which also avoids a division by zero.
    if (model->bounding_radius > 0) ScreenManager::SetSliderValue(GetComp("DrawScale"), 10.0f / model->bounding_radius);
    if (UIComp* c = GetComp("Bones"); c && c->kind == UICOMP_LISTBOX) {
        UICompListbox* bones = static_cast<UICompListbox*>(c);
        bones->Clear();
        if (model->skeleton)
            for (const SkeletonBone& bone : model->skeleton->bones) bones->AddLine(nullptr, "%s", bone.name.Get());
        // Matches the ShowBone(0) below, so the list and the bone details start on the same bone.
        bones->selected = 0;
    }
    ShowBone(0);
}

void ScreenModelViewer::RebuildDrawingData() {
    if (!model_) return;
    model_->RebuildVertexBuffers();
    // ShowModel puts the view back to its first look, so the angles, shift and scale are saved
    // here and restored afterwards. Without that, every edit would throw away the user's view.
    float angles[3], moved[3];
    memcpy(angles, view_angles, sizeof angles);
    memcpy(moved, pan, sizeof moved);
    const float scale = ScreenManager::GetSliderValue(GetComp("DrawScale"));
    Model* model = model_;
    ShowModel(nullptr);
    ShowModel(model);
    memcpy(view_angles, angles, sizeof angles);
    memcpy(pan, moved, sizeof moved);
    ScreenManager::SetSliderValue(GetComp("DrawScale"), scale);
}

// Null without a model or without materials. Otherwise the drop-down list decides, and a missing
// line or an index past the end falls back to the first material.
ModelSurfaceMaterial* ScreenModelViewer::SelectedMaterial() const {
    if (!model_ || model_->materials.empty()) return nullptr;
    UIComp* c = GetComp("Materials");
    int index = 0;
    if (c && c->kind == UICOMP_DROPDOWNLIST) {
        DropDownListLine* line = static_cast<UICompDropDownList*>(c)->GetSelectedLine();
        // The id is the index that RefreshPanels wrote as text, "2" for the third material.
        if (line) index = atoi(line->id.Get());
    }
    if (index < 0 || index >= (int)model_->materials.size()) index = 0;
    return model_->materials[(size_t)index];
}

void ScreenModelViewer::RefreshPanels() {
    if (!model_) return;
    int vertices = 0, triangles = 0, weights = 0;
    for (const ModelSurface* s : model_->surfaces) {
        vertices += s->vertex_count;
        // Three indices make a triangle, so 36 indices count as 12.
        triangles += s->index_count / 3;
        weights += s->weight_count;
    }
    const int bones = model_->skeleton ? (int)model_->skeleton->bones.size() : 0;
    ScreenManager::SetCompText(GetComp("ModelVertices"), "Vertices: %d", vertices);
    ScreenManager::SetCompText(GetComp("ModelTriangles"), "Triangles: %d", triangles);
    ScreenManager::SetCompText(GetComp("ModelSurfaces"), "Surfaces: %d", (int)model_->surfaces.size());
    ScreenManager::SetCompText(GetComp("ModelBones"), "Bones: %d", bones);
    ScreenManager::SetCompText(GetComp("NumberOfBones"), "%d Bones", bones);
    ScreenManager::SetCompText(GetComp("ModelVertexWeights"), "Vertex Weights: %d", weights);

    if (UIComp* c = GetComp("Surfaces"); c && c->kind == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(c);
        // Read before Clear so the choice outlives the refill. If the model has fewer surfaces
        // than that index, the first one is selected.
        const int selected = list->GetSelectedIndex();
        list->Clear();
        for (size_t i = 0; i < model_->surfaces.size(); ++i)
            list->AddLine(std::to_string(i).c_str(), model_->surfaces[i]->name.Get());
        const int index = selected >= 0 && selected < (int)model_->surfaces.size() ? selected : 0;
        list->SetSelectedIndex(index);
        if (!model_->surfaces.empty()) {
            const ModelSurface* s = model_->surfaces[(size_t)index];
            ScreenManager::SetCompText(GetComp("Surface_num_vertices"), "Vertices: %d", s->vertex_count);
            ScreenManager::SetCompText(GetComp("Surface_num_triangles"), "Triangles: %d", s->index_count / 3);
            ScreenManager::SetCompText(GetComp("Surface_num_vertex_weights"), "Vertex Weights: %d", s->weight_count);
        }
    }
    if (UIComp* c = GetComp("Materials"); c && c->kind == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(c);
        const int selected = list->GetSelectedIndex();
        list->Clear();
        for (size_t i = 0; i < model_->materials.size(); ++i)
            list->AddLine(std::to_string(i).c_str(), model_->materials[i]->name.Get());
        list->SetSelectedIndex(selected >= 0 && selected < (int)model_->materials.size() ? selected : 0);
    }
    // Asked for only now, because SelectedMaterial reads the "Materials" list refilled above.
    ModelSurfaceMaterial* material = SelectedMaterial();
    if (!material) return;
    const bool lit = ScreenManager::GetCheckboxValue(GetComp("LightingEnabled"));
    const bool skinned = model_->IsSkinned();
    // Both variants are looked up so the panel can show them side by side; the check box decides
    // which line carries "(USED)".
    ShaderEffect* gpu = ShaderEffectManager::GetMaterialEffect(material, skinned, true);
    ShaderEffect* cpu = ShaderEffectManager::GetMaterialEffect(material, skinned, false);
    ScreenManager::SetCompText(GetComp("ResolvedShaderEffectGPULit"), "GPU lit: %s %s", gpu ? gpu->id.Get() : "NONE",
                               lit ? "(USED)" : "");
    ScreenManager::SetCompText(GetComp("ResolvedShaderEffectCPULit"), "CPU lit: %s %s", cpu ? cpu->id.Get() : "NONE",
                               lit ? "" : "(USED)");
    nString tags = TagSet::ToString(material->tags);
    ScreenManager::SetCompText(GetComp("Material_tags"), "%s", tags.Get());
    for (int i = 0; i < ModelSurfaceMaterial::SLOT_COUNT; ++i) {
        // The slot name completes the button's name, as in "SetTexture_Diffuse". OnClick passes
        // that name on as the picker's key, so kSlotNames has to agree with the layout.
        UIComp* button = GetComp((std::string("SetTexture_") + kSlotNames[i]).c_str());
        vq_bitmap_t* bitmap = material->textures[i].bitmap;
        ScreenManager::SetCompText(button, "%s", bitmap && bitmap->name ? bitmap->name : "Browse...");
    }
}

// Null chooses no tab: every group is hidden and every tab button is active.
void ScreenModelViewer::SelectTab(const char* tab) {
    current_tab_ = tab ? tab : "";
    ScreenManager::SetCompText(GetComp("TabTitle"), "%s", current_tab_.c_str());
    if (!ui_set) return;
    for (int i = 0; i < ui_set->GetNumberOfComps(); ++i) {
        UIComp* c = ui_set->GetCompByIndex(i);
        const char* name = c ? c->name.Get() : "";
        // The button of the open tab is made inactive and the group with the same ending is shown:
        // "Materials" pairs "Tab_Materials" with "TabGroup_Materials". The first prefix cannot
        // match a group, whose fourth character is "G" and not "_".
        if (StartsWith(name, "Tab_")) ScreenManager::SetCompActive(c, current_tab_ != name + 4);
        if (StartsWith(name, "TabGroup_")) ScreenManager::SetCompVisible(c, current_tab_ == name + 9);
    }
}

void ScreenModelViewer::ShowBone(int index) {
    UIComp* group = GetComp("BoneInfoGroup");
    const Skeleton* skeleton = model_ ? model_->skeleton : nullptr;
    // Covers a model without a skeleton, an empty skeleton and the -1 of SelectedLine: the whole
    // group is hidden, so no details of an earlier bone stay visible.
    if (!skeleton || index < 0 || index >= (int)skeleton->bones.size()) {
        ScreenManager::SetCompVisible(group, false);
        return;
    }
    ScreenManager::SetCompVisible(group, true);
    const SkeletonBone& bone = skeleton->bones[(size_t)index];
    ScreenManager::SetCompText(GetComp("BoneId"), "%s", bone.name.Get());
    ScreenManager::SetCompText(GetComp("BoneParentId"), "%s",
                               bone.parent_name.IsEmpty() ? "<no parent>" : bone.parent_name.Get());
    // Read as three rows of four numbers: the last of each row, at 3, 7 and 11, is the position,
    // and the first three are printed as an axis.
    const float* m = bone.rest;
    ScreenManager::SetCompText(GetComp("BonePosition"), "x=%.2f y=%.2f z=%.2f", (double)m[3], (double)m[7],
                               (double)m[11]);
    ScreenManager::SetCompText(GetComp("BoneRotation"),
                               "x-axis: (%.2f %.2f %.2f)\ny-axis: (%.2f %.2f %.2f)\nz-axis: (%.2f %.2f %.2f)\n",
                               (double)m[0], (double)m[1], (double)m[2], (double)m[4], (double)m[5], (double)m[6],
                               (double)m[8], (double)m[9], (double)m[10]);
}

void ScreenModelViewer::EmptySlot(int slot) {
    if (slot < 0 || slot > 1) return;
    if (slots_[slot].animation) SkeletonAnimation::Destroy(slots_[slot].animation);
    // A fresh slot replaces the old one right after the animation is destroyed, so no pointer to
    // it remains.
    slots_[slot] = AnimationSlot();
    char name[64];
    snprintf(name, sizeof name, "Animation_%d_controls", slot);
    ScreenManager::SetCompVisible(GetComp(name), false);
    snprintf(name, sizeof name, "LoadAnimationSequence_%d", slot);
    ScreenManager::SetCompText(GetComp(name), "%s", "Load Animation...");
    snprintf(name, sizeof name, "Animation_%d_length", slot);
    ScreenManager::SetCompText(GetComp(name), "%.2f", 0.0);
}

// Takes ownership of the animation; EmptySlot or the destructor destroys it later. The old one
// goes first, so the animation passed in must not be the one already in this slot. Null, as after
// a failed load, leaves the slot empty.
void ScreenModelViewer::FillSlot(int slot, SkeletonAnimation* animation) {
    EmptySlot(slot);
    if (!animation) return;
    // Bound here if needed, since ShowModel drops slots whose animation is not bound to the
    // model's skeleton.
    if (model_ && model_->skeleton && !animation->IsBoundTo(model_->skeleton))
        animation->BindToSkeleton(model_->skeleton);
    slots_[slot].animation = animation;
    slots_[slot].blend = 1;
    slots_[slot].time = 0;
    char name[64];
    snprintf(name, sizeof name, "Animation_%d_controls", slot);
    ScreenManager::SetCompVisible(GetComp(name), true);
    snprintf(name, sizeof name, "LoadAnimationSequence_%d", slot);
    ScreenManager::SetCompText(GetComp(name), "%s", animation->name.Get());
    snprintf(name, sizeof name, "Animation_%d_length", slot);
    ScreenManager::SetCompText(GetComp(name), "%.2f", (double)animation->duration);
}

void ScreenModelViewer::SetTextureSlot(const char* slot_name, vq_bitmap_t* bitmap, bool clear) {
    const int slot = SlotOfName(slot_name);
    ModelSurfaceMaterial* material = SelectedMaterial();
    if (slot < 0 || !material) return;
    material->textures[slot].bitmap = clear ? nullptr : bitmap;
    material->transparent = !clear && bitmap && (bitmap->flags & VQ_BITMAP_FLAG_ALPHA);
    // The panel shows the new bitmap's name on the slot's button; the rebuild after it makes the
    // draw state take up the changed material.
    RefreshPanels();
    RebuildDrawingData();
}

// Gives the name "SaveModel" writes to: "models/rock.xml" becomes "models/rock.model", and a name
// with another ending is returned unchanged.
std::string ScreenModelViewer::InPlaceName(const char* model_name) {
    std::string name = model_name ? model_name : "";
    // Only the final extension: a folder may carry ".xml" in its name.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0) name.replace(name.size() - 4, 4, ".model");
    return name;
}

void ScreenModelViewer::Save(const char* name) {
    std::string target;
    if (!model_ || !EditorSaveTarget::Prepare(name, &target)) {
        // The target is still empty when there is no model, as Prepare is then not called. The
        // popup falls back to the requested name, so the message has something to show.
        EditorScreens::Popup("Save Failed", target.empty() ? (name ? name : "") : target.c_str());
        return;
    }
    const bool saved = model_->Save(target.c_str());
    // The player looks for the file on disk: the folder, not the game's name for it.
    EditorScreens::Popup(saved ? "Save Successful" : "Save Failed",
                         StageEditorSaving::ShownPath(target.c_str()).c_str());
}

void ScreenModelViewer::SaveAs() {
    std::string name = EditorSaveTarget::ChosenName("Models (.model, .xml)", GetComp("ModelFilename"));
    if (name.empty()) {
        VQ_Log(1, "Model viewer: no file name to save the model as.");
        return;
    }
    // "rock" becomes "rock.model", while "rock.xml" is kept as typed.
    if (name.find(".xml") == std::string::npos && name.find(".model") == std::string::npos) name += ".model";
    Save(name.c_str());
}

void ScreenModelViewer::OpenColorPicker(const char* which, float* colour, const char* title) {
    ScreenColorPicker* picker = ScreenColorPicker::Get();
    if (!picker) return;
    picker->SetColor(colour);
    // The key is the name of the clicked button, for example "LightColor", and OnScreenMessage
    // stores the answer in the colour of that name.
    picker->SetReturnKey(which);
    picker->SetTitle(title);
    ScreenManager::PushScreen(picker, 0);
}

bool ScreenModelViewer::OnClick(UIComp* component, int) {
    // A null component becomes an empty name that matches none of the tests below, so they need no
    // null check of their own.
    const char* name = component ? component->name.Get() : "";
    if (strcmp(name, "Materials") == 0 || strcmp(name, "Surfaces") == 0) RefreshPanels();
    if (strcmp(name, "Bones") == 0) ShowBone(SelectedLine(component));
    if (strcmp(name, "LightingEnabled") == 0) RebuildDrawingData();
    if (strcmp(name, "AmbientLightColor") == 0) OpenColorPicker(name, ambient_color, "Select Ambient Light Color");
    if (strcmp(name, "LightColor") == 0) OpenColorPicker(name, light_color, "Select Light Color");
    if (strcmp(name, "BackgroundColor") == 0) OpenColorPicker(name, background_color, "Select BackgroundColor");
    if (StartsWith(name, "Tab_")) SelectTab(name + 4);
    if (StartsWith(name, "SetTexture_") && SelectedMaterial())
        MirefallowCore::OpenFilePicker("models/textures", "*.png;*.jpg", true, name, false);
    if (StartsWith(name, "RemoveTexture_")) SetTextureSlot(name + 14, nullptr, true);
    if (strcmp(name, "Exit") == 0) ScreenManager::PopScreen(this, true);
    // Holding Shift widens the choice from ".model" files to ".xml" files as well.
    if (strcmp(name, "LoadModel") == 0)
        MirefallowCore::OpenFilePicker("models/", Held(KEY_SHIFT) ? "*.model;*.xml" : "*.model", true, "LoadModel",
                                       false);
    // Everything below uses model_ directly, so handlers that must work without a model belong
    // above this line.
    if (!model_) return true;
    if (strcmp(name, "ReloadModel") == 0) {
        Model* model = model_;
        ModelManager* manager = ModelManager::Get();
        ModelManager::ReloadModel(manager, model);
        // The same entry with one more reference; SetModel gives back the old one.
        SetModel(ModelManager::GetModel(manager, model->name.Get()));
        // When GetModel returns the same pointer, SetModel skips its release, so the additional
        // reference is given back here.
        ModelManager::ReleaseModel(manager, model);
    }
    if (strcmp(name, "SaveModel") == 0) Save(InPlaceName(model_->name.Get()).c_str());
    if (strcmp(name, "SaveModelAs") == 0) SaveAs();
    if (strcmp(name, "GenerateTangentsAndBitangents") == 0) {
        for (ModelSurface* s : model_->surfaces) {
            s->CalculateTangents();
            // Built after the tangents have been calculated, so the buffers are made from the new
            // values.
            s->BuildVertexBuffers();
        }
        RebuildDrawingData();
    }
    if (strcmp(name, "FlipNormals") == 0) {
        // A normal is three floats, hence vertex_count * 3. The test of s->normals in the loop
        // condition skips surfaces that have none.
        for (ModelSurface* s : model_->surfaces)
            for (int i = 0; s->normals && i < s->vertex_count * 3; ++i) s->normals[i] = -s->normals[i];
        RebuildDrawingData();
    }
    if (strcmp(name, "ReverseTriangleOrder") == 0) {
        for (ModelSurface* s : model_->surfaces) {
            // A count that is no multiple of three would let i + 2 run past the end: with 7
            // indices the last round would touch index 8.
            if (!s->indices || s->index_count <= 0 || s->index_count % 3 != 0) continue;
            for (int i = 0; i < s->index_count; i += 3) {
                // Swapping the first and third index turns (0, 1, 2) into (2, 1, 0), which
                // reverses the winding and leaves the middle vertex in place.
                const uint16_t first = s->indices[i];
                s->indices[i] = s->indices[i + 2];
                s->indices[i + 2] = first;
            }
        }
        RebuildDrawingData();
    }
    if (strcmp(name, "ReloadShaders") == 0) {
        ShaderEffectManager::ReloadShaders();
        // The effects were bound when the model was shown, so it is shown again to bind the
        // reloaded ones.
        RebuildDrawingData();
    }
    if (StartsWith(name, "LoadAnimationSequence_") && model_->skeleton) {
        // The skeleton's name narrows the choice: "wolf" gives the wildcard
        // "wolf*.xml;wolf*.anim".
        const char* s = model_->skeleton->name.Get();
        std::string wildcard = std::string(s) + "*.xml;" + s + "*.anim";
        MirefallowCore::OpenFilePicker("models/animations", wildcard.c_str(), false, name, false);
    }
    return true;
}

bool ScreenModelViewer::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    if (strcmp(key, "AmbientLightColor") == 0) ParseColorString(ambient_color, value);
    if (strcmp(key, "LightColor") == 0) ParseColorString(light_color, value);
    if (strcmp(key, "BackgroundColor") == 0) ParseColorString(background_color, value);
    if (StartsWith(key, "SetTexture_")) SetTextureSlot(key + 11, value ? VQ_Graphics_GetBitmap(value) : nullptr, false);
    // An empty answer keeps the model that is shown.
    if (strcmp(key, "LoadModel") == 0 && value && value[0])
        SetModel(ModelManager::GetModel(ModelManager::Get(), value));
    if (StartsWith(key, "LoadAnimationSequence_")) {
        // Skips the 22 characters of the prefix. The check of end below demands that the number
        // fills the rest, so "1" is accepted and "1x" is not.
        const char* digits = key + 22;
        char* end = nullptr;
        const long slot = strtol(digits, &end, 10);
        // Only the two slots; any other number (or none) is ignored.
        if (end != digits && *end == '\0' && (slot == 0 || slot == 1) && value && value[0])
            FillSlot((int)slot, SkeletonAnimation::LoadFromFile(value));
    }
    return true;
}

void ScreenModelViewer::UpdateLight() {
    UIComp* radius = GetComp("light_radius");
    nString text = ScreenManager::GetCompText(radius);
    // An empty box keeps the last radius, so the user can clear it before typing a new one. "inf"
    // and "nan" parse as numbers and are turned away by isfinite.
    if (radius && !text.IsEmpty()) {
        const float value = strtof(text.Get(), nullptr);
        if (isfinite(value)) light_radius = value;
    }
}

void ScreenModelViewer::OnUpdate(float dt) {
    const bool skeleton = model_ && model_->skeleton;
    ScreenManager::SetCompVisible(GetComp("Tab_Skeleton"), skeleton);
    ScreenManager::SetCompVisible(GetComp("Tab_Animation"), skeleton);
    for (const char* name : {"Tab_Materials", "Tab_Surfaces", "ReloadModel", "SaveModel", "SaveModelAs"})
        ScreenManager::SetCompVisible(GetComp(name), model_ != nullptr);
    const float speed = ScreenManager::GetSliderValue(GetComp("Speed"));
    for (int i = 0; i < 2; ++i) {
        AnimationSlot& slot = slots_[i];
        char name[64];
        snprintf(name, sizeof name, "Animation_%d_play", i);
        // An unchecked slot is skipped without a reset, so its animation resumes at the time where
        // it stopped.
        if (!slot.animation || !ScreenManager::GetCheckboxValue(GetComp(name))) continue;
        const float length = slot.animation->duration;
        // The factor 2 makes a "Speed" of 0.5 advance the animation by exactly dt.
        slot.time += 2 * dt * speed;
        // The overshoot is carried into the next round: with a length of 2, a time of 2.1 becomes
        // 0.1. The slider below shows the fraction of the length, so a zero length is left out of
        // the division.
        if (length > 0 && slot.time > length) slot.time -= length;
        snprintf(name, sizeof name, "Animation_%d_key", i);
        if (length > 0) ScreenManager::SetSliderValue(GetComp(name), slot.time / length);
    }
    for (const char* name : {"AmbientLightColor", "LightColor", "BackgroundColor"}) {
        UIComp* c = GetComp(name);
        const float* colour = strcmp(name, "AmbientLightColor") == 0 ? ambient_color
                              : strcmp(name, "LightColor") == 0      ? light_color
                                                                     : background_color;
        // The label of each colour button is drawn in the colour it stands for. The kind is
        // checked because text_colors belongs to UICompButton, and all four components are copied.
        if (c && c->kind == UICOMP_BUTTON)
            memcpy(static_cast<UICompButton*>(c)->text_colors[0], colour, 4 * sizeof(float));
    }
    UpdateLight();
    const float step = 100.0f * dt;
    if (Held(KEY_LEFT)) light_position[0] -= step;
    if (Held(KEY_RIGHT)) light_position[0] += step;
    // Shift moves Up and Down from the second axis to the third; Left and Right work on the first
    // axis either way.
    if (Held(KEY_SHIFT)) {
        if (Held(KEY_DOWN)) light_position[2] -= step;
        if (Held(KEY_UP)) light_position[2] += step;
    } else {
        if (Held(KEY_UP)) light_position[1] -= step;
        if (Held(KEY_DOWN)) light_position[1] += step;
    }
}

bool ScreenModelViewer::OnInput(const vq_event_t* event) {
    if (!event) return true;
    UIComp* preview = GetComp("Model");
    if (event->type == VQ_EVENT_WHEEL) {
        if (preview && ScreenManager::IsCursorOver(preview)) {
            float wheel = 0;
            // Copied byte by byte because the float sits inside the event's raw data, where
            // reading through a cast pointer could break alignment or aliasing rules.
            memcpy(&wheel, (const uint8_t*)event + 28, sizeof wheel);
            if (!isfinite(wheel) || fabsf(wheel) > 1e6f) wheel = 0;
            UIComp* scale = GetComp("DrawScale");
            // A wheel value of 1 adds 120 * 0.000125 = 0.015, so 0.5 becomes 0.515. The result is
            // held between 0 and 1.
            float value = ScreenManager::GetSliderValue(scale) + truncf(wheel * 120.0f) * 0.000125f;
            ScreenManager::SetSliderValue(scale, value < 0 ? 0 : (value > 1 ? 1 : value));
        }
        return true;
    }
    const bool pointer = event->type == VQ_EVENT_POINTER_MOVED || event->type == VQ_EVENT_POINTER_DOWN ||
                         event->type == VQ_EVENT_POINTER_UP;
    if (!pointer) return true;
    const float x = (float)VQ_EventGetInt32(event, 8), y = (float)VQ_EventGetInt32(event, 12);
    // The first pointer event has no earlier position to compare with, so it counts as no
    // movement.
    const float dx = pointer_known_ ? x - pointer_[0] : 0, dy = pointer_known_ ? y - pointer_[1] : 0;
    // Stored before the hit test, so movement outside the preview is followed too and the view
    // does not jump when the pointer comes back in.
    pointer_[0] = x, pointer_[1] = y;
    pointer_known_ = true;
    float ui[3];  // ScreenToUI writes x, y and depth
    const float point[2] = {x, y};
    ScreenManager::ScreenToUI(point, ui);
    if (!preview || !preview->HitTest(ui[0], ui[1])) return true;
    // Ten units to the right add 0.2 to the third angle, and moving down lowers the first. With
    // both buttons held, only the turning happens.
    if (Held(VQ_KEY_POINTER_BUTTON_0)) {
        view_angles[2] += 0.02f * dx;
        view_angles[0] += -0.02f * dy;
    } else if (Held(VQ_KEY_POINTER_BUTTON_0 + 1)) {
        pan[0] += dx;
        pan[1] += dy;
    }
    return true;
}
