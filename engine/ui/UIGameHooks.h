// The game framework's services that the UI calls, as one table the game fills at start-up
// (VQI_SetUIGameHooks). A slot left null answers the absent case itself and logs once
// "UI hook '<slot>' has no game service yet.".
#pragma once

struct vq_ui_game_hooks_t {
    // (comma-separated product feature names, "!" before a name negates it) -> every listed
    // condition holds; false for a null list. Absent: the same test over the program's feature
    // texts (VQ_HasFeature).
    bool (*CheckFeatureList)(const char* list);
    // The game's work before the screen manager's Init (pre-initialisation). Absent: nothing.
    void (*PreInitialise)();
    // Whether the product supports a control interface ("TOUCH", "GAMEPAD", "MOUSE",
    // "KEYBOARD"). Absent: mouse and keyboard.
    bool (*SupportsControlInterface)(const char* name);
    // The cloud manager's step and the profile manager's ready-to-log-in check, every update.
    void (*CloudUpdate)(float seconds);
    void (*ProfileReadyCheck)();
    // The profile settings the UI reads (the automatic player's switch among them).
    bool (*AutomaticPlayerEnabled)();
    void (*AutomaticPlayerUpdate)(float seconds);
    // The news fetcher's step while the UI is ready, and its refresh on regaining focus.
    void (*NewsUpdate)(float seconds);
    // The achievement notifications: step and drawing (each only while they are enabled).
    void (*AchievementsUpdate)(float seconds);
    void (*AchievementsDraw)();
    // The timeline's screen switch of a comma-separated list; false when it did not switch.
    bool (*TimelineSwitchScreen)(const char* list);
    // The profile manager's loading-indicator listener: true when it drew the indicator.
    bool (*LoadingIndicatorListener)(float alpha);
    // The UI particle-effect library's start.
    void (*InitEffectLibrary)();
    // Values of the active profile (section, node, attribute: "KEYS", "!INFO", "!SETTINGS"); null
    // when absent. Absent slots: the values live in memory for the run.
    const char* (*GetProfileValue)(const char* section, const char* node, const char* attribute);
    void (*SetProfileValue)(const char* section, const char* node, const char* attribute, const char* value);
    void (*RemoveProfileNode)(const char* section, const char* node);
    // The name of a player's current special ability. Absent: empty.
    const char* (*GetSpecialAbilityName)(int player);
    // Milliseconds the current level has run. Absent: a long time.
    int (*GetLevelTimeMs)();
    // The primary user signed out: the game restarts its flow. Absent: nothing.
    void (*OnUserSignedOut)();
};

// Copies the table (null clears every slot).
void VQI_SetUIGameHooks(const vq_ui_game_hooks_t* hooks);

// Calls through the table, or the absent case.
bool VQI_UICheckFeatureList(const char* list);
void VQI_UIPreInitialise();
bool VQI_UISupportsControlInterface(const char* name);
void VQI_UICloudUpdate(float seconds);
void VQI_UIProfileReadyCheck();
bool VQI_UIAutomaticPlayerEnabled();
void VQI_UIAutomaticPlayerUpdate(float seconds);
void VQI_UINewsUpdate(float seconds);
void VQI_UIAchievementsUpdate(float seconds);
void VQI_UIAchievementsDraw();
bool VQI_UITimelineSwitchScreen(const char* list);
bool VQI_UILoadingIndicatorListener(float alpha);
void VQI_UIInitEffectLibrary();
const char* VQI_UIGetProfileValue(const char* section, const char* node, const char* attribute);
void VQI_UISetProfileValue(const char* section, const char* node, const char* attribute, const char* value);
void VQI_UIRemoveProfileNode(const char* section, const char* node);
const char* VQI_UIGetSpecialAbilityName(int player);
int VQI_UIGetLevelTimeMs();
void VQI_UIOnUserSignedOut();
// Forgets the once-only reports and the profile values kept in memory (tests).
void VQI_ResetUIGameHookReports();
