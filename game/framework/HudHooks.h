#pragma once
// What the game rules and the listener (the framework) ask of the HUD above them (game_screens):
// its resources and layout, the markers and panels each step, the actors' overlays, the custom
// components of the stage screen, the level inventory's icons and panel, and the interaction tips.
// The HUD installs its table at start; tests install their own doubles. A call with nothing
// installed is a wiring fault (stage/Wiring.h): reported once and nothing happens. Main thread.
class Actor;
class CindervalePlayer;
class LevelInventory;
class StageObject;
class UIComp;

struct HudHooksTable {
    void (*LoadResources)();
    void (*SetGoalText)(const char* text);
    void (*SetBigScreenLayout)();
    void (*UpdatePlayerMarkers)(int playerIndex);
    void (*UpdateGoalPanel)(float seconds);
    void (*UpdateTargetMarkers)(int bossIndex);
    void (*DrawLevelTitle)();
    void (*UpdateReinforcementMarker)();
    void (*UpdateTargetCounter)();
    void (*DrawPlayerExtras)(Actor* actor, int playerIndex);
    void (*DrawIndicatorRing)(Actor* actor);
    void (*DrawActorOverlay)(Actor* actor);
    void (*DrawCustomComponent)(UIComp* component);
    // The level inventory's icons (once a level) and its "keys" panel.
    void (*LoadInventoryIcons)();
    void (*DrawInventory)(LevelInventory* inventory, UIComp* component, float alpha);
    // The interaction tips: an actor's tip for that player, and the bouncing "use" tip at an exit.
    void (*UpdateActorTip)(Actor* actor, CindervalePlayer* player);
    void (*DrawUseTip)(StageObject* marker, CindervalePlayer* player);
    // The script progress bar: its title, subtitle and value, shown at once.
    void (*SetProgressBar)(const char* title, const char* subtitle, float value);
};

namespace HudHooks {
// The table must outlive its installation; null removes it.
void Install(const HudHooksTable* table);
const HudHooksTable* Installed();

// Each call goes to the installed table's slot.
void LoadResources();
void SetGoalText(const char* text);
void SetBigScreenLayout();
void UpdatePlayerMarkers(int playerIndex);
void UpdateGoalPanel(float seconds);
void UpdateTargetMarkers(int bossIndex);
void DrawLevelTitle();
void UpdateReinforcementMarker();
void UpdateTargetCounter();
void DrawPlayerExtras(Actor* actor, int playerIndex);
void DrawIndicatorRing(Actor* actor);
void DrawActorOverlay(Actor* actor);
void DrawCustomComponent(UIComp* component);
void LoadInventoryIcons();
void DrawInventory(LevelInventory* inventory, UIComp* component, float alpha);
void UpdateActorTip(Actor* actor, CindervalePlayer* player);
void DrawUseTip(StageObject* marker, CindervalePlayer* player);
void SetProgressBar(const char* title, const char* subtitle, float value);
}  // namespace HudHooks
