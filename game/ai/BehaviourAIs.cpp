/*
 * Turns behaviour names into newly allocated AI prototypes and hands them to the ActorAI registry.
 * One table of names fixes the order of registration; a separate chain of string comparisons maps
 * a name to its class, so a new behaviour needs an entry in both. RegisterBehaviourAIs walks the
 * table, asks the registry whether the name is taken and creates a prototype when it is free. The
 * scenery behaviours follow the same check but stand outside the table and the chain. The two
 * accessors at the end give outside code a bounded, read-only view of the table.
 */
#include "ai/BehaviourAIs.h"

#include <cstring>

#include "actors/ActorAI.h"
#include "ai/ActorAIAutoTurret.h"
#include "ai/ActorAIBird.h"
#include "ai/ActorAIBullet.h"
#include "ai/ActorAICivilian.h"
#include "ai/ActorAICollectible.h"
#include "ai/ActorAICryocask.h"
#include "ai/ActorAIDevices.h"
#include "ai/ActorAIInteractive.h"
#include "ai/ActorAIConvertBullet.h"
#include "ai/ActorAIDoor.h"
#include "ai/ActorAIDrones.h"
#include "ai/ActorAIEnemyGenerator.h"
#include "ai/ActorAIFire.h"
#include "ai/ActorAIGrenade.h"
#include "ai/ActorAIHumanoid.h"
#include "ai/ActorAIKamikaze.h"
#include "ai/ActorAILaserBarrier.h"
#include "ai/ActorAILightningBolt.h"
#include "ai/ActorAILogicDevices.h"
#include "ai/ActorAILootable.h"
#include "ai/ActorAIMine.h"
#include "ai/ActorAIMissile.h"
#include "ai/ActorAIObstacle.h"
#include "ai/ActorAIPlasmaBall.h"
#include "ai/ActorAIPlayerObserver.h"
#include "ai/ActorAIPoliceCar.h"
#include "ai/ActorAIProps.h"
#include "ai/ActorAIRiotShieldHumanoid.h"
#include "ai/ActorAISpider.h"
#include "ai/ActorAISpiderbot.h"
#include "ai/ActorAIStoryPlayer.h"
#include "ai/ActorAIWallTurret.h"
#include "ai/ActorAITrafficSpawner.h"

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

