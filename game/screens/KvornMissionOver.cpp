/*
 * Closes a mission run: it records the result, pays medals and credits once, plays the report and
 * leads on to the next event, a retry or a secret level. The result message must come before
 * OnEnter, since it sets the outcome and reopens the award. OnEnter books the results at once, and
 * OnUpdate then only animates them from report_clock, so skipping the animation loses nothing.
 * RevealMedals and OnDrawComp share reveal_timer and the revealed flags, which keeps sounds,
 * particles and icons in step. A later entry for the same run replays the report without paying
 * again.
 */
#include "screens/KvornMissionOver.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "actors/CombatServices.h"
#include "actors/WeaponType.h"
#include "framework/CindervaleGame.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionInfo.h"
#include "missions/MissionLogic.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "player/RoleList.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "screens/TutorialManager.h"
#include "script/VirtualCurrency.h"
#include "stage/Stage.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompEmitter.h"

namespace {

// Compared with the mission id to keep the tutorial out of the awards and the medal reveal.
const char* const kTutorialStage = "stages/mission-tutorial.xml";

float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }
float Smoothstep(float x) { return x * x * (3.0f - 2.0f * x); }

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }
MissionInfo& Mission() { return KvornGame::Get().mission; }

void ReplaceAll(std::string* text, const char* from, const char* to) { MetaText::ReplaceAll(text, from, to); }

// Falls back to plain digits when the localization returns no text.
std::string LocalizedNumber(int32_t n) {
    const char* text = LocalizationManager::LocalizeNumber(n);
    return text ? text : std::to_string(n);
}

// A result's label with its value put in at the mark ("Time: {TIME}").
std::string Labelled(const char* key, const char* mark, const std::string& value) {
    std::string text = MetaText::Translated(key);
    // A translation that lacks the mark still shows its value, appended after a space.
    if (text.find(mark) == std::string::npos) return text + " " + value;
    ReplaceAll(&text, mark, value.c_str());
    return text;
}

// The stage under the results stops while the next one is prepared.
void PauseStage() {
    if (Stage* stage = Stage::Get()) stage->SetPaused(true);
}

// The medal's credits scaled by the difficulty: 100 at a multiplier of 1.5 pays 150. A missing
// medal, a NaN or a negative product pays 0.
int32_t MedalReward(const MissionGoal& goal) {
    const float mult = Mission().difficulty.credit_drop_multiplier;
    const float value = (goal.medal ? (float)goal.medal->reward_credits : 0.0f) * mult;
    if (!(value == value) || value <= 0.0f) return 0;
    // The limit as a float rounds up to 2147483648, so every value that passes below it fits the
    // cast.
    return value >= 2147483647.0f ? 2147483647 : (int32_t)value;
}

}  // namespace

KvornMissionOver::KvornMissionOver() { SetName("KvornMissionOver"); }

bool KvornMissionOver::OnLoad() {
    LoadUI("ui/KvornMissionOver.lua");
    victory_music_ = VQ_Audio_GetSound("music/mission-won/Victory_In_God");
    failure_music_ = VQ_Audio_GetSound("music/mission-failed/Closed_Doors");
    return true;
}

// assume_top makes the screen count as uncovered whatever the screen stack says.
bool KvornMissionOver::IsTop() const { return assume_top || ScreenManager::PeekScreen(0) == this; }

bool KvornMissionOver::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return false;
    if (strcmp(key, "MissionResultMainObjectiveCompleted") == 0) {
        MissionRunState& run = Mission().run;
        // Only the first result of a run counts; it opens the run's one award.
        if (!run.finished) {
            // Later messages of the same run are accepted but change nothing, so a failure
            // reported after a win cannot turn the result. Clearing medals_awarded is what makes
            // the next OnEnter a first entry.
            run.finished = true;
            // The values "1", "true" and "TRUE" mean a win; any other text or null is a loss.
            main_objective_completed =
                value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
            medals_awarded = false;
        }
        return true;
    }
    if (strcmp(key, "EnterSecretLevel") == 0) {
        secret_level = value ? value : "";
        // The hero walked into the secret way: the profile records the secret as found.
        MissionLogic::MarkSecretFound(secret_level.c_str());
        return true;
    }
    return false;
}

