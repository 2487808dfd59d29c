// A fire and a gas patch, a pick-up of each type and a container of each interaction type around a player and an enemy,
// with attribute values, parameters, game settings, uses (by the player, the enemy or an item), commands, targets,
// moves and deletions from the input, run for up to 300 steps of 1/32 s (two seconds past the input's end): every actor
// keeps a finite position, velocity and hit points, and every glow channel stays within [0, 1].
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "ai/ActorAILootable.h"
#include "ai/DeviceServices.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Two seconds of steps.
const int kStepsAfterInput = 64;

// The order matters: the patches have to stay at indices 0 and 1, because kPatches, the saved type
// values and the attribute changes during the run all rely on it.
const char* const kKinds[] = {"actors/fire.xml",
                              "actors/gas.xml",
                              "actors/test/credits.xml",
                              "actors/test/key.xml",
                              "actors/test/pistol-pickup.xml",
                              "actors/test/booster.xml",
                              "actors/test/cyber-upgrade.xml",
                              "actors/test/relic.xml",
                              "actors/hacker-box.xml",
                              "actors/test/atm.xml",
                              "actors/test/autodoc.xml",
                              "actors/test/upgrade-station.xml",
                              "actors/test/unlock-box.xml"};
const int kKindCount = (int)(sizeof(kKinds) / sizeof(kKinds[0]));
const int kPatches = 2;  // the first two kinds
const char* const kCommands[] = {"looted", "clear", "hack", "self_destruct", "hacking_finished"};
const char* const kValues[] = {"0", "1", "-1", "nan", "1e30", "", "inf", "abc"};
// The number of parameters, like that of the commands and values above, is written out where Pick
// is called and has to follow the table.
const char* const kParameters[] = {"force_lifetime", "permanent",      "collectible_id",
                                   "unlimited_use",  "indestructible", "special_unlock"};
// Used both for text attributes and for string parameters, so an identifier can land where a path
// is expected and the other way round.
const char* const kTexts[] = {"relic-01",
                              "",
                              "x",
                              "res://weapons/pistol.xml",
                              "../x.xml",
                              "//server/share/x.xml",
                              "weapons/pistol.xml",
                              "BOOSTER_RED",
                              "actors/none.xml",
                              "http://example.org/w.xml"};
const int kTextCount = (int)(sizeof(kTexts) / sizeof(kTexts[0]));
// The index of a name here is also its index in Run's two arrays, and the loops over them use a
// written-out 4.
const char* const kSettings[] = {"FIRE_DAMAGE_PER_SECOND_AGAINST_PLAYERS", "FIRE_DAMAGE_DURATION_AGAINST_PLAYERS",
                                 "FIRE_DAMAGE_PER_SECOND_AGAINST_ENEMIES", "FIRE_DAMAGE_DURATION_AGAINST_ENEMIES"};
// Known and unknown collectible and interaction types.
const int32_t kTypeValues[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19, 99, INT32_MIN, INT32_MAX};
const int kTypeValueCount = (int)(sizeof(kTypeValues) / sizeof(kTypeValues[0]));
// Where a moved actor goes, from an item: on it, right above its point (the magnet's blind spot),
// just within and at the magnet's ends, and far off.
const float kOffsets[][3] = {{0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 80.0f},   {0.5f, 0.0f, 80.0f},   {1.0f, 0.0f, 0.0f},
                             {100.0f, 0.0f, 0.0f}, {149.9f, 0.0f, 0.0f},  {150.0f, 0.0f, 0.0f},  {0.0f, 10.0f, 80.0f},
                             {12.0f, 0.0f, 0.0f},  {0.0f, 0.0f, -200.0f}, {600.0f, 300.0f, 0.0f}};
const int kOffsetCount = (int)(sizeof(kOffsets) / sizeof(kOffsets[0]));

// What the game and the device services answer during one input. A setting that is not given falls
// back to the caller's own default.
struct Run {
    float settings[4];
    bool settingGiven[4];
    bool hacker;
    float bonus;
};
// At file scope because the two service hooks are plain functions that receive nothing but an
// actor. It is filled anew at the start of each input.
Run s_run;

