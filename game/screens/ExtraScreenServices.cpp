/*
 * Sends each request to the installed sink when its entry is set and to the real service
 * otherwise, so a table may replace some calls and leave the others real. Sinks receive "" in
 * place of a null list or values, while the real services get the pointer as it came.
 */
#include "screens/ExtraScreenServices.h"

#include "audio/AudioManager.h"
#include "audio/AudioService.h"
#include "core/PlatformServices.h"
#include "framework/AnalyticsBridge.h"
#include "framework/ProfileManager.h"
#include "framework/Profile.h"
#include "framework/TimelineTransition.h"

namespace ExtraScreens {

namespace {
// Only the pointer is kept, so the table must outlive its installation.
const Sinks* g_sinks = nullptr;
}  // namespace

void SetSinks(const Sinks* sinks) { g_sinks = sinks; }

void SwitchScreens(const char* list) {
    if (g_sinks && g_sinks->switch_screens) {
        g_sinks->switch_screens(list ? list : "");
        return;
    }
    TimelineTransition::SwitchScreen(list);
}

void PlayMusic(const char* name) {
    if (!name) return;
    if (g_sinks && g_sinks->music) {
        g_sinks->music(name);
        return;
    }
    if (vq_sound_t* music = VQ_Audio_GetSound(name)) AudioManager::PlayMusic(music, 1.0f);
}

void SendStatistic(const char* event, const char* values) {
    if (!event) return;
    if (g_sinks && g_sinks->statistic) {
        g_sinks->statistic(event, values ? values : "");
        return;
    }
    VQ_Statistic_SendEvent(event, values);
}

void FlushAnalytics() {
    if (g_sinks && g_sinks->flush) {
        g_sinks->flush();
        return;
    }
    AnalyticsBridge::Flush();
}

float PlaySeconds() {
    Profile* profile = ProfileManager::GetActiveProfile();
    // The division is done on integers before the cast, so 59999 gives 59, not 59.999.
    return profile ? (float)(profile->GetTimePlayed() / 1000) : 0.0f;
}

}  // namespace ExtraScreens
