/*
 * Runs containers through one LootableState kept in the actor's aiState: a player's use comes in
 * at OnUsedByActor, which branches on the interaction type, and Update carries on what takes time,
 * such as the glow, the opening of an unlock box and the cash machine's payout. CreateState has to
 * come first, since the other methods that work on a container return when they find no state, and
 * OnGameStart then collects the linked actors. The held user in the state ties the steps together:
 * it is set on use and released by the payout or a "clear" command. Calls to links, loot and
 * mission rules may delete the container, so the code checks handle and state again after them.
 */
#include "ai/ActorAILootable.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/MissionRules.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/LogicComponent.h"
#include "actors/SkinnedActorStates.h"
#include "ai/ActorAILogicDevices.h"
#include "ai/DeviceServices.h"
#include "audio/AudioService.h"
#include "core/Log.h"
#include "render/Skeleton.h"
#include "stage/EffectAngles.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/ParticleSystem.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

const char* const kUnlockEffect = "effects/unlock-effect.xml";
const char* const kGreenWave = "effects/energy-wave-green.xml";
const char* const kYellowWave = "effects/energy-wave-yellow.xml";
const char* const kUpgradeEffect = "effects/weapon-upgrade.xml";
// A cash machine answers a player without the hacking tool with one of these two, picked at
// random.
const char* const kResponses[2] = {"sfx/ui_speech/atm_response_1", "sfx/ui_speech/atm_response_2"};
const float kHalfPi = 1.57079632679489662f;
const float kSoundFade = 0.3f;
const float kWaveInterval = 0.5f;
// Seconds a used container keeps its glow before the fade starts.
const float kFadeDelay = 0.5f;
// Glow lost per second: a full glow of 1 is gone after a third of a second.
const float kFadeRate = 3.0f;
const float kPayoutTime = 1.0f;

// These flags are shared by all containers, and exchange returns the old value, so each message is
// logged once per run and not once per actor.
std::atomic<bool> s_valueReported{false};
std::atomic<bool> s_statisticsReported{false};

LootableState* StateOf(Actor* actor) { return actor ? ActorAIState::AsLootableState(actor->aiState) : nullptr; }

CindervaleActorAttributesData* Attributes(Actor* actor) {
    return actor ? CindervaleActorAttributesData::Of(actor) : nullptr;
}

// Without attributes the result is -1, which matches no InteractionType, so such an actor takes
// the last branch of a use.
int InteractionOf(Actor* actor) {
    CindervaleActorAttributesData* a = Attributes(actor);
    return a ? a->interaction_type : -1;
}

bool IsHackerBox(Actor* actor) { return actor->type && actor->type->name == ActorAILootable::kHackerBox; }

// A hacker box is known by its type name and counts as a box whatever its interaction type says.
bool IsBoxLike(Actor* actor) { return IsHackerBox(actor) || InteractionOf(actor) == ActorAILootable::kBox; }

// The glow is the model's additive colour, its three channels equal and its alpha 1.
float Glow(Actor* actor) {
    float g = actor->modelInstance.add_colour[0];
    return std::isfinite(g) ? g : 0.0f;
}

void SetGlow(Actor* actor, float value) {
    // The clamp caps a pulse of 1.25 at 1 and stops a fade at exactly 0, which is what ends the
    // fade in Update.
    float v = std::isfinite(value) ? fminf(fmaxf(value, 0.0f), 1.0f) : 0.0f;
    actor->modelInstance.SetAddColor(v, v, v, 1.0f);
}

bool IsPlayerInUse(Actor* user) { return AIHelpers::IsInUseAndAlive(user) && DeviceServices::ActorIsPlayer(user); }

// The opening animation's length in seconds, 0 without one.
float OpeningLength(Actor* actor) {
    // The opening animation sits in the type's walk_forward_animation slot.
    const SkeletonAnimation* animation = actor->type ? actor->type->rendererData.walk_forward_animation : nullptr;
    float d = animation ? animation->duration : 0.0f;
    return std::isfinite(d) && d > 0.0f ? d : 0.0f;
}