// Holds the player through a handle, so once that actor is gone the game reports no players
// instead of handing out a stale pointer.
class FuzzGame : public CindervaleGameInterface {
public:
    int GetNumberOfPlayers() override { return player.Get() ? 1 : 0; }
    bool GetPlayer(int index, GamePlayerRecord* out) override {
        Actor* actor = player.Get();
        if (index != 0 || !actor) return false;
        *out = GamePlayerRecord{actor, 0.0f, {0.0f, 0.0f, 0.0f}};
        return true;
    }
    float GetGameSetting(const char* name, float fallback) override {
        // A setting counts only if its name matches and the input gave it, so both the supplied
        // values and the callers' defaults are tried.
        for (int i = 0; i < 4; ++i)
            if (name && strcmp(name, kSettings[i]) == 0 && s_run.settingGiven[i]) return s_run.settings[i];
        return fallback;
    }
    ActorHandle player;
};

// Both hooks ignore the actor, so the player, the enemy and an item used as a user all get the
// same answer within a run.
bool HasHackingTool(Actor*) { return s_run.hacker; }
float ExplosivesBonus(Actor*) { return s_run.bonus; }

// The patches read their values from their types, which outlive a run: changed ones are put back.
struct PatchTypeValues {
    // Null when the type has no attribute record; the two numbers are then only placeholders that
    // RestorePatchTypes skips.
    CindervaleActorAttributesData* record;
    float damagePerSecond, maxTimeAlive;
};
PatchTypeValues s_patchTypes[kPatches];

// Has to run before the first SetAttribute on a patch, or changed values would be saved as the
// original ones.
void SavePatchTypes() {
    for (int i = 0; i < kPatches; ++i) {
        CindervaleActorAttributesData* a = CindervaleActorAttributesData::OfType(ActorType::Get(kKinds[i], 1));
        s_patchTypes[i] = {a, a ? a->damage_per_second : 0.0f, a ? a->max_time_alive : 0.0f};
    }
}

void RestorePatchTypes() {
    for (PatchTypeValues& p : s_patchTypes)
        if (p.record) {
            p.record->damage_per_second = p.damagePerSecond;
            p.record->max_time_alive = p.maxTimeAlive;
        }
}

// One attribute of the item (of its type for a patch) from the input.
void SetAttribute(FuzzInput* in, Actor* item, bool patch) {
    // For a patch the change goes to the record of its type, so it reaches other patches of that
    // type too; for other items it goes to what Of gives for the item itself.
    CindervaleActorAttributesData* a =
        patch ? CindervaleActorAttributesData::OfType(item->type) : CindervaleActorAttributesData::Of(item);
    if (!a) return;
    // One call changes one attribute. Remainder 11 falls to the default, which sets the weapon
    // upgrade.
    switch (in->Byte() % 12) {
        case 0:
            a->damage_per_second = in->Number();
            break;
        case 1:
            a->max_time_alive = in->Number();
            break;
        case 2:
            a->collectible_life_time = in->Number();
            break;
        case 3:
            a->collectible_value = in->Number();
            break;
        case 4:
            a->collectible_type = in->Pick(kTypeValues, kTypeValueCount);
            break;
        case 5:
            a->interaction_type = in->Pick(kTypeValues, kTypeValueCount);
            break;
        case 6:
            a->related_weapon.Set(in->Pick(kTexts, kTextCount));
            break;
        case 7:
            a->booster_id.Set(in->Pick(kTexts, kTextCount));
            break;
        case 8:
            // The number is not limited to 0 to 1 here, while Check demands that range of the
            // colour the model shows, so the code between the two has to do the limiting.
            a->glow_color[in->Byte() % 4] = in->Number();
            break;
        case 9:
            a->pulsating_glow_frequency = in->Number();
            break;
        case 10:
            a->hacker_required = in->Byte() % 2;
            break;
        default:
            a->weapon_upgrade = in->Pick(kTypeValues, kTypeValueCount);
            break;
    }
}

