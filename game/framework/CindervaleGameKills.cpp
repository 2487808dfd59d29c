// What an actor's life runs through in the rules: the bookkeeping of every kill (statistics, a
// player's death and the message to the mission-over screen, enemies noticing a death, exploding
// actors, gibs and death noises), the sound events enemies hear, the boss bar's list, the reload
// hooks, damage by actor class and the developer god mode. Main thread only.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "actors/AIHelpers.h"
#include "actors/MissionRules.h"
#include "actors/Actor.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatAttributes.h"
#include "actors/Explosions.h"
#include "actors/NavigationGrid.h"
#include "actors/Weapon.h"
#include "audio/AudioManager.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "framework/CindervaleGame.h"
#include "framework/CombatRulesCalls.h"
#include "particles/GibParticles.h"
#include "player/ActorAIPlayerControlled.h"
#include "stage/GameCamera.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"

namespace {

const float kPi = 3.14159265f;
// Neither a projectile nor a melee hit, so ModifyDamage lets such damage through before its wobble
// and hit flash steps.
const int kDamageMisc = 12;
// Hearers of a sound are looked for within 16 cells.
const float kHearingCells = 16.0f;
// Measured along the path around walls, unlike the straight 16-cell search for hearers. With
// 60-unit cells an actor 900 units away in a straight line is found (limit 960) and still hears
// over a path of up to 1500.
const float kSoundRadiusCells = 25.0f;
// Pending sound events beyond this are dropped (with one report): the queue is emptied every
// frame, so only a runaway source reaches it.
const int kMaximumPendingSoundEvents = 1024;
// A bound far beyond any stage keeps the flood's integer costs meaningful for absurd radii.
const float kMaximumFloodCost = 1.0e9f;

bool Has(const Actor* actor, uint32_t flag) { return actor && (actor->flags & flag) != 0; }
// A serial number of 0 marks an actor that is no longer in use; the pointer itself must still be
// readable.
bool InUse(const Actor* actor) { return actor && actor->serial_number != 0; }
bool InUseAndAlive(const Actor* actor) { return InUse(actor) && actor->hitPoints > 0.0f; }
// The stage stored in the actor wins over the current one. The result can still be null when
// neither exists, so callers test it.
Stage* StageOf(const Actor* actor) { return actor && actor->stage ? actor->stage : Stage::Get(); }
// The 60-unit fallback also covers a size of 0 or less, which keeps every distance derived from
// the cell above 0.
float CellSize(const Stage* stage) { return stage && stage->cell_size > 0 ? (float)stage->cell_size : 60.0f; }
bool Finite3(const float p[3]) { return isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2]); }

// A missing actor or an unset group counts as no friend, so each caller must decide what that
// answer means for it.
bool IsFriendOfGroup(const Actor* actor, const FriendGroupRef& group) {
    return actor && group.group && actor->parameters.friend_group.IsFriendOf(group);
}
bool IsPlayerActor(const Actor* actor) {
    CindervaleAIState* s = actor ? actor->GetCindervaleState() : nullptr;
    return s && s->player;
}
// The actor must not be null here; a missing key table or key reads as false.
bool KeyBoolean(const Actor* actor, const char* name) {
    return actor->key_values && actor->key_values->GetBoolean(name, false);
}
// Never returns null, so callers may read the first character to test for an empty value.
const char* KeyText(const Actor* actor, const char* name) {
    const char* text = actor->key_values ? actor->key_values->GetString(name, nullptr) : nullptr;
    return text ? text : "";
}
// Null for an actor whose AI is of another type; such actors are skipped as hearers.
CindervaleActorAI* CombatAIOf(const Actor* actor) {
    return actor ? dynamic_cast<CindervaleActorAI*>(actor->parameters.ai) : nullptr;
}

// The bad-input reports, one bit each.
enum : uint32_t {
    // ReportBadInputOnce stores these bits in reported_inputs_, so each must stay a distinct power
    // of two. Two reports sharing a bit would silence one another.
    kReportDeletedKill = 1u << 0,
    kReportSoundPosition = 1u << 1,
    kReportSoundQueue = 1u << 2,
    kReportBadEvent = 1u << 3,
    kReportNoPathfinder = 1u << 4,
    kReportBossHealth = 1u << 5,
};