void DeclareBoolean(Actor* actor, const char* name) {
    KeyValueStore* store = actor->key_values;
    // A value already in the store is kept, so what was set for this actor wins over the default
    // of false.
    if (!store || store->Find(name)) return;
    if (KeyValueBoolean* value = store->SetBoolean(name, false)) value->SetFlag(KeyValue::kFlagSaved, 1);
}

bool Parameter(Actor* actor, const char* name) {
    return actor && actor->key_values && actor->key_values->GetBoolean(name, false);
}

void SendCommand(Actor* sender, Actor* target, const char* name, float value) {
    if (!target || !target->parameters.ai) return;
    char text[32];
    // Nine significant digits are enough for a float to read back as the same value; 0 goes out as
    // "0".
    snprintf(text, sizeof text, "%.9g", (double)value);
    // The watcher hears of the command before the target acts on it, while both actors still
    // exist.
    ActorAILogicComponent::TellSignalWatcher(sender, target, name, text);
    target->parameters.ai->OnCommand(target, name, text);
}

// At the container's world position, turned by its x and y rotation and the angle about z, owned
// by it, with its sound.
void SpawnAt(Actor* actor, ParticleEffect* effect, const char* name, float angleZ) {
    if (!effect || !actor->stage) return;
    const float* r = actor->transform.node.rotation;
    const float a[3] = {std::isfinite(r[0]) ? r[0] : 0.0f, std::isfinite(r[1]) ? r[1] : 0.0f,
                        std::isfinite(angleZ) ? angleZ : 0.0f};
    // The position and rotation given here are placeholders; the next two calls fill them in.
    ParticleEffectSpawnParameters record = {
        &actor->stage->particles, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, actor, true, 0.0f};
    EffectAnglesToQuaternion(a, record.rotation);
    actor->GetWorldPosition(record.position);
    const LogicDeviceWatcher* watcher = GetLogicDeviceWatcher();
    if (watcher && watcher->effect) watcher->effect(actor, name, record.position);
    ParticleEffectLibrary::SpawnEffectWithParameters(effect, record);
}

// An autodoc's `collectible_value`: not finite reads as 0 (the default quarter), reported once.
float AutodocFraction(Actor* actor) {
    CindervaleActorAttributesData* a = Attributes(actor);
    float value = a ? a->collectible_value : 0.0f;
    if (!std::isfinite(value)) {
        if (!s_valueReported.exchange(true))
            VQ_Log(1, "Lootable: %s has a collectible_value that is no number; 0 is used.",
                   actor->type ? actor->type->name.Get() : "?");
        value = 0.0f;
    }
    // An authored 0 means the default too: with 200 hit points at most, it heals 50. A negative
    // value passes through and becomes a loss.
    return value == 0.0f ? 0.25f : value;
}

void AddUseStatistic(Actor* actor) {
    if (DeviceServices::AutoTestRunWithoutFlag()) return;
    if (!g_cindervale_game) {
        if (!s_statisticsReported.exchange(true))
            VQ_Log(1, "Lootable: no game is installed; the profile's use statistics are not written.");
        return;
    }
    char name[256];
    ActorAILootable::StatisticName(actor->type ? actor->type->name.Get() : "", name, (int)sizeof name);
    g_cindervale_game->ChangeStatistic(name, 1);
}

}  // namespace

void ActorAILootable::StatisticName(const char* typeName, char* out, int size) {
    if (!out || size <= 0) return;
    std::string name = std::string("USED") + (typeName ? typeName : "");
    // Erasing the first "actors" (6 letters) leaves the slash behind it, which the loop then turns
    // into the underscore after USED. Later occurrences stay. A null type name gives plain "USED".
    size_t at = name.find("actors");
    if (at != std::string::npos) name.erase(at, 6);
    for (char& c : name)
        if (c == '/') c = '_';
    // A name too long for the buffer is cut and still ends in a zero.
    snprintf(out, (size_t)size, "%s", name.c_str());
}

