/*
 * Holds a disabled humanoid in a pod and releases it on a timetable. Game start creates the
 * sleeper, poses it, makes it non-solid and invulnerable, and keeps it by handle as the occupant.
 * A hack or enough noise merely sets triggered; Update then runs wakeTime up from below zero and
 * takes each release step as its mark is passed. Clearing the occupant ends the cask's hold, so a
 * later death of the cask leaves the sleeper alone. The base handlers for start, update, death and
 * commands may remove the cask, so its handle and state are checked again after them.
 */
#include "ai/ActorAICryocask.h"
#include "ai/DeviceParameters.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/HumanoidRenderer.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/ActorAIObstacle.h"
#include "core/Log.h"
#include "core/nArray.h"
#include "core/nString.h"
#include "filesystem/FileSystemService.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265358979f;
const float kNoiseDecay = 0.25f;  // loudness per second
const float kNoiseToWake = 0.8f;

std::atomic<bool> s_refusedReported{false};

Stage* StageOf(Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }

CryocaskState* StateOf(Actor* actor) { return actor ? ActorAIState::AsCryocaskState(actor->aiState) : nullptr; }

// The disorientable mark in the state is what counts as humanoid here; an actor without a
// Cindervale state does not pass.
bool IsHumanoid(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s && s->disorientable;
}

HumanoidAnimationState* AnimationOf(Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s ? dynamic_cast<HumanoidAnimationState*>(s->animationState) : nullptr;
}

void SendCommand(Actor* target, const char* name, const char* value) {
    if (target && target->parameters.ai) target->parameters.ai->OnCommand(target, name, value);
}

void SetReleased(Actor* sleeper) {
    if (HumanoidState* h = HumanoidState::Of(sleeper)) h->releasedFromCryocask = 1;
}

// Reports once per sleeper type that has no exit animation (it never leaves its cask).
void ReportNoExit(Actor* sleeper) {
    // The list outlives the stage, so a type already logged stays quiet when the next stage
    // starts.
    static nArray<nString>* reported = new nArray<nString>();
    const char* name = sleeper && sleeper->type ? sleeper->type->name.c_str() : "";
    for (int i = 0; i < reported->Count(); ++i)
        if ((*reported)[i] == name) return;
    if (reported->Count() < 64) reported->Add(nString(name));
    VQ_Log(1, "Cryocask: sleeper type '%s' has no exit animation; it never wakes.", name);
}

// Stage and mod data name the sleeper: a packaged actor type file, never another cask.
ActorType* SleeperType(const char* name) {
    if (!name || !*name) return nullptr;
    bool acceptable = DeviceParameters::IsAcceptableDataPath(name, ".xml");
    ActorType* type = nullptr;
    if (acceptable && VQ_FileSystem_FileExists(name)) {
        type = ActorType::Get(name, 1);
        // A type run by this same AI is refused whatever its file is called, so a cask cannot hold
        // a cask.
        if (type && type->parameters.ai && type->parameters.ai->name == "Cryocask") acceptable = false;
    } else if (acceptable) {
        // An acceptable path to a file that does not exist gives no sleeper and no log line.
        return nullptr;
    }
    if (acceptable) return type;
    // The exchange lets one refusal through per run, whichever cask meets it first.
    if (!s_refusedReported.exchange(true)) {
        char shown[128];
        snprintf(shown, sizeof shown, "%s", name);
        VQ_Log(1, "Cryocask: sleeper type '%s' refused.", shown);
    }
    return nullptr;
}

}  // namespace

// Zero also covers a missing sleeper, missing animation data and a duration that is not finite and
// positive. Update goes no further on 0, so a broken duration cannot release a sleeper at once.
float ActorAICryocask::ExitLength(Actor* sleeper) {
    HumanoidAnimationState* animation = AnimationOf(sleeper);
    if (!animation || !animation->data || !animation->data->exitCryocaskAnimation) return 0.0f;
    float length = animation->data->exitCryocaskAnimation->duration;
    return std::isfinite(length) && length > 0.0f ? length : 0.0f;
}

void ActorAICryocask::CreateState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::CreateState(actor);
    actor->flags = kFlags;
    // The base call may have attached a state of its own; it is freed before this one takes its
    // place.
    delete actor->aiState;
    actor->aiState = new CryocaskState();
    actor->actionFlag = 0;
    KeyValueStore* store = actor->key_values;
    // Declared only when the store lacks it, so a value set in the stage is kept.
    if (store && !store->Find("auto_wake"))
        if (KeyValueBoolean* value = store->SetBoolean("auto_wake", false)) value->SetFlag(KeyValue::kFlagSaved, 1);
}

