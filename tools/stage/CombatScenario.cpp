/*
 * Runs a stage without a window for a fixed number of 1/60 second steps and writes a text trace of
 * what its actors do. StartHeadlessCombatWorld prepares the process once; each RunCombatScenario
 * then builds a stage, steps it and tears it down. In a step the scripted events come first, then
 * the stage update, the animations and the tallies that compare this frame with earlier ones.
 * Deaths and logic devices report through callbacks, which share file-level trace pointers that
 * are set only while a run is stepping. The test AIs give the actors simple behaviour: find a
 * target, approach it and shoot.
 */
#include "CombatScenario.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/EnhancementCatalogue.h"
#include "actors/AIHelpers.h"
#include "actors/FriendGroup.h"
#include "actors/PhysicsMaterial.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/GroundTile.h"
#include "stage/StageObjectPools.h"
#include "actors/Actor.h"
#include "actors/LogicComponent.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/CombatServices.h"
#include "actors/BeamStates.h"
#include "actors/CollectibleState.h"
#include "actors/CombatStates.h"
#include "actors/Explosions.h"
#include "actors/HumanoidRenderer.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAIBullet.h"
#include "ai/ActorAIGrenade.h"
#include "ai/ActorAILogicDevices.h"
#include "ai/BehaviourAIs.h"
#include "player/CindervalePlayer.h"
#include "render/Skeleton.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "stage/GameCamera.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// The player's record: the game rules' attribute computation reads its levels and role, so it must
// be a real one (made once, kept to the end of the run).
CindervalePlayer* ScenarioPlayerRecord() {
    static CindervalePlayer* record = new CindervalePlayer(0);
    return record;
}

// The test AI's state: what it has seen of its weapon, to start recoil and reload animations.
class TestCombatState : public CindervaleAIState {
public:
    // The weapon's shot count when DriveHumanoid last looked; a different count now means a shot
    // was fired since.
    int32_t shotsSeen = 0;
    bool reloadSeen = false;
};

// Gives dying actors their death effects and blows up actors with "explosion_damage", as the game
// does; the trace hears of each death.
class ScenarioListener : public MirefallowListener {
public:
    // The leading :: picks the global function of the same name; without it the method would call
    // itself.
    void ReadActorCustomData(ActorType* type, DMDatabase* database) override { ::ReadActorCustomData(type, database); }
    void FreeActorCustomData(ActorType* type) override { ::FreeActorCustomData(type); }
    void OnActorKilled(Actor* actor) override {
        if (!actor) return;
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        // Taken before the death effects so the "death" line can give the difference: 120
        // particles before and 165 after print as 45.
        int32_t before = stage ? stage->particles.GetParticleCount() : 0;
        int mode = GibSystem::Get()->SpawnDeathEffects(actor);
        int32_t after = stage ? stage->particles.GetParticleCount() : 0;
        // Walls and projectiles are kept out of the trace only; their death effects and explosion
        // still happen.
        if (trace && !(actor->flags & (ACTOR_FLAG_WALL | ACTOR_FLAG_PROJECTILE))) {
            const float* p = actor->transform.node.world_position;
            fprintf(trace, "kill %d at %.1f,%.1f time %u\n", actor->reference_number, (double)p[0], (double)p[1],
                    stage ? stage->GetTime() : 0u);
        }
        if (trace && !(actor->flags & (ACTOR_FLAG_WALL | ACTOR_FLAG_PROJECTILE)))
            fprintf(trace, "death %d mode %d particles %d\n", actor->reference_number, mode, (int)(after - before));
        // An actor without explosion damage is finished here, after its normal death effects.
        if (CombatAttributes::ExplosionDamage(actor) <= 0.0f) return;
        Actor* killer = actor->killer.Get();
        // The blast is credited to the killer only if that actor carries the friend-or-foe flag. A
        // killer that is already gone gives null from its handle, and the blast then has no owner.
        Actor* owner = killer && (killer->flags & ACTOR_FLAG_FRIEND_OR_FOE) ? killer : nullptr;
        float at[3];
        actor->GetWorldPosition(at);
        ParticleEffectLibrary::SpawnEffect(ParticleEffectLibrary::GetEffect("effects/explosion-generic-small.xml"), at,
                                           0.0f);
        ExplodeActor(CindervaleGameServices::GetShrapnelTypeHolder(), actor, GameCamera::Get(), owner);
    }
    // Null outside a run, which silences the "kill" and "death" lines but not the effects.
    FILE* trace = nullptr;
};
ScenarioListener s_listener;