void ActorAILootable::TakeAssets() {
    if (assetsTaken_) return;
    // Set before the lookups, so an asset that comes back null is not asked for again on every use
    // and step; PreloadAssets clears the flag to take all of them anew.
    assetsTaken_ = true;
    unlockEffect_ = ParticleEffectLibrary::GetEffect(kUnlockEffect);
    greenWave_ = ParticleEffectLibrary::GetEffect(kGreenWave);
    yellowWave_ = ParticleEffectLibrary::GetEffect(kYellowWave);
    upgradeEffect_ = ParticleEffectLibrary::GetEffect(kUpgradeEffect);
    for (int i = 0; i < 2; ++i) responses_[i] = World_GetSound(kResponses[i]);
}

void ActorAILootable::PreloadAssets() {
    assetsTaken_ = false;
    TakeAssets();
}

void ActorAILootable::CreateState(Actor* actor) {
    if (!actor) return;
    actor->flags = kFlags;
    actor->actionTimer = 0.0f;
    // Frees an earlier state, so creating twice does not leak. The two parameters are declared
    // afterwards for OnGameStart to read.
    delete actor->aiState;
    actor->aiState = new LootableState();
    DeclareBoolean(actor, "unlimited_use");
    DeclareBoolean(actor, "indestructible");
}

void ActorAILootable::DestroyState(Actor* actor) {
    if (!actor) return;
    LootableState* s = StateOf(actor);
    // The channel number lives in the state, so the sound has to be stopped before the state is
    // deleted. 0 means no sound.
    if (s && s->soundChannel) VQ_Audio_StopChannelWithFade((int32_t)s->soundChannel, kSoundFade);
    delete actor->aiState;
    actor->aiState = nullptr;
}

void ActorAILootable::OnGameStart(Actor* actor) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    s->glowFadeTimer = 0.0f;
    // A box already marked as looted before the start is left out of the stage's total.
    if (IsBoxLike(actor) && !s->looted) ++CindervaleGameServices::GetLevelStatistics()->lootablesInStage;
    s->unlimitedUse = Parameter(actor, "unlimited_use") ? 1 : 0;
    if (LootableAnimationState* a = AsLootableAnimationState(s)) a->closeTime = 10000.0f;
    if (Parameter(actor, "indestructible")) actor->flags |= ACTOR_FLAG_INDESTRUCTIBLE;
    // Cleared first, so a second start does not enter the links twice.
    s->linkedActors.Clear();
    KeyValueStore* store = actor->key_values;
    for (int i = 0; store && i < store->GetCount(); ++i) {
        KeyValue* value = store->GetAt(i);
        // Any stored reference to an actor becomes a link, whatever its key is called. Handles are
        // kept because a linked actor may be gone by the time the container is used.
        if (value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
        StageObject* object = static_cast<KeyValueStageObjectReference*>(value)->Get();
        if (object && object->kind == STAGE_OBJECT_ACTOR) s->linkedActors.Add(ActorHandle(static_cast<Actor*>(object)));
    }
}

void ActorAILootable::HackLinkedObjects(Actor* actor) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    ActorHandle self(actor);
    // A link's command may delete other links or the container itself: each is resolved at its turn.
    for (int i = 0; i < s->linkedActors.Count(); ++i) {
        Actor* linked = s->linkedActors[i].Get();
        if (!AIHelpers::IsInUseAndAlive(linked)) continue;
        SendCommand(actor, linked, "hack", 0.0f);
        // The state is compared as well as the actor: if it was replaced, s points at freed
        // memory, and the loop condition would read it.
        if (!self.Get() || StateOf(actor) != s) return;
    }
}

void ActorAILootable::PlayLootableSound(Actor* actor, vq_sound_t* sound) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    if (s->soundChannel) VQ_Audio_StopChannelWithFade((int32_t)s->soundChannel, kSoundFade);
    // Cleared before the early return, so that a null sound stops the old one and leaves no stale
    // channel for DestroyState to stop.
    s->soundChannel = 0;
    if (!sound || !actor->stage) return;
    float at[3];
    actor->GetWorldPosition(at);
    const LogicDeviceWatcher* watcher = GetLogicDeviceWatcher();
    if (watcher && watcher->sound) {
        const char* name = World_GetSoundName(sound);
        watcher->sound(actor, name ? name : "?", at, 5);
    }
    s->soundChannel = (uint32_t)actor->stage->PlaySoundAtPosition(sound, at, 5, actor, 1.0f, 1.0f);
}

