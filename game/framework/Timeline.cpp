/*
 * Moves the game between events in two halves that share one global record. StartEvent finds the
 * event's node, stores the resume and save flags, gives the target screens to the transition and
 * pushes it. SendEventParametersToKeyScreen, the arrival, then makes the event current, sends its
 * parameters, sets up its game, and loads or saves state as the flags say. Ending, restarting,
 * resuming and jumping each choose an id and go through StartEvent. Without an active timeline
 * StartEvent returns false, unless the framework hook takes the id.
 */
#include "framework/Timeline.h"

#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "audio/AudioManager.h"
#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/FrameworkScreens.h"
#include "framework/GameManager.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/TimelineTransition.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

namespace {

const char kTimelines[] = "!TIMELINES";
const char kSaveState[] = "!SAVE_STATE";
// Elements longer than this count as missing.
const size_t kMaxElement = 1022;
// Duplicate ids are reported per ordered pair; a file of thousands of copies stops here.
const int kMaxDuplicateReports = 64;

// State that must last from the start of an event to its arrival, plus the loaded file. database
// is set exactly when loaded is true.
struct TimelineData {
    // Not deleted here. Null leaves each event to the built-in game and level handling.
    TimelineProcessor* processor = nullptr;
    // A copy: the event's node goes when another timeline is loaded.
    std::string current_event;
    // Kept apart from current_event, since an event without an id is current with an empty text.
    bool has_current = false;
    int64_t event_start_ms = 0;
    // Set by StartEvent and read on arrival, where it decides whether the saved game state is
    // loaded.
    bool resume = false;
    // The reverse of StartEvent's save argument; on arrival it holds back the save.
    bool skip_save = false;
    // What TIMELINE_DEFAULT_TRANSITION turns into. With SMART the stack then decides between a
    // fade and a dynamic change.
    int32_t default_type = TIMELINE_SMART;
    DMDatabase* database = nullptr;
    bool loaded = false;  // the database has its "timeline" array
};

TimelineData g_timeline;

// The database's array, looked up each time: reloading the data files replaces its arrays.
DMArray* Events() { return g_timeline.loaded ? g_timeline.database->GetArray("timeline") : nullptr; }

Profile* ActiveProfile() { return ProfileManager::GetActiveProfile(); }

int64_t NowMs() { return (int64_t)VQ_GetTime(); }

const char* Attribute(DMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

bool IsJump(DMNode* node) {
    const char* type = Attribute(node, "type");
    return type && strcmp(type, "JUMP") == 0;
}

int FindEventIndex(const char* id) {
    if (!Events() || !id) return -1;
    return Events()->GetNodeIndexById(id);
}

// The text before the first comma: "Map,&Hud" gives "Map". Blanks are kept. A null list and an
// element that is too long both give an empty text, which FindScreen answers with null.
std::string FirstElement(const char* list) {
    if (!list) return std::string();
    const char* comma = strchr(list, ',');
    size_t length = comma ? (size_t)(comma - list) : strlen(list);
    return length > kMaxElement ? std::string() : std::string(list, length);
}

// A '$' element stands for the screen named by that profile value.
bool ResolveQuery(std::string* element) {
    // Only a '$' in first place makes a query, so a caller that wants a prefix ignored must strip
    // it before calling.
    if (element->empty() || (*element)[0] != '$') return true;
    Profile* profile = ActiveProfile();
    const char* value = profile ? profile->QueryValue(element->c_str()) : nullptr;
    if (!value) {
        VQ_Popup(1, "Profile query '%s' returned null.", element->c_str());
        // Emptied so that the unresolved '$' text is not looked up as a screen name.
        element->clear();
        return false;
    }
    element->assign(value);
    return true;
}

// Takes off "!&", '!' or '&'.
std::string StripPrefix(const std::string& element) {
    // "!&Map", "!Map" and "&Map" all give "Map". One prefix is taken off at most, and only in this
    // order: "&!Map" gives "!Map".
    size_t skip = 0;
    if (!element.empty() && element[0] == '!') {
        skip = element.size() > 1 && element[1] == '&' ? 2 : 1;
    } else if (!element.empty() && element[0] == '&') {
        skip = 1;
    }
    return element.substr(skip);
}

Screen* FindScreen(const std::string& name) { return name.empty() ? nullptr : Screen::FindScreen(name.c_str()); }

// The first element's screen, prefixes taken off before the '$' resolution.
Screen* FirstScreen(DMNode* event) {
    std::string element = StripPrefix(FirstElement(Attribute(event, "screens")));
    ResolveQuery(&element);
    return FindScreen(element);
}

// Turns the "screens" list into targets, each with a replace flag. If A is already in the stack,
// "A,&B,C" gives false, false, true: a first screen that is present stays, '&' adds without
// replacing, and the rest replace. "!&A" forces true even for a present first screen, which is why
// that test comes last. The flags follow the prefix as written in the file, before any '$' value
// is put in.
void FillTargets(TimelineTransition* transition, DMNode* event) {
    std::vector<std::string> elements =
        TimelineTransition::SplitScreenList(Attribute(event, "screens"), event->id ? event->id : "");
    for (size_t i = 0; i < elements.size(); ++i) {
        const std::string& raw = elements[i];
        std::string resolved = raw;
        ResolveQuery(&resolved);
        Screen* screen = FindScreen(StripPrefix(resolved));
        bool replace = true;
        if (raw.compare(0, 1, "&") == 0) replace = false;
        if (i == 0 && screen && ScreenManager::IsScreenPtrInStack(screen)) replace = false;
        if (raw.compare(0, 2, "!&") == 0) replace = true;
        // An unknown name is passed on as a null screen and not dropped here.
        transition->AddTargetScreen(screen, replace);
    }
}

// Narrows the type in steps whose order matters: DEFAULT may become SMART, and SMART becomes
// DYNAMIC if the event's first screen is in the stack, else FADE_BLACK. The event's own
// "transition" comes last and so beats the caller's choice; texts other than the two names change
// nothing.
int32_t ResolveType(DMNode* event, int32_t type) {
    if (type == TIMELINE_DEFAULT_TRANSITION) type = g_timeline.default_type;
    if (type == TIMELINE_SMART) {
        Screen* first = FirstScreen(event);
        type = first && ScreenManager::IsScreenPtrInStack(first) ? TIMELINE_DYNAMIC : TIMELINE_FADE_BLACK;
    }
    const char* forced = Attribute(event, "transition");
    if (forced && strcmp(forced, "FADE_BLACK") == 0) type = TIMELINE_FADE_BLACK;
    if (forced && strcmp(forced, "DYNAMIC") == 0) type = TIMELINE_DYNAMIC;
    return type;
}

// A number attribute; absent gives the default, and so do unreadable, NaN or infinite texts, with
// a report.
float NumberAttribute(DMNode* event, const char* key, float fallback) {
    const char* text = Attribute(event, key);
    if (!text) return fallback;
    char* end = nullptr;
    double value = strtod(text, &end);
    // end == text means that no digits were read; trailing text is accepted, so "0.5s" gives 0.5.
    // NaN is the one value unequal to itself. The range check comes before the cast, since a
    // double too large for a float must not be converted.
    if (end == text || !(value == value) || value > 3.4e38 || value < -3.4e38) {
        VQ_Log(1, "Timeline event '%s': %s '%s' is no finite number; %g is used.", event->id ? event->id : "", key,
               text, (double)fallback);
        return fallback;
    }
    return (float)value;
}

// Reports mistakes in the file but changes nothing, so the timeline stays active whatever is
// found. Jumps need no "screens", as they only name another event.
void CheckEvents(const char* path) {
    DMArray* events = Events();
    int count = events->GetNumberOfNodes();
    std::unordered_map<std::string, int> seen;
    for (int i = 0; i < count; ++i) {
        DMNode* event = events->GetNodeByIndex(i);
        const char* id = event->id ? event->id : "";
        if (!IsJump(event) && !event->GetValue("screens"))
            VQ_Popup(1, "Event id '%s' is missing 'screens' definition in timeline '%s'.", id, path);
        if (!IsJump(event) && event->GetValue("ui"))
            VQ_Popup(1,
                     "Event id '%s' has 'ui' defined in timeline '%s'. The UI is tied to Screen at load time and "
                     "cannot be altered afterwards.",
                     id, path);
        // Counted in a full pass first, so that the loop below knows the number of copies at the
        // first one it meets.
        ++seen[id];
    }
    // Every ordered pair of two events with one id: k copies make k * (k - 1) reports.
    int reports = 0;
    for (int i = 0; i < count && reports < kMaxDuplicateReports; ++i) {
        DMNode* event = events->GetNodeByIndex(i);
        const char* id = event->id ? event->id : "";
        int copies = seen[id];
        for (int k = 1; k < copies && reports < kMaxDuplicateReports; ++k, ++reports)
            VQ_Popup(1, "Duplicate id '%s' in timeline '%s'.", id, path);
    }
    if (reports >= kMaxDuplicateReports) VQ_Log(1, "Timeline '%s': further duplicate ids not reported.", path);
}

void SaveGameAt(const char* event) { GameManager::SaveGameState(event); }

// Points into current_event, so the text is good only until the current event changes. Callers
// that may change it meanwhile take a copy.
const char* CurrentOrNull() { return g_timeline.has_current ? g_timeline.current_event.c_str() : nullptr; }

}  // namespace

// The old database is released before the new one is requested, so a failed load leaves no
// timeline active and does not bring back the old one. path is still read after that release and
// must not be text owned by the old database.
bool Timeline::SetActiveTimeline(const char* path) {
    if (!path) return false;
    if (g_timeline.database) {
        if (strcmp(g_timeline.database->GetPath(), path) == 0) return true;
        DataManager::ReleaseDatabase(g_timeline.database);
    }
    g_timeline.database = nullptr;
    g_timeline.loaded = false;
    DMDatabase* database = DataManager::GetDatabase(path);
    DMArray* events = database ? database->GetArray("timeline") : nullptr;
    if (!events) {
        VQ_Log(1, "Timeline '%s' has no 'timeline' array.", path);
        // The global record never took this database, so it has to be given back here.
        if (database) DataManager::ReleaseDatabase(database);
        return false;
    }
    g_timeline.database = database;
    g_timeline.loaded = true;
    if (VQ_IsDeveloperModeEnabled()) CheckEvents(path);
    // Recorded so that RestartEvent and ResumeSavedEvent can bring back the same timeline from the
    // profile.
    if (Profile* profile = ActiveProfile()) profile->SetValue(kSaveState, "timeline", "value", path);
    return true;
}

const char* Timeline::GetActiveTimelineName() { return g_timeline.database ? g_timeline.database->GetPath() : nullptr; }

// Drops the file only. The current event's id, the flags and the processor stay.
void Timeline::Unload() {
    if (g_timeline.database) DataManager::ReleaseDatabase(g_timeline.database);
    g_timeline.database = nullptr;
    g_timeline.loaded = false;
}

void Timeline::SetProcessor(TimelineProcessor* processor) { g_timeline.processor = processor; }
TimelineProcessor* Timeline::GetProcessor() { return g_timeline.processor; }
DMArray* Timeline::GetEvents() { return Events(); }

// Null means the first event, but an empty id is looked up like any other.
DMNode* Timeline::GetEvent(const char* id) {
    if (!Events()) return nullptr;
    if (!id) return Events()->GetNodeByIndex(0);
    return Events()->GetNode(id);
}

const char* Timeline::GetCurrentEvent() { return CurrentOrNull(); }

// Prepares and pushes the transition; the current event does not change here but in
// SendEventParametersToKeyScreen. True therefore means started, not arrived, or that the hook took
// the id. The hook comes first and so works without a loaded timeline.
bool Timeline::StartEvent(const char* id, bool resume, int32_t type, bool save) {
    if (FrameworkScreens::HookTimelineEvent(id)) return true;
    if (!Events()) return false;
    DMNode* event = GetEvent(id);
    if (!event) {
        VQ_Popup(1, "Timeline::StartEvent error: timeline event with id '%s' doesn't exist.", id ? id : "(null)");
        return false;
    }
    TimelineTransition* transition = TimelineTransition::Get();
    if (!transition || !ScreenManager::IsRunning()) {
        VQ_Log(1, "Timeline::StartEvent: no transition screen runs yet; event '%s' is not started.",
               event->id ? event->id : "");
        return false;
    }
    const char* event_id = event->id ? event->id : "";
    VQ_Log(0, "Timeline starting event '%s' after transition", event_id);
    transition->SetTargetEvent(event_id);
    g_timeline.resume = resume;
    g_timeline.skip_save = !save;
    // An event started without saving is noted as restart_event, so RestartEvent returns to it and
    // not to the older saved one. A saving start removes the note, and "event" counts again.
    if (Profile* profile = ActiveProfile()) {
        if (save)
            profile->RemoveAttribute(kTimelines, GetActiveTimelineName(), "restart_event");
        else
            profile->SetValue(kTimelines, GetActiveTimelineName(), "restart_event", event_id);
    }
    // The transition is one shared screen, so targets left from the previous event must go before
    // new ones are added.
    transition->ClearTargets();
    FillTargets(transition, event);
    // Resolved before the push, because SMART depends on which screens are in the stack now.
    transition->SetTransitionType(ResolveType(event, type));
    float duration = NumberAttribute(event, "transition_duration", 0.5f);
    transition->SetFadeDurations(duration);
    transition->SetDelay(NumberAttribute(event, "trans_delay", 0));
    // The attribute's presence stops the music; its number is only the argument, 0 if unreadable.
    if (Attribute(event, "stop_music")) AudioManager::StopMusic(NumberAttribute(event, "stop_music", 0));
    // Last, once target event, screens, type and times are all set.
    transition->PushOnTop();
    return true;
}

// The event after id in file order, wrapping at the end: with 5 events, index 4 leads to (4 + 1) %
// 5 = 0. If that one is a jump, its "event" text is returned instead, without checking that such
// an event exists. Null for an unknown id or a jump without a target. The text belongs to the
// node, so copy it before anything that may load a timeline.
const char* Timeline::GetNextEventId(const char* id) {
    int index = FindEventIndex(id);
    if (index < 0) return nullptr;
    int count = Events()->GetNumberOfNodes();
    DMNode* next = Events()->GetNodeByIndex((index + 1) % count);
    if (!IsJump(next)) return next->id;
    const char* target = next->GetValue("event");
    if (!target) VQ_Popup(1, "Jump event '%s' has no 'event' attribute.", next->id ? next->id : "");
    return target;
}

// "key_screen" wins over "screens", even when it names no known screen. It is taken as one whole
// name, without splitting at commas or stripping prefixes, while "screens" gives its first
// element.
Screen* Timeline::GetKeyScreenForEvent(const char* id) {
    if (!id) return nullptr;
    DMNode* event = Events() ? Events()->GetNode(id) : nullptr;
    if (!event) {
        VQ_Popup(1, "Unknown event id '%s' in Timeline::GetKeyScreenForEvent.", id);
        return nullptr;
    }
    std::string element;
    if (const char* key = event->GetValue("key_screen")) {
        element.assign(strlen(key) > kMaxElement ? "" : key);
        ResolveQuery(&element);
        return FindScreen(element);
    }
    if (const char* screens = event->GetValue("screens")) {
        element = StripPrefix(FirstElement(screens));
        ResolveQuery(&element);
        return FindScreen(element);
    }
    VQ_Popup(1, "No Key Screen found for event id '%s' in Timeline::GetKeyScreenForEvent.", id);
    return nullptr;
}

// The order matters: the event becomes current first, since the level default and the save use its
// id; the parameters go out before the game is set up; saved state is loaded after that, and the
// save comes last.
bool Timeline::SendEventParametersToKeyScreen(const char* id) {
    if (!Events()) return false;
    DMNode* event = GetEvent(id);
    if (!event) {
        VQ_Popup(1, "Unknown event id '%s' in Timeline::SendEventParametersToKeyScreen.", id ? id : "(null)");
        return false;
    }
    g_timeline.current_event = event->id ? event->id : "";
    g_timeline.has_current = true;
    g_timeline.event_start_ms = NowMs();
    Screen* key_screen = GetKeyScreenForEvent(event->id);
    for (int i = 0; key_screen && i < event->pairs.Count(); ++i) {
        const DMValue& pair = event->pairs[i];
        // The prefix is cut off, so "parm_mode" arrives as the message "mode". Pairs are sent in
        // the node's order.
        if (pair.key && strncmp(pair.key, "parm_", 5) == 0)
            ScreenManager::SendScreenMessage(nullptr, key_screen, pair.key + 5, pair.value);
    }
    bool handled = g_timeline.processor && g_timeline.processor->ProcessEvent(event);
    if (!handled) {
        if (const char* game = event->GetValue("game")) {
            // Without a "level" the event's own id names the level.
            std::string level = event->GetValue("level") ? event->GetValue("level") : g_timeline.current_event;
            if (GameManager::LoadGameImplementation(game))
                GameManager::InitGameLevel(level.c_str());
            else
                VQ_Popup(1, "Timeline::SendEventParametersToKeyScreen: event referring to unknown game '%s'", game);
        }
    }
    // After the level's setup, which would otherwise run on top of the loaded state.
    if (g_timeline.resume && GameManager::SaveGameExists()) GameManager::LoadGameState();
    if (!g_timeline.skip_save) SaveGameAt(CurrentOrNull());
    return true;
}

// Starts the event that follows the current one. Refused while the transition is in the stack, so
// a second call during a change cannot skip an event.
bool Timeline::EndCurrentEvent() {
    if (ScreenManager::IsRunning() && ScreenManager::IsScreenInStack("TimelineTransition")) return false;
    if (!Events() || !g_timeline.has_current) return false;
    std::string ending = g_timeline.current_event;
    const char* next = GetNextEventId(ending.c_str());
    // No next event (a jump without target, or an event the file no longer has) must not fall
    // back to the first event, which would restart the game.
    if (!next) return false;
    g_timeline.resume = false;
    VQ_Log(0, "Timeline ending event '%s'. Event duration was %.2f", ending.c_str(),
           (double)(NowMs() - g_timeline.event_start_ms) / 1000.0);
    // Copied because next points into the timeline's data, which must not be relied on while
    // another event starts.
    std::string target = next;
    return StartEvent(target.c_str(), false, TIMELINE_DEFAULT_TRANSITION, true);
}

// Saves the present game state under the next event's id without going there, so a later resume
// begins at that event.
void Timeline::SaveAtNextEvent() {
    VQ_Log(0, "Save at next timeline event.");
    if (!g_timeline.has_current) return;
    const char* next = GetNextEventId(g_timeline.current_event.c_str());
    if (!next) {
        VQ_Popup(1, "Warning: null timeline event.");
        return;
    }
    SaveGameAt(std::string(next).c_str());
}

namespace {

// Makes the timeline the profile records active; the profile's own text is copied first, since
// loading may write that same attribute.
void ActivateRecordedTimeline(Profile* profile) {
    const char* recorded = profile->GetValue(kSaveState, "timeline", "value");
    if (recorded) Timeline::SetActiveTimeline(std::string(recorded).c_str());
}

// Reads a value stored for the active timeline; absent and empty both come back as empty.
std::string TimelineValue(Profile* profile, const char* attribute) {
    const char* name = Timeline::GetActiveTimelineName();
    const char* value = name ? profile->GetValue(kTimelines, name, attribute) : nullptr;
    return value ? value : "";
}

}  // namespace

// The recorded timeline is activated first, because its path is the key of the values read next.
// restart_event goes before the saved event, and with neither the first event starts. The game
// state is deleted so that the event begins afresh.
bool Timeline::RestartEvent() {
    Profile* profile = ActiveProfile();
    if (!profile) return false;
    ActivateRecordedTimeline(profile);
    std::string event = TimelineValue(profile, "restart_event");
    if (event.empty()) event = TimelineValue(profile, "event");
    GameManager::DeleteGameState();
    return StartEvent(event.empty() ? nullptr : event.c_str(), false, TIMELINE_FADE_BLACK, true);
}

// Unlike RestartEvent it keeps the game state and asks for it to be loaded on arrival, but only
// when an event was saved. Otherwise the first event starts without resuming.
void Timeline::ResumeSavedEvent() {
    Profile* profile = ActiveProfile();
    if (!profile) return;
    ActivateRecordedTimeline(profile);
    std::string event = TimelineValue(profile, "event");
    if (!event.empty())
        StartEvent(event.c_str(), true, TIMELINE_FADE_BLACK, true);
    else
        StartEvent(nullptr, false, TIMELINE_FADE_BLACK, true);
}

// Walks the file from the top so that the processor can account for each event passed over.
// Jumping to C in A, B, C, D reports A and B, leaves B current, and then starts C, which becomes
// current on arrival. The id is copied because callers may pass text that the walk overwrites,
// such as the current event's.
bool Timeline::JumpToEvent(const char* id) {
    std::string target = id ? id : "";
    const char* target_id = id ? target.c_str() : nullptr;
    DMArray* events = Events();
    if (!events || events->GetNumberOfNodes() == 0)
        return StartEvent(target_id, false, TIMELINE_DEFAULT_TRANSITION, true);
    if (g_timeline.processor) g_timeline.processor->OnJumpBegin();
    for (int i = 0; i < events->GetNumberOfNodes(); ++i) {
        DMNode* event = events->GetNodeByIndex(i);
        const char* event_id = event->id ? event->id : "";
        if (target_id && strcmp(event_id, target_id) == 0) break;
        g_timeline.current_event = event_id;
        g_timeline.has_current = true;
        if (g_timeline.processor) g_timeline.processor->OnEventSkipped(target_id, event);
    }
    return StartEvent(target_id, false, TIMELINE_DEFAULT_TRANSITION, true);
}

// On false, info is left untouched. A missing type gives an empty text, while game and screens
// give "n/a".
bool Timeline::GetEventInfo(const char* id, TimelineEventInfo* info) {
    if (!info || !id || !Events()) return false;
    int index = FindEventIndex(id);
    if (index < 0) return false;
    DMNode* event = Events()->GetNodeByIndex(index);
    const char* type = event->GetValue("type");
    const char* game = event->GetValue("game");
    const char* screens = event->GetValue("screens");
    info->type.Set(type ? type : "");
    info->game.Set(game ? game : "n/a");
    info->screens.Set(screens ? screens : "n/a");
    info->index = index;
    return true;
}

void Timeline::ClearSkipSave() { g_timeline.skip_save = false; }
bool Timeline::GetResumeFlag() { return g_timeline.resume; }
bool Timeline::GetSkipSaveFlag() { return g_timeline.skip_save; }

void Timeline::ResetForTests() {
    // Before the record is overwritten, as its pointer is what releases the database. The
    // processor is forgotten too and must be installed again.
    Unload();
    g_timeline = TimelineData{};
}
