/*
 * Runs seven kinds of device that take commands, mostly "hack", and answer after a count, a delay
 * or a check with a signal, a blast or a removal. CreateState installs a fresh state and declares
 * parameters with defaults; OnGameStart reads them into that state, so it has to come before the
 * first Update. Commands mostly just change the state for the next Update to act on, though the
 * area killer's "attack" launches at once. Signals, blasts and deletions can run handlers that
 * come back to the same device, so its state is settled before they go out.
 */
#include "ai/ActorAILogicDevices.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/MissionRules.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/Explosions.h"
#include "ai/DeviceParameters.h"
#include "core/Log.h"
#include "stage/GameCamera.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const char kBlastEffect[] = "effects/explosion-grenade.xml";
const char kBeepSound[] = "sfx/proximity_mine_beep";
const int kBeepSoundKind = 5;
// Seconds of a fuse left that count as none (float steps do not sum exactly).
const float kFuseRounding = 1e-5f;

// A day: a timer longer than any mission; a negative one would fire at once.
const float kLongestTime = 86400.0f;
// A blast wider than this would cover a whole stage.
const float kWidestBlast = 1000.0f;
// One report per program run, not per device: a second badly set device of the same kind stays
// silent.
bool s_requiredReported = false;
bool s_scanTypeReported = false;

// Borrowed, not owned: the struct must stay alive until another watcher or null is set. Each
// callback in it may be null and is checked before the call.
const LogicDeviceWatcher* s_watcher = nullptr;

bool IsHack(const char* name) { return name && strcmp(name, "hack") == 0; }

// rand() scaled to 0..1 in double precision, rounded to float.
float RandomFraction() { return (float)((double)rand() / 2147483647.0); }

// The command's value as a float, 0 when it is not a finite number.
float CommandFloat(const char* value) { return (float)DeviceParameters::ReadCommandNumber(value); }

// Truncated towards zero and saturated to int32: values beyond the range are kept as its ends.
int32_t TruncateToInt32(double value) {
    // Only NaN differs from itself. The range tests must come before the cast, as converting a
    // value that does not fit is undefined. 3.9 gives 3, -3.9 gives -3, 1e12 gives 2147483647.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return (int32_t)value;
}

void SpawnBlastEffect(Actor* source, const float at[3]) {
    if (s_watcher && s_watcher->effect) s_watcher->effect(source, kBlastEffect, at);
    ParticleEffectLibrary::SpawnEffect(ParticleEffectLibrary::GetEffect(kBlastEffect), at, 0.0f);
}

void Explode(Actor* source, const float at[3], float radius, float damage) {
    if (s_watcher && s_watcher->blast) s_watcher->blast(source, at, radius, damage);
    SpawnExplosion(CindervaleGameServices::GetShrapnelTypeHolder(), false, false, 0, GameCamera::Get(), source, source,
                   source, at, radius, damage, 0.0f);
}

// The actor type a scan collects: a relative data path ("actors/dummy.xml"); anything else (empty,
// absolute, a network path, climbing out of the data folder) scans nothing, reported once.
ActorType* ScanType(const char* name) {
    // A colon rules out drive letters and schemes. Two dots are refused anywhere, so a name such
    // as "actors/a..b.xml" is turned down too.
    const bool usable = name && *name && name[0] != '/' && name[0] != '\\' && !strchr(name, ':') &&
                        !strstr(name, "..") && !strchr(name, '\\');
    if (!usable) {
        if (!s_scanTypeReported) {
            s_scanTypeReported = true;
            VQ_Log(1, "Watchdog: \"actor_to_scan_for\" '%s' is not an actor type path; nothing is scanned.",
                   name ? name : "");
        }
        return nullptr;
    }
    return ActorType::Get(name, 1);
}