void ActorAILootable::SetAlreadyLooted(Actor* actor) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    s->looted = 1;
    // Lies past the fade delay of 0.5 s, so any glow set later starts to fade on the next step.
    s->glowFadeTimer = 5.0f;
    // Puts the opening clock past the end of any animation shorter than 100 s, so Update does not
    // run the opening again.
    actor->actionTimer = 100.0f;
    SetGlow(actor, 0.0f);
    const float length = OpeningLength(actor);
    LootableAnimationState* a = AsLootableAnimationState(s);
    if (length > 0.0f && a) {
        // A 2 s opening is shown at 1.99 s, just before its end. The renderer is asked at once, so
        // the pose does not wait for the next animation step.
        a->lootedTime = length - 0.01f;
        if (actor->type && actor->type->renderer) actor->type->renderer->UpdateAnimation(actor);
    }
}

void ActorAILootable::OnUsedByActor(Actor* actor, Actor* user) {
    LootableState* s = StateOf(actor);
    if (!s || !DeviceServices::ActorIsPlayer(user) || !AIHelpers::IsInUseAndAlive(user)) return;
    // One user at a time: while a cash machine or an unlock box holds a player, further uses are
    // ignored, that player's included.
    if (s->user.Get()) return;
    CindervaleActorAttributesData* a = Attributes(actor);
    const bool hacker = DeviceServices::PlayerHasHackingTool(user);
    if (a && a->hacker_required && !hacker) return;
    TakeAssets();
    ActorHandle self(actor), player(user);
    // True once the container is deleted or its state replaced; s must not be touched after that.
    // Asked after each outside call that may do so.
    auto gone = [&]() { return !self.Get() || StateOf(actor) != s; };
    // Counts each accepted use, even of a container that is already looted or an autodoc that has
    // nothing to heal.
    AddUseStatistic(actor);
    if (!s->looted) {
        vq_sound_t* sound = a ? a->sound : nullptr;
        const int type = a ? a->interaction_type : -1;
        if (IsBoxLike(actor)) {
            ++CindervaleGameServices::GetLevelStatistics()->lootablesOpened;
            // The links go first, then the loot. A link's command may remove the player, so the
            // handle is resolved again for the loot manager.
            HackLinkedObjects(actor);
            if (gone()) return;
            CindervaleLootManager::OnLootableOpened(actor, player.Get());
            if (gone()) return;
            // Opened for good even while no loot manager answers.
            s->looted = 1;
            MissionRules::OnLootableOpened(actor);
            if (gone()) return;
        } else if (type == kAtm) {
            if (hacker) {
                // The machine is not looted yet: holding the user starts the payout clock in
                // Update, and "clear" can still call it off. Without the tool the machine is used
                // up by its answer.
                s->closing = 0;
                s->user.Set(user);
                PlayLootableSound(actor, sound);
            } else {
                PlayLootableSound(actor, responses_[rand() % 2]);
                s->looted = 1;
            }
        } else if (type == kAutodoc) {
            // A player at full health gets nothing, and the autodoc stays unused for later.
            const float maximum = user->parameters.hit_points;
            if (user->hitPoints < maximum) {
                float heal = AutodocFraction(actor) * maximum;
                if (heal > maximum) heal = maximum;
                // The result can be a loss. With 30 hit points and -50, max(-50, min(0, 1 - 30))
                // gives -29, which leaves 1; with 0.5 hit points the inner minimum is 0 and
                // nothing is lost.
                heal = EnhancementManager::ApplyAutodocHealing(user, heal);
                if (!std::isfinite(heal)) heal = 0.0f;
                // A loss (the gambler's) leaves a living hero at 1 at least.
                if (heal < 0.0f) heal = fmaxf(heal, fminf(0.0f, 1.0f - user->hitPoints));
                // Capped a second time, because the first cap came before the enhancements changed
                // the amount.
                if (heal > maximum) heal = maximum;
                CindervaleGameServices::HealPlayer(user, heal);
                if (gone()) return;
                s->looted = 1;
                PlayLootableSound(actor, sound);
                HackLinkedObjects(actor);
                if (gone()) return;
            }
        } else if (type == kWeaponUpgrade) {
            // The attributes exist here, since the type was read from them; the player is resolved
            // again before the point is added.
            if (CindervaleAIState* hero = player.Get() ? user->GetCindervaleState() : nullptr)
                hero->statPoints.AddPoint(user, a->weapon_upgrade);
            if (gone()) return;
            s->looted = 1;
            PlayLootableSound(actor, sound);
            DeviceServices::CountWeaponContainer();
            HackLinkedObjects(actor);
            if (gone()) return;
            if (LootableAnimationState* animation = AsLootableAnimationState(s)) animation->reaction = 1;
            SpawnAt(actor, upgradeEffect_, kUpgradeEffect, kHalfPi - actor->transform.node.GetAngle());
        } else if (type == kUnlockBox) {
            s->closing = 0;
            // Update plays the opening while this player is held and alive, and setting looted
            // ends the pulse and the waves.
            s->user.Set(user);
            s->looted = 1;
            MissionRules::OnLootableOpened(actor);
            if (gone()) return;
            SpawnAt(actor, unlockEffect_, kUnlockEffect, actor->transform.node.rotation[2]);
        } else {
            // The remaining types are not marked as looted here, so unless something else marks
            // them, the next use runs this branch again.
            HackLinkedObjects(actor);
            if (gone()) return;
            CindervaleLootManager::OnLootableOpened(actor, player.Get());
            if (gone()) return;
            MissionRules::OnLootableOpened(actor);
            if (gone()) return;
        }
    }
    // Entry required that nobody was held, so this stores where the user stood who was taken just
    // now, at a cash machine or an unlock box.
    if (Actor* current = s->user.Get()) {
        float at[3];
        current->GetWorldPosition(at);
        s->userPosition[0] = at[0];
        s->userPosition[1] = at[1];
    }
}