// Builds the event name from map, mission index, stage and difficulty. The stage
// "stages/city/roof-top.xml" becomes "city_roof_top".
std::string KvornMissionOver::MissionAnalyticsEvent(bool won) const {
    const std::string& stage = Mission().mission_id;
    std::string clean = stage;
    ReplaceAll(&clean, ".xml", "");
    // The folder prefix has to go before slashes turn into underscores, or it would no longer
    // match.
    ReplaceAll(&clean, "stages/", "");
    ReplaceAll(&clean, "/", "_");
    ReplaceAll(&clean, "-", "_");
    char text[600];
    // The precisions 200 and 300 bound the two strings, so the whole name fits the buffer even
    // with long paths.
    snprintf(text, sizeof text, "GAME:%s:%.200s_%d_%.300s_DIFF_%d", won ? "MissionWon" : "MissionFail",
             KvornGame::FindMapForStage(stage.c_str()).c_str(), KvornGame::FindMissionIndex(stage.c_str()),
             clean.c_str(), Mission().difficulty.index);
    return text;
}

// Runs on every entry, but the medal part passes once per result because of medals_awarded.
// medal_credits and new_medals are kept for the report: the first feeds the counters, the second
// tells when the last reveal is done.
void KvornMissionOver::AwardMedalsAndCredits() {
    MissionInfo& mission = Mission();
    const bool tutorial = mission.mission_id == kTutorialStage;
    if (tutorial) {
        // The tutorial is practice: it pays nothing and records no medal.
        KvornGame::MarkRewardsCollected();
        medals_awarded = true;
        return;
    }
    // The credits collected in the stage: the run's one collection (a pause-menu restart or a
    // jump to another mission may have taken them already).
    KvornGame::CollectLevelRewards();
    if (medals_awarded) return;
    medals_awarded = true;
    medal_credits = 0;
    new_medals = 0;
    KvornMetaState& meta = Meta();
    const int d = mission.difficulty.index;
    int goals = 0, done = 0;
    for (const MissionGoal& goal : mission.goals) {
        if (!goal.medal || goal.medal->type == MEDAL_NONE) continue;
        ++goals;
        // A medal from an earlier run counts towards the full set, but the next test keeps it from
        // being paid again.
        if (goal.completed || goal.earned_before) ++done;
        if (!goal.completed || meta.HasMedal(mission.mission_id.c_str(), goal.medal->key.c_str(), d)) continue;
        medal_credits += MedalReward(goal);
        ++new_medals;
        // Recorded right after it is counted, so the HasMedal test above refuses the same medal in
        // a later run at this difficulty.
        meta.SetMedalEarned(mission.mission_id.c_str(), goal.medal->key.c_str(), d, true);
        VQ_Log(0, "Medal '%s' of '%s' earned at difficulty %d.", goal.medal->key.c_str(), mission.mission_id.c_str(),
               d);
    }
    // Needs at least three goals with medals, all of them completed now or before; a mission with
    // two does not qualify.
    if (done == goals && goals > 2) KvornGame::UnlockAchievement("THREE_MEDALS");
    if (main_objective_completed && mission.end_level_for_act >= 1 && mission.end_level_for_act <= 3) {
        char id[16];
        snprintf(id, sizeof id, "ACT_%d", mission.end_level_for_act);
        KvornGame::UnlockAchievement(id);
    }
    // The same amount goes to the spendable balance and to the lifetime total.
    VirtualCurrency::AddVirtualCurrency("CREDITS", medal_credits);
    VirtualCurrency::AddVirtualCurrency("LIFETIME_CREDITS", medal_credits);
    // The medals and credits the results count up are kept at once, not when the screen is left.
    ProfileManager::RequestSave();
}