// "num_unique_signals_required" as an integer; a float is truncated (saturated), other types or a
// value that is not finite give 1, reported once.
int32_t ReadRequired(const KeyValueStore* keys) {
    // A missing key means 1 without a report; a stored 2.9 counts as 2, and a boolean or a text
    // gives 1 with a report.
    KeyValue* value = keys ? keys->Find("num_unique_signals_required") : nullptr;
    if (!value) return 1;
    if (value->GetType() == KEY_VALUE_INTEGER) return static_cast<KeyValueInteger*>(value)->value;
    if (value->GetType() == KEY_VALUE_FLOAT && std::isfinite(static_cast<KeyValueFloat*>(value)->value))
        return TruncateToInt32(static_cast<KeyValueFloat*>(value)->value);
    if (!s_requiredReported) {
        s_requiredReported = true;
        VQ_Log(1, "Relay: \"num_unique_signals_required\" is not a number; 1 is used.");
    }
    return 1;
}

}  // namespace

void SetLogicDeviceWatcher(const LogicDeviceWatcher* watcher) { s_watcher = watcher; }

const LogicDeviceWatcher* GetLogicDeviceWatcher() { return s_watcher; }

// ---- the area killer ----

AreaKillerState* ActorAIAreaKiller::StateOf(Actor* actor) {
    return actor ? ActorAIState::AsAreaKillerState(actor->aiState) : nullptr;
}

void ActorAIAreaKiller::CreateState(Actor* actor) {
    if (!actor) return;
    // The old state is freed first, so that calling this again on the same actor does not leak.
    delete actor->aiState;
    actor->aiState = new AreaKillerState();
    DeclareCommonParameters(actor);
    DeviceParameters::DeclareBoolean(actor->key_values, "active", true);
    DeviceParameters::DeclareBoolean(actor->key_values, "continuous_attacks", true);
}

void ActorAIAreaKiller::OnGameStart(Actor* actor) {
    AreaKillerState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    s->strikeMarkers = 1;  // drawn wherever the camera is
    const KeyValueStore* keys = actor->key_values;
    s->active = !keys || keys->GetBoolean("active", true) ? 1 : 0;
    s->continuousAttacks = !keys || keys->GetBoolean("continuous_attacks", true) ? 1 : 0;
    // The first update launches the first wave.
    s->waveTimer = s->strikeInterval;
}

// Tops up the pending strikes towards strikesPerPlayer for each player, a few at a time. Update
// calls it when the interval is over, "attack" at any time, even when the device is switched off;
// both restart the interval.
void ActorAIAreaKiller::LaunchWave(Actor* actor) {
    AreaKillerState* s = StateOf(actor);
    if (!s) return;
    const int players = g_cindervale_game ? g_cindervale_game->GetNumberOfPlayers() : 0;
    int n = s->strikesPerPlayer * (players > 0 ? players : 0) - s->strikes.Count();
    // With 4 strikes per player, 2 players and 3 pending, 5 are lacking and 1 to 3 are tried. At
    // zero or less the loop does nothing, but the interval starts anew all the same.
    if (n > 1) n = 1 + rand() % (n < 3 ? n : 3);
    s->waveTimer = 0.0f;
    Stage* stage = actor->stage;
    for (int i = 0; i < n; ++i) {
        GamePlayerRecord record = {};
        // A pick that fails is not repeated, so with dead players in the game a wave can come out
        // smaller.
        if (players <= 0 || !g_cindervale_game->GetPlayer(rand() % players, &record)) continue;
        Actor* player = record.actor;
        if (!player || player->serial_number == 0 || !(player->hitPoints > 0.0f)) continue;
        const float fuse = (float)(1.205 + 0.25 * (double)RandomFraction());
        float direction[2] = {player->velocity[0], player->velocity[1]};
        const float speed = sqrtf(direction[0] * direction[0] + direction[1] * direction[1]);
        if (speed > 0.0f) {
            direction[0] /= speed;
            direction[1] /= speed;
        }
        // Aims ahead by a quarter of the way the player covers during the fuse: at speed 200 and a
        // fuse of 1.3 s that is 65 of 260 units.
        const float lead = speed * (0.25f * fuse);
        float offset[2];
        // The scatter grows by 150 for each second of attackTime: "attack" with 2 starts at a
        // radius of 450, which narrows to about 150 as Update runs the time down.
        AIHelpers::RandomPointInDisc(150.0f + 150.0f * s->attackTime, offset);
        float p[3];
        player->GetWorldPosition(p);
        AreaKillerStrike strike;
        strike.centre[0] = p[0] + offset[0] + direction[0] * lead;
        strike.centre[1] = p[1] + offset[1] + direction[1] * lead;
        strike.centre[2] = p[2];
        // A scatter too wide to place (an "attack" near the float range) makes no strike.
        if (!std::isfinite(strike.centre[0]) || !std::isfinite(strike.centre[1])) continue;
        if (stage && stage->GetFallDepthAt(strike.centre) > 0.0f) continue;
        strike.delay = fuse;
        strike.timeLeft = fuse;
        strike.radius = 120.0f;
        strike.damage = s->strikeDamage;
        // Up to a seventh of a second, so that strikes launched together do not beep as one. The
        // shortest fuse is 1.205 s, which leaves the beep well ahead of the blast.
        strike.beepDelay = RandomFraction() * 0.14285715f;
        strike.beeped = 0;
        s->strikes.Add(strike);
    }
}