// The random start of a sound event's timer, in [-0.1, 0.1).
float RandomSoundTimer() { return (float)((double)rand() / 2147483648.0) * 0.2f - 0.1f; }

void SetGlowBlack(ModelInstance* instance) {
    instance->glow_colour[0] = instance->glow_colour[1] = instance->glow_colour[2] = 0.0f;
    instance->glow_colour[3] = 1.0f;
}

// B hears an ally's death (kind 6) at the dead actor's position.
void HearDeath(Actor* hearer, Actor* dead, const float direction[2], bool sighting) {
    CindervaleActorAI* ai = CombatAIOf(hearer);
    if (!ai) return;
    float at[3];
    dead->GetWorldPosition(at);
    ai->OnSoundHeard(hearer, 6, at, direction, sighting, 1.0f);
}

}  // namespace

// Remembers the bit before logging, so a condition met on every frame writes one line per game
// object. The text goes through "%s" and may therefore contain percent signs.
void CindervaleGame::ReportBadInputOnce(uint32_t bit, const char* text) {
    if (reported_inputs_ & bit) return;
    reported_inputs_ |= bit;
    VQ_Log(1, "%s", text);
}

// ---- Kills ----

void CindervaleGame::OnActorKilled(Actor* actor) {
    // The steps below call into systems that may delete the dead actor. The local pointer is
    // therefore read again from the handle after such calls, and the rest of the sequence is
    // abandoned once it comes back null. A new step that can delete actors needs the same check
    // after it.
    if (!InUse(actor)) {
        ReportBadInputOnce(kReportDeletedKill,
                           "CindervaleGame::OnActorKilled: the actor is no longer in use; the kill is ignored.");
        return;
    }
    ActorHandle self(actor);
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    // An actor without death settings of its own borrows the pointer from its type's attributes;
    // this has to happen before the explosion and gib steps further down.
    if (attributes && !attributes->death_settings) {
        const CindervaleActorAttributesData* typeAttributes = CindervaleActorAttributesData::OfType(actor->type);
        if (typeAttributes) attributes->death_settings = typeAttributes->death_settings;
    }
    ActorAIPlayerControlled::TraceKill(actor);
    MissionRules::RecordActorDeath(actor);
    if (!(actor = self.Get())) return;
    if (CombatAttributes::IsBoss(actor) && !IsAutoTestRunWithoutFlag()) ChangeStatistic("bosses_killed", 1);
    // Removes any glow from the body and its props. Props carry the colour twice, in their model
    // instance and in their own glowColour, so both are set.
    SetGlowBlack(&actor->modelInstance);
    for (int i = 0; i < actor->props.Count(); ++i) {
        if (!actor->props[i]) continue;
        SetGlowBlack(&actor->props[i]->modelInstance);
        actor->props[i]->glowColour[0] = actor->props[i]->glowColour[1] = actor->props[i]->glowColour[2] = 0.0f;
        actor->props[i]->glowColour[3] = 1.0f;
    }
    if (Has(actor, ACTOR_FLAG_FRIEND_OR_FOE)) {
        // A player's death takes its own path and ends here: no enemy count, no alert to nearby
        // enemies, no explosion and no kill effects for the attacker.
        if (IsPlayerActor(actor)) {
            OnPlayerActorKilled(actor);
            return;
        }
        CountEnemyKill(actor);
        if (!(actor = self.Get())) return;
    }
    AlertNearbyEnemiesOfDeath(actor);
    if (!(actor = self.Get())) return;
    // Stays null for an actor without attributes or when the attacker no longer exists.
    Actor* lastAttacker = attributes ? attributes->last_attacker.attacker.Get() : nullptr;
    if (CombatAttributes::ExplosionRange(actor) > 0.0f) {
        float at[3];
        actor->GetWorldPosition(at);
        ParticleEffectLibrary::SpawnEffect(ParticleEffectLibrary::GetEffect("effects/explosion-generic-small.xml"), at,
                                           0.0f);
        // Only a friend-or-foe attacker is credited with the explosion; a death caused by
        // something else passes null.
        Actor* responsible = Has(lastAttacker, ACTOR_FLAG_FRIEND_OR_FOE) ? lastAttacker : nullptr;
        ExplodeActor(CindervaleGameServices::GetShrapnelTypeHolder(), actor, GameCamera::Get(), responsible);
        if (!(actor = self.Get())) return;
        // Kinds 5 and 1 share the explosion volume, but only kind 1 is boosted for hearers in
        // sight and can stun.
        AddSoundEvent(actor, KeyBoolean(actor, "flame_explosion") ? 5 : 1);
        // The explosion may have deleted the attacker, so the pointer taken before it must not be
        // used any longer.
        lastAttacker = attributes->last_attacker.attacker.Get();
    }
    // Kill effects need a friend-or-foe on both sides; a destroyed crate or wall gives its
    // attacker nothing.
    if (Has(actor, ACTOR_FLAG_FRIEND_OR_FOE) && Has(lastAttacker, ACTOR_FLAG_FRIEND_OR_FOE)) {
        EnhancementManager::ApplyKillEffects(lastAttacker, actor);
        if (!(actor = self.Get())) return;
    }
    // Projectiles leave no gibs. The gib result is kept because the death sound is told whether
    // the body was fully gibbed.
    if (!Has(actor, ACTOR_FLAG_PROJECTILE)) {
        const bool gibbed = GibSystem::Get()->SpawnDeathEffects(actor) == GIBS_FULL;
        if (!(actor = self.Get())) return;
        if (Has(actor, ACTOR_FLAG_FRIEND_OR_FOE)) SoundDefinitions::PlayDeathSound(actor, gibbed);
        if (!(actor = self.Get())) return;
    }
    if (Has(actor, ACTOR_FLAG_WALL)) AddSoundEvent(actor, 7);
}