// Frames in which each humanoid walked, recoiled, reacted to a hit or reloaded, and how its death
// went: printed under its line of the trace.
class HumanoidTally {
public:
    // Meant to be called once per step, after the animations have moved on, so that each counter
    // is a number of frames. The map entry is made on the first sight of a humanoid, which is why
    // Print stays silent for other actors.
    void Count(Stage* stage) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            HumanoidAnimationState* h = ActorRendererModelSkinnedHumanoid::StateOf(actor);
            if (!h) continue;
            Counts& c = counts_[actor->reference_number];
            // Squared speed in the plane, compared with 1 to save a root: velocity (0.6, 0.7)
            // gives 0.85 and does not count as walking, (0.8, 0.8) gives 1.28 and does.
            float v2 = actor->velocity[0] * actor->velocity[0] + actor->velocity[1] * actor->velocity[1];
            if (h->moving && h->walkWeight > 0.5f && v2 > 1.0f) ++c.walk;
            if (h->recoilPlaying) ++c.recoil;
            if (h->hitPlaying && actor->lifeState != 2) ++c.hit;
            if (h->reloadPlaying) ++c.reload;
            SkeletonAnimation* death = ActorRendererModelSkinnedHumanoid::ChosenDeathAnimation(actor);
            if (death && actor->lifeState == 2) c.death = death->name.Get();
            // These two are overwritten each frame, so they show the latest state and not a count.
            c.pool = h->bloodPoolSpilled;
            c.frozen = h->poseFrozen;
        }
    }
    void Print(Actor* actor, FILE* out) const {
        auto found = counts_.find(actor->reference_number);
        if (found == counts_.end()) return;
        const Counts& c = found->second;
        fprintf(out, "    humanoid walk %d recoil %d hit %d reload %d death %s pool %d frozen %d\n", c.walk, c.recoil,
                c.hit, c.reload, c.death.empty() ? "-" : c.death.c_str(), c.pool ? 1 : 0, c.frozen ? 1 : 0);
    }

private:
    struct Counts {
        int walk = 0, recoil = 0, hit = 0, reload = 0;
        std::string death;
        bool pool = false, frozen = false;
    };
    // Keyed by reference number and not by pointer, so a tally does not depend on the actor's
    // memory staying valid.
    std::map<int32_t, Counts> counts_;
};

// Actors that came and went since the previous frame (projectiles aside: they come and go by the
// hundred): "create REF TYPE at X,Y angle A hp H frame F" and "delete REF frame F", F the frame
// just stepped, so spacings finer than the 30-frame blocks can be read.
class LifeTally {
public:
    // Takes the actors already on the stage as the baseline; without it the first Print would
    // report all of them as created.
    void Start(Stage* stage) {
        live_.clear();
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (Counted(actor)) live_.insert(actor->reference_number);
        }
    }
    // Compares the actors alive now with those of the previous call and then keeps the new set.
    // Creations come in stage order, deletions in rising reference number. An actor that comes and
    // goes between two calls leaves no line.
    void Print(Stage* stage, int frame, FILE* out) {
        std::set<int32_t> now;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (!Counted(actor)) continue;
            now.insert(actor->reference_number);
            if (live_.count(actor->reference_number)) continue;
            const float* p = actor->transform.node.world_position;
            fprintf(out, "create %d %s at %.1f,%.1f angle %.4f hp %.2f frame %d\n", actor->reference_number,
                    actor->type->name.Get(), (double)p[0], (double)p[1], (double)actor->transform.node.GetAngle(),
                    (double)actor->hitPoints, frame);
        }
        for (int32_t ref : live_) {
            if (!now.count(ref)) fprintf(out, "delete %d frame %d\n", ref, frame);
        }
        // The current set becomes the baseline of the next frame; the old one is freed with the
        // local variable.
        live_.swap(now);
    }

private:
    static bool Counted(const Actor* actor) {
        // The type test also protects Print, which reads the type's name without a check. Grenades
        // carry no projectile flag, so they are recognised by their AI instead.
        if (!actor->type || (actor->flags & ACTOR_FLAG_PROJECTILE)) return false;
        return !dynamic_cast<ActorAIGrenade*>(actor->type->parameters.ai);
    }
    std::set<int32_t> live_;
};

// What the logic devices do, as it happens: each device's text when it changes ("text REF TEXT", the
// line break written as \n), and every command a signal sends, the sounds, effects and blasts and the
// objects a remover deletes, each line ending in "frame F".
FILE* s_logicTrace = nullptr;
// Set before the events and the update of each step, so callbacks that have no frame argument can
// still name the frame they happen in.
int s_logicFrame = 0;

// Writes to the shared trace without a null test, so it may be called only while a run has set it.
// Escaping the line breaks keeps one text on one trace line.
void TraceText(const char* text) {
    for (const char* c = text; c && *c; ++c) {
        if (*c == '\n')
            fputs("\\n", s_logicTrace);
        else
            fputc(*c, s_logicTrace);
    }
}

