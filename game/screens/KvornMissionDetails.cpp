/*
 * Prepares the chosen mission for play: it fills in the texts, offers the difficulties and hands
 * the start to the timeline. MapId and MissionId messages must arrive before OnEnter, which sets
 * up the mission, refreshes the buttons and starts the preload. The preload reports back through
 * two atomic flags; OnUpdate polls them, then builds the preview and replays a click that came too
 * early. The mission in KvornGame::Get() is shared state which SetupMission refills for one
 * difficulty at a time, so what it holds depends on which refresh or selection ran last.
 */
#include "screens/KvornMissionDetails.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "graphics/GraphicsService.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/MissionMedals.h"
#include "missions/ProgressionModule.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"
#include "ui/components/UICompImage.h"

namespace {

const float kTwoPi = 6.2831855f;
// Set by the constructor and handed out by Instance(); null before a screen exists and after the
// registered one is destroyed.
KvornMissionDetails* g_instance = nullptr;

KvornMetaState& Meta() { return ProgressionModule::GetMetaState(); }

const char* const kEarnedMarkup =
    "|shader='shaders/ui-icon.xml'||#ffffff||img "
    "src='kvorn/medal-gfx/medal-small-achieved.png'||#ffffff||shader='NULL'|";
const char* const kNotEarnedMarkup = "|#ffffff||img src='kvorn/medal-gfx/medal-small-not-achieved.png'||#ffffff|";
const char* const kLockMarkup = "|img src='ui/gfx/lock.png' scale=1.0 offset=0|";

// "Play_DIFFICULTY_2" 2; any other name after "Play_" counts as difficulty 0.
int DifficultyOfButton(const char* name) {
    return KvornGame::DifficultyIndex(name && strncmp(name, "Play_", 5) == 0 ? name + 5 : nullptr);
}

// Carries its own copy of the stage path, because the string in OnEnter goes out of scope while
// the thread may still be running.
struct PreloadJob {
    KvornMissionDetails* screen;
    std::string stage;
};

// Owns the job and deletes it after the work. OnEnter calls it directly when no thread could be
// created, so the job is freed once on either path.
void PreloadThread(void* argument) {
    PreloadJob* job = static_cast<PreloadJob*>(argument);
    job->screen->PreloadStageDatabase(job->stage);
    delete job;
}

}  // namespace

KvornMissionDetails::KvornMissionDetails() {
    SetName("KvornMissionDetails");
    g_instance = this;
}

KvornMissionDetails::~KvornMissionDetails() {
    // The pointer is cleared only while it still names this object; if a newer screen has
    // registered itself meanwhile, that registration survives.
    if (g_instance == this) g_instance = nullptr;
}

KvornMissionDetails* KvornMissionDetails::Instance() { return g_instance; }

bool KvornMissionDetails::OnLoad() {
    LoadUI("ui/KvornMissionDetails.lua");
    downloading_text = MetaText::Translated("Downloading schematics...");
    selected_unlocked = false;
    return true;
}

// Walks the stage's "actors" array and requests the type of each entry, so that the types are
// looked up before the mission starts. It may run off the main thread, so it touches no UI and
// reports through preload_done. A missing database or array means no loop at all, and entries
// without a type are passed over.
void KvornMissionDetails::PreloadStageDatabase(const std::string& stage) {
    DMDatabase* database = DataManager::GetDatabase(stage.c_str());
    DMArray* actors = database ? database->GetArray("actors") : nullptr;
    for (int i = 0; actors && i < actors->GetNumberOfNodes(); ++i) {
        // The flags are read between actors, so a cancel takes effect after the type now being
        // fetched, not in the middle of it.
        if (preload_cancelled.load() || VQ_IsShutdownRequested()) break;
        DMNode* node = actors->GetNodeByIndex(i);
        const char* type = node ? node->GetValue("type") : nullptr;
        if (type && *type) ActorType::Get(type, strstr(type, "wall") ? 1 : 0);
    }
    // Set after a cancelled or empty run too. OnUpdate waits for this flag before it makes the
    // preview or replays a click, so leaving it false would hold the screen there.
    preload_done.store(true);
}