// Records the death on the owning player, spawns the gibs, applies the enhancements' death
// handling and, once no player is left alive, tells the mission-over screen who the killer was.
void CindervaleGame::OnPlayerActorKilled(Actor* actor) {
    ActorHandle self(actor);
    for (int i = 0; i < players.Count(); ++i) {
        CindervalePlayer* player = players[i];
        if (!player || player->GetActor() != actor) continue;
        player->dead_time = 0.0f;
        // The position is stored before OnDeath and before the gibs, while the actor is certain to
        // exist.
        actor->GetWorldPosition(player->death_position);
        player->OnDeath();
        break;
    }
    if (!(actor = self.Get())) return;
    GibSystem::Get()->SpawnDeathEffects(actor);
    if (!(actor = self.Get())) return;
    EnhancementManager::OnPlayerDeath(actor);
    if (!(actor = self.Get())) return;
    // With two players the first death stops here because the other still lives; the second one
    // goes on to send the killer.
    for (int i = 0; i < players.Count(); ++i) {
        if (players[i] && InUseAndAlive(players[i]->GetActor())) return;
    }
    CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
    Actor* killer = attributes ? attributes->last_attacker.attacker.Get() : nullptr;
    if (killer && killer->type) {
        char itself[16];
        // "1" means that the player's actor is its own last attacker, "0" that somebody else is.
        // Without a known killer both texts are empty.
        snprintf(itself, sizeof itself, "%d", killer == actor ? 1 : 0);
        MissionOverScreen::SendKiller(killer->type->name.Get(), itself);
    } else {
        MissionOverScreen::SendKiller("", "");
    }
}

// Handles the statistic and the mission rules for a friend-or-foe that is not a player. The
// mission rules may delete the actor, so the caller checks its handle afterwards.
void CindervaleGame::CountEnemyKill(Actor* actor) {
    CindervaleAIState* s = actor->GetCindervaleState();
    const bool civilian = s && s->isCivilian;
    // Civilians, actors flagged as killed at the start and actors outside the enemies' side count
    // neither for the statistic nor for the mission rules. An automatic test run skips only the
    // statistic.
    if (!civilian && !KeyBoolean(actor, "killed_at_start") && IsFriendOfGroup(actor, enemies_group)) {
        if (!IsAutoTestRunWithoutFlag()) ChangeStatistic("enemies_killed", 1);
        MissionRules::OnActorDied(actor);
    }
    // The last boss of a fight with several bosses takes the music with it.
    if (*KeyText(actor, "boss_id") && boss_ids.Count() == 0 && boss_entries.Count() >= 2) AudioManager::StopMusic(2.0f);
}

