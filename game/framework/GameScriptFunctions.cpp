/*
 * Gives stage scripts a set of native functions for actors, enhancements, HUD, fog, text and
 * settings. Each one reads its arguments from the top of the Squirrel stack, with the last
 * argument at -1, and acts through the stage, the managers or the HUD hooks. The return value
 * tells Squirrel whether a result was pushed: 1 for the value on top, 0 for none. Arguments that
 * cannot be read end the call before it changes anything. The functions become callable once the
 * table at the end is registered.
 */
#include "framework/GameScriptFunctions.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CombatServices.h"
#include "actors/LevelScaling.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "framework/FeatureManager.h"
#include "framework/GameSettings.h"
#include "framework/HudHooks.h"
#include "player/CindervalePlayer.h"
#include "script/SquirrelFunctions.h"
#include "script/SquirrelManager.h"
#include "stage/Stage.h"
#include "stage/StageScriptFunctions.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"

namespace {

// Damage kind of a script's damage: no weapon, no attacker.
const int32_t kScriptDamageKind = 12;

SQInteger PushBool(HSQUIRRELVM vm, bool value) {
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

// The type passed to SQW_ObjectAt restricts the lookup to actors, which is what makes the downcast
// valid. The result can be null, so callers check it.
Actor* ActorAt(HSQUIRRELVM vm, SQInteger index, const char* warning) {
    return static_cast<Actor*>(SQW_ObjectAt(vm, index, warning, STAGE_OBJECT_ACTOR));
}

SQInteger ActorDealDamage(HSQUIRRELVM vm) {
    Actor* actor = ActorAt(vm, -2, "sqf_Actor_DealDamage - bad stage object index");
    float damage = 0.0f;
    if (!SQS_GetFloat(vm, -1, &damage)) {
        VQ_Log(1, "sqf_Actor_DealDamage - bad float");
        return 0;
    }
    // An actor that is on no stage takes no damage, as the stage is what deals it.
    if (actor && actor->stage) actor->stage->DealDamage(nullptr, actor, kScriptDamageKind, damage);
    return 0;
}

SQInteger ActorSendHack(HSQUIRRELVM vm) {
    Actor* actor = ActorAt(vm, -2, "sqf_Actor_SendHack - bad stage object index");
    float number = 0.0f;
    if (!SQS_GetFloat(vm, -1, &number)) {
        VQ_Log(1, "sqf_Actor_SendHack - bad float");
        return 0;
    }
    if (!actor || !actor->parameters.ai) return 0;
    char text[32];
    // Commands carry text, and nine significant digits are enough to get the same float back: 0.1f
    // is sent as "0.100000001" and 2 as "2".
    snprintf(text, sizeof text, "%.9g", (double)number);
    actor->parameters.ai->OnCommand(actor, "hack", text);
    return 0;
}

SQInteger LocalizeMapped(HSQUIRRELVM vm) {
    const char* id = nullptr;
    if (!SQS_GetString(vm, -1, &id)) return 0;
    const char* text = LocalizationManager::LocalizeMapped(id, true);
    // The script gets an empty string when there is no text, so the result is a string in both
    // cases. The length -1 makes Squirrel measure it.
    sq_pushstring(vm, text ? text : "", -1);
    return 1;
}

SQInteger GetDPSForWeaponWithName(HSQUIRRELVM vm) {
    const char* name = nullptr;
    if (!SQS_GetString(vm, -1, &name)) return 0;
    sq_pushfloat(vm, LevelScaling::GetDPSForWeaponWithName(name));
    return 1;
}

SQInteger SetFogColor(HSQUIRRELVM vm) {
    float rgb[3];
    // All three are read before the colour is touched, so one bad argument leaves the old fog
    // whole.
    if (!SQS_GetFloats(vm, -3, 3, rgb)) return 0;
    FogColor[0] = rgb[0];
    FogColor[1] = rgb[1];
    FogColor[2] = rgb[2];
    FogColor[3] = 1.0f;
    return 0;
}

// Answers whether a player is within the radius and, for the ids "reload" and "ability", also
// starts that control hint on the player found. Other ids only ask the question.
SQInteger IsAnyPlayerInRadius(HSQUIRRELVM vm) {
    float xyr[3];
    const char* name = nullptr;
    // The three floats start at -4 and the id is last, at -1.
    if (!SQS_GetFloats(vm, -4, 3, xyr) || !SQS_GetString(vm, -1, &name)) return 0;
    const std::string id = name;
    Stage* stage = Stage::Get();
    if (!stage) return PushBool(vm, false);
    // Static to keep a large array off the stack. Each call overwrites it, so the pointers must
    // not be kept, and two threads must not run this at once.
    static Actor* found[Stage::kQueryCapacity];
    const int count = stage->QueryActorsInRadiusWithFlags(found, ACTOR_FLAG_FRIEND_OR_FOE, xyr[0], xyr[1], xyr[2]);
    for (int i = 0; i < count; ++i) {
        CindervaleAIState* state = found[i] ? found[i]->GetCindervaleState() : nullptr;
        CindervalePlayer* player = state ? state->player : nullptr;
        // The query also returns actors that no player controls; they are passed over.
        if (!player) continue;
        if (id == "reload") player->hud_timers[CindervalePlayer::HINT_RELOAD] = kControlHintSeconds;
        if (id == "ability") player->hud_timers[CindervalePlayer::HINT_ABILITY] = kControlHintSeconds;
        // Returns at the first player found, so with two in range only one gets the hint.
        return PushBool(vm, true);
    }
    return PushBool(vm, false);
}

SQInteger ShowNotification(HSQUIRRELVM vm) {
    const char* message = nullptr;
    float seconds = 0.0f;
    // Both arguments are needed; if either is unreadable, text and banner stay as they were.
    if (!SQS_GetString(vm, -2, &message) || !SQS_GetFloat(vm, -1, &seconds)) return 0;
    // Logged: a run's log shows what the stage told the player.
    VQ_Log(0, "Stage notification '%.200s' for %.1f s.", message, (double)seconds);
    // The text is set before the banner is shown, so the banner does not appear with the previous
    // message.
    HudHooks::SetGoalText(message);
    // A negative or NaN time shows nothing; a huge one stays for the level.
    GetCindervaleGame().ShowGoalBanner(seconds > 0.0f ? seconds : 0.0f);
    return 0;
}

// The enhancement functions' common reading: the actor at -2, the id at -1.
bool EnhancementArguments(HSQUIRRELVM vm, Actor** actor, const char** id) {
    // A failed lookup does not return at once: the id is still read, so a call with both arguments
    // bad reports both. True means that both outputs can be used.
    StageObject* object = SQW_ObjectAt(vm, -2, "sqf - bad stage object index", STAGE_OBJECT_ACTOR);
    if (!SQS_GetString(vm, -1, id)) {
        VQ_Log(1, "sqf - bad parm");
        return false;
    }
    *actor = static_cast<Actor*>(object);
    return *actor != nullptr;
}

// Run after each install or uninstall. The effects are updated before the attributes, and the
// order should be kept so that the attribute update sees the new set.
void RefreshEnhancements(Actor* actor) {
    EnhancementManager::UpdateActorEffects(actor);
    CindervaleGameServices::UpdateActorAttributes(actor, 1);
}

SQInteger InstallEnhancement(HSQUIRRELVM vm) {
    Actor* actor = nullptr;
    const char* id = nullptr;
    if (!EnhancementArguments(vm, &actor, &id)) return 0;
    Enhancement* enhancement = EnhancementManager::FindEnhancement(id);
    // An unknown id leaves the actor untouched, without a refresh.
    if (!enhancement) return 0;
    EnhancementManager::InstallEnhancement(actor, enhancement);
    RefreshEnhancements(actor);
    return 0;
}

SQInteger UninstallEnhancement(HSQUIRRELVM vm) {
    Actor* actor = nullptr;
    const char* id = nullptr;
    if (!EnhancementArguments(vm, &actor, &id)) return 0;
    // The id goes on without a lookup, and the refresh follows whether or not the actor had the
    // enhancement.
    EnhancementManager::UninstallEnhancement(actor, id);
    RefreshEnhancements(actor);
    return 0;
}

// Five values are read though four are registered: the value, title and subtitle are the last three.
SQInteger UpdateProgressBar(HSQUIRRELVM vm) {
    float numbers[3];
    const char* title = nullptr;
    const char* subtitle = nullptr;
    // Slot 1 holds the call's "this", so five arguments make a top of 6: the numbers are slots 2
    // to 4, the title 5 and the subtitle 6. Only the number in slot 4 is used. The size is tested
    // first because with a top of 5, index -5 would reach "this".
    if (sq_gettop(vm) < 6 || !SQS_GetFloats(vm, -5, 3, numbers) || !SQS_GetString(vm, -2, &title) ||
        !SQS_GetString(vm, -1, &subtitle))
        return 0;
    HudHooks::SetProgressBar(title, subtitle, numbers[2]);
    return 0;
}

SQInteger DoesFeatureExist(HSQUIRRELVM vm) {
    const char* feature = nullptr;
    if (!SQS_GetString(vm, -1, &feature)) return 0;
    return PushBool(vm, FeatureManager::ProductFeatureExists(feature));
}

SQInteger GetGameSettingInt(HSQUIRRELVM vm) {
    const char* setting = nullptr;
    int32_t fallback = 0;
    // The default must be a readable integer even when the setting exists, or the script gets no
    // result.
    if (!SQS_GetString(vm, -2, &setting) || !SQS_GetInt(vm, -1, &fallback)) return 0;
    sq_pushinteger(vm, GameSettings::GetInt(setting, fallback));
    return 1;
}

// Names, parameter and help texts as scripts and the console help see them.
const SquirrelFunctionRow kRows[] = {
    {"Game_CV_Actor_DealDamage", ActorDealDamage, "", "so_handle handle,float damage", "Deal damage to actor."},
    {"Game_CV_Actor_SendHack", ActorSendHack, "", "so_handle handle,float number",
     "Sends hack with one float to actor."},
    {"Game_CV_LocalizeMapped", LocalizeMapped, "", "string id", "localized string"},
    {"Game_CV_GetDPSForWeaponWithName", GetDPSForWeaponWithName, "float value", "string value", "Get dps for weapon"},
    {"Game_CV_SetFogColor", SetFogColor, "", "float r,float g,float b", "Sets fog r g b value."},
    {"Game_CV_IsAnyPlayerInRadius", IsAnyPlayerInRadius, "bool value", "float x, float y, float radius, string id",
     "Returns true if any player in radius"},
    {"Game_CV_ShowNotification", ShowNotification, "", "string message, float time",
     "Show <message> for <time> seconds."},
    {"Game_CV_InstallEnhancement", InstallEnhancement, "", "so_handle actor, string enhancement_id",
     "Installs given enhancement to given actor."},
    {"Game_CV_UninstallEnhancement", UninstallEnhancement, "", "so_handle actor, string enhancement_id",
     "Uninstalls given enhancement from given actor if it has it."},
    {"Game_CV_UpdateProgessBar", UpdateProgressBar, "", "float width, float value, string title, string subtitle",
     "Updates progress bar and makes it visible."},
    {"Game_CV_DoesFeatureExist", DoesFeatureExist, "bool value", "string feature", "Returns true if feature exists."},
    {"Game_CV_GetGameSettingInt", GetGameSettingInt, "int value", "string setting, int default_value",
     "Returns a game setting value."},
};

}  // namespace

// A function missing from kRows is unknown to scripts. The table is static, so its rows and texts
// stay valid after this call.
void RegisterGameScriptFunctions() { SquirrelManager::AddFunctions(kRows); }
