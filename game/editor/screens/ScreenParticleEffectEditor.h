#pragma once
// ScreenParticleEffectEditor ("ParticleEffectEditor"): the developer screen on which a particle
// effect is opened, its components added, removed and tuned parameter by parameter in a settings
// panel made at run time, its detail levels made and removed, spawned into a preview stage seen
// from an orbiting camera, and written back following the stage editor's save rule (the editor's
// output folder, never the game's data). It replaces the global stage with the preview stage on
// every entry; the stage editor takes its own back when it is on top again. Main thread only.
#include <string>

#include "particles/ParticleEffect.h"
#include "stage/ParticleSystem.h"
#include "ui/Screen.h"

class ParticleEffect;
class ParticleEffectComponent;

class ScreenParticleEffectEditor : public Screen {
public:
    ScreenParticleEffectEditor();
    ~ScreenParticleEffectEditor() override;
    // The registered instance, or null before RegisterEditorScreens.
    static ScreenParticleEffectEditor* Get();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnCharacterInput(UIComp* component, int character) override;
    bool OnClick(UIComp* component, int) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void BuildSettingsPanel();
    // Each setting's value box starts a gap after its label and ends a gap before the next column:
    // narrower (down to 60 %) after a long label, and the label smaller when even that does not fit.
    void FitSettingValues();
    void ShowComponentSettings();
    void ApplySettings();
    void RefreshComponentList();
    void FillDetailLevelList();
    void SelectDetailLevel();
    void OpenEffect(ParticleEffect* effect);
    void UpdateTooltip();
    void UpdateCamera(float dt);
    // Applies the settings and spawns the effect at the spawn point at the editor's detail level.
    void SpawnTest();

    // "Parm,<name>" and "AddParm,<name>": the parameter name (up to the next comma, at most 511
    // characters); false for a key without one.
    static bool ParameterNameOfKey(const char* key, const char* prefix, std::string* name);
    // The name "SaveEffectAs" writes under: the chosen text with ".xml" ensured; false (nothing
    // written) for an empty one.
    static bool EffectNameForSaveAs(const char* chosen, std::string* name);

    ParticleEffect* Effect() const { return effect_; }
    ParticleEffectComponent* CurrentComponent() const { return current_component_; }
    ParticleEffectComponent* DefaultComponent() const { return default_component_; }
    ParticleSystem& System() { return particle_system_; }
    int DetailLevel() const { return detail_level_; }
    float Yaw() const { return camera_yaw_; }
    float Pitch() const { return camera_pitch_; }
    float Distance() const { return camera_distance_; }
    const float* SpawnPoint() const { return spawn_point_; }
    // The path the last save wrote to (or tried), for the reports.
    const std::string& LastSaveTarget() const { return last_save_target_; }

private:
    // The settings of the current level, or null.
    ParticleComponentList* CurrentList() const;
    bool SaveEffectTo(const char* name);
    void SaveEffectAs();
    void RemoveSelectedComponent();
    void OpenPickerForParameter(const char* parameter_name);
    void Close();
    void LoadPreviewStage(float spawn_z);

    ParticleEffectComponent* default_component_ = nullptr;
    ParticleEffect* effect_ = nullptr;
    ParticleEffectComponent* current_component_ = nullptr;
    ParticleSystem particle_system_;
    float spawn_point_[3] = {0, 0, -120};
    float camera_target_[3] = {0, 0, 0};
    int detail_level_ = 0;
    float camera_pitch_ = 0.25f, camera_distance_ = 1600, camera_yaw_ = 0;
    float pointer_[2] = {0, 0};
    bool pointer_known_ = false;
    std::string last_save_target_;
};