// Tells friend-or-foe actors outside the players' side about a death nearby. A projectile must be
// seen from under 4 cells; a body is noticed under 2.5 cells by a short walking path, and beyond
// that by sight.
void CindervaleGame::AlertNearbyEnemiesOfDeath(Actor* dead) {
    Stage* stage = StageOf(dead);
    if (!stage || !players_group.group) return;
    const float cell = CellSize(stage);
    float at[3];
    dead->GetWorldPosition(at);
    if (!Finite3(at)) return;
    const bool projectile = Has(dead, ACTOR_FLAG_PROJECTILE);
    // Only projectiles fired by the players' side give themselves away; an unknown shooter counts
    // as not theirs.
    if (projectile && !IsFriendOfGroup(AIHelpers::GetResponsibleActor(dead), players_group)) return;
    if (!projectile && !Has(dead, ACTOR_FLAG_FRIEND_OR_FOE)) return;
    std::vector<Actor*> found(Stage::kQueryCapacity);
    int count =
        stage->QueryActorsInRadiusNotInFriendGroup(found.data(), &players_group, at[0], at[1], kHearingCells * cell);
    // The hearing hooks may delete actors: everything is held by handle across them.
    nArray<ActorHandle> hearers;
    for (int i = 0; i < count; ++i) hearers.Add(ActorHandle(found[i]));
    ActorHandle self(dead);
    for (int i = 0; i < hearers.Count(); ++i) {
        // An earlier hearer's reaction may have removed this one or the dead actor. The first is
        // skipped, the second ends the whole alert.
        Actor* b = hearers[i].Get();
        if (!(dead = self.Get())) return;
        if (!b || b == dead || !Has(b, ACTOR_FLAG_FRIEND_OR_FOE)) continue;
        float p[3];
        b->GetWorldPosition(p);
        // Points from the hearer to the dead actor and is scaled to length 1; at distance 0 it
        // stays zero instead of dividing by 0.
        float d[2] = {at[0] - p[0], at[1] - p[1]};
        const float distance = sqrtf(d[0] * d[0] + d[1] * d[1]);
        if (distance > 0.0f) d[0] /= distance, d[1] /= distance;
        if (projectile) {
            if (distance < 4.0f * cell && CindervaleActorAI::CanSeeActor(b, dead, true, false, 32, -1.0f))
                HearDeath(b, dead, d, false);
            continue;
        }
        const bool seen = CindervaleActorAI::CanSeeActor(b, dead, true, false, 32, -1.0f);
        // With 60-unit cells, a body 100 units away behind a wall with a 140-unit way round is
        // noticed, even unseen. With a 170-unit way round it passes the search's 180 bound but
        // fails the 150 limit.
        if (distance < 2.5f * cell) {
            CindervaleAIState* bs = b->GetCindervaleState();
            float pathLength = 0.0f, direction[2] = {0.0f, 0.0f};
            const float from[2] = {p[0], p[1]}, to[2] = {at[0], at[1]};
            // The search's bound counts whole cells and stops below it: 3 lets a 2.5-cell path through.
            if (stage->pathfinder &&
                stage->pathfinder->GetPathDistance(from, to, bs ? bs->pathfindingSizeClass : 1, &pathLength, direction,
                                                   3.0f * cell) &&
                pathLength <= 2.5f * cell)
                HearDeath(b, dead, direction, seen);
        } else if (CindervaleActorAI::CanSeeActor(b, dead, true, false, 32, kPi)) {
            HearDeath(b, dead, d, seen);
        }
    }
}

// ---- Sound events ----