// RefreshMedals comes first because it sets up the shared mission from map_id and mission_id; the
// stage path and the three texts below are read from that mission. preload_done is lowered before
// the work starts, or an inline preload would have its result wiped.
void KvornMissionDetails::OnEnter() {
    ScreenManager::SetCompVisible(GetComp("TitleStart"), false);
    reveal = 0.0f;
    pending_click = nullptr;
    preload_cancelled.store(false);
    RefreshMedals();
    preload_done.store(false);
    const std::string stage = KvornGame::Get().mission.mission_id;
    if (inline_preload || VQ_HasFeature("NO_MULTITHREADED_LOADING")) {
        PreloadStageDatabase(stage);
    } else {
        PreloadJob* job = new PreloadJob{this, stage};
        if (!VQ_Threading_CreateThread("LoadStageDB", PreloadThread, job, 0)) {
            // No thread: the preload runs here instead of never.
            PreloadThread(job);
        }
    }
    const MissionInfo& mission = KvornGame::Get().mission;
    ScreenManager::SetCompText(GetComp("MissionName"), "%s", mission.name.c_str());
    ScreenManager::SetCompText(GetComp("MissionLocation"), "%s", mission.location.c_str());
    ScreenManager::SetCompText(GetComp("MissionDesc"), "%s", mission.description.c_str());
    char name[32];
    for (int n = 0; n < 4; ++n) {
        snprintf(name, sizeof name, "Play_DIFFICULTY_%d", n);
        // Visibility depends on the difficulty's feature being enabled at all. Whether this
        // mission is open at that difficulty is a separate test, which RefreshDifficultyButtons
        // shows with a lock.
        ScreenManager::SetCompVisible(GetComp(name), Meta().IsFeatureEnabled(MetaText::DifficultyName(n)));
    }
    if (UIComp* buttons = GetComp("aligner_buttons"))
        buttons->scale_multiplier = ProgramCalls::HasProductFeature("MOBILE") ? 1.15f : 1.0f;
}

void KvornMissionDetails::OnLeave() {
    preview.Release();
    // Lets the next visit build a new preview, which may be for another mission.
    preview_made = false;
}

// Rebuilds the labels of all four buttons and picks the highest unlocked difficulty. With 0 and 1
// open and 2 and 3 locked, selected_difficulty ends at 1; with none open it stays 0. The loop
// leaves the shared mission set up for the last difficulty, so callers follow it with
// SelectDifficulty.
void KvornMissionDetails::RefreshDifficultyButtons() {
    selected_difficulty = 0;
    const bool several = Meta().IsFeatureEnabled("DIFFICULTY_1");
    char name[32];
    for (int n = 0; n < 4; ++n) {
        // Goals and difficulty name are read from the shared mission below, so it has to be set up
        // for n before the label is composed.
        KvornGame::SetupMission(map_id.c_str(), mission_id.c_str(), MetaText::DifficultyName(n), nullptr);
        snprintf(name, sizeof name, "Play_DIFFICULTY_%d", n);
        UIComp* button = GetComp(name);
        if (!button) continue;
        button->scale = 1.0f;
        std::string text;
        if (Meta().IsDifficultyEnabled(mission_id.c_str(), n)) {
            const MissionInfo& mission = KvornGame::Get().mission;
            text = MetaText::Translated(mission.difficulty.name.c_str()) + " ";
            for (const MissionGoal& goal : mission.goals) {
                if (!goal.medal || goal.medal->type == MEDAL_NONE) continue;
                text += Meta().HasMedal(mission.mission_id.c_str(), goal.medal->key.c_str(), n) ? kEarnedMarkup
                                                                                                : kNotEarnedMarkup;
            }
            selected_difficulty = n;
        } else {
            text = kLockMarkup;
        }
        // Without a second difficulty there is nothing to choose between, so the medal and lock
        // markup is dropped for a plain start label.
        if (several)
            ScreenManager::SetCompText(button, "%s", text.c_str());
        else
            ScreenManager::SetCompText(button, "%s", MetaText::Translated("Engage").c_str());
    }
}