// Missing parts are filled in to keep the fields in place: a null sender or target prints as 0 and
// an empty value as "-", as in "command 12 -> 0 open - frame 45".
void TraceSignal(Actor* sender, StageObject* target, const char* name, const char* value) {
    if (!s_logicTrace) return;
    fprintf(s_logicTrace, "command %d -> %d %s %s frame %d\n", sender ? sender->reference_number : 0,
            target ? target->reference_number : 0, name ? name : "", value && *value ? value : "-", s_logicFrame);
}
void TraceBlast(Actor* source, const float at[3], float radius, float damage) {
    if (!s_logicTrace) return;
    fprintf(s_logicTrace, "explosion %d at %.1f,%.1f radius %.1f damage %.1f frame %d\n",
            source ? source->reference_number : 0, (double)at[0], (double)at[1], (double)radius, (double)damage,
            s_logicFrame);
}
void TraceEffect(Actor* source, const char* name, const float at[3]) {
    if (!s_logicTrace) return;
    fprintf(s_logicTrace, "effect %d %s at %.1f,%.1f frame %d\n", source ? source->reference_number : 0, name,
            (double)at[0], (double)at[1], s_logicFrame);
}
void TraceSound(Actor* source, const char* name, const float at[3], int kind) {
    if (!s_logicTrace) return;
    fprintf(s_logicTrace, "sound %d %s at %.1f,%.1f kind %d frame %d\n", source ? source->reference_number : 0, name,
            (double)at[0], (double)at[1], kind, s_logicFrame);
}
void TraceRemoved(Actor* source, StageObject* object) {
    if (!s_logicTrace) return;
    fprintf(s_logicTrace, "remove %d by %d frame %d\n", object ? object->reference_number : 0,
            source ? source->reference_number : 0, s_logicFrame);
}
// The four functions are matched by position to the watcher's members, so their order matters.
const LogicDeviceWatcher kLogicTraceWatcher = {TraceBlast, TraceEffect, TraceSound, TraceRemoved};

class LogicTextTally {
public:
    // The map starts each device with an empty string, so a device that has shown nothing prints
    // no line, while a text that is later cleared prints an empty one. Null and empty count as the
    // same text. The file passed in must be the shared trace, because TraceText writes the middle
    // of the line there.
    void Print(Stage* stage, FILE* out) {
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            LogicState* logic = ActorAIState::AsLogicState(actor->aiState);
            if (!logic) continue;
            std::string& last = texts_[actor->reference_number];
            const char* text = logic->statusText.Get();
            if (last == (text ? text : "")) continue;
            last = text ? text : "";
            fprintf(out, "text %d ", actor->reference_number);
            TraceText(text);
            fputc('\n', out);
        }
    }

private:
    std::map<int32_t, std::string> texts_;
};

// The most projectiles of each AI alive at once since the last trace line: a leak of bullets, or a
// shooter that never fires, shows here.
class ProjectileTally {
public:
    // Counts the projectiles alive in this frame for each AI, then raises the stored peak if the
    // frame beats it. Frames with 3, 7 and 5 bullets leave a peak of 7.
    void Count(Stage* stage) {
        std::map<std::string, int> live;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            const char* ai = ProjectileAIName(actor);
            if (ai) ++live[ai];
        }
        for (const auto& entry : live) {
            int& most = most_[entry.first];
            if (entry.second > most) most = entry.second;
        }
    }
    void Print(FILE* out) {
        if (most_.empty()) return;
        fprintf(out, "  projectiles");
        for (const auto& entry : most_) fprintf(out, " %s %d", entry.first.c_str(), entry.second);
        fprintf(out, "\n");
        // Each trace block starts from nothing, so a peak belongs to its own 30 frames and an AI
        // with no live projectiles drops out of the line.
        most_.clear();
    }

private:
    // Gives null for whatever should not be counted: actors without a type or AI, those in
    // lifeState 2, and those that are neither flagged as projectiles nor run by a grenade AI.
    static const char* ProjectileAIName(const Actor* actor) {
        if (!actor->type || !actor->type->parameters.ai || actor->lifeState == 2) return nullptr;
        ActorAI* ai = actor->type->parameters.ai;
        // Grenades and bolts roll and stick like bodies, so they carry no projectile flag.
        if (!(actor->flags & ACTOR_FLAG_PROJECTILE) && !dynamic_cast<ActorAIGrenade*>(ai)) return nullptr;
        return ai->name.Get();
    }
    std::map<std::string, int> most_;
};

// The object is made only when the name is free, so an AI registered earlier under that name stays
// in place and repeated calls do no harm.
void RegisterOnce(const char* name, ActorAI* (*make)()) {
    if (!ActorAI::FindByName(name)) ActorAI::Register(make());
}

}  // namespace

// The base class goes first and any state it made is kept; the test state only fills a gap. Update
// therefore checks the state's class before it drives the animations. An animation state is added
// only for actors drawn by the skinned humanoid renderer.
void TestCombatAI::CreateState(Actor* actor) {
    CindervaleActorAI::CreateState(actor);
    if (!actor->aiState) actor->aiState = new TestCombatState();
    AIHelpers::SetPathfindingSizeClass(actor, false);
    CindervaleAIState* s = actor->GetCindervaleState();
    if (s && !s->animationState && actor->type &&
        dynamic_cast<ActorRendererModelSkinnedHumanoid*>(actor->type->renderer))
        s->animationState = new HumanoidAnimationState();  // bound when the actor starts (OnGameStart)
}

void TestCombatAI::OnGameStart(Actor* actor) {
    CindervaleActorAI::OnGameStart(actor);
    if (HumanoidAnimationState* humanoid = ActorRendererModelSkinnedHumanoid::StateOf(actor))
        humanoid->Init(actor, 1.0f);
}