void CindervaleGame::AddSoundEvent(Actor* actor, int kind) {
    if (!InUse(actor)) return;
    // The kind decides the volume and, for kind 4, also the place. The event is only queued here;
    // DispatchSoundEvent later works out who hears it.
    Stage* stage = StageOf(actor);
    SoundEvent event;
    event.timer = RandomSoundTimer();
    float at[3];
    actor->GetWorldPosition(at);
    event.volume = 0.0f;
    event.stun = false;
    event.kind = kind;
    event.radius = kSoundRadiusCells * CellSize(stage);
    switch (kind) {
        case 1:
            event.volume = sound_volume_explosion;
            // Only an explosion from an actor type whose AI is named "StunGrenade" stuns, and then
            // only hearers with a line of sight to it.
            event.stun = actor->type && actor->type->parameters.ai && actor->type->parameters.ai->name == "StunGrenade";
            break;
        case 2:
            event.volume = sound_volume_gunshot;
            break;
        case 3:
            event.volume = sound_volume_weapon_reload;
            break;
        case 5:
            event.volume = sound_volume_explosion;
            break;
        case 7:
            event.volume = sound_volume_wall_breaking;
            break;
        case 4: {
            // Kind 4 is heard at the actor's target instead of at the actor, at a hundredth of the
            // gunshot volume, and only if that target is a living player.
            Actor* target = actor->targetHandle.Get();
            if (!InUseAndAlive(target) || !IsPlayerActor(target)) return;
            event.volume = sound_volume_gunshot * 0.01f;
            target->GetWorldPosition(at);
            // The height offset below must use the target's cylinder, since the position is now
            // the target's.
            actor = target;
            break;
        }
        default:
            return;
    }
    // Also drops a volume that is not a number, because the comparison is then false.
    if (!(event.volume > 0.0f)) return;
    event.x = at[0];
    event.y = at[1];
    // Lowers the point by almost the full cylinder height: a half height of 20 moves it down by
    // 38.
    event.z = at[2] - 1.9f * actor->cylinderHalfHeight;
    if (!Finite3(at)) {
        ReportBadInputOnce(kReportSoundPosition,
                           "CindervaleGame::AddSoundEvent: a sound made at a position that is not a number is "
                           "dropped.");
        return;
    }
    if (sound_events.Count() >= kMaximumPendingSoundEvents) {
        ReportBadInputOnce(kReportSoundQueue,
                           "CindervaleGame::AddSoundEvent: more than 1024 sound events wait; further ones are "
                           "dropped.");
        return;
    }
    sound_events.Add(event);
}

