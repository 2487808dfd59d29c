// The game framework's services that the UI calls, as one table the game fills at start-up
// (VQI_SetUIGameHooks). A slot left null answers the absent case itself and logs once
// "UI hook '<slot>' has no game service yet.".
#pragma once

struct vq_ui_game_hooks_t {
    // (comma-separated product feature names, "!" before a name negates it) -> every listed
    // condition holds; false for a null list. Absent: the same test over the program's feature
    // texts (VQ_HasFeature).
    bool (*CheckFeatureList)(const char* list);
};

// Copies the table (null clears every slot).
void VQI_SetUIGameHooks(const vq_ui_game_hooks_t* hooks);

// Calls through the table, or the absent case.
bool VQI_UICheckFeatureList(const char* list);