void ActorAIAreaKiller::Update(Actor* actor, ActorControls*, float dt) {
    AreaKillerState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    // UpdateSignals may run code that replaces the state; s must not be used unless it is still
    // the actor's own.
    if (StateOf(actor) != s) return;
    // Lets the loop notice that the actor is gone without touching it: the handle is compared
    // before StateOf reads the actor.
    ActorHandle self(actor);
    // Runs backwards, so a removal does not shift strikes still to be visited, and strikes that a
    // blast's scripts add through "attack" wait for the next update. The bound is tested again
    // because the list may have changed meanwhile.
    for (int i = s->strikes.Count() - 1; i >= 0; --i) {
        if (i >= s->strikes.Count()) continue;
        AreaKillerStrike& strike = s->strikes[i];
        if (strike.delay - strike.timeLeft > strike.beepDelay && !strike.beeped) {
            strike.beeped = 1;
            if (s_watcher && s_watcher->sound) s_watcher->sound(actor, kBeepSound, strike.centre, kBeepSoundKind);
            if (actor->stage)
                actor->stage->PlaySoundAtPosition(World_GetSound(kBeepSound), strike.centre, kBeepSoundKind, actor,
                                                  1.0f, 1.0f);
        }
        strike.timeLeft -= dt;
        if (strike.timeLeft > 0.0f) continue;
        // Taken off the list before it goes off: the blast's kill scripts may command the device.
        const AreaKillerStrike blast = strike;
        s->strikes.RemoveAt(i);
        SpawnBlastEffect(actor, blast.centre);
        Explode(actor, blast.centre, blast.radius, blast.damage);
        // The blast may have deleted the device.
        if (self.Get() != actor || StateOf(actor) != s) return;
    }
    // Strikes already launched have run on above; switching off only stops new waves.
    if (s->continuousAttacks && s->active) {
        if (s->attackTime > 0.0f) s->attackTime -= dt;
        s->waveTimer += dt;
        if (s->waveTimer > s->strikeInterval) LaunchWave(actor);
    }
}

void ActorAIAreaKiller::OnCommand(Actor* actor, const char* name, const char* value) {
    AreaKillerState* s = StateOf(actor);
    if (!s || !name) return;
    if (strcmp(name, "hack") == 0) {
        s->active = s->active ? 0 : 1;
    } else if (strcmp(name, "attack") == 0) {
        s->attackTime = fmaxf(CommandFloat(value), 0.0f);
        LaunchWave(actor);
    } else if (strcmp(name, "set_damage") == 0) {
        // A strike copies the damage when it is launched, so pending ones keep the old value.
        s->strikeDamage = fmaxf(CommandFloat(value), 0.0f);
    }
}

