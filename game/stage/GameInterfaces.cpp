/*
 * Keeps the program-wide state through which the lower layers reach the game, the HUD and the
 * automatic players. Drawing and tip requests are forwarded to whatever is installed; without it
 * they fall back to a message logged once. The modifier set is guarded by a mutex and the
 * difficulty is atomic, while the mission start state, the installed pointers and the
 * automatic-player switch are plain variables without locking.
 */
#include "stage/GameInterfaces.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "ui/ControlSettings.h"

CindervaleGameInterface* g_cindervale_game = nullptr;
GameHUD* g_game_hud = nullptr;

namespace {
MissionStartState s_missionStart;
std::mutex s_modifierMutex;
// Created by the first Set call that has a name; Clear empties it but keeps the allocation. Null
// therefore reads as no modifier being on.
std::set<std::string>* s_modifiers = nullptr;
std::atomic<int32_t> s_difficulty{0};
std::atomic<bool> s_ringReported{false};
}  // namespace

MissionStartState* MissionStartState::Get() { return &s_missionStart; }

void MissionStartState::Reset() {
    mission_clock = 0;
    pan_end_time = 0;
    start_pan_finished = false;
    entry_point_chosen = false;
    entry_point = StageObjectHandle();
    intro_timer = 0.0f;
}

bool CindervaleGameInterface::IsPlayerActionDown(int player, int action) {
    return ControlSettings::Get().IsActionDown(player, action);
}

bool LoadoutModifiers::IsOn(const char* name) {
    std::lock_guard<std::mutex> lock(s_modifierMutex);
    // The name is tested before count, because building a std::string from a null pointer is
    // undefined.
    return name && s_modifiers && s_modifiers->count(name) != 0;
}

void LoadoutModifiers::Set(const char* name, bool on) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(s_modifierMutex);
    if (!s_modifiers) s_modifiers = new std::set<std::string>();
    if (on)
        s_modifiers->insert(name);
    else
        s_modifiers->erase(name);
}

void LoadoutModifiers::Clear() {
    std::lock_guard<std::mutex> lock(s_modifierMutex);
    if (s_modifiers) s_modifiers->clear();
}

int32_t GetCurrentDifficulty() { return s_difficulty.load(); }
void SetCurrentDifficulty(int32_t difficulty) { s_difficulty.store(difficulty); }

void GameHUD::DrawRingAt(const float colour[4], int kind, float x, float y, float z, float radius) {
    if (g_game_hud) {
        g_game_hud->DrawRing(colour, kind, x, y, z, radius);
        return;
    }
    // exchange returns the previous value, so exactly one caller logs, even if several threads get
    // here together.
    if (!s_ringReported.exchange(true)) VQ_Log(1, "HUD rings are not available yet; flash markers are not drawn.");
}

// With radius 40 and fraction 0.5 this draws a faint ring of 40 and a full-colour ring of 20.
// Fractions above 1 are held at the outer radius, and a NaN fraction leaves just the faint ring.
void GameHUD::DrawCountdownRing(const float colour[4], float x, float y, float z, float radius, float fraction) {
    // The negated comparison also turns away NaN, which a plain radius <= 0 test would let
    // through.
    if (!(radius > 0.0f) || !std::isfinite(radius)) return;
    const float faint[4] = {colour[0], colour[1], colour[2], 0.25f * colour[3]};
    DrawRing(faint, 0, x, y, z, radius);
    if (fraction > 0.02f) DrawRing(colour, 0, x, y, z, radius * (fraction < 1.0f ? fraction : 1.0f));
}

void GameHUD::DrawCountdownRingAt(const float colour[4], float x, float y, float z, float radius, float fraction) {
    if (g_game_hud) {
        g_game_hud->DrawCountdownRing(colour, x, y, z, radius, fraction);
        return;
    }
    // This path is reached with no HUD installed, so the call ends in the one-time message and the
    // fraction is not needed.
    DrawRingAt(colour, 0, x, y, z, radius);
}

namespace TutorialTips {
namespace {
const char* (*g_source)() = nullptr;
}  // namespace

void SetSource(const char* (*source)()) { g_source = source; }

const char* GetRandomTip() {
    if (g_source) return g_source();
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) VQ_Log(0, "Tutorial tips are not available yet; the loading screens show none.");
    return nullptr;
}
}  // namespace TutorialTips

// ---- The automatic players' switch ----

namespace {
bool s_autoPlayerEnabled = false;
AIPlayer* s_autoPlayerCurrent = nullptr;
void (*s_autoPlayerDisabledListener)() = nullptr;
}  // namespace

bool AIPlayerManager::IsEnabled() { return s_autoPlayerEnabled; }
bool AIPlayerManager::IsHumanParity() { return s_autoPlayerEnabled && VQ_HasFeature("AUTO_TESTING_HUMAN_PARITY"); }
void AIPlayerManager::SetEnabled(bool enabled) { s_autoPlayerEnabled = enabled; }
AIPlayer* AIPlayerManager::GetCurrent() { return s_autoPlayerCurrent; }
void AIPlayerManager::SetCurrent(AIPlayer* player) { s_autoPlayerCurrent = player; }
void AIPlayerManager::SetDisabledListener(void (*listener)()) { s_autoPlayerDisabledListener = listener; }

void AIPlayerManager::Toggle() {
    s_autoPlayerEnabled = !s_autoPlayerEnabled;
    // The flag has already changed, so a listener that asks IsEnabled sees false.
    // SetEnabled(false) does not run the listener.
    if (!s_autoPlayerEnabled && s_autoPlayerCurrent && s_autoPlayerDisabledListener) s_autoPlayerDisabledListener();
    VQ_Log(0, "AI Player is now %s", s_autoPlayerEnabled ? "ENABLED" : "DISABLED");
}
