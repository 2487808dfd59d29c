#pragma once
// What the collectible, sin eraser, secret levels, rating and enhancement list screens hand to the
// outside beyond the metagame's services (screens/MetagameServices.h): the timeline transition's
// screen switch, music, the platform statistic events and the play time. Each goes to the real
// service unless a test installs sinks that record it. Main thread.
#include <cstdint>

namespace ExtraScreens {

struct Sinks {
    void (*switch_screens)(const char* list);
    void (*music)(const char* name);
    void (*statistic)(const char* event, const char* values);
    void (*flush)();
};
// Null puts the real services back.
void SetSinks(const Sinks* sinks);

// TimelineTransition::SwitchScreen.
void SwitchScreens(const char* list);
// The music by name at volume 1.
void PlayMusic(const char* name);
// VQ_Statistic_SendEvent.
void SendStatistic(const char* event, const char* values);

// AnalyticsBridge::Flush.
void FlushAnalytics();

// The active profile's play time in whole seconds (0 without a profile).
float PlaySeconds();

}  // namespace ExtraScreens