// ---- the relay ----

RelayState* ActorAIRelay::StateOf(Actor* actor) { return actor ? dynamic_cast<RelayState*>(actor->aiState) : nullptr; }

void ActorAIRelay::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new RelayState();
    DeclareCommonParameters(actor);
    KeyValueStore* keys = actor->key_values;
    // Declared only when absent, since SetInteger would overwrite a number set for this relay.
    if (keys && !keys->Find("num_unique_signals_required")) {
        if (KeyValue* declared = keys->SetInteger("num_unique_signals_required", 1))
            declared->SetFlag(KeyValue::kFlagSaved, 1);
    }
}

void ActorAIRelay::OnGameStart(Actor* actor) {
    RelayState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    s->required = ReadRequired(actor->key_values);
}

void ActorAIRelay::Update(Actor* actor, ActorControls*, float dt) {
    RelayState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s) return;
    // OnCommand keeps each value once, so the count is the list's size.
    const int n = s->received.Count();
    // Written before the list is cleared, so the update that fires still shows the full count, for
    // example 3/3.
    s->statusText.Format("Relay\n%d/%d", n, (int)s->required);
    if (n < s->required) return;
    if (actor->key_values && actor->key_values->GetBoolean("show_alarm_notification", false))
        MissionRules::AddNotification(1, "Alarms Triggered!", true);
    // Emptied before sending: a signal that finds its way back to the relay then counts towards
    // the next round instead of being wiped.
    s->received.Clear();
    SendSignal(actor, 0.0f);
}

void ActorAIRelay::OnCommand(Actor* actor, const char* name, const char* value) {
    RelayState* s = StateOf(actor);
    if (!s || !IsHack(name)) return;
    // The number stands for the sender: commands with 1, 2 and 2 count as two signals. 2.7 is cut
    // to 2 and so counts as the same sender.
    const int32_t v = TruncateToInt32(DeviceParameters::ReadCommandNumber(value));
    for (int i = 0; i < s->received.Count(); ++i)
        if (s->received[i] == v) return;
    s->received.Add(v);
}

// ---- the watchdog ----

WatchDogState* ActorAIWatchdog::StateOf(Actor* actor) {
    return actor ? dynamic_cast<WatchDogState*>(actor->aiState) : nullptr;
}

void ActorAIWatchdog::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new WatchDogState();
    DeclareCommonParameters(actor);
    KeyValueStore* keys = actor->key_values;
    DeviceParameters::DeclareFloat(keys, "radius", 200.0f);
    DeviceParameters::DeclareBoolean(keys, "active", true);
    DeviceParameters::DeclareBoolean(keys, "scan_on_hack", false);
    DeviceParameters::DeclareString(keys, "actor_to_scan_for", "actors/dummy.xml");
}

void ActorAIWatchdog::OnGameStart(Actor* actor) {
    WatchDogState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    const KeyValueStore* keys = actor->key_values;
    s->radius = DeviceParameters::ReadFiniteFloat(actor, keys, "radius", 200.0f);
    s->active = !keys || keys->GetBoolean("active", true) ? 1 : 0;
    s->scanOnHack = keys && keys->GetBoolean("scan_on_hack", false) ? 1 : 0;
    s->scanType = ScanType(keys ? keys->GetString("actor_to_scan_for", "actors/dummy.xml") : "actors/dummy.xml");
    s->watched.Clear();
    for (int i = 0; keys && i < keys->GetCount(); ++i) {
        KeyValue* value = keys->GetAt(i);
        // The key's name picks out the references: "watched" anywhere in it is enough, so
        // "watched_2" counts.
        if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE || !strstr(value->GetName().Get(), "watched"))
            continue;
        StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
        // A reference can point to other kinds of stage object, and the cast below is right for
        // actors only.
        if (!object || object->kind != STAGE_OBJECT_ACTOR) continue;
        Actor* watched = static_cast<Actor*>(object);
        s->watched.Add(ActorHandle(watched));
        // The watched never hear the watchdog's signal.
        for (int k = s->linkedActors.Count() - 1; k >= 0; --k)
            if (s->linkedActors[k].GetSerial() == watched->serial_number) s->linkedActors.RemoveAt(k);
    }
}