// Resets the report's clocks and flags on every entry, then does the bookkeeping for a first
// entry, awards, and sets texts and buttons. The buttons depend on new_medals, so the award has to
// come before them.
void KvornMissionOver::OnEnter() {
    own_clock = 0.0f;
    report_clock = 0.0f;
    time_scale = 1.0f;
    music_started = false;
    AudioManager::StopMusic(0.5f);
    settled_time = 0.0f;
    // Starts below zero, so the first medal appears about a second after the timer begins to run,
    // and the following ones half a second apart.
    reveal_timer = -0.5f;
    medals_revealed = 0;
    fast = false;
    for (bool& r : revealed) r = false;
    buttons_shown = false;
    MissionInfo& mission = Mission();
    KvornMetaState& meta = Meta();
    const int d = mission.difficulty.index;
    const bool won = main_objective_completed;
    // Must be read before AwardMedalsAndCredits, which sets the flag. It keeps statistics, best
    // time and analytics from being sent twice for one run.
    const bool first_enter = !medals_awarded;

    if (first_enter) {
        // The goals are brought up to date before anything below reads their completed flags.
        mission.UpdateGoals(0.0f);
        GetCindervaleGame().StoreTotalPlayTime();
        MissionLogic::CountMissionResult(won);
        if (won && !mission.goals.empty()) {
            // The first goal decides how the time is submitted: the last argument is false for a
            // survival mission and true for the others.
            const bool survival = mission.goals[0].medal && mission.goals[0].medal->type == MEDAL_SURVIVE_X_SECONDS;
            meta.SubmitBestTime(mission.mission_id.c_str(), d, mission.run.elapsed_time, !survival);
        }
        Metagame::SendAnalytics(MissionAnalyticsEvent(won).c_str(), 1.0f);
        for (const std::string& id : meta.GetEquippedEnhancements())
            Metagame::SendAnalytics(("ENHANCEMENT:used:" + id).c_str(), 1.0f);
        if (const WeaponType* weapon = KvornGame::Get().loadout.weapon_type) {
            std::string name = weapon->fileName.Get();
            ReplaceAll(&name, "weapons/", "");
            ReplaceAll(&name, ".xml", "");
            Metagame::SendAnalytics(("FIREMODE:used:" + name).c_str(), 1.0f);
        }
        const std::string& ability = KvornGame::Get().loadout.ability_id;
        // Ability ids of one character or none are not reported.
        if (ability.size() > 1) Metagame::SendAnalytics(("ABILITY:used:" + ability).c_str(), 1.0f);
        if (Profile* profile = ProfileManager::GetActiveProfile()) {
            const int32_t total = meta.GetTotalMedals();
            // The total is sent when it has passed the highest one reported so far, which the
            // profile keeps, so entering again with the same number sends nothing.
            if (total > profile->GetStatistic("ACKNOWLEDGED_MEDALS")) {
                profile->SetStatistic("ACKNOWLEDGED_MEDALS", total);
                char text[48];
                snprintf(text, sizeof text, "MEDALS:accumulated:TOTAL_%d", total);
                Metagame::SendAnalytics(text, (float)total);
            }
        }
    }
    if (!won) ScreenManager::SetGamepadCursorsOverComponent(GetComp("Retry"));
    // New collectible finds are presented over the results and speak for themselves.
    if (first_enter && !KvornGame::Get().collectibles.HasNewFound())
        GameScreens::Services()->AddSpeechWithProbability(won ? "MissionOverSuccess" : "MissionOverFailed", 0.6f);
    // The report reads the run's statistics from the mission's copy: taken on every entry, for the
    // tutorial too, and even when a pause-menu restart collected the credits earlier in the run.
    if (const LevelStatistics* statistics = CindervaleGameServices::GetLevelStatistics())
        KvornGame::Get().mission_statistics = *statistics;
    AwardMedalsAndCredits();
    // Saving follows the award so that the profiles written here contain the new medals and
    // credits.
    if (first_enter) {
        GetCindervaleGame().LogLevelEnd(won);
        ProfileManager::SaveAllProfiles();
    }

    ScreenManager::SetCompText(GetComp("MissionResult"), won ? "|#22ff22|%s|#ffffff|" : "|#ff2222|%s|#ffffff|",
                               MetaText::Translated(won ? "SENTENCE EXECYTED" : "MISTRIAL").c_str());
    const std::string tip = TutorialManager::Get().GetRandomTip();
    note = tip.empty() ? std::string() : MetaText::Translated(tip.c_str());
    // A found secret way replaces the random tip, because both share the one text field.
    if (!secret_level.empty()) note = MetaText::Translated("You found a secret way! Press Secret level to take it.");
    ScreenManager::SetCompText(GetComp("Tip"), "%s", note.c_str());
    ScreenManager::SetCompText(GetComp("MedalsTitle"), "%s",
                               MetaText::Translated(KvornGame::GetCurrentDifficultyMedalsTitle().Get()).c_str());
    ScreenManager::SetCompText(
        GetComp("Difficulty"), "%s",
        Labelled("RESULTS_DIFFICULTY", "{DIFFICULTY}", MetaText::Translated(mission.difficulty.name.c_str())).c_str());
    ScreenManager::SetCompVisible(GetComp("marker_medal_header"), !mission.goals.empty());

    ScreenManager::SetCompFading(GetComp("Continue"), false, false);
    bool upgrades = false;
    // With a secret level its own button takes the place of Continue, and upgrades stays false, so
    // the retry and equipment buttons are hidden.
    if (!secret_level.empty()) {
        ScreenManager::SetCompFading(GetComp("Continue"), true, true);
        ScreenManager::SetCompFading(GetComp("ContinueToSecret"), false, true);
    } else {
        ScreenManager::SetCompFading(GetComp("ContinueToSecret"), true, true);
        // New medals hold the button rows back until RevealMedals has shown the last of them.
        const bool hold = new_medals > 0;
        buttons_shown = !hold;
        ScreenManager::SetCompFading(GetComp("aligner_primary_buttons"), hold, hold);
        ScreenManager::SetCompFading(GetComp("aligner_tweaks"), hold, hold);
        // After a run without new medals the upgrade buttons are offered. After one with new
        // medals they need more than 6 medals in total and a mission that does not stand at
        // exactly 3: a total of 7 with 2 here shows them, a total of 6 does not.
        upgrades = new_medals == 0 ||
                   (meta.GetTotalMedals() > 6 && meta.GetMissionMedalCount(mission.mission_id.c_str(), d) != 3);
    }
    const PlayerLoadout& loadout = KvornGame::Get().loadout;
    // A role that cannot carry enhancements loses the whole group, Retry included.
    if (loadout.role && !loadout.role->can_have_enhancements) upgrades = false;
    ScreenManager::SetCompVisible(GetComp("aligner_tweaks"), upgrades);
    ScreenManager::SetCompVisible(GetComp("Retry"), upgrades);
    ScreenManager::SetCompVisible(GetComp("Cyberware"), upgrades && meta.IsFeatureEnabled("CyberwareLab"));
    ScreenManager::SetCompVisible(GetComp("WeaponMods"), upgrades && meta.IsFeatureEnabled("WeaponMods"));
    ScreenManager::SetCompVisible(GetComp("Special"), upgrades && meta.IsFeatureEnabled("Abilities"));
    // The combined loadout button needs the mobile feature and all three equipment features
    // unlocked.
    ScreenManager::SetCompVisible(GetComp("SelectLoadout"), upgrades && ProgramCalls::HasProductFeature("MOBILE") &&
                                                                meta.IsFeatureEnabled("CyberwareLab") &&
                                                                meta.IsFeatureEnabled("WeaponMods") &&
                                                                meta.IsFeatureEnabled("Abilities"));
    KvornGame::CheckDifficultyAchievements();
    // A step of zero seconds puts the panels at their starting offsets before the first draw.
    OnUpdate(0.0f);
    if (secret_level.empty())
        FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MissionEvent",
                                            won ? "LevelCompleted" : "LevelFailed");
}