// Switches the lower part of the screen to difficulty n. A locked one hides the medals and best
// time, shows the unlock hint and returns before SetupMission, so the shared mission keeps its
// previous difficulty.
void KvornMissionDetails::SelectDifficulty(int n) {
    const bool u = Meta().IsDifficultyEnabled(mission_id.c_str(), n);
    ScreenManager::SetCompVisible(GetComp("medals"), u);
    ScreenManager::SetCompVisible(GetComp("play_more_to_unlock"), !u);
    selected_unlocked = u;
    // Pulls a fully shown map back to half, so that a change of selection is visible: OnUpdate
    // then grows it again for an unlocked difficulty or shrinks it away for a locked one.
    reveal = fminf(reveal, 0.5f);
    const KvornGameState& s = KvornGame::Get();
    const int32_t best = Meta().GetBestTime(s.mission.mission_id.c_str(), n);
    ScreenManager::SetCompVisible(GetComp("BestTime"), u && best > 0);
    if (!u) return;
    KvornGame::SetupMission(map_id.c_str(), mission_id.c_str(), MetaText::DifficultyName(n), nullptr);
    ScreenManager::SetCompText(GetComp("MedalsTitle"), "%s",
                               MetaText::Translated(KvornGame::GetCurrentDifficultyMedalsTitle().Get()).c_str());
    ScreenManager::SetCompText(GetComp("BestTime"), "%s", LocalizationManager::LocalizeTime((uint32_t)best));
    char image[32], desc[32];
    const MissionInfo& mission = s.mission;
    for (size_t i = 0; i < mission.goals.size(); ++i) {
        snprintf(image, sizeof image, "Medal_%d", (int)i);
        snprintf(desc, sizeof desc, "MedalDesc_%d", (int)i);
        UIComp* icon = GetComp(image);
        UIComp* text = GetComp(desc);
        const MissionGoal& goal = mission.goals[i];
        // Goals are matched to components by index, Medal_0 with MedalDesc_0 and so on; a goal
        // without both components or without a medal is skipped and the numbering goes on.
        if (!icon || !text || !goal.medal) continue;
        if (icon->kind == UICOMP_IMAGE) static_cast<UICompImage*>(icon)->SetBitmap(goal.medal->icon);
        // An unearned medal stays visible at a quarter of its opacity.
        icon->color[3] = Meta().HasMedal(mission.mission_id.c_str(), goal.medal->key.c_str(), n) ? 1.0f : 0.25f;
        ScreenManager::SetCompText(text, "%s", mission.GetMedalName((int)i).c_str());
    }
}

// The order matters: the buttons decide selected_difficulty, which the selection and the gamepad
// cursor then use.
void KvornMissionDetails::RefreshMedals() {
    RefreshDifficultyButtons();
    SelectDifficulty(selected_difficulty);
    char name[32];
    snprintf(name, sizeof name, "Play_DIFFICULTY_%d", selected_difficulty);
    ScreenManager::SetGamepadCursorsOverComponent(GetComp(name));
}

void KvornMissionDetails::OnUpdate(float dt) {
    // A negative, NaN or over ten second step counts as no time; the negated comparison is what
    // catches NaN.
    if (!(dt >= 0.0f) || dt > 10.0f) dt = 0.0f;
    if (preload_done.load()) {
        if (!preview_made) {
            if (UIComp* area = GetComp("StagePreview")) {
                preview.CreateFromFile(KvornGame::Get().mission.mission_id.c_str(), (int)area->unscaled_width,
                                       (int)area->unscaled_height);
                KvornGame::PlayMetagameSound("sfx/minimap-appears");
            }
            // Set even when the layout has no StagePreview component, so that the attempt and the
            // waiting click are handled once per visit.
            preview_made = true;
            // The early click is replayed only if this screen is still on top; otherwise it is
            // dropped below, so a covered screen does not start a mission.
            if (pending_click && ScreenManager::PeekScreen(0) == this) {
                UIComp* click = pending_click;
                pending_click = nullptr;
                OnClick(click, 0);
            }
            pending_click = nullptr;
        }
        // The map waits for the entry transition to finish. Opening from 0.5 to 1 at 3 per second
        // takes about 0.17 s, closing from 0.5 to 0 at 4 per second takes 0.125 s.
        if (leaving || fabsf(trans - 1.0f) <= 1e-6f) reveal += (selected_unlocked ? 3.0f : -4.0f) * dt;
    }
    reveal = reveal < 0.0f ? 0.0f : (reveal > 1.0f ? 1.0f : reveal);
    const float p = (float)(ScreenManager::Data().ui_clock_ms % 1000) / 1000.0f;
    if (UIComp* start = GetComp("TitleStart")) {
        // The start label pulses once a second between 0.89 and 1.01, and its parent button twice
        // a second between 0.96 and 1.0.
        start->scale = 0.95f + 0.06f * cosf(kTwoPi * p);
        if (start->visible && start->parent) start->parent->scale = 0.98f + 0.02f * cosf(2.0f * kTwoPi * p);
    }
    if (UIComp* panel = GetComp("panel"))
        panel->scale_multiplier = ProgramCalls::HasProductFeature("MOBILE") ? 1.1f : 1.0f;
}