void ActorAIWatchdog::Update(Actor* actor, ActorControls*, float dt) {
    WatchDogState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s) return;
    s->statusText.Set("0/0");
    // An empty list must not reach the test below, where none alive out of none would pass for all
    // dead and fire.
    if (s->watched.Count() == 0) return;
    int alive = 0;
    for (int i = 0; i < s->watched.Count(); ++i) {
        // A deleted actor's handle gives null and counts as dead, but stays in the total: 1/3 can
        // mean one alive, one dead and one deleted.
        Actor* watched = s->watched[i].Get();
        if (watched && watched->serial_number != 0 && watched->hitPoints > 0.0f) ++alive;
    }
    s->statusText.Format("%d/%d", alive, s->watched.Count());
    // fired limits this to one signal until OnCommand clears it, which takes scan_on_hack and a
    // switch-off.
    if (alive == 0 && !s->fired && s->active) {
        s->fired = 1;
        SendSignal(actor, 0.0f);
    }
}

void ActorAIWatchdog::OnCommand(Actor* actor, const char* name, const char*) {
    WatchDogState* s = StateOf(actor);
    if (!s || !IsHack(name)) return;
    s->active = s->active ? 0 : 1;
    // Without scan_on_hack the command is a plain on-off switch that keeps the list and fired as
    // they are.
    if (!s->scanOnHack) return;
    Stage* stage = actor->stage;
    if (stage && s->scanType && std::isfinite(s->radius)) {
        float p[3];
        actor->GetWorldPosition(p);
        Actor* found[Stage::kQueryCapacity];
        const int n = stage->QueryActorsInRadius(found, p[0], p[1], s->radius);
        for (int i = 0; i < n; ++i)
            if (found[i] && found[i]->type == s->scanType) s->watched.Add(ActorHandle(found[i]));
    }
    // Switching off forgets the watched actors, the placed ones too, so the next switch-on scans a
    // new group and can fire once more.
    if (!s->active) {
        s->fired = 0;
        s->watched.Clear();
    }
}

// ---- the timer ----

TimerState* ActorAITimer::StateOf(Actor* actor) { return actor ? dynamic_cast<TimerState*>(actor->aiState) : nullptr; }

void ActorAITimer::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new TimerState();
    DeclareCommonParameters(actor);
    KeyValueStore* keys = actor->key_values;
    DeviceParameters::DeclareFloat(keys, "countdown_timer", 5.0f);
    DeviceParameters::DeclareFloat(keys, "pre_countdown_timer", 0.0f);
    DeviceParameters::DeclareBoolean(keys, "start_automatically", false);
    DeviceParameters::DeclareBoolean(keys, "looping", false);
    DeviceParameters::DeclareBoolean(keys, "can_be_stopped", false);
}

void ActorAITimer::OnGameStart(Actor* actor) {
    TimerState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    const KeyValueStore* keys = actor->key_values;
    s->countdown = DeviceParameters::ReadFloatInRange(actor, keys, "countdown_timer", 5.0f, 0.0f, kLongestTime);
    s->preCountdown = DeviceParameters::ReadFloatInRange(actor, keys, "pre_countdown_timer", 0.0f, 0.0f, kLongestTime);
    // The extra delay belongs to the first round only; Update reloads the countdown alone.
    s->timeLeft = s->countdown + s->preCountdown;
    if (!std::isfinite(s->timeLeft)) s->timeLeft = s->countdown;
    if (keys && keys->GetBoolean("start_automatically", false)) s->active = 1;
    s->looping = keys && keys->GetBoolean("looping", false) ? 1 : 0;
    s->canBeStopped = keys && keys->GetBoolean("can_be_stopped", false) ? 1 : 0;
}