// Presses in the first 0.3 s of the report are ignored. After that OnUpdate runs the report at
// four times its speed until the next entry.
void KvornMissionOver::RequestFastForward() {
    if (report_clock <= 0.3f) return;
    fast = true;
    time_scale = 4.0f;
}

// Reveals at most one newly earned medal per call, in goal order. The timer has to pass 0.5 s and
// is set back to 0 by each reveal, which spaces the medals out.
void KvornMissionOver::RevealMedals() {
    const MissionInfo& mission = Mission();
    const int d = mission.difficulty.index;
    // The bound of 16 keeps the index within the revealed flags; OnDrawComp applies the same
    // limit.
    for (size_t i = 0; i < mission.goals.size() && i < 16; ++i) {
        const MissionGoal& goal = mission.goals[i];
        if (!goal.medal || goal.medal->type == MEDAL_NONE) continue;
        if (!goal.completed || goal.earned_before || revealed[i] || reveal_timer <= 0.5f) continue;
        if (mission.mission_id == kTutorialStage) continue;
        (void)d;
        revealed[i] = true;
        reveal_timer = 0.0f;
        KvornGame::PlayMetagameSound("sfx/pickup_health");
        CelebrateMedal(i);
        ++medals_revealed;
        // The last new medal brings back the button rows that OnEnter held.
        if (medals_revealed == new_medals) {
            buttons_shown = true;
            ScreenManager::SetCompFading(GetComp("aligner_primary_buttons"), false, false);
            ScreenManager::SetCompFading(GetComp("aligner_tweaks"), false, false);
        }
        return;
    }
}

