#pragma once
// A stage of 16 x 16 ground cells with the combat prototypes registered (the scenario AIs and a
// grenade that records its fuse), the floating texts recorded, and helpers that write actor types
// with CUSTOM_DATA and place actors.
#include <string>
#include <vector>

#include "ActorsTestSupport.h"
#include "actors/ActorPresentation.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"

// The texts shown above actors since the last Clear.
std::vector<std::string>& RecordedTexts();
// The fuse values the recording grenade AI was given.
std::vector<float>& RecordedFuses();
// Lines of the whole console history holding the text (a report made once in the run counts here
// whichever test made it).
int CountLogLines(const char* text);

class CombatWorld : public ActorWorld {
protected:
    void SetUp() override;
    void TearDown() override;
    // An actor type file with PARAMETERS, an optional COLLIDER and CUSTOM_DATA (attributes only).
    void WriteType(const std::string& name, const std::string& parameters, const std::string& collider = "",
                   const std::string& custom = "");
    Actor* Spawn(const std::string& type, float x, float y, float angle = 0.0f);
    // Counts a shown text.
    int CountText(const std::string& text) const;
    // Runs the stage for the time in steps of 1/30 s, keeping every actor awake.
    void Run(float seconds);
};