float TestCombatAI::TakeDamage(Actor* actor, Actor* attacker, int damageType, float amount) {
    // The base call may remove the actor, so it is fetched again through the handle before it is
    // touched. Only a survivor that really lost hit points plays the hit animation.
    ActorHandle self(actor);
    float dealt = CindervaleActorAI::TakeDamage(actor, attacker, damageType, amount);
    if ((actor = self.Get()) && dealt > 0.0f && actor->hitPoints > 0.0f)
        if (HumanoidAnimationState* humanoid = ActorRendererModelSkinnedHumanoid::StateOf(actor))
            humanoid->PlayHitAnimation();
    return dealt;
}

namespace {
// Starts the humanoid's animations for what its weapon and its legs did this step.
void DriveHumanoid(Actor* actor, TestCombatState* s, const ActorControls* controls, float dt) {
    HumanoidAnimationState* humanoid = ActorRendererModelSkinnedHumanoid::StateOf(actor);
    if (!humanoid) return;
    float x = controls->move[0], y = controls->move[1];
    // The limit applies to the squared length, so a move shorter than 0.01 counts as standing.
    humanoid->SetMovement(x * x + y * y > 0.0001f, x, y, dt);
    Weapon* weapon = actor->weapon;
    // Several shots within one step start a single recoil. The count is stored below even without
    // a weapon, so a weapon gained later does not recoil for old shots.
    if (weapon && s->shotCounter != s->shotsSeen) humanoid->PlayRecoilAnimation(weapon->parameters.shot_interval);
    s->shotsSeen = s->shotCounter;
    bool reloading = weapon && weapon->reloading;
    // Starts on the change from not reloading to reloading; without the stored flag the animation
    // would restart in every step of the reload.
    if (reloading && !s->reloadSeen) humanoid->PlayReloadAnimation(weapon->parameters.reload_time);
    s->reloadSeen = reloading;
    // Rises by the step time while there is a target and falls at the same rate without one, held
    // between 0 and 1. At 1/60 second a step, going from calm to fully alert takes about 60 steps.
    float alertness = s->combatAlertness + (actor->targetHandle.Get() ? dt : -dt);
    s->combatAlertness = alertness < 0.0f ? 0.0f : (alertness > 1.0f ? 1.0f : alertness);
}
}  // namespace

// Moves each animation on by the step and then has the renderer apply it. Actors without an
// animation state or a renderer are passed over, and a null stage does nothing.
void AnimateScenarioActors(Stage* stage, float dt) {
    for (int i = 0; stage && i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        CindervaleAIState* s = actor->GetCindervaleState();
        if (!s || !s->animationState || !actor->type || !actor->type->renderer) continue;
        actor->type->renderer->Update(actor, dt);
        actor->type->renderer->UpdateAnimation(actor);
    }
}

void TestCombatAI::Update(Actor* actor, ActorControls* controls, float dt) {
    ActorHandle self(actor);
    CindervaleActorAI::Update(actor, controls, dt);
    // The base update may have removed or killed the actor; the handle tells which, and nothing of
    // the old pointer is used before this test.
    if (!(actor = self.Get()) || actor->hitPoints <= 0.0f) return;
    CindervaleAIState* s = actor->GetCindervaleState();
    if (!s || s->stunned) return;
    Actor* target = actor->targetHandle.Get();
    // A target that died is let go before a new one is sought. Taking the candidate may be
    // declined, so the target is read back from the actor and not assumed, and the actor itself is
    // fetched again after these calls.
    if (!target || target->hitPoints <= 0.0f) {
        if (target) AIHelpers::ClearTarget(actor);
        Actor* candidate = FindTarget(actor, true, false, true, -1.0f);
        if (candidate) AIHelpers::TryTakeTarget(actor, candidate, true, 1);
        if (!(actor = self.Get())) return;
        target = actor->targetHandle.Get();
    }
    // Discards any movement the base update asked for, so an actor without a target, or one
    // already well placed, stands still.
    controls->move[0] = controls->move[1] = 0.0f;
    if (target) Engage(actor, s, target, controls, dt);
    // Comes last because the walking animation is chosen from the movement that Engage has just
    // written.
    if (TestCombatState* combat = dynamic_cast<TestCombatState*>(s)) DriveHumanoid(actor, combat, controls, dt);
}