// One parameter of the item, of any value type, from the input.
void SetParameter(FuzzInput* in, Actor* item, Actor* other) {
    KeyValueStore* keys = item->key_values;
    if (!keys) return;
    const char* key = in->Pick(kParameters, 6);
    // For one byte in three the old entry is removed first, so the new value can take the name
    // with another type. Otherwise it meets whatever is already stored there.
    if (in->Byte() % 3 == 0)
        if (KeyValue* old = keys->Find(key)) keys->Remove(old);
    switch (in->Byte() % 5) {
        case 0:
            keys->SetBoolean(key, in->Byte() % 2);
            break;
        case 1:
            keys->SetFloat(key, in->Number());
            break;
        case 2:
            keys->SetInteger(key, in->Byte() % 2 ? -1 : 1000000000);
            break;
        case 3:
            // The other actor is the player or the enemy and may be null during the run, when that
            // one is already gone.
            keys->SetStageObjectReference(key, other);
            break;
        default:
            keys->SetString(key, in->Pick(kTexts, kTextCount));
            break;
    }
}

// The order counts: the matrix is rebuilt from the new position before the actor is told of the
// change, so that whatever reacts finds the new place and not the old one.
void MoveTo(Actor* actor, const float at[3]) {
    TransformNode& node = actor->transform.node;
    for (int k = 0; k < 3; ++k) node.position[k] = at[k];
    node.UpdateWorldMatrix();
    actor->OnTransformChanged();
}

bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Prints the actor's type and the offending values before it aborts, since the crash alone would
// not tell which of the many actors went wrong.
void Check(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const char* name = actor->type ? actor->type->name.Get() : "?";
        float p[3];
        actor->GetWorldPosition(p);
        if (!Finite3(p) || !Finite3(actor->velocity) || !std::isfinite(actor->hitPoints)) {
            fprintf(stderr, "%s at (%g, %g, %g) moving (%g, %g, %g) with %g hit points\n", name, (double)p[0],
                    (double)p[1], (double)p[2], (double)actor->velocity[0], (double)actor->velocity[1],
                    (double)actor->velocity[2], (double)actor->hitPoints);
            abort();
        }
        // The test below is written as the negation of "within range" because NaN fails both
        // comparisons. Asking for less than 0 or more than 1 would let NaN through.
        const float* glow = actor->modelInstance.add_colour;
        for (int k = 0; k < 4; ++k)
            if (!(glow[k] >= 0.0f && glow[k] <= 1.0f)) {
                fprintf(stderr, "%s glows (%g, %g, %g, %g)\n", name, (double)glow[0], (double)glow[1], (double)glow[2],
                        (double)glow[3]);
                abort();
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    // The types outlive an input, so their values are saved once per process. This comes after the
    // world has started, as it looks the types up, and before any input can change them.
    static bool saved = false;
    if (!saved) {
        SavePatchTypes();
        saved = true;
    }
    FuzzInput in{data, size, 0};
    srand(in.Byte());
    s_run = Run{};
    // The number is drawn even for a setting that is not given, so whether one is given does not
    // shift the bytes that follow.
    for (int i = 0; i < 4; ++i) {
        s_run.settingGiven[i] = in.Byte() % 2;
        s_run.settings[i] = in.Number();
    }
    s_run.hacker = in.Byte() % 2;
    s_run.bonus = in.Number();
    // The services are reset first and the hooks installed afterwards, before the stage opens and
    // the actors are made.
    CindervaleGameServices::Reset();
    DeviceServices services;
    services.HasHackingTool = HasHackingTool;
    services.ExplosivesDamageBonus = ExplosivesBonus;
    DeviceServices::Install(&services);
    Stage* stage = OpenFlatFuzzStage(16, 12);
    if (!stage) return 0;
    static FuzzGame game;
    g_cindervale_game = &game;

    const float playerAt[3] = {480.0f, 360.0f, 0.0f}, enemyAt[3] = {300.0f, 300.0f, 0.0f};
    Actor* player = stage->CreateActor(ActorType::Get("actors/test/player-dummy.xml", 1), playerAt, 1, 0.0f);
    Actor* enemy = stage->CreateActor(ActorType::Get("actors/test/grunt.xml", 1), enemyAt, 1, 0.0f);
    MarkAsPlayer(player);
    game.player.Set(player);
    // Index 0 is the player and 1 the enemy, so in the cases below an even byte usually means the
    // player. As handles they turn null when the actor goes.
    ActorHandle users[2] = {ActorHandle(player), ActorHandle(enemy)};
    ActorHandle items[kKindCount];
    // Seven items to a row: item 0 stands at (360, 330) and item 8 at (400, 390). Items 3 and 10
    // are closest to the player at (480, 360), 30 units to either side.
    for (int t = 0; t < kKindCount; ++t) {
        // Two rows around the player, 40 apart: within the magnet's reach and the patches' radius of others.
        const float at[3] = {360.0f + 40.0f * (float)(t % 7), 330.0f + 60.0f * (float)(t / 7), 0.0f};
        // The byte divided by 40 gives an angle from 0 to 6.375, just over a full turn in radians.
        Actor* item = stage->CreateActor(ActorType::Get(kKinds[t], 1), at, 1, (float)in.Byte() / 40.0f);
        // A kind that could not be made leaves its handle empty and draws no bytes for attributes;
        // operations that pick it later are skipped.
        if (!item) continue;
        items[t].Set(item);
        // Half of the inputs make the player the owner of a patch, so patches both with and
        // without an owner are run.
        if (t < kPatches && in.Byte() % 2) item->ownerHandle.Set(player);
        // The relic names its catalogue entry, as in the stages; the input may change or remove it.
        if (item->key_values && strcmp(kKinds[t], "actors/test/relic.xml") == 0)
            item->key_values->SetString("collectible_id", "relic-01");
        // Up to three attributes and three parameters are set before StartGame, so the item starts
        // with them; cases 6 and 7 below change them while it runs.
        const int attributes = in.Byte() % 4;
        for (int k = 0; k < attributes; ++k) SetAttribute(&in, item, t < kPatches);
        const int parameters = in.Byte() % 4;
        for (int k = 0; k < parameters; ++k) SetParameter(&in, item, in.Byte() % 2 ? enemy : player);
        if (in.Byte() % 3 == 0) item->targetHandle.Set(in.Byte() % 2 ? player : enemy);
    }
    stage->StartGame();
    // Up to 300 steps; once the input has run out, two seconds more for what it set off to play out.
    int lastStep = 300;
    for (int step = 0; step < lastStep; ++step) {
        // Input used up by step 100 ends the run at step 164. Later steps leave that end alone, as
        // step + 64 only grows.
        if (!in.More() && lastStep > step + kStepsAfterInput) lastStep = step + kStepsAfterInput;
        const int ops = in.More() ? in.Byte() % 4 : 0;
        for (int op = 0; op < ops; ++op) {
            const ActorHandle self = items[in.Byte() % kKindCount];
            Actor* item = self.Get();
            // Both bytes are drawn before the item is tested, so a missing item uses up the same
            // three bytes and the next operation stays in place.
            const uint8_t kind = in.Byte();
            const uint8_t which = in.Byte();
            if (!item || !item->parameters.ai) continue;
            // Now and then a burst of a thousand, as from a button held or a device repeating.
            const int repeats = which % 16 == 0 ? 1000 : 1;
            // Only the first two cases use the repeat count; the others act once whatever it is.
            switch (kind % 9) {
                case 0: {
                    // Remainder 4 of 5 lets an item do the using, possibly the used one itself. A
                    // value of 64 gives a burst of 1000 such uses, while 0 gives 1000 by the
                    // player.
                    const ActorHandle user = which % 5 == 4 ? items[in.Byte() % kKindCount] : users[which % 2];
                    // A use may remove the item or its user, so both handles are asked before
                    // every repeat and the burst ends when either is gone.
                    for (int r = 0; r < repeats && (item = self.Get()) && user.Get(); ++r)
                        item->parameters.ai->OnUsedByActor(item, user.Get());
                    break;
                }
                case 1: {
                    const char* command = in.Pick(kCommands, 5);
                    const char* value = in.Pick(kValues, 8);
                    for (int r = 0; r < repeats && (item = self.Get()); ++r)
                        item->parameters.ai->OnCommand(item, command, value);
                    break;
                }
                case 2: {
                    ActorActionEvent event{};
                    event.actionId = GetActorActionId("self_destruct");
                    // The action is given the length of one step, the same 1/32 s that Update gets
                    // below.
                    item->parameters.ai->OnAction(item, &event, 1.0f / 32.0f);
                    break;
                }
                case 3:
                    // The target is cleared for 2, 5 or 8, set to the player for 0 or 4 and to the
                    // enemy for 1 or 3.
                    item->targetHandle.Set(which % 3 == 2 ? nullptr : users[which % 2].Get());
                    break;
                case 4: {
                    // The player, the enemy or the item itself goes somewhere near an item.
                    Actor* mover = which % 3 == 2 ? item : users[which % 2].Get();
                    // The item moved to may be the mover itself, which then shifts by the offset
                    // from where it stands.
                    Actor* near = items[in.Byte() % kKindCount].Get();
                    if (!mover || !near) break;
                    float at[3];
                    near->GetWorldPosition(at);
                    const float* offset = kOffsets[in.Byte() % kOffsetCount];
                    for (int k = 0; k < 3; ++k) at[k] += offset[k];
                    MoveTo(mover, at);
                    break;
                }
                case 5:
                    // Only multiples of 4 delete: 0, 8 and 16 remove the item itself, while 4, 12
                    // and 20 remove the enemy, because which / 4 is odd there.
                    if (which % 4 == 0) {
                        Actor* victim = which % 8 == 0 ? item : users[(which / 4) % 2].Get();
                        if (victim) stage->DeleteStageObject(victim);
                    }
                    break;
                case 6:
                    // The item is known to exist here, so the null from a patch that is already
                    // gone cannot match it. A match sends the change to the patch's type.
                    SetAttribute(&in, item, self.Get() == items[0].Get() || self.Get() == items[1].Get());
                    break;
                case 7:
                    SetParameter(&in, item, users[which % 2].Get());
                    break;
                default:
                    // For a container, 3 or 9 marks it looted and 0 or 6 hacks its linked objects.
                    // Other values, and any value for an item that is not a container, deal damage
                    // from the item to the player or the enemy.
                    if (which % 3 == 0 && dynamic_cast<ActorAILootable*>(item->parameters.ai)) {
                        if (which % 2)
                            ActorAILootable::SetAlreadyLooted(item);
                        else
                            ActorAILootable::HackLinkedObjects(item);
                    } else if (Actor* victim = users[which % 2].Get()) {
                        stage->DealDamage(item, victim, in.Byte() % 16, in.Number());
                    }
                    break;
            }
        }
        // Repeated before each step so that actors made during the run are woken as well.
        WakeAllActors(stage);
        // 1/32 is exact in binary, so the 64 steps after the input add up to exactly two seconds;
        // the step length and kStepsAfterInput belong together.
        stage->Update(1.0f / 32.0f);
        Check(stage);
    }
    g_cindervale_game = nullptr;
    // The game object is static, so its handle is emptied here and does not carry an actor of this
    // stage over to the next input.
    game.player.Clear();
    // The installed table is a local of this function, so its address is withdrawn before the
    // function returns.
    DeviceServices::Install(nullptr);
    CloseFuzzStage();
    // The type values go back only after the stage is closed, when the run's patches no longer
    // need the changed ones, and before the next input makes new patches from the same types.
    RestorePatchTypes();
    return 0;
}