void ActorAITimer::Update(Actor* actor, ActorControls*, float dt) {
    TimerState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s) return;
    s->statusText.Format("Timer\n%.02f", (double)s->timeLeft);
    // The time stands still until the mission starts, even with start_automatically.
    if (!s->active || !MissionRules::HasMissionStarted()) return;
    s->timeLeft -= dt;
    if (s->timeLeft > 0.0f) return;
    // Settled before the signal goes out: one that comes back as "hack" finds a stopped timer and
    // starts it again.
    if (!s->looping) s->active = 0;
    // With a countdown of 5 s and a pre-countdown of 2 s, a looping timer fires at about 7, 12 and
    // 17 s. A round's overshoot is not carried over.
    s->timeLeft = s->countdown;
    SendSignal(actor, 0.0f);
}

void ActorAITimer::OnCommand(Actor* actor, const char* name, const char*) {
    TimerState* s = StateOf(actor);
    if (!s || !IsHack(name)) return;
    if (s->active && !s->canBeStopped) return;
    s->active = s->active ? 0 : 1;
    // Set on stopping as well as on starting: a stopped timer does not resume where it was, and
    // the pre-countdown is due again.
    s->timeLeft = s->preCountdown + s->countdown;
    if (!std::isfinite(s->timeLeft)) s->timeLeft = s->countdown;
}

// ---- the stopwatch ----

StopwatchState* ActorAIStopwatch::StateOf(Actor* actor) {
    return actor ? dynamic_cast<StopwatchState*>(actor->aiState) : nullptr;
}

void ActorAIStopwatch::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new StopwatchState();
    DeclareCommonParameters(actor);
    DeviceParameters::DeclareFloat(actor->key_values, "target_time", 10.0f);
    DeviceParameters::DeclareBoolean(actor->key_values, "start_automatically", false);
}

void ActorAIStopwatch::OnGameStart(Actor* actor) {
    StopwatchState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    const KeyValueStore* keys = actor->key_values;
    s->targetTime = DeviceParameters::ReadFiniteFloat(actor, keys, "target_time", 10.0f);
    if (keys && keys->GetBoolean("start_automatically", false)) s->active = 1;
    s->startValueKnown = 0;
}

void ActorAIStopwatch::Update(Actor* actor, ActorControls*, float dt) {
    StopwatchState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s) return;
    s->statusText.Format("Time\n%.02f", (double)s->elapsed);
    // Only a stopped watch is judged: with a target of 10 s, 8.5 s signals and 10.2 s does not.
    // signalled keeps later updates from repeating the signal.
    if (s->active) {
        s->elapsed += dt;
    } else if (s->elapsed > 0.0f && s->elapsed <= s->targetTime && !s->signalled) {
        s->signalled = 1;
        SendSignal(actor, 0.0f);
    }
}

// Each "hack" toggles the watch, and its value tells start from finish. If the start sends 1 and
// the finish 2, the first 1 starts the watch and 2 stops it with its time kept. If 1 comes again
// while it runs, the watch stops at zero, which Update does not take for a result.
void ActorAIStopwatch::OnCommand(Actor* actor, const char* name, const char* value) {
    StopwatchState* s = StateOf(actor);
    if (!s || !IsHack(name)) return;
    if (s->active) {
        s->active = 0;
    } else {
        s->elapsed = 0.0f;
        s->active = 1;
    }
    const float v = CommandFloat(value);
    if (!s->startValueKnown) {
        s->startValue = v;
        s->startValueKnown = 1;
    } else if (v == s->startValue) {
        s->elapsed = 0.0f;
    }
}

// ---- the logic explosive ----