// Works in two passes: the first gathers living hearers and their grid nodes, the second measures
// each one's path cost to the sound and hands the loudness to its AI. One flood from the sound's
// position serves all hearers, so it must run between the two.
void CindervaleGame::DispatchSoundEvent(const SoundEvent& event) {
    const float at[3] = {event.x, event.y, event.z};
    if (!Finite3(at) || !(event.radius > 0.0f) || !isfinite(event.radius) || !(event.volume > 0.0f)) {
        ReportBadInputOnce(kReportBadEvent,
                           "CindervaleGame::DispatchSoundEvent: a sound event without a position, a finite "
                           "radius above 0 or a volume is not heard.");
        return;
    }
    Stage* stage = Stage::Get();
    if (!stage || !players_group.group) return;
    const float cell = CellSize(stage);
    // A member buffer, so that frequent sounds do not allocate it each time. It is not read after
    // the first loop, when the hearing hooks start to run.
    std::vector<Actor*>& found = hearing_scratch_;
    found.resize(Stage::kQueryCapacity);
    int count =
        stage->QueryActorsInRadiusNotInFriendGroup(found.data(), &players_group, at[0], at[1], kHearingCells * cell);
    nArray<ActorHandle> hearers;
    nArray<Pathfinding::NavigationNode*> goals;
    Pathfinding::DistanceField* field = nullptr;
    if (stage->pathfinder && stage->pathfinder->grid) field = stage->pathfinder->fields[Pathfinding::kSoundClass];
    for (int i = 0; i < count; ++i) {
        Actor* a = found[i];
        CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(a);
        // Actors with interaction type 8 hear sounds as well, even without the friend-or-foe flag.
        const bool cryocask = attributes && attributes->interaction_type == 8;
        if (!(Has(a, ACTOR_FLAG_FRIEND_OR_FOE) || cryocask) || !InUseAndAlive(a)) continue;
        hearers.Add(ActorHandle(a));
        if (field) {
            float p[3];
            a->GetWorldPosition(p);
            goals.Add(field->NodeFor(p));
        }
    }
    if (hearers.IsEmpty()) return;
    // Keeps the cast to int32 below in range, whatever the event's radius.
    const float bound = event.radius < kMaximumFloodCost ? event.radius : kMaximumFloodCost;
    if (field) {
        field->FloodWithin(at, (int32_t)bound, goals.IsEmpty() ? nullptr : &goals[0], goals.Count());
    } else {
        ReportBadInputOnce(kReportNoPathfinder,
                           "CindervaleGame::DispatchSoundEvent: the stage has no path finder; sounds are heard "
                           "in a straight line.");
    }
    for (int i = 0; i < hearers.Count(); ++i) {
        // An earlier hearer's reaction may have killed or deleted this actor, so it is tested
        // again.
        Actor* a = hearers[i].Get();
        if (!InUseAndAlive(a)) continue;
        float p[3];
        a->GetWorldPosition(p);
        float e, direction[2];
        if (field) {
            // No entry at the hearer's position means that it has no usable path cost, and the
            // sound is not heard there.
            const Pathfinding::DistanceEntry* entry = field->GetEntryAt(p);
            if (!entry) continue;
            e = (float)entry->cost;
            field->GetDirectionAt(p, direction);
            // On the event's own node the lattice has no way to point: straight at it.
            if (direction[0] == 0.0f && direction[1] == 0.0f) {
                const float dx = at[0] - p[0], dy = at[1] - p[1], l = sqrtf(dx * dx + dy * dy);
                if (l > 0.0f) direction[0] = dx / l, direction[1] = dy / l;
            }
        } else {
            direction[0] = at[0] - p[0];
            direction[1] = at[1] - p[1];
            e = sqrtf(direction[0] * direction[0] + direction[1] * direction[1]);
            if (e > 0.0f) direction[0] /= e, direction[1] /= e;
        }
        // Must come before the power below: it keeps the base at 0 or more, as a negative base
        // with a fractional exponent gives no number.
        if (e > event.radius) continue;
        // Example: volume 0.8, radius 1500, path cost 750 and exponent 1 give 0.8 * 0.5 = 0.4; an
        // exponent of 2 gives 0.2.
        float loudness = event.volume * powf(1.0f - e / event.radius, sound_fade_exponent);
        loudness = loudness > 0.0f ? (loudness < 1.0f ? loudness : 1.0f) : 0.0f;
        int sight = -1;  // tested once, when needed
        // Explosions and gunshots under 8 cells (480 units with 60-unit cells) are five times as
        // loud when nothing blocks the view: 0.15 becomes 0.75, and 0.3 is capped at 1.
        if (e < 8.0f * cell && (event.kind == 1 || event.kind == 2)) {
            sight = CindervaleActorAI::HasLineOfSightTo(a, at, true, true, 32, -1.0f) ? 1 : 0;
            if (sight) loudness = loudness * 5.0f < 1.0f ? loudness * 5.0f : 1.0f;
        }
        if (event.stun) {
            // Reuses the answer from the loudness step when there is one; only stunning sounds
            // farther away need the test here.
            if (sight < 0) sight = CindervaleActorAI::HasLineOfSightTo(a, at, true, true, 32, -1.0f) ? 1 : 0;
            if (!sight) continue;
        }
        CindervaleActorAI* ai = CombatAIOf(a);
        if (ai) ai->OnSoundHeard(a, event.kind, at, direction, false, loudness);
    }
}

// ---- Bosses ----

BossEntry* CindervaleGame::FindBoss(const char* bossId) const {
    // A null id is treated as the empty one, here and in the functions that add and remove bosses.
    const char* id = bossId ? bossId : "";
    for (int i = 0; i < boss_entries.Count(); ++i) {
        if (boss_entries[i]->id == id) return boss_entries[i];
    }
    return nullptr;
}

// Fills two lists: boss_entries holds what the bar shows, boss_ids the bosses still in the fight.
// RemoveBoss shortens only the second, which lets CountEnemyKill see that a fight began with at
// least two bosses and that none is left.
void CindervaleGame::AddBoss(const char* bossId) {
    const char* id = bossId ? bossId : "";
    if (FindBoss(id)) return;
    BossEntry* entry = new BossEntry();
    entry->id.Set(id);
    entry->last_drop_time = -10000;
    entry->health = 0.0f;
    boss_entries.Add(entry);
    boss_ids.Add(nString(id));
}