// Spawns the particles and the credit text over the icon of goal i. It has to repeat the layout of
// OnDrawComp, so a change to the spacing there belongs here too.
void KvornMissionOver::CelebrateMedal(size_t i) {
    UIComp* emitter = GetComp("particle_pool");
    UIComp* row = GetComp("Medals");
    const MissionInfo& mission = Mission();
    if (!emitter || emitter->kind != UICOMP_EMITTER || !row || i >= mission.goals.size()) return;
    // Where the "Medals" drawing puts goal i: goals without a medal take no place in the row.
    vq_bitmap_t* mark = ProgressionModule::GetMedals().NotAchievableMark();
    // Particles are placed in absolute coordinates, so this uses the row's width and not the
    // unscaled one used under the drawing transform. A width of 300 with three goals gives steps
    // of 100.
    const float step = row->width / (float)mission.goals.size();
    float x = mark ? (float)mark->height * 0.5f : 16.0f;
    const float y = mark ? (float)mark->width * 0.5f : 16.0f;
    // Only goals of type MEDAL_NONE are left out; a goal with a null medal still takes a step, as
    // it does in the drawing.
    for (size_t k = 0; k < i; ++k)
        if (!(mission.goals[k].medal && mission.goals[k].medal->type == MEDAL_NONE)) x += step;
    float left = 0.0f, top = 0.0f;
    row->GetAbsolutePosition(&left, &top);
    UICompEmitter* pool = static_cast<UICompEmitter*>(emitter);
    UICompEmitter::SpawnNamedFX(pool, "fxs/mission-map-medal-gained.lua", left + x, top + y);
    const std::string credits = KvornGame::FormatCredits(MedalReward(mission.goals[i]));
    if (UIParticle* text = pool->SpawnTextFX(Metagame::UIFont(), credits.c_str(), left + x, top + y - 50.0f, 1.5f))
        text->velocity[1] = -6.0f;
}

