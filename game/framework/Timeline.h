#pragma once
// The timeline: the fixed order of the game's events (start menu, metagame, mission, story
// scenes ...), each naming the screens of one moment of the game. Starting an event pushes the
// transition screen, which replaces the stack's screens by the event's; ending an event starts the
// one after it. The resume point (active timeline, saved event, restart event) lives in the active
// profile. One global timeline, static operations over one record, as the screen manager.
// Main thread only; the transition's loader thread never touches it.
#include <cstdint>

#include "core/nString.h"

class DMNode;
class DMArray;
class DMDatabase;

// Transition types wherever one is passed.
enum {
    TIMELINE_FADE_BLACK = 0,
    TIMELINE_DYNAMIC = 1,
    TIMELINE_SMART = 2,
    TIMELINE_DEFAULT_TRANSITION = 3,
};

// The game's meaning of events, installed once by the program.
class TimelineProcessor {
public:
    virtual ~TimelineProcessor() {}
    // An event arrives. True: fully handled, the timeline skips its own game and level handling.
    virtual bool ProcessEvent(DMNode* event) = 0;
    // Not called by the timeline.
    virtual int Reserved() { return 0; }
    // A developer jump begins.
    virtual int OnJumpBegin() { return 0; }
    // One event passed over by a jump to the target.
    virtual int OnEventSkipped(const char* target, DMNode* event) { return 0; }
};

struct TimelineEventInfo {
    nString type;
    nString game;     // "n/a" when the event has none
    nString screens;  // "n/a" when the event has none
    int32_t index = -1;
};

class Timeline {
public:
    // Loads the timeline file (the same path again: nothing). True when it and its "timeline"
    // array were found; a failure leaves the timeline empty.
    static bool SetActiveTimeline(const char* path);
    // The active timeline's path, or null.
    static const char* GetActiveTimelineName();
    static void Unload();
    static void SetProcessor(TimelineProcessor* processor);
    static TimelineProcessor* GetProcessor();

    // id null: the first event. True when the event exists and the transition was started.
    static bool StartEvent(const char* id, bool resume, int32_t type, bool save);
    static bool EndCurrentEvent();
    static const char* GetNextEventId(const char* id);
    // The screen receiving the event's parameters (see the Screen class), or null.
    static class Screen* GetKeyScreenForEvent(const char* id);
    // The arrival at an event (called by the transition before the new screens load).
    static bool SendEventParametersToKeyScreen(const char* id);
    static void SaveAtNextEvent();
    static bool RestartEvent();
    static void ResumeSavedEvent();
    static bool JumpToEvent(const char* id);
    static bool GetEventInfo(const char* id, TimelineEventInfo* info);
    // The current event's id (the event last arrived at), or null.
    static const char* GetCurrentEvent();
    static DMNode* GetEvent(const char* id);
    static DMArray* GetEvents();
    // The registered Lua functions, in one engine-lock block.
    static void RegisterLuaFunctions();
    static int GetNumberOfLuaFunctions();
    static const char* GetLuaFunctionName(int index);
    // Cleared when a transition ends.
    static void ClearSkipSave();
    static bool GetResumeFlag();
    static bool GetSkipSaveFlag();

    // Back to the empty state of program start (tests).
    static void ResetForTests();
};
