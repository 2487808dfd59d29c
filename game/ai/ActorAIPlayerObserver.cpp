/*
 * Watches a sphere and turns changes in player count and camera visibility into logic signals.
 * Parameters are declared at creation and copied into the state at game start; each active update
 * then compares fresh readings with the remembered ones. Sending can destroy the observer, so the
 * state is looked up again before it is touched.
 */
#include "ai/ActorAIPlayerObserver.h"

#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "ai/DeviceParameters.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Living players (friend-or-foe actors of the game's player records) within the radius, horizontally.
int CountPlayersWithin(const float centre[3], float radius) {
    if (!g_cindervale_game) return 0;
    int n = 0;
    const int records = g_cindervale_game->GetNumberOfPlayers();
    // At most four player records are looked at.
    for (int i = 0; i < records && i < 4; ++i) {
        GamePlayerRecord record = {};
        if (!g_cindervale_game->GetPlayer(i, &record) || !AIHelpers::IsInUseAndAlive(record.actor) ||
            !(record.actor->flags & ACTOR_FLAG_FRIEND_OR_FOE))
            continue;
        float p[3];
        record.actor->GetWorldPosition(p);
        const float dx = p[0] - centre[0], dy = p[1] - centre[1];
        // Comparing squares avoids the root; a player exactly on the radius counts as inside.
        if (dx * dx + dy * dy <= radius * radius) ++n;
    }
    return n;
}

}  // namespace

PlayerObserverState* PlayerObserverState::Of(Actor* actor) {
    // The cast gives null for another kind of state, which the callers use to detect a replaced
    // one.
    return actor ? dynamic_cast<PlayerObserverState*>(actor->aiState) : nullptr;
}

void ActorAIPlayerObserver::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new PlayerObserverState();
    DeclareCommonParameters(actor);
    KeyValueStore* keys = actor->key_values;
    // These defaults match the fallbacks in OnGameStart and have to be changed together.
    DeviceParameters::DeclareBoolean(keys, "active", true);
    DeviceParameters::DeclareFloat(keys, "radius", kDefaultRadius);
    DeviceParameters::DeclareBoolean(keys, "send_hack_on_player_entering_radius", true);
    DeviceParameters::DeclareBoolean(keys, "send_hack_on_leaving_radius", false);
    DeviceParameters::DeclareBoolean(keys, "send_hack_on_player_entering_view", false);
    DeviceParameters::DeclareBoolean(keys, "send_hack_on_player_leaving_view", false);
}

void ActorAIPlayerObserver::OnGameStart(Actor* actor) {
    PlayerObserverState* s = PlayerObserverState::Of(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    const KeyValueStore* keys = actor->key_values;
    if (!keys) return;
    s->active = keys->GetBoolean("active", true) ? 1 : 0;
    s->radius = DeviceParameters::ReadFiniteFloat(actor, keys, "radius", kDefaultRadius);
    s->sendOnEnteringRadius = keys->GetBoolean("send_hack_on_player_entering_radius", true) ? 1 : 0;
    s->sendOnLeavingRadius = keys->GetBoolean("send_hack_on_leaving_radius", false) ? 1 : 0;
    s->sendOnEnteringView = keys->GetBoolean("send_hack_on_player_entering_view", false) ? 1 : 0;
    s->sendOnLeavingView = keys->GetBoolean("send_hack_on_player_leaving_view", false) ? 1 : 0;
}

void ActorAIPlayerObserver::Update(Actor* actor, ActorControls*, float dt) {
    PlayerObserverState* s = PlayerObserverState::Of(actor);
    if (!s) return;
    // Runs even while the device is switched off, and may end the observer, hence the check that
    // follows.
    UpdateSignals(actor, dt);
    if (PlayerObserverState::Of(actor) != s || !s->active) return;
    float centre[3];
    actor->GetWorldPosition(centre);
    // While inactive the remembered values stay frozen, so a change made in the meantime is
    // reported on the first update after switching on.
    const int n = CountPlayersWithin(centre, s->radius);
    Stage* stage = actor->stage;
    const bool v = stage && stage->view_camera.IsSphereInView(centre, s->radius);
    const bool lastInView = s->lastInView != 0;
    const int lastCount = s->lastCount;
    // Each signal may delete the observer (through its links or the stage script).
    const float signals[4] = {v && v != lastInView && s->sendOnEnteringView ? 1.0f : 0.0f,
                              !v && v != lastInView && s->sendOnLeavingView ? -1.0f : 0.0f,
                              n > lastCount && s->sendOnEnteringRadius ? 1.0f : 0.0f,
                              n < lastCount && s->sendOnLeavingRadius ? -1.0f : 0.0f};
    for (float value : signals) {
        if (value == 0.0f) continue;
        SendSignal(actor, value);
        if (PlayerObserverState::Of(actor) != s) return;
    }
    s->statusText.Format("Observer\n%d - %d", n, v ? 1 : 0);
    // Stored after the sends, so nothing is written to an observer that a signal removed.
    s->lastCount = n;
    s->lastInView = v ? 1 : 0;
}

void ActorAIPlayerObserver::OnCommand(Actor* actor, const char* name, const char*) {
    PlayerObserverState* s = PlayerObserverState::Of(actor);
    // The command toggles, so a second "hack" restores the earlier setting.
    if (s && name && strcmp(name, "hack") == 0) s->active = s->active ? 0 : 1;
}
