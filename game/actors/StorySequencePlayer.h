#pragma once
// The story sequence player the story devices drive (a story player or a screen keeps one in its
// logic state): it loads a named sequence of timed nodes from the story file and plays them node by
// node. The missions subsystem brings the real player; until then every device gets the absent one,
// which loads nothing, is never waiting and reports once that it stands in. Tests replace the factory
// with a recorder. Main thread, except that a device's state may be made on a stage-loading thread.
#include <cstdint>

#include "actors/ActorAI.h"

class Actor;
class UIComp;

class StorySequencePlayer {
public:
    virtual ~StorySequencePlayer() {}
    // The device actor the player signals ("should_send_hack") and places its texts over; null is ignored.
    virtual void SetOwner(Actor* owner);
    // The HUD component subtitles go to; null is ignored.
    virtual void SetSubtitleEmitter(UIComp* emitter);
    // Replaces the loaded nodes with the named sequence of the story file; whether it was found.
    virtual bool LoadSequence(const char* file, const char* name);
    virtual void Update(float dt);
    // Plays the current node (unless one is still showing; a finished sequence only when forced).
    virtual void PlayNode(bool force);
    // A node's time is running.
    virtual bool IsWaiting();
    // Back to the first node; the voice stops.
    virtual void SkipNode();
    virtual void StopSound();
    // Deletes every loaded node.
    virtual void Clear();
    // Pause or resume the current node's voice (when it plays, or is paused).
    virtual void Pause();
    virtual void Resume();

    // Added to the owner's position for the voice and the floating text.
    float offset[3] = {0.0f, 0.0f, 0.0f};
    ActorHandle owner;
    UIComp* subtitleEmitter = nullptr;

    // A new player from the installed factory (the absent one by default); never null.
    static StorySequencePlayer* Create();
    typedef StorySequencePlayer* (*Factory)();
    // Null puts the absent player back.
    static void SetFactory(Factory factory);
};