LogicExplosiveState* ActorAILogicExplosive::StateOf(Actor* actor) {
    return actor ? ActorAIState::AsLogicExplosiveState(actor->aiState) : nullptr;
}

void ActorAILogicExplosive::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new LogicExplosiveState();
    DeclareCommonParameters(actor);
    // The charge can be destroyed.
    actor->flags &= ~(uint32_t)ACTOR_FLAG_INDESTRUCTIBLE;
    KeyValueStore* keys = actor->key_values;
    DeviceParameters::DeclareFloat(keys, "radius", 200.0f);
    // Charges are always drawn, whatever was stored.
    if (keys) {
        if (KeyValue* draw = keys->SetBoolean("draw_in_game", true)) draw->SetFlag(KeyValue::kFlagSaved, 1);
    }
}

void ActorAILogicExplosive::OnGameStart(Actor* actor) {
    LogicExplosiveState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    s->radius = DeviceParameters::ReadFiniteFloat(actor, actor->key_values, "radius", 200.0f);
    if (s->radius < 0.0f) {
        VQ_Log(1, "Logic explosive '%s': \"radius\" %g is negative; 200 is used.", actor->id.Get(), (double)s->radius);
        s->radius = 200.0f;
    } else if (s->radius > kWidestBlast) {
        DeviceParameters::ReportDevice(actor, "LogicExplosive", "\"radius\" %g is wider than %g; %g is used.",
                                       (double)s->radius, (double)kWidestBlast, (double)kWidestBlast);
        s->radius = kWidestBlast;
    }
    s->countdownRing = 1;
}

void ActorAILogicExplosive::Update(Actor* actor, ActorControls* controls, float dt) {
    LogicExplosiveState* s = StateOf(actor);
    if (!s) return;
    // True in the step in which the charge was armed before its own turn. Leaving the countdown
    // out then makes the fuse equally long whether the sender updates before or after the charge.
    const bool skip = actor->stage && actor->stage->IsStepping() && actor->stage->step_counter == s->skipStep;
    // Recorded ahead of UpdateSignals, so a command arriving during this update counts as coming
    // after the charge's turn has begun.
    if (actor->stage) s->lastStep = actor->stage->step_counter;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s) return;
    const CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    const float f = attributes ? attributes->pulsating_glow_frequency : 0.0f;
    // Brightness swings between 0.25 and 1.25. The clock is divided by f, so a larger value pulses
    // more slowly: 0.1 gives a cycle of about 0.63 s. Zero or less gives a steady 1 and avoids the
    // division.
    const float c = f > 0.0f ? (float)(0.75 + 0.5 * (double)sinf(actor->clock / f)) : 1.0f;
    const float glow[4] = {c, c, c, 1.0f};
    memcpy(actor->modelInstance.glow_colour, glow, sizeof glow);
    s->ringVisible = s->armed;
    if (!s->armed || skip) return;
    s->countdown -= dt;
    // A fuse that steps down to within rounding of zero has burnt: 0.15 s at 1/60 s is nine steps.
    if (s->countdown > kFuseRounding) return;
    float at[3];
    // Read now, because after the signal the charge may have moved or be gone.
    actor->GetWorldPosition(at);
    SpawnBlastEffect(actor, at);
    // OnCommand ignores an armed charge, so this must be cleared before the signal for a returning
    // one to arm it again.
    s->armed = 0;
    s->ringVisible = 0;
    // The fuse is spent before the signal goes out: a chain that comes back round re-arms the
    // charge with a whole fuse, one blast per arming.
    s->countdown = 0.0f;
    ActorHandle self(actor);
    SendSignal(actor, 0.0f);
    // The signal's handlers may have deleted the charge.
    if (self.Get() != actor || StateOf(actor) != s) return;
    if (s->selfDestruct) {
        // A hero's detonated charge dies instead: its death explosion carries the explosion values
        // the ability gave its attributes.
        if (controls)
            controls->actionBits |= ACTOR_ACTION_SELF_DESTRUCT;
        else if (actor->stage)
            actor->stage->KillActor(actor);
        return;
    }
    // Comes last, since the blast may delete the charge and s with it.
    Explode(actor, at, s->radius, s->damage);
}

