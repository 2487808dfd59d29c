// vqstage weapon FILE: the weapon type's values as JSON (angles in degrees, as the file has them).
// vqstage shoot --weapon FILE --seed S --frames F: one actor fires the weapon through the fire
// controller on an empty stage; every frame with a shot prints the shot count, and every 10 frames
// the live projectiles' positions. Equal arguments print equal traces. `--wall FILE` puts that actor
// in the line of fire: the trace ends with its hit points and the farthest any projectile came.
#include "VqStageWeapons.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/Weapon.h"
#include "actors/WeaponFireController.h"
#include "actors/WeaponType.h"
#include "stage/Stage.h"

namespace {

const double kToDegrees = 180.0 / 3.14159265358979;
const char* const kShooterType = "actors/dummy.xml";

// Text as a JSON string (quotes, backslashes and control characters escaped).
std::string Quote(const char* text) {
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

class JsonObject {
public:
    void Text(const char* key, const char* value) { Add(key, Quote(value)); }
    void Number(const char* key, double value) {
        char text[64];
        snprintf(text, sizeof text, "%.7g", std::isfinite(value) ? value : 0.0);
        Add(key, text);
    }
    void Bool(const char* key, bool value) { Add(key, value ? "true" : "false"); }
    std::string Close() { return body_ + "\n}"; }

private:
    void Add(const char* key, const std::string& value) {
        body_ += first_ ? "{\n" : ",\n";
        first_ = false;
        body_ += "  " + Quote(key) + ": " + value;
    }
    std::string body_;
    bool first_ = true;
};

// The tool's shooter: a combat state whose fire controller releases the projectiles.
class ShooterAI : public ActorAI {
public:
    ShooterAI() : ActorAI("VqStageShooter") {}
    void CreateState(Actor* actor) override { actor->aiState = new CindervaleAIState(); }
    void DestroyState(Actor* actor) override {
        delete actor->aiState;
        actor->aiState = nullptr;
    }
    void Update(Actor* actor, ActorControls* controls, float dt) override {
        CindervaleAIState* state = actor->GetCindervaleState();
        if (state && actor->weapon) state->fireController.Update(actor, actor->weapon, dt);
    }
    bool FireWeapon(Actor* actor, Weapon* weapon) override {
        CindervaleAIState* state = actor->GetCindervaleState();
        if (!state) return false;
        state->fireController.Fire(actor, weapon, nullptr, actor->targetAngle, 0.0f);
        return true;
    }
};

}  // namespace

int PrintWeaponJson(const char* fileName) {
    WeaponType* type = WeaponType::Get(fileName);
    if (type->loadCount == 0) {
        fprintf(stderr, "vqstage: %s is not a weapon file\n", fileName);
        return 1;
    }
    const WeaponParameters& p = type->parameters;
    JsonObject json;
    json.Text("file", type->fileName.Get());
    json.Text("name", type->displayName.Get());
    json.Text("weapon_class", type->weaponClass.Get());
    json.Text("projectile_actor", type->projectileActorType ? type->projectileActorType->name.Get() : "");
    json.Number("projectiles_per_shot", p.projectiles_per_shot);
    json.Number("projectile_range", p.projectile_range);
    json.Number("projectile_range_random", p.projectile_range_random);
    json.Number("projectile_angle_spread", p.projectile_angle_spread * kToDegrees);
    json.Bool("projectiles_spread_evenly", p.projectiles_spread_evenly);
    json.Number("min_accuracy_spread", p.min_accuracy_spread * kToDegrees);
    json.Number("moving_accuracy_spread", p.moving_accuracy_spread * kToDegrees);
    json.Number("max_accuracy_spread", p.max_accuracy_spread * kToDegrees);
    json.Number("recoil", p.recoil);
    json.Number("rebound_speed", p.rebound_speed);
    json.Number("shot_interval", p.shot_interval);
    json.Number("ammo_cost_per_shot", p.ammo_cost_per_shot);
    json.Number("heat_per_shot", p.heat_per_shot);
    json.Number("reload_time", p.reload_time);
    json.Number("reload_size", p.reload_size);
    json.Number("clip_size", p.clip_size);
    json.Number("max_clip_count", p.max_clip_count);
    json.Number("ammo_refill_size", p.ammo_refill_size);
    json.Number("damage", p.damage);
    json.Number("projectile_speed", p.projectile_speed);
    json.Number("projectile_speed_random", p.projectile_speed_random);
    json.Number("trail_length", p.trail_length);
    json.Number("trail_thickness", p.trail_thickness);
    json.Number("trail_alpha", p.trail_alpha);
    json.Number("move_speed_modifier", p.move_speed_modifier);
    json.Number("move_speed_modifier_while_firing", p.move_speed_modifier_while_firing);
    json.Bool("semiauto", p.semiauto);
    json.Bool("requires_charging", p.requires_charging);
    json.Number("max_charge_time", p.max_charge_time);
    json.Number("spin_up_time", p.spin_up_time);
    json.Number("type", p.type);
    json.Number("crit_chance", p.crit_chance);
    json.Bool("silent", p.silent);
    json.Bool("unlimited_ammo", p.unlimited_ammo);
    json.Number("number_of_clips", p.number_of_clips);
    json.Number("damage_multiplier", p.damage_multiplier);
    json.Number("damage_multiplier_robotic", p.damage_multiplier_robotic);
    json.Number("damage_multiplier_organic", p.damage_multiplier_organic);
    json.Number("fuse_time", p.fuse_time);
    json.Number("burst_size", p.burst_size);
    json.Number("burst_delay", p.burst_delay);
    json.Text("damage_type", DamageTypeName(p.damage_type));
    printf("%s\n", json.Close().c_str());
    return 0;
}

int RunShootCommand(const char* weaponFile, uint32_t seed, int frames, const char* wallFile) {
    WeaponType* weaponType = WeaponType::Get(weaponFile);
    if (weaponType->loadCount == 0) {
        fprintf(stderr, "vqstage: %s is not a weapon file\n", weaponFile);
        return 1;
    }
    Stage::Construct();
    Stage* stage = Stage::Get();
    if (!stage->Init(40, 40, 60)) return 1;
    stage->active = true;
    srand(seed);
    ShooterAI* shooterAI = new ShooterAI();
    ActorAI::Register(shooterAI);
    float at[3] = {1200.0f, 1200.0f, 0.0f};
    Actor* shooter = stage->CreateActor(ActorType::Get(kShooterType, 1), at, 1, 0.0f);
    if (!shooter) {
        fprintf(stderr, "vqstage: the data has no %s\n", kShooterType);
        Stage::Destroy();
        return 1;
    }
    // The shooter takes the tool's AI in place of its type's.
    if (shooter->parameters.ai) shooter->parameters.ai->DestroyState(shooter);
    shooter->parameters.ai = shooterAI;
    shooterAI->CreateState(shooter);
    shooter->SetWeapon(weaponType);
    ActorHandle handle(shooter);
    // A row of seven pieces across the line of fire, so spread and recoil cannot go round it. A
    // straight tileset piece runs along its own x axis (60 long, 20 thick): turned a quarter, the
    // pieces join into one wall across the shots, as a stage's straight walls along y do.
    const int kWallPieces = 7;
    ActorHandle wall[kWallPieces];
    ActorType* wallType = wallFile ? ActorType::Get(wallFile, 1) : nullptr;
    float wallHitPoints = 0.0f;
    for (int k = 0; wallFile && k < kWallPieces; ++k) {
        float wallAt[3] = {at[0] + 300.0f, at[1] + 60.0f * (k - kWallPieces / 2), 0.0f};
        Actor* placed = stage->CreateActor(wallType, wallAt, 1, 1.5707964f);
        if (!placed) {
            fprintf(stderr, "vqstage: %s is not an actor file\n", wallFile);
            Stage::Destroy();
            return 1;
        }
        wall[k] = ActorHandle(placed);
        wallHitPoints += placed->hitPoints;
    }
    stage->StartGame();
    printf("shoot %s seed %u frames %d\n", weaponFile, seed, frames);
    if (wallFile)
        printf("wall of %d %s at x %.2f hit points %g\n", kWallPieces, wallFile, (double)(at[0] + 300.0f),
               (double)wallHitPoints);
    int total = 0;
    float farthest = at[0];
    for (int frame = 1; frame <= frames; ++frame) {
        Actor* actor = handle.Get();
        if (!actor) break;
        // Hold the trigger for 20 frames, release for 10 (semi-automatics and chargers fire too).
        bool trigger = (frame % 30) < 20;
        actor->controls.actionBits = trigger ? ACTOR_ACTION_FIRE : 0;
        // Against a wall the aim stays on it; otherwise it sweeps so spread and turning show.
        actor->targetAngle = wallFile ? 0.0f : 0.01f * frame;
        actor->awake = true;
        actor->lastVisibleTime = (int32_t)stage->GetTime();
        CindervaleAIState* state = actor->GetCindervaleState();
        int before = state ? state->fireController.projectilesSpawned : 0;
        WeaponType* bagType = state ? state->fireController.bagWeaponType : nullptr;
        stage->Update(1.0f / 60.0f);
        if (!handle.Get()) break;
        int spawned = state ? state->fireController.projectilesSpawned : 0;
        // The bag is rebuilt (and the count cleared) on the first shot.
        int shots = bagType == nullptr ? spawned : spawned - before;
        for (int i = 0; wallFile && i < stage->GetNumberOfStageObjects(); ++i) {
            StageObject* object = stage->GetStageObjectByIndex(i);
            if (!object || object->kind != STAGE_OBJECT_ACTOR || object == actor) continue;
            if (static_cast<const Actor*>(object)->type == wallType) continue;
            farthest = std::max(farthest, static_cast<const Actor*>(object)->transform.node.position[0]);
        }
        if (shots > 0) {
            total += shots;
            printf("frame %d shot %d ammo %g recoil %.6f\n", frame, shots, (double)actor->weapon->ammo,
                   (double)state->fireController.recoil);
        }
        if (frame % 10 == 0) {
            int alive = 0;
            for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
                StageObject* object = stage->GetStageObjectByIndex(i);
                if (!object || object->kind != STAGE_OBJECT_ACTOR || object == actor) continue;
                const Actor* p = static_cast<const Actor*>(object);
                // Reference numbers are reused: the life serial tells one flight from the next, the AI
                // name the kinds apart.
                printf("  projectile %d life %d at %.2f %.2f %.2f velocity %.2f %.2f %.2f ai %s\n", p->reference_number,
                       ActorHandle(const_cast<Actor*>(p)).GetSerial(), (double)p->transform.node.position[0],
                       (double)p->transform.node.position[1], (double)p->transform.node.position[2],
                       (double)p->velocity[0], (double)p->velocity[1], (double)p->velocity[2],
                       p->parameters.ai ? p->parameters.ai->name.Get() : "none");
                ++alive;
            }
            printf("frame %d alive %d\n", frame, alive);
        }
    }
    printf("projectiles %d\n", total);
    if (wallFile) {
        float left = 0.0f;
        int standing = 0;
        for (const ActorHandle& piece : wall) {
            if (!piece.Get()) continue;
            left += piece.Get()->hitPoints;
            ++standing;
        }
        printf("wall hit points %g pieces standing %d farthest projectile x %.2f\n", (double)left, standing,
               (double)farthest);
    }
    Stage::Destroy();
    return 0;
}