void ActorAILootable::Update(Actor* actor, ActorControls*, float dt) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    // Written as negated tests so that NaN fails them too; such a step counts as no time.
    if (!(dt >= 0.0f) || !(dt < 1.0e6f)) dt = 0.0f;
    TakeAssets();
    CindervaleActorAttributesData* a = Attributes(actor);
    const int type = a ? a->interaction_type : -1;
    const bool unlockBox = type == kUnlockBox;

    float pulse = 1.0f;
    const float f = a ? a->pulsating_glow_frequency : 0.0f;
    // The value divides the clock, so one pulse lasts 2 pi times it: 0.5 gives about 3.1 s. The
    // pulse swings between 0.25 and 1.25, and SetGlow cuts it at 1. Without a positive value the
    // glow is a steady 1.
    if (std::isfinite(f) && f > 0.0f) pulse = 0.75f + 0.5f * sinf(actor->clock / f);

    // Unlock boxes are left out because their glow fades with the end of the opening instead. At
    // 60 steps a second the glow drops by 0.05 a step.
    if (s->looted && !unlockBox && Glow(actor) > 0.0f) {
        s->glowFadeTimer += dt;
        if (s->glowFadeTimer > kFadeDelay) SetGlow(actor, Glow(actor) - kFadeRate * dt);
    }
    if (unlockBox && !s->looted) SetGlow(actor, pulse);

    const float length = OpeningLength(actor);
    if (unlockBox && s->looted && IsPlayerInUse(s->user.Get()) && length > 0.0f) {
        bool reached = false;
        if (actor->actionTimer < length) {
            actor->actionTimer += dt;
            // True on the single step that crosses the end, because the clock stops advancing once
            // it has reached the length.
            reached = actor->actionTimer >= length;
        }
        // Starts half a second before the end; a full glow needs a third of a second, so it is
        // dark before the lid stands open.
        if (actor->actionTimer >= length - 0.5f) SetGlow(actor, Glow(actor) - kFadeRate * dt);
        // The lights go once, on the step the animation ends.
        if (reached && actor->stage) {
            Stage* stage = actor->stage;
            // Backwards, since deleting a child shifts those behind it; the bound is checked again
            // in case one deletion takes several children along.
            for (int i = actor->GetNumberOfChildren() - 1; i >= 0; --i) {
                if (i >= actor->GetNumberOfChildren()) continue;
                StageObject* child = actor->GetChild(i);
                if (child && child->kind == STAGE_OBJECT_LIGHT) stage->DeleteStageObject(child);
            }
            stage->RefreshLighting();
        }
    }

    s->waveTimer += dt;
    if (s->waveTimer >= kWaveInterval) {
        // Starting from 0 drops the excess time, so a long step sends one wave and not several.
        s->waveTimer = 0.0f;
        if (unlockBox && !s->looted) {
            const char* special = actor->key_values ? actor->key_values->GetString("special_unlock", nullptr) : nullptr;
            // Any text that is not empty turns the waves yellow.
            const bool yellow = special && *special;
            SpawnAt(actor, yellow ? yellowWave_ : greenWave_, yellow ? kYellowWave : kGreenWave,
                    actor->transform.node.rotation[2]);
        }
    }

    Actor* user = s->user.Get();
    if (type == kAtm && user) {
        s->progress += dt;
        if (s->progress > kPayoutTime) {
            ActorHandle self(actor), player(user);
            CindervaleLootManager::OnLootableOpened(actor, user);
            // The payout may have deleted the container; nothing of the state may be written in
            // that case.
            if (!self.Get() || StateOf(actor) != s) return;
            s->progress = 0.0f;
            s->looted = 1;
            s->closing = 1;
            // The machine is free again before the player hears of it, so whatever the command
            // sets off finds the payout complete. The command is the last step, so no further
            // check is needed, and a player who is gone is skipped by SendCommand.
            s->user.Clear();
            SetGlow(actor, 0.0f);
            SendCommand(actor, player.Get(), "hacking_finished", (float)actor->serial_number);
        }
    }
}

