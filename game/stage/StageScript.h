#pragma once
// The stage's Squirrel script: one machine per loaded script file, the twelve event handlers it
// may define (learnt once, right after the file ran) and the calls into them. An event whose
// handler is absent costs one flag test and never enters Squirrel; without a script nothing is
// reported. Actors and other objects reach the script as their reference numbers.
#include <cstdint>

#include "core/nString.h"

struct SQVM;

class StageScript {
public:
    enum Handler {
        ON_GAME_START,
        ON_UPDATE,
        ON_DRAW,
        ON_ACTOR_BIRTH,
        ON_ACTOR_DEATH,
        ON_KEY_DOWN,
        ON_BECAME_ALERT,
        ON_USED_BY_ACTOR,
        ON_SENT_HACK,
        ON_LOAD_STAGE_FROM_DATABASE,
        ON_ACTOR_FINALIZED,
        ON_ACTOR_EVENT,
        HANDLER_COUNT
    };
    static const char* const kHandlerNames[HANDLER_COUNT];

    StageScript();
    StageScript(const StageScript&) = delete;
    StageScript& operator=(const StageScript&) = delete;

    // Destroys the old machine; for a path, runs the file in a new one and learns its handlers.
    // Null leaves the stage without a script.
    void Load(const char* path);
    // Destroys the machine; the flags and the file name stay.
    void Release();
    const char* GetFilename() const { return file_name_.Get(); }
    bool IsLoaded() const { return machine != nullptr; }
    bool Defines(Handler handler) const { return machine && handlers_[handler]; }
    bool HasFunction(const char* name) const;
    void CallFunction(const char* name);

    void OnGameStart();
    void OnUpdate(float seconds);
    void OnDraw();
    void OnActorBirth(int32_t id);
    void OnActorDeath(int32_t id);
    void OnKeyDown(const char* keyName);
    void OnBecameAlert(int32_t id);
    void OnUsedByActor(int32_t usedId, int32_t userId);
    void OnSentHack(int32_t senderId);
    void OnLoadStageFromDatabase();
    void OnActorFinalized(int32_t id);
    void OnActorEvent(int32_t id, const char* event);

    SQVM* machine;

private:
    bool handlers_[HANDLER_COUNT];
    nString file_name_;
};
