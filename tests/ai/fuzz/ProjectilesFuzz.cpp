// Each test weapon fired from a soldier for up to 60 steps (while the input lasts) among a player
// dummy, targets, a crate and a convertible grunt, with the projectiles' attribute numbers and flags,
// the bullet game settings and the projectile commands from the input. Positions stay finite, and
// once the firing stops (in one input of eight, chosen by the input) every flight ends within the
// longest limit a test projectile has (a dart in a converted enemy: 60 s). Each input is cheap, so
// that the sanitized fuzzer runs thousands a minute: the firing lasts as long as the input, on a
// small stage, and most inputs end with it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/Weapon.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"

namespace {

const char* const kWeapons[] = {
    "weapons/test/rifle.xml",           "weapons/test/seeker-launcher.xml",  "weapons/test/rocket-launcher.xml",
    "weapons/test/plasma-gun.xml",      "weapons/test/dart-gun.xml",         "weapons/test/bolt-gun.xml",
    "weapons/test/grenade-gun.xml",     "weapons/test/stun-grenade-gun.xml", "weapons/test/flame-grenade-gun.xml",
    "weapons/test/gas-grenade-gun.xml", "weapons/test/rifle-trail.xml",      "weapons/test/rifle-lead.xml"};
const int kWeaponCount = sizeof kWeapons / sizeof kWeapons[0];
const char* const kSettings[] = {"EXPLOSIVE_BULLET_DAMAGE", "EXPLOSIVE_BULLET_RADIUS",
                                 "EXPLOSIVE_BULLET_SHRAPNEL_AMOUNT", "PIERCING_BULLET_DAMAGE_MULTIPLIER_AFTER_HIT"};
const char* const kCommands[] = {"set_fuse", "set_damage_multiplier", "disable", "stun", "self_destruct"};
const char* const kValues[] = {"nan", "-5", "1e10", "abc", "inf", "0", "0.5", "2", "3601", ""};
const float kStep = 1.0f / 30.0f;
// Two seconds of fire: every weapon has fired more than once by then (the slowest, the dart gun,
// every 0.8 s).
const int kFiringSteps = 60;
// 60 s in a converted enemy plus the fuse and flight that can come before it.
const int kDrainSteps = 70 * 30;

class SettingsGame : public CindervaleGameInterface {
public:
    float GetGameSetting(const char* name, float fallback) override {
        auto found = settings.find(name);
        return found == settings.end() ? fallback : found->second;
    }
    std::map<std::string, float> settings;
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    float Number() {
        uint8_t b = Byte();
        switch (b % 12) {
            case 0:
                return NAN;
            case 1:
                return -1.0f;
            case 2:
                return 1e9f;
            case 3:
                return INFINITY;
            case 4:
                return 1e30f;
            case 5:
                return -INFINITY;
            default:
                return (float)Byte() / 32.0f;
        }
    }
};

// The projectile's attribute numbers and flags (its own copy of the type's CUSTOM_DATA).
void Scramble(Actor* projectile, Reader& in) {
    CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(projectile);
    if (!a) return;
    float* numbers[] = {&a->explosion_damage,
                        &a->explosion_range,
                        &a->flame_explosion_range,
                        &a->bullet_trail_interval,
                        &a->self_destruct_time_in_seconds,
                        &a->stun_length,
                        &a->max_time_alive,
                        &a->max_range,
                        &a->damage_per_second,
                        &a->custom_z_velocity,
                        &a->initial_speed_at_birth,
                        &a->reaction_time,
                        &a->bullet_mass_multiplier};
    const int numberCount = sizeof numbers / sizeof numbers[0];
    int count = in.Byte() % 6;
    for (int i = 0; i < count; ++i) *numbers[in.Byte() % numberCount] = in.Number();
    uint8_t flags = in.Byte();
    if (flags & 1) a->pierce_walls = !a->pierce_walls;
    if (flags & 2) a->pierce_actors = !a->pierce_actors;
    if (flags & 4) a->pierce_enemies = !a->pierce_enemies;
    if (flags & 8) a->reacquire_target = !a->reacquire_target;
    if (flags & 16) a->explosion_required_to_damage = !a->explosion_required_to_damage;
    if (flags & 32) a->explosion_shrapnel = (int32_t)in.Byte() * 1000 - 100000;
    if (flags & 64) a->max_tesla_attack_targets = in.Byte() % 3;
}

void CheckFinite(Stage* stage) {
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        const float* p = actor->transform.node.world_position;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) abort();
        const float* v = actor->velocity;
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) abort();
    }
}