// Drives the whole report from a few clocks. While another screen covers this one the step is
// zero, so the clocks stand still and the report resumes where it was.
void KvornMissionOver::OnUpdate(float seconds) {
    // Negative, NaN and over ten second steps are treated as zero.
    if (!(seconds >= 0.0f) || seconds > 10.0f) seconds = 0.0f;
    const bool top = IsTop();
    if (!top) seconds = 0.0f;
    own_clock += seconds;
    if (top && KvornGame::Get().collectibles.ShowNextNewCollectible()) {
        // The information screen covers the report: it starts again once the finds are shown.
        report_clock = 0.0f;
    } else if (top && report_clock > 0.3f) {
        // A pointer button held down is polled here, in addition to the press events handled in
        // OnInput.
        const uint32_t button = VQI_PeekKeyState(VQ_KEY_POINTER_BUTTON_0);
        if (button & VQ_KEY_STATE_DOWN) RequestFastForward();
    }
    const int64_t clock = ScreenManager::Data().ui_clock_ms;
    // A phase with a three second period; cosine and sine make the two panels bob a quarter turn
    // apart.
    const float bob = 6.2831855f * (float)(clock % 3000) / 3000.0f;
    if (UIComp* c = GetComp("ninepatch_medals")) c->position_offset[1] = 0.01f * cosf(bob);
    if (UIComp* c = GetComp("ninepatch_credits")) c->position_offset[1] = 0.01f * sinf(bob);
    if (UIComp* c = GetComp("ninepatch_button_panel"))
        c->position_offset[1] = 1.0f - Clamp(report_clock - 0.5f, 0.0f, 1.0f);
    if (UIComp* c = GetComp("Tip")) c->alpha = Clamp(report_clock - 3.0f, 0.0f, 1.0f);
    // The music starts once per entry, half a second into the report. Its choice follows the first
    // goal, which is the one tested here.
    if (report_clock > 0.5f && !music_started && top) {
        music_started = true;
        const MissionInfo& mission = Mission();
        const bool victory = !mission.goals.empty() && mission.goals[0].completed;
        AudioManager::SwitchMusic(victory ? victory_music_ : failure_music_, 0.0f, 0.0f);
    }
    report_clock += seconds;
    // Adds three more steps to the one above, so 0.02 s advances the report by 0.08 s.
    if (fast) report_clock += 3.0f * seconds;
    if ((fully_entered || trans >= 1.0f) && settled_time > 0.1f) time_scale = 1.0f;
    if (UIComp* fader = GetComp("fader")) fader->alpha = Clamp(2.0f * own_clock - 1.0f, 0.0f, 1.0f);
    // The panel stays fully offset until 0.75 s, is halfway at 1.25 s and home at 1.75 s.
    const float d = Smoothstep(Clamp(1.75f - report_clock, 0.0f, 1.0f));
    UIComp* panel = GetComp("panel");
    if (panel) panel->position_offset[1] = d;
    // Counts the time the panel has been at rest, or all the time if there is no panel. OnClick
    // refuses buttons until this reaches 0.3 s.
    if (!panel || fabsf(panel->position_offset[1]) < 0.001f) settled_time += seconds;
    if (UIComp* c = GetComp("Trevask")) c->position_offset[1] = -d;
    if (UIComp* c = GetComp("MissionResult")) {
        c->alpha = Clamp(3.0f * report_clock, 0.0f, 1.0f);
        c->position_offset[1] = 0.4f * Smoothstep(Clamp(1.5f - report_clock, 0.0f, 1.0f));
    }
    // The medals and counters below wait for the first second of the report and stop when the
    // screen is leaving or covered.
    if (leaving || !top || report_clock <= 1.0f) return;
    reveal_timer += seconds;
    RevealMedals();
    const MissionInfo& mission = Mission();
    const int32_t collected = KvornGame::Get().mission_statistics.creditsCollected;
    const char* time = LocalizationManager::LocalizeTime(
        (uint32_t)((float)mission.run.elapsed_time * Clamp(report_clock - 0.3f, 0.0f, 1.0f)));
    ScreenManager::SetCompText(GetComp("Time"), "%s", Labelled("RESULTS_TIME", "{TIME}", time).c_str());
    // Collected credits count up from 0.9 s to 2.9 s and medal credits from 1.7 s to 3.7 s. At 1.9
    // s e is 0.5 and m is 0.1, so 200 collected and 100 from medals show as 100, 10 and a total of
    // 110.
    const float e = Clamp(0.5f * report_clock - 0.45f, 0.0f, 1.0f), m = Clamp(0.5f * report_clock - 0.85f, 0.0f, 1.0f);
    ScreenManager::SetCompText(
        GetComp("NumCreditsCollected"), "%s",
        Labelled("RESULTS_CREDITS_COLLECTED", "{CREDITS}", LocalizedNumber((int32_t)(e * collected))).c_str());
    ScreenManager::SetCompText(
        GetComp("NumCreditsMedals"), "%s",
        Labelled("RESULTS_CREDITS_MEDALS", "{CREDITS}", LocalizedNumber((int32_t)(m * medal_credits))).c_str());
    ScreenManager::SetCompText(
        GetComp("NumCreditsTotal"), "%s",
        Labelled("RESULTS_CREDITS_TOTAL", "{CREDITS}", LocalizedNumber((int32_t)(m * medal_credits + e * collected)))
            .c_str());
}