void KvornMissionDetails::OnDraw(float) { DrawComps(); }

// Draws what the layout cannot: the map and the medal icons. Both are centred at half the unscaled
// size because the component's world transform, pushed first, already holds position and scale.
// Each push is matched by a pop before the function leaves.
void KvornMissionDetails::OnDrawComp(UIComp* component) {
    if (!component) return;
    const char* name = component->name.Get();
    if (strcmp(name, "StagePreview") == 0) {
        float transform[16];
        component->GetWorldTransform(transform);
        VQ_Graphics_PushWorldTransform(transform);
        const float a = component->GetAbsoluteAlpha();
        const float w = component->unscaled_width, h = component->unscaled_height;
        const float colour[4] = {component->color[0], component->color[1], component->color[2],
                                 component->color[3] * a};
        if (preview.bitmap) {
            preview.DrawReveal(colour, reveal, w * 0.5f, h * 0.5f);
            preview.Draw(reveal, w * 0.5f, h * 0.5f, a);
        }
        VQ_Graphics_PopWorldTransform();
        ScreenManager::ResetDrawDepth();
        return;
    }
    if (strncmp(name, "Medal_", 6) == 0) {
        const int n = atoi(name + 6);
        const MissionInfo& mission = KvornGame::Get().mission;
        // The index comes from the component's name, so a layout with more Medal_ slots than the
        // mission has goals draws nothing in the spare ones.
        if (n < 0 || n >= (int)mission.goals.size() || !mission.goals[n].medal) return;
        float transform[16];
        component->GetWorldTransform(transform);
        VQ_Graphics_PushWorldTransform(transform);
        ProgressionModule::GetMedals().DrawMedalIcon(mission.goals[n].medal, mission.goals[n].earned_before,
                                                     component->unscaled_width * 0.5f,
                                                     component->unscaled_height * 0.5f, 1.0f);
        VQ_Graphics_PopWorldTransform();
        ScreenManager::ResetDrawDepth();
    }
}

// Without the product feature the step is allowed. With it, the extension gets text such as
// "LevelStart,3", and anything but exactly "YES", a null answer included, stops the step.
bool KvornMissionDetails::PartnerAllows(int level) {
    if (!ProgramCalls::HasProductFeature("TREVASK")) return true;
    char parameter[48];
    snprintf(parameter, sizeof parameter, "LevelStart,%i", level);
    const char* answer = Metagame::CallExtension("Trevask_Trigger", parameter);
    return answer && strcmp(answer, "YES") == 0;
}

