/*
 * Answers what option and pause screens ask about the running game by passing each question on to
 * the engine's global objects and managers. Screens reach it through the pointer in the unnamed
 * namespace, which SetServices can swap for another implementation of the same virtual interface.
 * The mission questions read the live mission record anew on each call, so nothing is cached here.
 * Where an actor, stage, sound, program or translation may be absent, the methods give a fallback
 * value or do nothing. DrawMedalGoals is the one method with layout work of its own.
 */
#include "screens/OptionScreenServices.h"

#include <string.h>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/ProgramDescription.h"
#include "core/vq_api.h"
#include "framework/CindervaleGame.h"
#include "framework/MirefallowCore.h"
#include "framework/ProfileManager.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/MissionInfo.h"
#include "missions/MetaText.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "player/CindervalePlayer.h"
#include "render/ShaderEffect.h"
#include "screens/GameHUD.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "stage/MusicPlaylist.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/StageMinimap.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {

OptionScreenServices g_default_services;
// Points at a built-in object from the start, so a screen may ask for the services before anything
// is installed.
OptionScreenServices* g_services = &g_default_services;

// Gives a reference into the game's single state, not a copy, so callers see the mission as it
// stands at that moment.
MissionInfo& Mission() { return KvornGame::Get().mission; }

}  // namespace

namespace OptionScreens {

OptionScreenServices* Services() { return g_services; }

// Keeps the bare pointer and deletes nothing: an installed object has to outlive its use here, and
// whoever made it still owns it. Passing null before destroying it puts the built-in object back.
void SetServices(OptionScreenServices* services) { g_services = services ? services : &g_default_services; }

}  // namespace OptionScreens

// ---- The running mission ----

int OptionScreenServices::GetNumPlayers() { return GetCindervaleGame().GetNumPlayers(); }

// Goes from player to record to actor, and either link may be missing. The three outputs are
// written only when the result is true; on false they keep what the caller had in them.
bool OptionScreenServices::GetPlayerHealth(int player, float* health, float* maximum, bool* alive) {
    CindervalePlayer* record = GetCindervaleGame().GetPlayer(player);
    Actor* actor = record ? record->GetActor() : nullptr;
    if (!actor) return false;
    *health = actor->hitPoints;
    *maximum = actor->parameters.hit_points;
    *alive = AIHelpers::IsInUseAndAlive(actor);
    return true;
}

int OptionScreenServices::GetGameMode() { return GetCindervaleGame().GetGameMode(); }

void OptionScreenServices::SetStagePaused(bool paused) {
    // Without a stage the request is dropped and not remembered, so a stage made later does not
    // start paused because of it.
    if (Stage* stage = MirefallowCore::GetStage()) stage->SetPaused(paused);
}

void OptionScreenServices::CreateStagePreview(StageMinimap* preview, int width, int height) {
    if (Stage* stage = MirefallowCore::GetStage()) preview->CreateFromStage(stage, width, height);
}

void OptionScreenServices::PlaySoundDelayed(const char* name, float delay) {
    // An unknown sound name is skipped silently.
    if (vq_sound_t* sound = VQ_Audio_GetSound(name)) AudioManager::PlaySoundDelayed(sound, false, delay, 1, 0, 1);
}

// Counts the goals with medal type MEDAL_NONE too, although DrawMedalGoals leaves those out, so
// the number can exceed the rows drawn.
int OptionScreenServices::GetMedalGoalCount() { return (int)Mission().goals.size(); }

std::string OptionScreenServices::GetMedalsTitle() {
    nString title = KvornGame::GetCurrentDifficultyMedalsTitle();
    const char* text = LocalizationManager::Localize(title.Get());
    // A std::string must not be built from a null pointer, hence the empty text when there is no
    // translation.
    return text ? text : "";
}

std::string OptionScreenServices::GetDifficultyName() {
    // The running mission's difficulty by its name in the catalogue, as the results show it; the
    // game's difficulty id ("DIFFICULTY_1") is no text for players.
    const std::string& name = Mission().difficulty.name;
    // Three steps, best text first: the mission's own difficulty name translated, then the game's
    // difficulty key localised, and last the bare key if that gives null.
    if (!name.empty()) return MetaText::Translated(name.c_str());
    const std::string& key = KvornGame::Get().difficulty_name;
    const char* text = LocalizationManager::Localize(key.c_str());
    return text ? text : key;
}

uint32_t OptionScreenServices::GetLevelTimeMs() {
    const int32_t ms = Mission().run.elapsed_time;
    // A negative time becomes 0 before the cast; otherwise -1 would turn into 4294967295 ms, about
    // 49 days.
    return ms > 0 ? (uint32_t)ms : 0;
}