// Adds the badges on the two equipment buttons and draws the medal row. Coordinates are local to
// the component, whose world transform is pushed first.
void KvornMissionOver::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    if (strcmp(name, "Cyberware") == 0 || strcmp(name, "WeaponMods") == 0) {
        const int count =
            Meta().CountNewEnhancementsInGroup(strcmp(name, "Cyberware") == 0 ? "CYBERWARE" : "WEAPON_MODS");
        if (count > 0) DrawBadge(component, count);
        return;
    }
    if (strcmp(name, "Medals") != 0) return;
    const MissionInfo& mission = Mission();
    if (mission.goals.empty()) return;
    MissionMedals& medals = ProgressionModule::GetMedals();
    // The medals' own cached picture: asking the bitmap table for it again in another cache mode
    // would upload it a second time ("bitmap is already loaded").
    vq_bitmap_t* mark = medals.NotAchievableMark();
    const float mark_w = mark ? (float)mark->width : 32.0f, mark_h = mark ? (float)mark->height : 32.0f;
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const float y = mark_w * 0.5f;
    // Divides the row by the number of goals, including any of type MEDAL_NONE, so skipped goals
    // leave free space at the end.
    const float step = component->unscaled_width / (float)mission.goals.size();
    float x = mark_h * 0.5f;
    vq_font_t* font = Metagame::UIFont();
    const int32_t centre = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&centre);
    // The goal texts wrap within their share of the row.
    const float box = step * 0.95f;
    VQ_Graphics_SetTextboxWidth(&box);
    for (size_t i = 0; i < mission.goals.size(); ++i) {
        const MissionGoal& goal = mission.goals[i];
        if (goal.medal && goal.medal->type == MEDAL_NONE) continue;
        // A medal won in this run looks unearned until RevealMedals sets its flag; one from an
        // earlier run shows as earned from the start.
        const bool earned = goal.earned_before || (i < 16 && revealed[i]);
        const float one = 1.0f, angle = 0.0f;
        VQ_Graphics_SetAlpha(&one);
        medals.DrawMedalIcon(goal.medal, earned, x, y, 1.0f);
        if (!goal.completed && !goal.earned_before && mark) {
            // The goal missed: its mark is stamped over the icon, one goal after the other.
            const float f = Clamp(reveal_timer - 0.5f * (float)i - 0.5f, 0.0f, 1.0f);
            // The mark shrinks from three times its size to normal while it fades in. Goal 0
            // starts when reveal_timer is 0.5 and goal 2 when it is 1.5. Since each reveal resets
            // the timer, the stamps wait until the new medals have been shown.
            const float scale = 3.0f - 2.0f * f;
            VQ_Graphics_SetAlpha(&f);
            VQ_Graphics_DrawBitmapRS(mark, &x, &y, &angle, &scale);
            VQ_Graphics_SetAlpha(&one);
        }
        if (font) {
            float tx = x, ty = y + 34.0f;
            VQ_Graphics_DrawText(font, &tx, &ty, "%s", mission.GetMedalName((int)i).c_str());
        }
        x += step;
    }
    const int32_t left = VQ_ALIGN_LEFT;
    const float no_box = 0.0f;
    // Alignment and text box width are shared graphics state; left changed, they would shape
    // whatever text is drawn next.
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetTextboxWidth(&no_box);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

void KvornMissionOver::DrawBadge(UIComp* component, int count) {
    static vq_bitmap_t* badge = nullptr;
    // Loaded at the first badge and kept for later ones; if loading fails, the count is still
    // drawn and the load is tried again next time.
    if (!badge) badge = VQ_Graphics_LoadBitmap("ui/gfx/new-notifications.png", VQ_CACHE_FULL_DATA);
    float transform[16];
    component->GetWorldTransform(transform);
    VQ_Graphics_PushWorldTransform(transform);
    const int64_t clock = ScreenManager::Data().ui_clock_ms;
    // The second modulo keeps the phase positive for a negative clock: -250 gives 750, and so
    // 0.75.
    const float t = (float)(((clock % 1000) + 1000) % 1000) / 1000.0f;
    const float scale = 1.0f + 0.1f * cosf(6.2831855f * t), angle = 0.0f;
    // Centres the badge on the component's top right corner.
    float x = component->unscaled_width, y = 0.0f;
    if (badge) VQ_Graphics_DrawBitmapRS(badge, &x, &y, &angle, &scale);
    const int32_t centre = VQ_ALIGN_CENTER;
    VQ_Graphics_SetTextAlign(&centre);
    if (vq_font_t* font = Metagame::UIFont()) VQ_Graphics_DrawText(font, &x, &y, "%d", count);
    const int32_t left = VQ_ALIGN_LEFT;
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_PopWorldTransform();
    ScreenManager::ResetDrawDepth();
}

