/*
 * Plays the program by itself: it clicks through menu screens and, while a game is running, clicks
 * at points the player object chooses. The manager's Update picks the first registered player, or
 * a generic one if there is none, and steps it. The player first releases what it pressed in the
 * previous step, then either clicks in the game, hands over to its own screen handling, or looks
 * for a button. When it names no button itself, the navigation and forward lists loaded from the
 * data file supply one, with a random draw per entry. One click timer paces both game and menu
 * clicks.
 */
#include "autoplay/AIPlayer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/Events.h"
#include "core/InputState.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "filesystem/FileSystemService.h"
#include "graphics/GraphicsService.h"
#include "framework/AutoTestRun.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {
const int kMouseX = 503, kMouseY = 504, kMouseButton0 = 510;

DMArray* s_navigation = nullptr;
DMArray* s_forward = nullptr;
std::vector<AIPlayer*> s_players;

void SetButton(vq_event_t* e, int button) {
    // The button is a 16-bit value at byte 32 of the event; memcpy writes it there without
    // alignment or aliasing trouble.
    int16_t b = (int16_t)button;
    memcpy((uint8_t*)e + 32, &b, sizeof b);
}

void PointerEvent(int type, float x, float y) {
    vq_event_t e;
    VQ_InitEvent(&e, type);
    e.data.i32[0] = (int32_t)x;  // byte 8
    e.data.i32[1] = (int32_t)y;  // byte 12
    SetButton(&e, kMouseButton0);
    ScreenManager::HandleEvent(&e);
}

int Probability(DMNode* node) {
    const char* p = node->GetValue("probability");
    return p ? atoi(p) : 100;
}
}  // namespace

// ---- The data file and the shared tests ----

namespace AutoPlayers {

DMArray* Navigation() { return s_navigation; }
DMArray* Forward() { return s_forward; }

void LoadData(const char* path) {
    // Cleared first, so a missing or unreadable file leaves no lists from an earlier load;
    // ChooseForward accepts null lists.
    s_navigation = s_forward = nullptr;
    if (!path || !VQ_FileSystem_FileExists(path)) return;
    DMDatabase* db = DataManager::GetDatabase(path);
    if (!db) return;
    s_navigation = db->GetArray("navigation");
    s_forward = db->GetArray("forward");
}

const char* ChooseForward(DMArray* navigation, DMArray* forward, const char* screenName,
                          bool (*hasComponent)(void* context, const char* name), void* context) {
    if (!screenName) return nullptr;
    if (navigation) {
        for (int i = 0; i < navigation->GetNumberOfNodes(); ++i) {
            DMNode* node = navigation->GetNodeByIndex(i);
            if (!node || !node->id || strcmp(node->id, screenName) != 0) continue;
            int p = Probability(node);
            const char* next = node->GetValue("forward");
            // The draw is 0 to 100 and must lie below the probability: 30 passes on 0 to 29, and 0
            // never passes. Each entry for the screen draws anew, so a later one gets its chance
            // when an earlier one fails. The returned text belongs to the data node.
            if (next && rand() % 101 < p) return next;
        }
    }
    // Reached when no navigation entry was chosen. These entries are tied to no screen; their id
    // is a component name, and it counts if the screen has that component.
    if (forward) {
        for (int i = 0; i < forward->GetNumberOfNodes(); ++i) {
            DMNode* node = forward->GetNodeByIndex(i);
            if (!node || !node->id || !hasComponent || !hasComponent(context, node->id)) continue;
            if (rand() % 101 < Probability(node)) return node->id;
        }
    }
    return nullptr;
}

namespace {
bool ScreenHasComponent(void* screen, const char* name) { return static_cast<Screen*>(screen)->GetComp(name); }
}  // namespace

const char* FindForwardComponent(Screen* screen) {
    if (!screen) return nullptr;
    return ChooseForward(s_navigation, s_forward, screen->GetName(), ScreenHasComponent, screen);
}

bool IsClickable(UIComp* comp) {
    if (!comp || !comp->IsActiveInChain() || !comp->IsVisibleInChain()) return false;
    float x = 0, y = 0, w = 0, h = 0;
    comp->GetTopLeft(&x, &y);
    comp->GetRotatedExtent(&w, &h);
    const ScreenManagerData& m = ScreenManager::Data();
    const float left = m.ui_offset[0], top = m.ui_offset[1];
    const float right = left + (float)m.ui_width, bottom = top + (float)m.ui_height;
    // Two points in the upper part and one in the lower middle stand for the whole component, and
    // one inside the UI area is enough. With the left edge at 0, a component at x = -50 that is
    // 100 wide has points at -25, 25 and 0; the one at 25 can make it clickable.
    const float points[3][2] = {
        {x + 0.25f * w, y + 0.25f * h}, {x + 0.75f * w, y + 0.25f * h}, {x + 0.5f * w, y + 0.75f * h}};
    for (const auto& p : points)
        if (p[0] > left && p[0] < right && p[1] > top && p[1] < bottom) return true;
    return false;
}

// False for a null screen as well, which Update relies on before it uses the top screen.
bool TransitionFinished(Screen* screen) { return screen && fabsf(screen->trans - 1.0f) < 1e-6f; }

int PlayerCount() { return (int)s_players.size(); }
AIPlayer* PlayerAt(int index) { return index >= 0 && index < (int)s_players.size() ? s_players[index] : nullptr; }
void ClearPlayers() {
    // The list does not own the players, so nothing is deleted. The current player is reset too,
    // or Update would go on stepping one that is no longer listed.
    s_players.clear();
    AIPlayerManager::SetCurrent(nullptr);
}

}  // namespace AutoPlayers