bool CindervaleGame::RemoveBoss(const char* bossId) {
    const char* id = bossId ? bossId : "";
    bool listed = false;
    // Runs backwards because removing an element shifts those after it; a forward loop would step
    // over the next one.
    for (int i = boss_ids.Count() - 1; i >= 0; --i) {
        if (boss_ids[i] == id) {
            boss_ids.RemoveAt(i);
            listed = true;
        }
    }
    // The bar fades out once no boss remains.
    if (boss_ids.IsEmpty()) boss_fight_active = 0;
    return listed;
}

void CindervaleGame::SetBossHealth(const char* bossId, float fraction) {
    BossEntry* entry = FindBoss(bossId);
    if (!entry) return;
    // A value that is not a number would make every later drop comparison false, so the old health
    // is kept.
    if (!isfinite(fraction)) {
        ReportBadInputOnce(kReportBossHealth,
                           "CindervaleGame::SetBossHealth: a health fraction that is not a number is ignored.");
        return;
    }
    Stage* stage = Stage::Get();
    // Only a fall updates the time. Health starts at 0, so a first value of 1 is a rise, while
    // going from 1 to 0.75 records the current stage time, or 0 without a stage.
    if (fraction < entry->health) entry->last_drop_time = stage ? (int32_t)stage->GetTime() : 0;
    entry->health = fraction;
}

void CindervaleGame::SetBossName(const char* bossId, const char* name) {
    BossEntry* entry = FindBoss(bossId);
    if (entry) entry->name.Set(name ? name : "");
}

void CindervaleGame::SetBossHealthMarkers(const char* bossId, const nArray<float>& markers) {
    BossEntry* entry = FindBoss(bossId);
    if (!entry) return;
    entry->markers.Clear();
    // The old markers are replaced, not extended; reserving the count first avoids growing the
    // array step by step.
    entry->markers.SetCapacity(markers.Count());
    for (int i = 0; i < markers.Count(); ++i) entry->markers.Add(markers[i]);
}

// Can be called for each boss: the fight is marked active every time, but the level start is
// logged only while boss_fight_seen is still unset.
void CindervaleGame::OnBossFightStarted(Actor*) {
    boss_fight_active = 1;
    if (boss_fight_seen) return;
    boss_fight_seen = 1;
    LogLevelStart();
}

// The index refers to boss_entries, so bosses already removed from the fight keep their place;
// outside the list the health is 0.
float CindervaleGame::GetBossHealth(int n) const {
    return n >= 0 && n < boss_entries.Count() ? boss_entries[n]->health : 0.0f;
}

nString CindervaleGame::GetBossName(int n) const {
    return n >= 0 && n < boss_entries.Count() ? boss_entries[n]->name : nString("");
}

// Returns a copy that the caller may keep. Unlike the health and the name, an index outside the
// list yields the first boss's markers, and only an empty list yields none.
nArray<float> CindervaleGame::GetBossHealthMarkers(int n) const {
    nArray<float> copy;
    if (boss_entries.IsEmpty()) return copy;
    const BossEntry* entry = boss_entries[n >= 0 && n < boss_entries.Count() ? n : 0];
    for (int i = 0; i < entry->markers.Count(); ++i) copy.Add(entry->markers[i]);
    return copy;
}

// ---- Reloads ----

bool CindervaleGame::OnWeaponReloadStarted(Weapon* weapon, Actor* holder) {
    if (!weapon || !holder) return false;
    // A full clip refuses the reload, with a small tolerance because ammo is a float. False means
    // that no animation was started and no stat points were applied.
    if (fabsf(weapon->ammo - weapon->parameters.clip_size) < 1e-6f) return false;
    HumanoidAnimations::PlayReload(holder, weapon->parameters.reload_time);
    StatPointRules::ApplyToActor(holder);
    return true;
}