// Draws one row per goal, icon on the left and name beside it, working down from the top. The row
// height shares the component's height among the goals: with 300 units, 3 goals and a mark 32
// high, the rows are centred at y 16, 116 and 216.
void OptionScreenServices::DrawMedalGoals(UIComp* component) {
    const MissionInfo& mission = Mission();
    // Nothing to draw, and the row height below divides by this count.
    if (mission.goals.empty()) return;
    MissionMedals& medals = ProgressionModule::GetMedals();
    vq_bitmap_t* mark = medals.NotAchievableMark();
    // The mark's size sets the left and top margin; 32 by 32 stands in when there is no such
    // bitmap.
    const float mark_w = mark ? (float)mark->width : 32.0f, mark_h = mark ? (float)mark->height : 32.0f;
    // The cast drops the fraction so that drawing starts on a whole unit: a mark 33 wide gives
    // 16.5, then 16.
    const float x = (float)(int)(mark_w * 0.5f);
    float y = (float)(int)(mark_h * 0.5f);
    // In the component's own frame (its transform holds the layout's scale): by the scaled height the
    // rows spread 1.5 times too far on the large layouts and the last one left its panel.
    const float row = component->unscaled_height / (float)mission.goals.size();
    vq_font_t* font = Metagame::UIFont();
    const float one = 1.0f, angle = 0.0f;
    for (size_t i = 0; i < mission.goals.size(); ++i) {
        const MissionGoal& goal = mission.goals[i];
        // Skipping happens before y advances, so a goal without a medal leaves no gap and the next
        // one takes its place. The row height still counts it, so the free space ends up at the
        // bottom.
        if (goal.medal && goal.medal->type == MEDAL_NONE) continue;
        // A medal earned in an earlier run is passed as won even if this run has not met the goal.
        medals.DrawMedalIcon(goal.medal, goal.completed || goal.earned_before, x, y, 1.0f);
        // Drawn after the icon so that it lies on top. A medal already earned is never marked,
        // even when the goal is out of reach in this run.
        if (!goal.achievable && !goal.earned_before && mark) VQ_Graphics_DrawBitmapRS(mark, &x, &y, &angle, &one);
        if (font) {
            float tx = x + 34.0f, ty = y;
            // The name goes through "%s" so that a percent sign in it is not read as a format.
            VQ_Graphics_DrawText(font, &tx, &ty, "%s", mission.GetMedalName((int)i).c_str());
        }
        y += row;
    }
}

void OptionScreenServices::DrawEnhancements(float alpha, float width, float height) {
    KvornGame::DrawEquippedEnhancements(12, true, alpha, width, height);
}

float OptionScreenServices::GetCoverFade() { return GameHud_GetCoverFade(); }

void OptionScreenServices::CollectLevelRewards() { KvornGame::CollectLevelRewards(); }

void OptionScreenServices::SaveAllProfiles() { ProfileManager::SaveAllProfiles(); }

void OptionScreenServices::FinishLevel(bool success) { MissionLogic::FinishLevel(success); }

void OptionScreenServices::RemovePlayer(int index) { GetCindervaleGame().RemovePlayer(index); }

void OptionScreenServices::ResetRichPresence() { GetCindervaleGame().ResetRichPresence(); }

// ---- Music ----

std::string OptionScreenServices::GetMusicCaption() { return MusicPlaylist::Get().GetCaption().Get(); }

void OptionScreenServices::PlayRandomTrack() { MusicPlaylist::Get().PlayRandomTrack(); }

// ---- Settings and profiles ----

void OptionScreenServices::SetSetting(const char* name, const char* value) { ProfileManager::SetSetting(name, value); }

const char* OptionScreenServices::GetSetting(const char* name) { return ProfileManager::GetSetting(name); }

void OptionScreenServices::SaveGlobalValues() { ProfileManager::SaveGlobalValues(); }

void OptionScreenServices::SetPresentInterval(int interval) { VQ_Graphics_SetPresentInterval(interval); }

void OptionScreenServices::SetQualityLevel(const char* level) { MirefallowCore::SetQualityLevel(level); }

void OptionScreenServices::ShowPopupOk(const char* title, const char* text) { ScreenManager::ShowPopupOk(title, text); }

float OptionScreenServices::GetCameraShakeAmount() { return GetCindervaleGame().GetCameraShakeAmount(); }

void OptionScreenServices::SetCameraShakeAmount(float amount) { GetCindervaleGame().SetCameraShakeAmount(amount); }

void OptionScreenServices::LoadCameraShakeAmount() { GetCindervaleGame().LoadCameraShakeAmount(); }

void OptionScreenServices::SaveCameraShakeAmount() { GetCindervaleGame().SaveCameraShakeAmount(); }

void OptionScreenServices::ReloadShaders() { ShaderEffectManager::ReloadShaders(); }

void OptionScreenServices::ReloadWeapons() { WeaponType::ReloadAll(); }

void OptionScreenServices::ReloadEffects() { ParticleEffectLibrary::ReloadAll(); }

bool OptionScreenServices::IsDeveloperMode() { return VQ_IsDeveloperModeEnabled(); }

// The untyped pointer has to be a CindervalePlayer, since the cast cannot check it. Null gives 0,
// the same answer as keyboard and mouse.
int OptionScreenServices::GetPlayerDevice(void* player) {
    return player ? static_cast<CindervalePlayer*>(player)->last_device_kind : 0;
}

// ---- Display ----

vq_video_parameters_t OptionScreenServices::GetVideoParameters() {
    vq_video_parameters_t parameters;
    // Zeroed first so that a caller without a program reads zeros and not stack garbage.
    memset(&parameters, 0, sizeof parameters);
    if (vq_program_t* program = VQI_GetCurrentProgram()) parameters = *VQI_GetVideoParameters(program);
    return parameters;
}

bool OptionScreenServices::RequestVideoParameters(const vq_video_parameters_t* parameters) {
    // The host's function gets a local copy, so the caller's const block stays as it was whatever
    // the host writes into it.
    vq_video_parameters_t copy = *parameters;
    // The result is also false when the host interface or this entry of it is absent, so false
    // does not prove that a mode was tried.
    return vq && vq->ReinitializeWithParameters && vq->ReinitializeWithParameters(&copy);
}

const char* OptionScreenServices::GetDesktopSide(bool width) {
    // The desktop the host measured (the renderer's display information is the window's own size).
    return GameScreens::Services()->CallExtension("PlatformInfo", width ? "DesktopWidth" : "DesktopHeight");
}

const char* OptionScreenServices::GetSupportedResolutions() {
    vq_program_t* program = VQI_GetCurrentProgram();
    // Asks for the display the program is on, or for display 0 when there is no program.
    return VQ_Graphics_GetSupportedResolutions(program ? (int32_t)program->display_index : 0);
}