void ActorAILogicExplosive::OnCommand(Actor* actor, const char* name, const char*) {
    LogicExplosiveState* s = StateOf(actor);
    // Further commands while the fuse burns are ignored and do not lengthen it.
    if (!s || !IsHack(name) || s->armed) return;
    s->armed = 1;
    s->countdown = s->armingDelay;
    Stage* stage = actor->stage;
    // lastStep differs from the counter when the charge has not had its turn in this step; that
    // turn is then marked to be skipped. -1 means no skip.
    s->skipStep = stage && stage->IsStepping() && s->lastStep != stage->step_counter ? stage->step_counter : -1;
}

// ---- the object remover ----

LogicObjectRemoverState* ActorAILogicObjectRemover::StateOf(Actor* actor) {
    return actor ? dynamic_cast<LogicObjectRemoverState*>(actor->aiState) : nullptr;
}

void ActorAILogicObjectRemover::CreateState(Actor* actor) {
    if (!actor) return;
    delete actor->aiState;
    actor->aiState = new LogicObjectRemoverState();
    DeclareCommonParameters(actor);
}

void ActorAILogicObjectRemover::OnGameStart(Actor* actor) {
    LogicObjectRemoverState* s = StateOf(actor);
    if (!s) return;
    ReadCommonParameters(actor);
    s->objects.Clear();
    const KeyValueStore* keys = actor->key_values;
    for (int i = 0; keys && i < keys->GetCount(); ++i) {
        KeyValue* value = keys->GetAt(i);
        if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
        StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
        if (!object) continue;
        // A handle rather than a pointer: an object deleted elsewhere before the delay is over
        // reads as null and is passed over.
        StageObjectHandle handle;
        handle.Set(object);
        s->objects.Add(handle);
    }
}

void ActorAILogicObjectRemover::Update(Actor* actor, ActorControls*, float dt) {
    LogicObjectRemoverState* s = StateOf(actor);
    if (!s) return;
    UpdateSignals(actor, dt);
    if (StateOf(actor) != s || !s->armed) return;
    s->delayLeft -= dt;
    if (s->delayLeft > 0.0f) return;
    Stage* stage = actor->stage;
    ActorHandle self(actor);
    bool removeSelf = false;
    for (int i = s->objects.Count() - 1; i >= 0; --i) {
        if (i >= s->objects.Count()) continue;
        StageObject* object = s->objects[i].Get();
        // The entry leaves the list before its object is deleted, so handlers that run meanwhile
        // do not find it there.
        s->objects.RemoveAt(i);
        if (!object) continue;
        // Deleting itself now would free the list being walked: it goes after the others.
        if (object == actor) {
            removeSelf = true;
            continue;
        }
        if (s_watcher && s_watcher->removed) s_watcher->removed(actor, object);
        if (stage) stage->DeleteStageObject(object);
        // A deleted object's handlers may have deleted the remover.
        if (self.Get() != actor || StateOf(actor) != s) return;
    }
    // Cleared only after the walk: a "hack" sent by a dying object meets an armed remover and is
    // ignored. The list is now empty, so a later command finds nothing to remove.
    s->armed = 0;
    s->delayLeft = 0.0f;
    if (!removeSelf || !stage) return;
    if (s_watcher && s_watcher->removed) s_watcher->removed(actor, actor);
    // Nothing may follow this that uses the actor or s, as both may be gone.
    stage->DeleteStageObject(actor);
}

void ActorAILogicObjectRemover::OnCommand(Actor* actor, const char* name, const char*) {
    LogicObjectRemoverState* s = StateOf(actor);
    if (!s || !IsHack(name) || s->armed) return;
    s->armed = 1;
    s->delayLeft = s->delay;
}