// ---- The manager's work ----

namespace {
void CurrentDisabled() {
    if (AIPlayer* p = AIPlayerManager::GetCurrent()) p->OnDisabled();
}
}  // namespace

void AIPlayerManager::Init() {
    // Has to come before Configure below, which is handed the resulting enabled state.
    SetEnabled(VQ_HasFeature("AUTO_TESTING_MODE"));
    SetDisabledListener(CurrentDisabled);
    AutoPlayers::LoadData("ai-player.xml");
    AutoTestRun::Configure(VQI_GetStartArguments(), IsEnabled());
}

void AIPlayerManager::AddPlayer(AIPlayer* player) {
    if (player) s_players.push_back(player);
}

void AIPlayerManager::Update(float dt) {
    if (!IsEnabled()) return;
    if (!GetCurrent()) {
        if (s_players.empty()) {
            // Static, so the pointer kept in the list stays valid, and the same object is added
            // again after ClearPlayers.
            static AIPlayer generic;
            AddPlayer(&generic);
        }
        // Chosen only while there is no current player; one added later does not take over.
        SetCurrent(s_players[0]);
    }
    GetCurrent()->Update(dt);
}

void AIPlayerManager::Draw() {
    if (!IsEnabled() || !GetCurrent()) return;
    // A magenta cross at the pointer: where the automatic player clicks.
    const float x = VQ_GetKeyStateFloat(kMouseX), y = VQ_GetKeyStateFloat(kMouseY);
    const float one = 1.0f, zero = 0.0f;
    VQ_Graphics_SetColor(&one, &zero, &one);
    VQ_Graphics_SetAlpha(&one);
    const float bars[2][4] = {{x - 1.0f, y - 10.0f, 3.0f, 20.0f}, {x - 10.0f, y - 1.0f, 20.0f, 3.0f}};
    for (const auto& r : bars) VQ_Graphics_DrawRect(&r[0], &r[1], &r[2], &r[3]);
}

bool AIPlayerManager::HandleEvent(const vq_event_t* event) {
    if (!event || event->type != VQ_EVENT_KEY_DOWN || !VQ_IsDeveloperModeEnabled()) return false;
    const int key = event->small.i;
    // Each key counts only while its partner is held: 65 with 17, 824 with 829. The event is
    // reported as handled only when it toggled.
    bool toggle = (key == 65 && VQ_GetKeyState(17)) || (key == 824 && VQ_GetKeyState(829));
    if (toggle) Toggle();
    return toggle;
}

// ---- The generic player ----