// Returns how many rounds the clip holds after the reload; it does not write the weapon's ammo
// itself. The recoil is reset for any holder with a state, while super bullets and the sound
// concern players only.
int32_t CindervaleGame::OnWeaponReloaded(Weapon* weapon, Actor* holder) {
    if (!weapon) return 0;
    CindervaleAIState* s = holder ? holder->GetCindervaleState() : nullptr;
    if (s) s->fireController.ResetRecoil();
    // Super bullets last until the hero reloads a clip that is not full.
    if (s && s->player && weapon->ammo < weapon->parameters.clip_size) s->superBullets = 0;
    // Only the weapon in the player's hands makes the sound, not one that finishes reloading while
    // another is held.
    if (s && s->player && holder->weapon == weapon) {
        Stage* stage = StageOf(holder);
        float at[3];
        holder->GetWorldPosition(at);
        if (stage && reload_done_sound) stage->PlaySoundAtPosition(reload_done_sound, at, 5, holder, 1.0f, 1.0f);
    }
    if (holder) StatPointRules::ApplyToActor(holder);
    // A fractional clip size is rounded up, so 5.2 gives 6 rounds.
    const float clip = ceilf(weapon->parameters.clip_size);
    // Saturated: a clip size from data may be anything.
    if (!(clip > 0.0f)) return 0;
    // 2147483520 is the largest float below 2^31; converting anything larger to int32 would be
    // undefined.
    return clip < 2147483520.0f ? (int32_t)clip : 2147483520;
}

// ---- Enhancement effects and the developer god mode ----

void CindervaleGame::DamageEnemiesByClass(Actor* source, int actorClass, float amount, float probability) {
    Stage* stage = Stage::Get();
    if (!stage || !players_group.group) return;
    // The circle around the stage's centre with half the diagonal as radius reaches all corners:
    // an 800 by 600 world gives the centre (400, 300) and radius 500.
    const float w = (float)stage->world_width, h = (float)stage->world_height;
    std::vector<Actor*> found(Stage::kQueryCapacity);
    int count = stage->QueryActorsInRadiusNotInFriendGroup(found.data(), &players_group, 0.5f * w, 0.5f * h,
                                                           0.5f * sqrtf(w * w + h * h));
    nArray<ActorHandle> victims;
    for (int i = 0; i < count; ++i) {
        if (Has(found[i], ACTOR_FLAG_FRIEND_OR_FOE)) victims.Add(ActorHandle(found[i]));
    }
    // Damage to one victim may delete the source or other victims, so all are held by handle. Once
    // the source is gone, the remaining hits are dealt with a null source.
    ActorHandle sourceHandle(source);
    for (int i = 0; i < victims.Count(); ++i) {
        // Drawn for every actor, selected or not, so the sequence does not depend on the class.
        const float r = AIHelpers::RandomUnit();
        Actor* victim = victims[i].Get();
        if (!InUse(victim)) continue;
        const int victimClass = CombatAttributes::ActorClass(victim);
        // Class 0 selects robotic actors, 1 organic ones and 2 everybody; any other value selects
        // nobody.
        const bool selected = (actorClass == 0 && victimClass == ACTOR_CLASS_ROBOTIC) ||
                              (actorClass == 1 && victimClass == ACTOR_CLASS_ORGANIC) || actorClass == 2;
        // A draw of 0.3 hits at a probability of 0.5 and misses at 0.25.
        if (selected && r < probability) stage->DealDamage(sourceHandle.Get(), victim, kDamageMisc, amount);
    }
}

// Does nothing outside developer mode. For each living player the enhancement is installed first,
// then the effects and the attributes are recomputed, so that they take it into account.
void CindervaleGame::ApplyGodMode() {
    if (!VQ_IsDeveloperModeEnabled()) return;
    for (int i = 0; i < players.Count(); ++i) {
        Actor* actor = players[i] ? players[i]->GetActor() : nullptr;
        if (!InUseAndAlive(actor)) continue;
        Enhancement* god = EnhancementManager::FindEnhancement("GOD_MODE");
        // Without a GOD_MODE enhancement only the installation is skipped; the updates and the
        // keycards still follow.
        if (god) EnhancementManager::InstallEnhancement(actor, god);
        EnhancementManager::UpdateActorEffects(actor);
        UpdateActorAttributes(actor, false);
        static const int kKinds[4] = {1, 4, 3, 6};
        for (int kind : kKinds) AddKeycard(kind);
    }
}