bool KvornMissionDetails::OnClick(UIComp* component, int) {
    if (!component) return false;
    // While a play click waits for the preload, clicks on other components are swallowed, Close
    // among them.
    if (pending_click && component != pending_click) return true;
    const char* name = component->name.Get();
    if (!*name) return false;
    if (strcmp(name, "Close") == 0) {
        ScreenManager::PopScreen(this, true);
        return true;
    }
    const MissionInfo& mission = KvornGame::Get().mission;
    if (VQ_IsDeveloperModeEnabled() && strncmp(name, "Medal_", 6) == 0) {
        const int n = atoi(name + 6);
        // OnEnter below starts another preload, so the toggle waits until the current one has
        // finished; otherwise two would run at once.
        if (preload_done.load() && n >= 0 && n < (int)mission.goals.size() && mission.goals[n].medal) {
            const std::string key = mission.goals[n].medal->key, stage = mission.mission_id;
            const int d = mission.difficulty.index;
            Meta().SetMedalEarned(stage.c_str(), key.c_str(), d, !Meta().HasMedal(stage.c_str(), key.c_str(), d));
            Meta().SetMedalAcknowledged(stage.c_str(), key.c_str(), d, false);
            RefreshMedals();
            OnEnter();
            FrameworkScreens::SendScreenMessage("KvornMetagame", "UpdateMissions", "");
        }
        return true;
    }
    if (strncmp(name, "Play_", 5) != 0) return false;
    if (!preload_done.load()) {
        // Playing early ends the preload at the next actor. The click is kept, and OnUpdate sends
        // it through here again once preload_done is set.
        preload_cancelled.store(true);
        pending_click = component;
        return true;
    }
    const int n = DifficultyOfButton(name);
    const bool u = Meta().IsDifficultyEnabled(mission_id.c_str(), n);
    // On a touch screen with a choice of difficulties the first tap selects, the second starts.
    const UICursor* cursor = ScreenManager::Data().last_click_cursor;
    if (cursor && !cursor->gamepad_cursor && ScreenManager::Data().touch_supported &&
        Meta().IsDifficultyEnabled(mission_id.c_str(), 1)) {
        // Restores the labels of all buttons first, which removes "Engage" from the one tapped
        // before.
        RefreshDifficultyButtons();
        SelectDifficulty(n);
        if (u) ScreenManager::SetCompText(component, "%s", MetaText::Translated("Engage").c_str());
        UIComp* start = GetComp("TitleStart");
        // If the start label already sits visibly on this button, this is the second tap and
        // control falls through to the start. Otherwise the label moves here, or is hidden and
        // detached for a locked difficulty, and the tap ends.
        if (start && !(start->visible && start->parent == component)) {
            ScreenManager::SetCompVisible(start, u);
            start->SetParent(u ? component : nullptr, start->UIFileName());
            return true;
        }
    }
    if (!u) return true;
    chosen_difficulty = MetaText::DifficultyName(n);
    // Level 1 is taken by the intro, so the mission at index 0 becomes level 2.
    level_number = KvornGame::FindMissionIndex(mission_id.c_str()) + 2;
    if (!PartnerAllows(level_number)) return true;
    StartSelectedMission();
    return true;
}

void KvornMissionDetails::StartSelectedMission() {
    if (level_number == 1) {
        // The first mission of a new player is the tutorial, after the intro cut-scene (which goes on
        // to it); "Intro" stays the start stage of the menu.
        Timeline::StartEvent("KvornIntro", false, 3, true);
    } else {
        // Set up again because a click that did not go through the touch selection may be for
        // another difficulty than the one last selected.
        KvornGame::SetupMission(map_id.c_str(), mission_id.c_str(), chosen_difficulty.c_str(), nullptr);
        GameScreens::Services()->AddSpeechWithProbability("MissionStart", 0.5f);
        GameScreens::Services()->SetupSinglePlayerInput();
        Timeline::StartEvent("KvornMission", false, 0, true);
    }
    chosen_difficulty.clear();
}

bool KvornMissionDetails::OnInput(const vq_event_t* event) {
    KvornGame::OnLoadoutKey(event);
    return true;
}

// MapId and MissionId are merely stored; they take effect at the next refresh. The other messages
// act at once, and all of them return false.
bool KvornMissionDetails::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return false;
    if (strcmp(key, "MapId") == 0) {
        map_id = value ? value : "";
    } else if (strcmp(key, "MissionId") == 0) {
        mission_id = value ? value : "";
    } else if (strcmp(key, "MissionStart") == 0) {
        chosen_difficulty = "DIFFICULTY_0";
        level_number = 1;
        if (PartnerAllows(level_number)) StartSelectedMission();
    } else if (strcmp(key, "MissionRestart") == 0) {
        restart_with_pause = value && strcmp(value, "pause") == 0;
        if (!PartnerAllows(level_number)) return false;
        if (restart_with_pause) {
            // A restart from the pause menu skips the results screen, so the credits of the run
            // are collected here before StartMission begins a new one.
            KvornGame::CollectLevelRewards();
            GameScreens::Services()->SetupSinglePlayerInput();
        }
        KvornGame::StartMission();
    } else if (strcmp(key, "MissionEvent") == 0) {
        char parameter[160];
        // The event name is cut at 120 characters, which leaves room in the buffer for the comma
        // and the level. A win at level 3 is sent as "LevelCompleted,3".
        snprintf(parameter, sizeof parameter, "%.120s,%i", value ? value : "", level_number);
        Metagame::CallExtension("Trevask_Trigger", parameter);
    }
    return false;
}