void AIPlayer::ReleasePressedKeys() {
    for (int i = 0; i < pressed_count; ++i) {
        VQ_SetKeyState(pressed_keys[i], 0);
        // A held mouse button also needs a pointer-up event, sent at the pointer's present
        // position; other keys just have their state cleared.
        if (pressed_keys[i] == kMouseButton0) {
            float x = VQ_GetKeyStateFloat(kMouseX), y = VQ_GetKeyStateFloat(kMouseY);
            PointerEvent(VQ_EVENT_POINTER_UP, x, y);
        }
    }
    pressed_count = 0;
}

void AIPlayer::PressKey(int code) {
    vq_event_t e;
    VQ_InitEvent(&e, VQ_EVENT_KEY_DOWN);
    e.small.i = code;
    ScreenManager::HandleEvent(&e);
    VQ_SetKeyState(code, 1);
    // Remembered so that the next Update releases it; there is room for eight presses per step.
    if (pressed_count < 8) pressed_keys[pressed_count++] = code;
}

void AIPlayer::ClickComponent(Screen* screen, UIComp* comp) {
    if (!screen || !comp) return;
    // The component is clicked directly, not through a pointer press. The pointer is moved to its
    // centre afterwards, where Draw puts the cross, so the component must still exist after this
    // call.
    ScreenManager::ClickComp(comp, screen->ui_set);
    float x = 0, y = 0, w = 0, h = 0;
    comp->GetTopLeft(&x, &y);
    comp->GetRotatedExtent(&w, &h);
    x += 0.5f * w;
    y += 0.5f * h;
    VQ_SetKeyStateFloat(kMouseX, x);
    VQ_SetKeyStateFloat(kMouseY, y);
    // The key state keeps the fraction while the event gets whole numbers: a centre at 125.5 is
    // sent as 125.
    PointerEvent(VQ_EVENT_POINTER_MOVED, truncf(x), truncf(y));
    click_timer = 0.0f;
}

void AIPlayer::Update(float dt) {
    // A key pressed at the last step goes up now, so that the next press is a new one.
    ReleasePressedKeys();
    BeginUpdate();
    click_timer += dt;
    if (IsPlaying()) {
        if (ShouldRestartClickTimer(dt)) click_timer = 0.0f;
        // The speed factor shortens the wait: at factor 2 and a threshold of 1, a click is due
        // after 0.5 on the timer. The menu interval below is not scaled.
        if (GetSpeedFactor() * click_timer > click_threshold) {
            // Reset before the point is known, so a refused point waits a full interval again.
            click_timer = 0.0f;
            bool valid = true;
            float x = 0, y = 0;
            GetClickPoint(&valid, &x, &y);
            if (valid) {
                VQ_SetKeyStateFloat(kMouseX, x);
                VQ_SetKeyStateFloat(kMouseY, y);
                // The position is kept both as a float and as an integer. The cast goes through
                // int32_t because converting a negative float straight to unsigned is undefined.
                VQ_SetKeyState(kMouseX, (uint32_t)(int32_t)x);
                VQ_SetKeyState(kMouseY, (uint32_t)(int32_t)y);
                PointerEvent(VQ_EVENT_POINTER_DOWN, x, y);
                PointerEvent(VQ_EVENT_POINTER_UP, x, y);
            }
        }
        return;
    }
    Screen* top = ScreenManager::PeekScreen(0);
    if (HandlesCurrentScreen()) {
        UpdateScreen(top, dt);
        return;
    }
    // The timer keeps running during a transition, so an overdue click happens in the first step
    // after it ends.
    if (click_timer <= click_interval || !AutoPlayers::TransitionFinished(top)) return;
    const char* name = GetButtonToClick(top);
    UIComp* comp = name ? top->GetComp(name) : nullptr;
    if (!comp) {
        const char* forward = AutoPlayers::FindForwardComponent(top);
        comp = forward ? top->GetComp(forward) : nullptr;
    }
    // Leaving here does not reset the timer, so the search and its random draws repeat in the next
    // step until something can be clicked; a low probability mostly delays a choice.
    if (!comp || !AutoPlayers::IsClickable(comp)) return;
    ClickComponent(top, comp);
    VQ_Log(0, "AI clicked %s", comp->name.Get());
}