// Has two independent halves: walking closer if the target is hidden or too far, and aiming if it
// is seen. An actor that sees a distant target does both, so it turns to the target while it
// walks.
void TestCombatAI::Engage(Actor* actor, CindervaleAIState* s, Actor* target, ActorControls* controls, float dt) {
    float p[3], t[3];
    actor->GetWorldPosition(p);
    target->GetWorldPosition(t);
    float dx = t[0] - p[0], dy = t[1] - p[1];
    const bool seen = CanSeeTarget(actor, target);
    // Shots lose their damage towards the end of their range: close in to 0.6 of it.
    const float range = actor->weapon ? actor->weapon->parameters.projectile_range : 200.0f;
    // Both sides are squared, which saves a root. With a range of 200 the limit is 120: a target
    // at distance 100 compares 10000 with 14400 and is in range.
    const bool inRange = dx * dx + dy * dy <= 0.6f * range * 0.6f * range;
    if (!seen || !inRange) {
        nArray<PathPoint> path;
        Stage* stage = actor->stage ? actor->stage : Stage::Get();
        if (stage && stage->pathfinder) {
            nArray<float> points;
            float from[2] = {p[0], p[1]}, to[2] = {t[0], t[1]};
            // The path comes back as a flat list of x and y values, which the loop joins in pairs;
            // its i + 1 test ignores a last value without a partner.
            stage->pathfinder->FindPath(from, to, s->pathfindingSizeClass, 64, true, &points);
            for (int i = 0; i + 1 < points.Count(); i += 2) path.Add(PathPoint{points[i], points[i + 1]});
        }
        // With no pathfinder or no route the actor heads straight for the target, so FollowPath
        // gets at least one point.
        if (path.IsEmpty()) path.Add(PathPoint{t[0], t[1]});
        float move[2];
        FollowPath(actor, &path, move, true, 0.5f, 60.0f, 0.0f);
        const float* separation = UpdateSeparation(actor, dt);
        const float* fire = UpdateFireAvoidance(actor, dt);
        // The way along the path, the distance kept from others and the avoidance of fire are
        // simply added, so the sum can be longer than any one of them.
        controls->move[0] = move[0] + separation[0] + fire[0];
        controls->move[1] = move[1] + separation[1] + fire[1];
    }
    if (seen) {
        TurnTowardsTarget(actor, dt);
        // Out of range the actor has turned and keeps the movement set above, but leaves the
        // trigger alone.
        if (!inRange) return;
        // Pulled and released in turn, so semi-automatic weapons fire too.
        s->firing = s->firing ? 0 : 1;
        if (actor->weapon && s->firing) controls->actionBits |= ACTOR_ACTION_FIRE;
        // Asked for in the same step in which the weapon is found empty, whether or not the
        // trigger is pulled in it.
        if (actor->weapon && actor->weapon->IsEmpty()) controls->actionBits |= ACTOR_ACTION_RELOAD;
    } else {
        // A hidden target gives nothing to aim at, so the actor faces the way it walks.
        TurnTowardsDirection(actor, controls->move, 0.0f, dt);
    }
}

void TestTargetAI::CreateState(Actor* actor) {
    CindervaleActorAI::CreateState(actor);
    if (!actor->aiState) actor->aiState = new CindervaleAIState();
}

// Called at start-up and again by every run, so the names may already be there; RegisterOnce skips
// those. It also installs the listener, which each run removes at its end.
void RegisterScenarioPrototypes() {
    ActorAI::RegisterBuiltIns();
    // The real behaviours first: the placeholders below only fill the names still missing.
    RegisterSceneryAIs();
    RegisterBehaviourAIs();
    RegisterOnce("Bullet", []() -> ActorAI* { return new ActorAIBullet(); });
    RegisterOnce("TestCombat", []() -> ActorAI* { return new TestCombatAI(); });
    RegisterOnce("TestTarget", []() -> ActorAI* { return new TestTargetAI(); });
    g_mirefallow_listener = &s_listener;
}

void UninstallScenarioListener() {
    // The test leaves alone a listener that someone else has installed since.
    if (g_mirefallow_listener == &s_listener) g_mirefallow_listener = nullptr;
}

void MarkAsPlayer(Actor* actor) {
    CindervaleAIState* state = actor ? actor->GetCindervaleState() : nullptr;
    // A null actor or one without this kind of state is ignored, so a stage without a player can
    // still be run.
    if (state) state->player = ScenarioPlayerRecord();
}

// Reads one event from text whose layout depends on the kind. Each format ends in %n, which stores
// how far the scan got and is not counted in the return value; the event is refused unless that
// point is the end of the text. The widths of 127 leave room for the closing zero in the 128-byte
// buffers. IDs before a colon may hold spaces, the last word may not.
bool ParseScenarioEvent(ScenarioEvent::Kind kind, const char* text, ScenarioEvent* out) {
    if (!text || !out) return false;
    char first[128] = {0}, second[128] = {0}, value[128] = {0};
    int frame = 0, used = 0;
    ScenarioEvent event{0, kind, "", "", 0.0f, 0.0f, 0.0f, "", 0, 0.0f};
    if (kind == ScenarioEvent::USE) {
        // "120:player:door1" gives frame 120, actor "player" and target "door1". With "door 1" the
        // scan stops at the space, so the text is not used up and the event is refused.
        if (sscanf(text, "%d:%127[^:]:%127s%n", &frame, first, second, &used) != 3 || text[used] != '\0') return false;
        event.target = second;
    } else if (kind == ScenarioEvent::MOVE) {
        // The scan accepts words such as "nan" and "inf" as numbers, so the values are tested to
        // be finite before they can reach an actor's position.
        if (sscanf(text, "%d:%127[^:]:%f,%f%n", &frame, first, &event.x, &event.y, &used) != 4 || text[used] != '\0' ||
            !std::isfinite(event.x) || !std::isfinite(event.y))
            return false;
    } else if (kind == ScenarioEvent::NOISE) {
        // A noise belongs to a place and not to an actor, so the event's actor stays empty.
        if (sscanf(text, "%d:%f,%f:%f%n", &frame, &event.x, &event.y, &event.loudness, &used) != 4 ||
            text[used] != '\0' || !std::isfinite(event.x) || !std::isfinite(event.y) || !std::isfinite(event.loudness))
            return false;
    } else if (kind == ScenarioEvent::COMMAND) {
        // The value is the rest of the text and may hold colons itself: "30:gate:set:a:b" sends
        // the value "a:b".
        if (sscanf(text, "%d:%127[^:]:%127[^:]:%127s%n", &frame, first, second, value, &used) != 4 ||
            text[used] != '\0')
            return false;
        event.target = second;
        event.value = value;
    } else if (kind == ScenarioEvent::DAMAGE) {
        if (sscanf(text, "%d:%127[^:]:%d:%f%n", &frame, first, &event.damageKind, &event.amount, &used) != 4 ||
            text[used] != '\0' || event.damageKind < 0 || event.damageKind > 63 || !std::isfinite(event.amount))
            return false;
    } else {
        // HACK and DELETE: "F:ID".
        if (sscanf(text, "%d:%127s%n", &frame, first, &used) != 2 || text[used] != '\0' || strchr(first, ':'))
            return false;
    }
    event.frame = frame;
    event.actor = first;
    *out = event;
    // Runs count their frames from 1, so an earlier frame would not come up. The output is already
    // filled at this point, and the caller must go by the return value.
    return frame >= 1;
}

