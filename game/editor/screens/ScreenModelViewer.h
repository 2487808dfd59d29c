#pragma once
// ScreenModelViewer ("ModelViewer"): the developer screen that inspects and touches up one model:
// statistics, surfaces, materials and their textures, skeleton and bones, two animation slots, a
// point light, the model operations (tangents, normals, winding, shaders) and saving by the stage
// editor's save rule. Its preview ("Model", a custom-drawn component) projects the model with its
// own camera and shows the index of the vertex under the pointer. Main thread only.
#include <string>

#include "render/ModelDrawState.h"
#include "ui/Screen.h"

class Model;
class ModelSurfaceMaterial;
struct vq_bitmap_t;
class SkeletonAnimation;
class SkeletonPose;

class ScreenModelViewer : public Screen {
public:
    struct AnimationSlot {
        SkeletonAnimation* animation = nullptr;  // owned
        float blend = 1;
        float time = 0;
    };
    // The preview's projection (row-major, rows applied to column vectors) for a display of
    // width x height pixels: 60 degrees vertically, y down the screen, depth 0 at 16, 1 at 100000.
    static void BuildProjection(int width, int height, float out[16]);
    // The world placement of the model at the component's point, its pan, scale and view angles.
    static void BuildPlacement(const float point[2], const float pan[3], float scale, const float angles[3],
                               float out[16]);
    // The index within its surface of the first vertex (surface by surface) projected closer than
    // 4 pixels to the pointer through world, view and projection; -1 when none.
    static int FindVertexNear(const Model* model, const float world[16], const float view[16],
                              const float projection[16], int width, int height, float pointer_x, float pointer_y);

    ScreenModelViewer();
    ~ScreenModelViewer() override;
    // The registered instance, or null before RegisterEditorScreens.
    static ScreenModelViewer* Get();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override {}
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    // The model shown (one reference of the model manager's, given back when replaced).
    void SetModel(Model* model);
    Model* GetModel() const { return model_; }
    SkeletonPose* Pose() const { return pose_; }
    const AnimationSlot& Slot(int i) const { return slots_[i]; }
    ModelDrawState& DrawState() { return draw_state_; }
    // The vertex index the last preview draw showed, -1 for none.
    int LastVertexShown() const { return last_vertex_shown_; }
    // The file "SaveModel" writes for a model name: its final ".xml" becomes ".model".
    static std::string InPlaceName(const char* model_name);

    float camera_position[3] = {0, 0, -400};
    float view_angles[3] = {0, 0, 0};
    float pan[3] = {0, 0, 0};
    float light_position[3] = {60, -110, -138};
    float light_radius = 500;
    float ambient_color[4] = {0.4f, 0.4f, 0.4f, 1};
    float background_color[4] = {0, 0.1f, 0, 1};
    float light_color[4] = {1, 1, 1, 1};

private:
    void ShowModel(Model* model);
    void RebuildDrawingData();
    void RefreshPanels();
    void SelectTab(const char* tab);
    void ShowBone(int index);
    void FillSlot(int slot, SkeletonAnimation* animation);
    void EmptySlot(int slot);
    void SetTextureSlot(const char* slot_name, vq_bitmap_t* bitmap, bool clear);
    ModelSurfaceMaterial* SelectedMaterial() const;
    void Save(const char* name);
    void SaveAs();
    void OpenColorPicker(const char* which, float* colour, const char* title);
    void UpdateLight();
    void DrawPreview(UIComp* component);

    Model* model_ = nullptr;
    ModelDrawState draw_state_;
    SkeletonPose* pose_ = nullptr;
    AnimationSlot slots_[2];
    std::string current_tab_;
    float pointer_[2] = {0, 0};
    bool pointer_known_ = false;
    int last_vertex_shown_ = -1;
};