void ActorAICryocask::DestroyState(Actor* actor) {
    if (!actor) return;
    CindervaleActorAI::DestroyState(actor);
    Stage* stage = StageOf(actor);
    // Runs before the state is deleted, and is skipped for a stage that has not started or is open
    // in the editor.
    if (stage && stage->started && !stage->editor_open) ActorAIObstacle::RefreshSurroundings(actor);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAICryocask::OnGameStart(Actor* actor) {
    CryocaskState* s = StateOf(actor);
    if (!s) return;
    ActorHandle self(actor);
    CindervaleActorAI::OnGameStart(actor);
    if (!self.Get() || StateOf(actor) != s) return;
    const char* name = actor->key_values ? actor->key_values->GetString("sleeper_type", nullptr) : nullptr;
    ActorType* type = SleeperType(name);
    Stage* stage = StageOf(actor);
    if (!type || !stage) {
        // With no occupant set, the cask stays empty and Update stops at its length check.
        actor->modelInstance.SetAddColor(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // The cask's heading turned by half a circle. The sleeper stands 60 units along it and faces
    // the same way: for a cask at (100, 50) with heading pi, c is 0 and the sleeper is put at
    // (160, 50).
    const float c = AINormalizeAngle(actor->transform.node.GetWorldAngle() - kPi);
    float p[3];
    actor->GetWorldPosition(p);
    const float at[3] = {p[0] + 60.0f * cosf(c), p[1] + 60.0f * sinf(c), 0.0f};
    Actor* sleeper = stage->CreateActor(type, at, 0, c);
    if (!self.Get() || StateOf(actor) != s) return;
    // An actor that is not humanoid stays in the stage but never becomes the occupant, so the cask
    // neither wakes nor kills it.
    if (sleeper && !IsHumanoid(sleeper)) return;
    if (sleeper) {
        if (HumanoidAnimationState* animation = AnimationOf(sleeper)) {
            // Init goes first, so the facing and leg offset written below are the ones that stay.
            animation->Init(sleeper, animation->turnFactor);
            animation->facing = animation->previousFacing = c;
            animation->legsOffset = 0.0f;
        }
        sleeper->targetAngle = c;
        SendCommand(sleeper, "disable", "1");
        if (HumanoidAnimationState* animation = AnimationOf(sleeper)) animation->EnterCryocask();
        sleeper->flags &= ~(uint32_t)ACTOR_FLAG_SOLID;
        // Lasts until Update writes 0 at the moment the sleeper turns solid.
        if (CindervaleAIState* ss = sleeper->GetCindervaleState()) ss->invulnerableTime = FLT_MAX;
        s->occupant.Set(sleeper);
        if (ExitLength(sleeper) <= 0.0f) ReportNoExit(sleeper);
    }
    s->autoWake = actor->key_values && actor->key_values->GetBoolean("auto_wake", false) ? 1 : 0;
    if (s->autoWake)
        actor->modelInstance.SetAddColor(1.0f, 0.1f, 0.1f, 1.0f);
    else
        actor->modelInstance.SetAddColor(0.2f, 1.0f, 1.0f, 1.0f);
    float r = actor->randomPhase;
    // Starts between -1.2 and -0.2, so casks triggered together do not open in step. A randomPhase
    // of 0.5 gives -0.7: the exit animation begins 0.7 seconds after the trigger.
    s->wakeTime = -0.2f - (std::isfinite(r) ? fminf(fmaxf(r, 0.0f), 1.0f) : 0.0f);
}

void ActorAICryocask::Update(Actor* actor, ActorControls* controls, float dt) {
    if (!StateOf(actor)) return;
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    CryocaskState* s = self.Get() ? StateOf(actor) : nullptr;
    if (!s) return;
    // NaN fails the first test and infinity the second; such a step counts as no time passed.
    if (!(dt >= 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    s->noise = fmaxf(s->noise - kNoiseDecay * dt, 0.0f);
    Actor* sleeper = s->occupant.Get();
    const float length = ExitLength(sleeper);
    // A released sleeper ends up here too: the cleared occupant has length 0, although triggered
    // stays set.
    if (!AIHelpers::IsInUseAndAlive(sleeper) || !IsHumanoid(sleeper) || length <= 0.0f || !s->triggered) return;
    actor->modelInstance.SetAddColor(0.0f, 0.0f, 0.0f, 1.0f);
    s->wakeTime += dt;
    CindervaleAIState* ss = sleeper->GetCindervaleState();
    // With an exit animation of 4 seconds the sleeper climbs from 0, is solid and vulnerable after
    // 3.0 and is enabled at 4.1. The SOLID flag doubles as the mark that this step is done, so
    // invulnerability is lifted once.
    if (!(sleeper->flags & ACTOR_FLAG_SOLID) && s->wakeTime > 0.75f * length) {
        sleeper->flags |= ACTOR_FLAG_SOLID;
        if (ss) ss->invulnerableTime = 0.0f;
    }
    if (!s->exitStarted && s->wakeTime > 0.0f) {
        s->exitStarted = 1;
        if (HumanoidAnimationState* animation = AnimationOf(sleeper)) animation->PlayExitCryocaskAnimation();
        SetReleased(sleeper);
        // The great mass is for the climb alone; the type's own mass is put back at release.
        sleeper->parameters.mass = 10000.0f;
        sleeper->awake = true;
    }
    if (s->wakeTime >= length + 0.1f) {
        if (ss) ss->awareness = 85.0f;
        SendCommand(sleeper, "disable", "0");
        if (!self.Get() || StateOf(actor) != s) return;
        // Resolved again because the "disable" command may have removed the sleeper.
        if (Actor* released = s->occupant.Get())
            if (released->type) released->parameters.mass = released->type->parameters.mass;
        s->occupant.Clear();
    }
}

void ActorAICryocask::OnDeath(Actor* actor) {
    ActorHandle self(actor);
    CindervaleActorAI::OnDeath(actor);
    CryocaskState* s = self.Get() ? StateOf(actor) : nullptr;
    Actor* sleeper = s ? s->occupant.Get() : nullptr;
    if (!sleeper) return;
    // Cleared before the kill, so a call that comes back to this cask finds no occupant to kill a
    // second time.
    s->occupant.Clear();
    AIHelpers::RegisterAttacker(sleeper, actor, kSleeperDeathKind, sleeper->hitPoints);
    if (Stage* stage = StageOf(sleeper)) stage->KillActor(sleeper);
}

void ActorAICryocask::OnCommand(Actor* actor, const char* name, const char* value) {
    ActorHandle self(actor);
    CindervaleActorAI::OnCommand(actor, name, value);
    CryocaskState* s = self.Get() ? StateOf(actor) : nullptr;
    if (!s || !name) return;
    actor->awake = true;
    Actor* sleeper = s->occupant.Get();
    if (strcmp(name, "hack") == 0) {
        // Sets the flag and leaves the waking to Update. A repeated hack does not restart it,
        // since wakeTime is not reset.
        if (AIHelpers::IsInUseAndAlive(sleeper)) s->triggered = 1;
    } else if (strcmp(name, "trigger") == 0) {
        if (AIHelpers::IsInUseAndAlive(sleeper) && IsHumanoid(sleeper)) {
            sleeper->awake = true;
            SetReleased(sleeper);
        }
    }
}

// The release advances in Update, so a triggered cask has to stay awake or the sleeper would stop
// halfway out.
bool ActorAICryocask::ShouldStayAwake(Actor* actor, float) {
    CryocaskState* s = StateOf(actor);
    return s && s->triggered;
}

void ActorAICryocask::OnSoundHeard(Actor* actor, int, const float*, const float*, bool, float loudness) {
    CryocaskState* s = StateOf(actor);
    if (!s || !s->autoWake || !std::isfinite(loudness) || !(loudness > 0.0f)) return;
    // Loudness adds up while Update drains 0.25 per second. Two sounds of 0.5 at once make 1.0 and
    // wake the sleeper; one second apart they reach 0.5 - 0.25 + 0.5 = 0.75, which is not above
    // 0.8. The cap keeps the sum finite.
    s->noise = fminf(s->noise + loudness, 1.0e6f);
    if (s->noise > kNoiseToWake && !s->triggered && AIHelpers::IsInUseAndAlive(s->occupant.Get())) s->triggered = 1;
}