namespace {
// An explosion's sound event: every combat actor within 16 cells hears it, with the unit direction
// to walk toward it.
void MakeNoise(Stage* stage, const ScenarioEvent& e) {
    // Static to keep the large array off the stack, so this function must not be entered again
    // while the query result is in use. The pointers are turned into handles before any hearer is
    // called.
    static Actor* found[Stage::kQueryCapacity];
    const float at[3] = {e.x, e.y, 0.0f};
    // The radius is in world units: with cells of 32 it is 512.
    const int count = stage->QueryActorsInRadius(found, e.x, e.y, 16.0f * (float)stage->cell_size);
    std::vector<ActorHandle> hearers;
    for (int i = 0; i < count; ++i) hearers.push_back(ActorHandle(found[i]));
    // A hearer may remove others (a bird's flock): each is asked only while it lives.
    for (ActorHandle& handle : hearers) {
        Actor* actor = handle.Get();
        CindervaleActorAI* ai = actor ? dynamic_cast<CindervaleActorAI*>(actor->parameters.ai) : nullptr;
        if (!ai) continue;
        const float dx = e.x - actor->transform.node.world_position[0];
        const float dy = e.y - actor->transform.node.world_position[1];
        const float length = sqrtf(dx * dx + dy * dy);
        // An actor exactly on the spot has length 0 and gets a zero direction instead of a
        // division by zero. An offset of (3, 4) has length 5 and gives (0.6, 0.8).
        const float direction[2] = {length > 0.0f ? dx / length : 0.0f, length > 0.0f ? dy / length : 0.0f};
        ai->OnSoundHeard(actor, 1, at, direction, false, e.loudness);
    }
}

// Goes through the whole list every frame, so the events need no sorting; those of the same frame
// run in list order. The actor is looked up anew for each event, so one deleted earlier is
// reported as missing instead of being used.
void ApplyScenarioEvents(Stage* stage, int frame, const std::vector<ScenarioEvent>* events, FILE* out) {
    if (!events) return;
    for (const ScenarioEvent& e : *events) {
        if (e.frame != frame) continue;
        // Handled before the lookup because a noise names no actor.
        if (e.kind == ScenarioEvent::NOISE) {
            MakeNoise(stage, e);
            fprintf(out, "frame %d: noise at %.1f,%.1f loudness %.2f\n", frame, (double)e.x, (double)e.y,
                    (double)e.loudness);
            continue;
        }
        Actor* actor = stage->GetActorById(e.actor.c_str());
        if (!actor) {
            fprintf(out, "frame %d: no actor '%s'\n", frame, e.actor.c_str());
            continue;
        }
        if (e.kind == ScenarioEvent::HACK) {
            // Printed before the command is sent, so the trace lines it sets off follow their
            // cause.
            fprintf(out, "frame %d: %s hacked\n", frame, e.actor.c_str());
            stage->SendActorCommand(actor, "hack", 0.0f);
            continue;
        }
        if (e.kind == ScenarioEvent::COMMAND) {
            fprintf(out, "frame %d: %s gets command %s %s\n", frame, e.actor.c_str(), e.target.c_str(),
                    e.value.c_str());
            // Goes straight to the actor's AI without passing through the signal code, so an actor
            // without an AI gets the trace line and nothing else.
            if (actor->parameters.ai) actor->parameters.ai->OnCommand(actor, e.target.c_str(), e.value.c_str());
            continue;
        }
        if (e.kind == ScenarioEvent::DAMAGE) {
            fprintf(out, "frame %d: %s takes damage %d %.2f\n", frame, e.actor.c_str(), e.damageKind, (double)e.amount);
            // There is no attacker, so the damage is credited to nobody.
            stage->DealDamage(nullptr, actor, e.damageKind, e.amount);
            continue;
        }
        if (e.kind == ScenarioEvent::DELETE) {
            fprintf(out, "frame %d: %s deleted\n", frame, e.actor.c_str());
            stage->DeleteStageObject(actor);
            continue;
        }
        if (e.kind == ScenarioEvent::MOVE) {
            // Only x and y come from the event; height, angle and scale stay as they were.
            const float to[3] = {e.x, e.y, actor->transform.node.position[2]};
            stage->SetObjectTransform(actor, to, actor->transform.node.GetAngle(), actor->transform.node.scale);
            fprintf(out, "frame %d: %s moved to %.1f,%.1f\n", frame, e.actor.c_str(), (double)e.x, (double)e.y);
            continue;
        }
        // Only USE events get this far. It is the used actor's AI that acts, so the target needs
        // one, with the event's actor passed as the user.
        Actor* target = stage->GetActorById(e.target.c_str());
        if (!target || !target->parameters.ai) {
            fprintf(out, "frame %d: no actor '%s' to use\n", frame, e.target.c_str());
            continue;
        }
        fprintf(out, "frame %d: %s uses %s\n", frame, e.actor.c_str(), e.target.c_str());
        target->parameters.ai->OnUsedByActor(target, actor);
    }
}
}  // namespace

