#pragma once
// ScreenGamePopMenu ("GamePopMenu"): the pause menu over the running stage. The framework pushes
// it on the options action and on a focus loss. While it is on the stack the stage is paused; it
// shows the stage's plan revealed like a schematic, the mission's medal goals, the enhancements,
// the difficulty, the level time, the players' health with beating hearts and the playing track,
// and its buttons resume, restart, drop the co-op player, change the music or quit to the menu.
#include <string>

#include "stage/StageMinimap.h"
#include "ui/Screen.h"

namespace PauseMenu {
// "%d/%d" of a player's health (a positive health below 1 shows 1, the dead and NaN show 0, the
// maximum shows at least 1) and the heart's ratio clamp(h / max(m, 1), 0, 1) (NaN: 0). Without an
// actor: "0" and 0.
std::string HealthText(bool has_actor, float health, float maximum, bool alive, float* ratio);
// The heart's beat period in ms: 250 at no health to 2000 at full health.
int HeartPeriodMs(float ratio);
// The heart's scale at the UI clock (ms) for a period.
float HeartScale(int64_t clock_ms, int period_ms);
// The main panel's scale multiplier for the UI area's aspect (W / H).
float PanelScale(bool mobile, float aspect);
// The now-playing text with the music icons at the UI phase (0..1); empty without a caption.
std::string MusicText(const std::string& caption, float phase);
// The text over a preview that is not built yet, for the current language (null or "": none set).
const char* PreviewPlaceholder(const char* language);
}  // namespace PauseMenu

class ScreenGamePopMenu : public Screen {
public:
    ScreenGamePopMenu();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    void OnRefreshGraphics() override;
    bool OnClick(UIComp* component, int) override;
    bool OnCompHeld(UIComp* component) override;
    bool OnInput(const vq_event_t* event) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    bool has_focus = true;
    bool preview_deferred = false;
    StageMinimap preview;
    int player_index = 0;
    bool leaving_to_menu = false;
    float reveal = 0;

private:
    void GeneratePreview();
    void DrawPreview(UIComp* component);
};
