/*
 * Forwards each HUD request to a function pointer in one installed table, so the calling code
 * needs no link to the HUD's own code. Every forwarder gets its slot through VQ_HUD_HOOK, which
 * yields null after reporting the slot by name when the table or just that entry is null. A partly
 * filled table therefore works for the slots it has. The table pointer is the file's only state
 * and has no lock.
 */
#include "framework/HudHooks.h"

#include "stage/Wiring.h"

namespace {
const HudHooksTable* s_hudHooksTable = nullptr;
}  // namespace

// The installed slot, or null after reporting the wiring fault.
#define VQ_HUD_HOOK(slot)                                               \
    ((s_hudHooksTable && s_hudHooksTable->slot) ? s_hudHooksTable->slot \
                                                : (Wiring_ReportMissing("HudHooks::" #slot), nullptr))

namespace HudHooks {

// Keeps the caller's pointer, not a copy, so a slot changed in that table takes effect at the next
// call.
void Install(const HudHooksTable* table) { s_hudHooksTable = table; }
const HudHooksTable* Installed() { return s_hudHooksTable; }

void LoadResources() {
    // The macro reads the slot once into a local, so the pointer tested is the pointer called. The
    // other forwarders follow the same pattern.
    if (auto slot = VQ_HUD_HOOK(LoadResources)) slot();
}
void SetGoalText(const char* text) {
    if (auto slot = VQ_HUD_HOOK(SetGoalText)) slot(text);
}
void SetBigScreenLayout() {
    if (auto slot = VQ_HUD_HOOK(SetBigScreenLayout)) slot();
}
void UpdatePlayerMarkers(int playerIndex) {
    if (auto slot = VQ_HUD_HOOK(UpdatePlayerMarkers)) slot(playerIndex);
}
void UpdateGoalPanel(float seconds) {
    if (auto slot = VQ_HUD_HOOK(UpdateGoalPanel)) slot(seconds);
}
void UpdateTargetMarkers(int bossIndex) {
    if (auto slot = VQ_HUD_HOOK(UpdateTargetMarkers)) slot(bossIndex);
}
void DrawLevelTitle() {
    if (auto slot = VQ_HUD_HOOK(DrawLevelTitle)) slot();
}
void UpdateReinforcementMarker() {
    if (auto slot = VQ_HUD_HOOK(UpdateReinforcementMarker)) slot();
}
void UpdateTargetCounter() {
    if (auto slot = VQ_HUD_HOOK(UpdateTargetCounter)) slot();
}
void DrawPlayerExtras(Actor* actor, int playerIndex) {
    if (auto slot = VQ_HUD_HOOK(DrawPlayerExtras)) slot(actor, playerIndex);
}
void DrawIndicatorRing(Actor* actor) {
    if (auto slot = VQ_HUD_HOOK(DrawIndicatorRing)) slot(actor);
}
void DrawActorOverlay(Actor* actor) {
    if (auto slot = VQ_HUD_HOOK(DrawActorOverlay)) slot(actor);
}
void DrawCustomComponent(UIComp* component) {
    if (auto slot = VQ_HUD_HOOK(DrawCustomComponent)) slot(component);
}
void LoadInventoryIcons() {
    if (auto slot = VQ_HUD_HOOK(LoadInventoryIcons)) slot();
}
void DrawInventory(LevelInventory* inventory, UIComp* component, float alpha) {
    if (auto slot = VQ_HUD_HOOK(DrawInventory)) slot(inventory, component, alpha);
}
void UpdateActorTip(Actor* actor, CindervalePlayer* player) {
    if (auto slot = VQ_HUD_HOOK(UpdateActorTip)) slot(actor, player);
}
void DrawUseTip(StageObject* marker, CindervalePlayer* player) {
    if (auto slot = VQ_HUD_HOOK(DrawUseTip)) slot(marker, player);
}

// Both texts and the value go on as given, with no null check or clamping here; that is left to
// the installed function.
void SetProgressBar(const char* title, const char* subtitle, float value) {
    if (auto slot = VQ_HUD_HOOK(SetProgressBar)) slot(title, subtitle, value);
}

}  // namespace HudHooks

#undef VQ_HUD_HOOK