// Returns 0 after a finished run and 1 if the stage can't be loaded. Both ways go through the same
// clean-up at the end. The caller owns the output file, the hooks and the events; hooks and events
// may be null.
int RunCombatScenario(const std::string& stageFile, uint32_t seed, int frames, FILE* out,
                      const ScenarioGameHooks* hooks, const std::vector<ScenarioEvent>* events) {
    ActorType::InstallResourceHooks();
    // Seeded before the stage is built, so random choices made with rand during loading repeat as
    // well.
    srand(seed);
    CindervaleGameServices::Reset();
    RegisterScenarioPrototypes();
    // Loaded ahead of the stage because the listener needs this type as soon as an actor explodes.
    LoadShrapnelActorType(CindervaleGameServices::GetShrapnelTypeHolder());
    Stage::Construct();
    Stage* stage = Stage::Get();
    int result = 0;
    // Declared outside the branch because it must outlive the stage whose pathfinder uses it;
    // after a failed load it stays null and the delete does nothing.
    Pathfinding::EdgeValidator* validator = nullptr;
    if (!stage->Load(stageFile.c_str())) {
        fprintf(stderr, "vqstage: can't load %s\n", stageFile.c_str());
        result = 1;
    } else {
        stage->active = true;
        // The whole arena stays in view, so that the enemies may see the player.
        float eye[3] = {stage->world_width * 0.5f, stage->world_height * 0.5f, -1400.0f};
        float centre[3] = {stage->world_width * 0.5f, stage->world_height * 0.5f, 0.0f};
        float up[3] = {0.0f, -1.0f, 0.0f};
        stage->view_camera.LookAt(eye, centre, up);
        stage->view_camera.UpdateViewMatrix();
        validator = new CindervaleEdgeValidator(stage, 1);
        stage->pathfinder = new Pathfinding::Pathfinder();
        stage->pathfinder->SetEdgeValidator(validator);
        stage->pathfinder->Build(stage);
        Actor* player = stage->GetActorById("player");
        // The player record and the hooks are in place before StartGame, so the actors start with
        // them. If no actor is called "player", the hook receives null.
        MarkAsPlayer(player);
        if (hooks && hooks->install) hooks->install(stage, player);
        stage->StartGame();
        // The traces are connected after StartGame, so what happens while the actors start is not
        // written.
        s_listener.trace = out;
        s_logicTrace = out;
        ActorAILogicComponent::SetSignalWatcher(TraceSignal);
        SetLogicDeviceWatcher(&kLogicTraceWatcher);
        LogicTextTally texts;
        fprintf(out, "scenario %s seed %u actors %d\n", stageFile.c_str(), seed, stage->GetNumberOfActors());
        GameCamera* camera = GameCamera::Get();
        HumanoidTally tally;
        ProjectileTally projectiles;
        LifeTally lives;
        lives.Start(stage);
        for (int frame = 1; frame <= frames; ++frame) {
            for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
                // Nothing is drawn in a run, so each actor is marked as just seen and awake by
                // hand. This is repeated every step to include actors created in the last one.
                actor->lastVisibleTime = (int32_t)stage->GetTime();
                actor->awake = true;
            }
            s_logicFrame = frame;
            // Applied before the update so that an event already takes effect in the step whose
            // number it carries.
            ApplyScenarioEvents(stage, frame, events, out);
            stage->Update(1.0f / 60.0f);
            texts.Print(stage, out);
            if (hooks && hooks->frame) hooks->frame(stage, 1.0f / 60.0f);
            if (camera) camera->UpdateEffects(1.0f / 60.0f);
            AnimateScenarioActors(stage, 1.0f / 60.0f);
            // Counted after the animations have moved, so the tallies see the state at the end of
            // this step.
            tally.Count(stage);
            projectiles.Count(stage);
            lives.Print(stage, frame, out);
            // The full listing comes every half second of game time. A run of 100 frames lists at
            // 30, 60 and 90; the last ten add only the lines written as things happen.
            if (frame % 30 != 0) continue;
            fprintf(out, "frame %d time %u\n", frame, stage->GetTime());
            projectiles.Print(out);
            for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
                // Grenades lack the projectile flag, so they are listed here although LifeTally
                // leaves them out.
                if (!actor->type || (actor->flags & ACTOR_FLAG_PROJECTILE)) continue;
                CindervaleAIState* s = actor->GetCindervaleState();
                Actor* target = actor->targetHandle.Get();
                const float* p = actor->transform.node.world_position;
                AIAction* top = AIActionStack::Top(actor);
                // An action without a name prints like no action, so the field is not left empty.
                const char* action = top && *top->GetName() ? top->GetName() : "-";
                fprintf(out, "  %d %s at %.1f,%.1f hp %.2f target %d shots %d action %s flags 0x%x angle %.4f\n",
                        actor->reference_number, actor->type->name.Get(), (double)p[0], (double)p[1],
                        (double)actor->hitPoints, target ? target->reference_number : 0, s ? s->shotCounter : 0, action,
                        actor->flags, (double)actor->transform.node.GetAngle());
                // From here on each test gives a state only if the actor has that kind, so the
                // indented lines appear just for the devices they describe.
                if (LogicState* logic = ActorAIState::AsLogicState(actor->aiState))
                    fprintf(out, "    signals %d\n", logic->signalsSent);
                if (DoorState* door = ActorAIState::AsDoorState(actor->aiState))
                    fprintf(out, "    door open %d amount %.4f\n", door->open, (double)door->amount);
                if (GeneratorState* g = ActorAIState::AsGeneratorState(actor->aiState))
                    fprintf(out, "    generator living %d total %d\n", g->living_spawns, g->total_spawns);
                if (LaserBarrierState* barrier = ActorAIState::AsLaserBarrierState(actor->aiState))
                    fprintf(out, "    barrier beams %d\n", barrier->beams.Count());
                if (FireState* patch = ActorAIState::AsFireState(actor->aiState))
                    fprintf(out, "    patch gas %d lifetime %.2f\n", patch->gas, (double)patch->lifetime);
                if (CollectibleState* item = CollectibleState::Of(actor))
                    fprintf(out, "    collectible active %d attracted %d permanent %d lifetime %.2f\n",
                            item->active ? 1 : 0, item->attracted ? 1 : 0, item->permanent ? 1 : 0,
                            (double)item->lifetime);
                if (LootableState* box = ActorAIState::AsLootableState(actor->aiState))
                    fprintf(out, "    lootable used %d idle %d progress %.2f glow %.2f\n", box->looted, box->closing,
                            (double)box->progress, (double)actor->modelInstance.add_colour[0]);
                tally.Print(actor, out);
            }
        }
    }
    // The traces and watchers are cut off before the stage is destroyed, so its clean-up writes
    // nothing to the output and no callback keeps a file the caller may close.
    s_listener.trace = nullptr;
    s_logicTrace = nullptr;
    ActorAILogicComponent::SetSignalWatcher(nullptr);
    SetLogicDeviceWatcher(nullptr);
    // Called after a failed load as well, where install did not run, so the hook must cope with
    // having nothing to undo.
    if (hooks && hooks->uninstall) hooks->uninstall();
    // The stage goes before the validator, as its pathfinder holds a pointer to it.
    Stage::Destroy();
    delete validator;
    UninstallScenarioListener();
    return result;
}

