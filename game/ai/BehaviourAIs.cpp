#include "ai/BehaviourAIs.h"

#include <cstring>

#include "actors/ActorAI.h"
#include "ai/ActorAIAutoTurret.h"
#include "ai/ActorAIBullet.h"
#include "ai/ActorAIConvertBullet.h"
#include "ai/ActorAIDrones.h"
#include "ai/ActorAIGrenade.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/ActorAIKamikaze.h"
#include "ai/ActorAIMissile.h"
#include "ai/ActorAIPlasmaBall.h"
#include "ai/ActorAIRiotShieldHumanoid.h"
#include "ai/ActorAIWallTurret.h"

namespace {

// The game's AI table in registration order.
const char* const kBehaviourNames[] = {"Player",
                                       "Door",
                                       "Collectible",
                                       "Lootable",
                                       "Grenade",
                                       "Kamikaze",
                                       "Dummy",
                                       "MiniSpider",
                                       "EnemyGenerator",
                                       "ShooterMine",
                                       "ShooterMineShooter",
                                       "LaserBarrier",
                                       "WallTurret",
                                       "AutoTurret",
                                       "Humanoid",
                                       "Spiderbot",
                                       "HackingDevice",
                                       "AttackDrone",
                                       "RiotShieldHumanoid",
                                       "Spideroid",
                                       "StunGrenade",
                                       "Mine",
                                       "Missile",
                                       "Cryocask",
                                       "DisplayCase",
                                       "FireAndGas",
                                       "FlameGrenade",
                                       "GasGrenade",
                                       "LauncherGrenade",
                                       "CVBullet",
                                       "PlasmaBall",
                                       "DamageableObstacle",
                                       "AirShip",
                                       "LightningBolt",
                                       "AutoPlayer",
                                       "CompanionDrone",
                                       "Civilian",
                                       "Interactive",
                                       "Table",
                                       "Nonsolid",
                                       "Timer",
                                       "Stopwatch",
                                       "Watchdog",
                                       "CVObstacle",
                                       "Screen",
                                       "ExplosiveBolt",
                                       "TrafficSpawner",
                                       "Relay",
                                       "PlayerObserver",
                                       "StoryPlayer",
                                       "LogicExplosive",
                                       "HeatSeekingMissile",
                                       "AreaKiller",
                                       "ConvertEnemyBullet",
                                       "Hologram",
                                       "DoorUnlit",
                                       "LogicObjectRemover",
                                       "Bird",
                                       "PoliceCar"};

}  // namespace

ActorAI* CreateBehaviourAI(const char* name) {
    if (!name) return nullptr;
    if (strcmp(name, "AutoTurret") == 0) return new ActorAIAutoTurret();
    if (strcmp(name, "WallTurret") == 0) return new ActorAIWallTurret();
    if (strcmp(name, "AttackDrone") == 0) return new ActorAIAttackDrone();
    if (strcmp(name, "CompanionDrone") == 0) return new ActorAICompanionDrone();
    if (strcmp(name, "Kamikaze") == 0) return new ActorAIKamikaze();
    if (strcmp(name, "Humanoid") == 0) return new ActorAIHumanoid();
    if (strcmp(name, "RiotShieldHumanoid") == 0) return new ActorAIRiotShieldHumanoid();
    if (strcmp(name, "CVBullet") == 0) return new ActorAICVBullet();
    if (strcmp(name, "Missile") == 0) return new ActorAIMissile();
    if (strcmp(name, "PlasmaBall") == 0) return new ActorAIPlasmaBall();
    if (strcmp(name, "HeatSeekingMissile") == 0) return new ActorAIHeatSeekingMissile();
    if (strcmp(name, "Grenade") == 0) return new ActorAIGrenade();
    if (strcmp(name, "StunGrenade") == 0) return new ActorAIStunGrenade();
    if (strcmp(name, "FlameGrenade") == 0) return new ActorAIFlameGrenade();
    if (strcmp(name, "GasGrenade") == 0) return new ActorAIGasGrenade();
    if (strcmp(name, "LauncherGrenade") == 0) return new ActorAILauncherGrenade();
    if (strcmp(name, "ExplosiveBolt") == 0) return new ActorAIBolt();
    if (strcmp(name, "ConvertEnemyBullet") == 0) return new ActorAIConvertBullet();
    return nullptr;
}

void RegisterBehaviourAIs() {
    for (const char* name : kBehaviourNames) {
        if (ActorAI::FindByName(name)) continue;
        if (ActorAI* ai = CreateBehaviourAI(name)) ActorAI::Register(ai);
    }
}

int GetBehaviourAINameCount() { return (int)(sizeof(kBehaviourNames) / sizeof(kBehaviourNames[0])); }

const char* GetBehaviourAIName(int index) {
    return index >= 0 && index < GetBehaviourAINameCount() ? kBehaviourNames[index] : nullptr;
}