void ActorAILootable::OnDeath(Actor* actor) {
    LootableState* s = StateOf(actor);
    if (!s) return;
    ActorHandle self(actor);
    if (Actor* user = s->user.Get()) {
        DeviceServices::ReturnPlayerControl(user);
        if (!self.Get() || StateOf(actor) != s) return;
        // Giving back control may remove the user, so the handle is resolved a second time before
        // the protection is ended.
        if (CindervaleAIState* hero = s->user.Get() ? user->GetCindervaleState() : nullptr)
            hero->invulnerableTime = 0.0f;
    }
    const int type = InteractionOf(actor);
    // These two drop loot when destroyed, whether or not they were used before.
    if (type == kAtm || type == kAutodoc) CindervaleLootManager::DropLoot(actor);
}

void ActorAILootable::OnCommand(Actor* actor, const char* name, const char* value) {
    LootableState* s = StateOf(actor);
    // Commands count while a living player is held; otherwise they are ignored.
    if (!s || !name || !IsPlayerInUse(s->user.Get())) return;
    if (strcmp(name, "looted") == 0) {
        actor->actionTimer = 0.0f;
        s->glowFadeTimer = 0.0f;
        // A missing value or text without a number reads as 0, which starts the closing but leaves
        // the looted mark as it was.
        const double v = value ? atof(value) : 0.0;
        if (v != 0.0) {
            s->looted = 1;
            SetGlow(actor, 0.0f);
        }
        s->closing = 1;
        CindervaleActorAttributesData* a = Attributes(actor);
        PlayLootableSound(actor, a ? a->sound_open : nullptr);
    } else if (strcmp(name, "clear") == 0) {
        // Progress is thrown away, so the next hack takes the full second again. The null sound
        // below just stops the current one.
        s->progress = 0.0f;
        s->closing = 1;
        s->user.Clear();
        PlayLootableSound(actor, nullptr);
    }
}