namespace {
// The caches live for the whole process; they are freed at its exit.
void StopHeadlessCombatWorld() {
    // Users go before what they use: the stage with its actors first, then the types, and the AIs
    // only after the actor types that point to them. The file system closes last.
    Stage::Destroy();
    StageObjectPools::Free();
    ActorType::DeleteAll();
    WeaponType::DeleteAll();
    EnhancementManager::ClearCatalogue();
    PhysicsMaterial::DeleteAll();
    FriendGroup::DeleteAll();
    UninstallScenarioListener();
    ActorAI::DeleteAll();
    GroundTileType::FreeAll();
    VQFileSystem::Shutdown();
}
}  // namespace

// Prepares the process once. The static is 0 before the first call, 1 when all is ready and -1 if
// the attempt failed, so later calls return the first result without trying again, even for
// another data folder.
bool StartHeadlessCombatWorld(const std::string& dataDir) {
    static int started = 0;
    if (started) return started > 0;
    // Marked as failed in advance, so the early return below needs no extra step.
    started = -1;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    VQI_GetConsole()->Start(nullptr);
    if (!VQFileSystem::Initialize(dataDir.c_str())) return false;
    VQ_FileSystem_AddSearchPath("res://", 0);
    RegisterScenarioPrototypes();
    // Fills names that are still free with a plain ActorAI, so those registered just above keep
    // their real behaviour.
    for (const char* name : {"Bullet", "Grenade"}) {
        if (!ActorAI::FindByName(name)) ActorAI::Register(new ActorAI(name));
    }
    FriendGroup::LoadAll();
    PhysicsMaterial::LoadAll();
    StageObjectPools::Init();
    ActorType::InstallResourceHooks();
    // Registered only once everything is loaded, and once per process because of the static above.
    atexit(StopHeadlessCombatWorld);
    started = 1;
    return true;
}