bool IsFixed(const Actor* actor, const std::vector<ActorHandle>& fixed) {
    for (const ActorHandle& h : fixed)
        if (h.Get() == actor) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_FIXTURE_DATA_DIR) + "/base")) return 0;
    if (size < 4) return 0;
    Reader in{data, size, 0};
    srand(in.Byte());
    const char* weaponFile = kWeapons[in.Byte() % kWeaponCount];
    SettingsGame game;
    for (const char* name : kSettings)
        if (in.Byte() % 2) game.settings[name] = in.Number();
    CindervaleGameInterface* previousGame = g_cindervale_game;
    g_cindervale_game = &game;
    CindervaleGameServices::Reset();
    Stage* stage = OpenPlainFuzzStage(16, 12);
    if (!stage) {
        g_cindervale_game = previousGame;
        return 0;
    }

    const float shooterAt[3] = {200.0f, 360.0f, 0.0f}, playerAt[3] = {700.0f, 300.0f, 0.0f},
                gruntAt[3] = {500.0f, 420.0f, 0.0f}, crateAt[3] = {400.0f, 360.0f, 0.0f},
                smallAt[3] = {600.0f, 500.0f, 0.0f}, bigAt[3] = {800.0f, 380.0f, 0.0f};
    Actor* shooter = stage->CreateActor(ActorType::Get("actors/arena-enemy.xml", 1), shooterAt, 1, 0.0f);
    Actor* player = stage->CreateActor(ActorType::Get("actors/arena-player.xml", 1), playerAt, 1, 0.0f);
    MarkAsPlayer(player);
    std::vector<ActorHandle> fixed = {
        ActorHandle(shooter),
        ActorHandle(player),
        ActorHandle(stage->CreateActor(ActorType::Get("actors/test/grunt.xml", 1), gruntAt, 1, 3.1415927f)),
        ActorHandle(stage->CreateActor(ActorType::Get("actors/test/crate.xml", 1), crateAt, 1, 0.0f)),
        ActorHandle(stage->CreateActor(ActorType::Get("actors/test/target-50.xml", 1), smallAt, 1, 0.0f)),
        ActorHandle(stage->CreateActor(ActorType::Get("actors/test/target-500.xml", 1), bigAt, 1, 0.0f))};
    ActorHandle shooterHandle(shooter);
    Weapon* weapon = shooter ? Weapon::Create(WeaponType::Get(weaponFile), shooter) : nullptr;
    stage->StartGame();

    // Each flight and the step it was first seen in.
    std::vector<std::pair<ActorHandle, int>> flights;
    int fireEvery = 1 + in.Byte() % 20;
    // One input in eight waits after the firing until every flight has ended (what fire and gas
    // leave lasts seconds, a dart up to a minute: the long part of an input); the others end with
    // the firing.
    const bool drain = in.Byte() % 8 == 0;
    // The firing ends after its steps or with the input, whichever comes first.
    int firingSteps = kFiringSteps;
    for (int step = 0; step < firingSteps + (drain ? kDrainSteps : 0); ++step) {
        Actor* self = shooterHandle.Get();
        if (step < firingSteps && !in.More()) firingSteps = step;
        bool firing = step < firingSteps;
        if (!firing) {
            bool flying = false;
            for (const auto& f : flights) {
                const Actor* a = f.first.Get();
                flying = flying || (a && a->lifeState != 2);
            }
            if (!flying) break;
        }
        if (firing && self && weapon && step % fireEvery == 0) {
            CindervaleAIState* state = self->GetCindervaleState();
            int before = stage->GetNumberOfActors();
            weapon->charge = in.Byte() / 100.0f;
            if (state) state->fireController.Fire(self, weapon, nullptr, (in.Byte() - 128) / 256.0f, 0.0f);
            for (int i = before; i < stage->GetNumberOfActors(); ++i)
                Scramble(static_cast<Actor*>(stage->GetActorByIndex(i)), in);
        }
        // Commands to a live flight.
        int ops = firing && in.More() ? in.Byte() % 3 : 0;
        for (int op = 0; op < ops && !flights.empty(); ++op) {
            Actor* target = flights[in.Byte() % flights.size()].first.Get();
            if (!target || !target->parameters.ai) continue;
            uint8_t kind = in.Byte();
            char value[32];
            if (kind % 2)
                snprintf(value, sizeof value, "%s", kValues[in.Byte() % 10]);
            else
                snprintf(value, sizeof value, "%g", (double)in.Number());
            target->parameters.ai->OnCommand(target, kCommands[kind / 2 % 5], value);
        }
        // Now and then the owner or a flight's target goes mid-flight.
        if (firing && in.More() && in.Byte() == 0xff) {
            Actor* gone = fixed[in.Byte() % fixed.size()].Get();
            if (gone) stage->KillActor(gone);
        }
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            a->lastVisibleTime = (int32_t)stage->GetTime();
            a->awake = true;
        }
        stage->Update(kStep);
        CheckFinite(stage);
        // The flights alive now, once per step: asking every flight for every actor grew with the
        // square of what the fire and gas patches leave behind.
        std::unordered_set<const Actor*> flying;
        for (const auto& f : flights)
            if (const Actor* a = f.first.Get()) flying.insert(a);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (IsFixed(a, fixed) || flying.count(a)) continue;
            flights.emplace_back(ActorHandle(a), step);
            flying.insert(a);
        }
    }
    // Past the drain every flight (and what it left: shrapnel, fire, gas) has ended.
    for (const auto& f : flights)
        if (Actor* a = drain ? f.first.Get() : nullptr) {
            if (a->lifeState == 2) continue;  // a corpse, no longer flying
            fprintf(stderr, "a %s from step %d still flies\n",
                    a->parameters.ai ? a->parameters.ai->name.Get() : "projectile", f.second);
            abort();
        }
    delete weapon;
    EndFuzzInput();
    g_cindervale_game = previousGame;
    return 0;
}