// Decides what follows the report: the mission's own timeline event the first time it is won,
// otherwise the menu. The event name is held in a local copy because the good ending replaces it.
void KvornMissionOver::Continue() {
    MissionInfo& mission = Mission();
    KvornMetaState& meta = Meta();
    const Profile* profile = ProfileManager::GetActiveProfile();
    // Up to 19 civilian deaths in the profile keep the good ending, 20 lose it; without a profile
    // it is granted.
    bool good = profile ? profile->GetStatistic("civilians_died") < 20 : true;
    if (VQ_IsDeveloperModeEnabled() && (VQI_PeekKeyState(16) & VQ_KEY_STATE_DOWN)) good = true;
    std::string next = mission.timeline_event_after_completion;
    if (main_objective_completed) {
        if (next == "KvornOutro") {
            if (good) KvornGame::UnlockAchievement("GOOD_ENDING");
            ProgramCalls::SendStatisticEvent("GameProgressEnd");
        }
        if (!mission.unlock_feature_after_completion.empty())
            meta.SetFeatureEnabled(mission.unlock_feature_after_completion.c_str(), true);
    }
    // The name changes before the shown test below, so the good ending has its own entry there and
    // can play even if the other was seen.
    if (next == "KvornOutro" && good) {
        next = "KvornOutroGood";
        if (!mission.unlock_feature_after_completion.empty())
            meta.SetFeatureEnabled(mission.unlock_feature_after_completion.c_str(), true);
    }
    if (main_objective_completed && !next.empty() && !meta.WasEventShown(next.c_str())) {
        // Marked before the start, so winning the same mission again goes to the menu.
        meta.SetEventShown(next.c_str(), true);
        Timeline::StartEvent(next.c_str(), false, 3, true);
    } else {
        Timeline::StartEvent("KvornMetagame", false, 3, true);
    }
}

bool KvornMissionOver::OnClick(UIComp* component, int) {
    if (!component) return false;
    const char* name = component->name.Get();
    static const char* const kButtons[] = {"ContinueToSecret", "SelectLoadout", "Continue",  "Retry",
                                           "Firemode",         "Special",       "Cyberware", "WeaponMods"};
    bool listed = false;
    for (const char* b : kButtons) listed = listed || strcmp(name, b) == 0;
    // Unknown components are left to others; for the listed ones the function returns true even
    // when the click comes too early to act.
    if (!listed) return false;
    if (settled_time < 0.3f) return true;
    if (strcmp(name, "Continue") == 0) {
        Continue();
    } else if (strcmp(name, "Retry") == 0) {
        PauseStage();
        // The empty value marks a restart that does not come from the pause menu, so the details
        // screen does not collect the credits again.
        FrameworkScreens::SendScreenMessage("KvornMissionDetails", "MissionRestart", "");
    } else if (strcmp(name, "ContinueToSecret") == 0) {
        // The secret is a mission of its own map (SECRETS), not of the one the hero came from.
        const KvornGameState& s = KvornGame::Get();
        const std::string map = KvornGame::FindMapForStage(secret_level.c_str());
        // The secret level is played at the difficulty chosen for the mission just finished.
        KvornGame::SetMissionParameters(map.c_str(), secret_level.c_str(), s.difficulty_name.c_str(), nullptr);
        PauseStage();
        Timeline::StartEvent("KvornMission", false, 3, true);
    } else if (strcmp(name, "SelectLoadout") == 0) {
        FrameworkScreens::PushScreenByName("KvornLoadouts", 0);
    } else if (strcmp(name, "Firemode") == 0) {
        FrameworkScreens::PushScreenByName("KvornSelectFiremode", 0);
    } else if (strcmp(name, "Special") == 0) {
        FrameworkScreens::PushScreenByName("KvornSelectSpecial", 0);
    } else {
        const bool cyberware = strcmp(name, "Cyberware") == 0;
        const char* grid = cyberware ? "KvornSelectEnhancementsGridCyberware" : "KvornSelectEnhancementsGridWeaponMods";
        // The group is sent before the grid is pushed, so it is known by the time that screen
        // enters.
        FrameworkScreens::SendScreenMessage(grid, "group", cyberware ? "CYBERWARE" : "WEAPON_MODS");
        FrameworkScreens::PushScreenByName(grid, 0);
    }
    return true;
}

// Loadout keys are passed on first; the key or pointer button with code 510 then speeds up the
// report. The result is true in every case, for a null event too.
bool KvornMissionOver::OnInput(const vq_event_t* event) {
    if (!event) return true;
    KvornGame::OnLoadoutKey(event);
    if (event->type == VQ_EVENT_KEY_DOWN && event->small.i == 510) RequestFastForward();
    if (event->type == VQ_EVENT_POINTER_DOWN && VQ_EventGetButton(event) == 510) RequestFastForward();
    return true;
}