// Compares the name with each known string in turn and allocates the class of the first match.
// Each call that matches makes a new object, and nothing here keeps or deletes it, so the caller
// must register it or free it. It does not look at the registry: two calls with "Door" give two
// separate objects.
ActorAI* CreateBehaviourAI(const char* name) {
    // strcmp must not be given null, so this test has to stay ahead of the chain.
    if (!name) return nullptr;
    // The comparisons are exact and case-sensitive, and no string occurs twice, so the order of
    // these lines does not affect the result. "Mine" matches neither "ShooterMine" nor "mine".
    if (strcmp(name, "AutoTurret") == 0) return new ActorAIAutoTurret();
    if (strcmp(name, "Lootable") == 0) return new ActorAILootable();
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
    // The string and the class name differ here: "ExplosiveBolt" gives ActorAIBolt. The string is
    // what callers pass, so renaming the class is harmless while changing the string breaks the
    // lookup.
    if (strcmp(name, "ExplosiveBolt") == 0) return new ActorAIBolt();
    // Another pair that differs: "ConvertEnemyBullet" gives ActorAIConvertBullet.
    if (strcmp(name, "ConvertEnemyBullet") == 0) return new ActorAIConvertBullet();
    if (strcmp(name, "ShooterMine") == 0) return new ActorAIShooterMine();
    if (strcmp(name, "ShooterMineShooter") == 0) return new ActorAIShooterMineShooter();
    if (strcmp(name, "Mine") == 0) return new ActorAIMine();
    if (strcmp(name, "LightningBolt") == 0) return new ActorAILightningBolt();
    if (strcmp(name, "Nonsolid") == 0) return new ActorAINonsolid();
    if (strcmp(name, "CVObstacle") == 0) return new ActorAICVObstacle();
    if (strcmp(name, "MiniSpider") == 0) return new ActorAIMiniSpider();
    if (strcmp(name, "Spideroid") == 0) return new ActorAISpideroid();
    if (strcmp(name, "Spiderbot") == 0) return new ActorAISpiderbot();
    if (strcmp(name, "Civilian") == 0) return new ActorAICivilian();
    if (strcmp(name, "PlayerObserver") == 0) return new ActorAIPlayerObserver();
    if (strcmp(name, "StoryPlayer") == 0) return new ActorAIStoryPlayer();
    if (strcmp(name, "PoliceCar") == 0) return new ActorAIPoliceCar();
    if (strcmp(name, "Timer") == 0) return new ActorAITimer();
    if (strcmp(name, "Stopwatch") == 0) return new ActorAIStopwatch();
    if (strcmp(name, "Watchdog") == 0) return new ActorAIWatchdog();
    if (strcmp(name, "Relay") == 0) return new ActorAIRelay();
    if (strcmp(name, "LogicExplosive") == 0) return new ActorAILogicExplosive();
    if (strcmp(name, "AreaKiller") == 0) return new ActorAIAreaKiller();
    if (strcmp(name, "LogicObjectRemover") == 0) return new ActorAILogicObjectRemover();
    if (strcmp(name, "TrafficSpawner") == 0) return new ActorAITrafficSpawner();
    if (strcmp(name, "Bird") == 0) return new ActorAIBird();
    if (strcmp(name, "Dummy") == 0) return new ActorAIDummy();
    if (strcmp(name, "DisplayCase") == 0) return new ActorAIDisplayCase();
    if (strcmp(name, "Table") == 0) return new ActorAITable();
    // The string has a capital S and the class has not. "Airship" would fall through the chain and
    // give null.
    if (strcmp(name, "AirShip") == 0) return new ActorAIAirship();
    if (strcmp(name, "Hologram") == 0) return new ActorAIHologram();
    if (strcmp(name, "DamageableObstacle") == 0) return new ActorAIDamageableObstacle();
    if (strcmp(name, "HackingDevice") == 0) return new ActorAIHackingDevice();
    if (strcmp(name, "Cryocask") == 0) return new ActorAICryocask();
    // "FireAndGas" is served by ActorAIFire; the names "Fire" and "Gas" alone match nothing.
    if (strcmp(name, "FireAndGas") == 0) return new ActorAIFire();
    if (strcmp(name, "Interactive") == 0) return new ActorAIInteractive();
    if (strcmp(name, "Screen") == 0) return new ActorAIScreen();
    if (strcmp(name, "Door") == 0) return new ActorAIDoor();
    if (strcmp(name, "DoorUnlit") == 0) return new ActorAIDoorUnlit();
    if (strcmp(name, "EnemyGenerator") == 0) return new ActorAIEnemyGenerator();
    if (strcmp(name, "LaserBarrier") == 0) return new ActorAILaserBarrier();
    if (strcmp(name, "Collectible") == 0) return new ActorAICollectible();
    // Reached by a name without a branch above. Of the table's names these are "Player" and
    // "AutoPlayer"; the scenery names, such as "Wall", end here too because RegisterSceneryAIs
    // creates them directly.
    return nullptr;
}

// Goes through the table from front to back, so the table's order is the order of the Register
// calls. Moving an entry in the table moves its registration.
void RegisterBehaviourAIs() {
    for (const char* name : kBehaviourNames) {
        // Asked before anything is created, so a name that is already taken costs no allocation
        // and leaves no unused object behind. A behaviour registered earlier under the same name
        // therefore wins over the one from this table.
        if (ActorAI::FindByName(name)) continue;
        // Null is an ordinary answer here: a table name without a class is skipped and the loop
        // goes on with the next. The pointer is handed to the registry and not touched again.
        if (ActorAI* ai = CreateBehaviourAI(name)) ActorAI::Register(ai);
    }
}

// Each of the four names is checked on its own, so a taken "Wall" does not stop "Simple" from
// being registered. These names are not in the table, so the count and the index lookup below do
// not include them.
void RegisterSceneryAIs() {
    // The lookup comes first so that new runs just for a free name; otherwise the fresh object
    // would have no owner.
    if (!ActorAI::FindByName("Obstacle")) ActorAI::Register(new ActorAIObstacle());
    if (!ActorAI::FindByName("RotatingObstacle")) ActorAI::Register(new ActorAIRotatingObstacle());
    if (!ActorAI::FindByName("Wall")) ActorAI::Register(new ActorAIWall());
    if (!ActorAI::FindByName("Simple")) ActorAI::Register(new ActorAISimple());
}

// Divides the size of the whole array by the size of one pointer, so the count follows the table
// when names are added or removed. This works because kBehaviourNames is a real array here; with a
// plain pointer the division would give 1.
int GetBehaviourAINameCount() { return (int)(sizeof(kBehaviourNames) / sizeof(kBehaviourNames[0])); }

// Valid indices run from 0 to the count minus 1. The string belongs to the table and lasts for the
// whole run, so callers must not free it.
const char* GetBehaviourAIName(int index) {
    // Both ends are tested before the array is read. With the present 59 names, 0 gives "Player",
    // 58 gives "PoliceCar", and -1 or 59 gives null, so a caller can also loop until null.
    return index >= 0 && index < GetBehaviourAINameCount() ? kBehaviourNames[index] : nullptr;
}
