// The shipped actor and weapon files against each other: values that only show in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorType.h"
#include "actors/WeaponType.h"
#include "stage/SpatialDatabase.h"
#include "stage/Stage.h"

namespace {

std::vector<std::string> ShippedFiles(const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VQ_SOURCE_DIR) + "/data/base/" + folder))
        if (entry.path().extension() == ".xml")
            names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A projectile that hits a movable actor hands it the share mass / (mass + target mass) of its
// velocity. The fastest any shipped weapon fires a shipped projectile must nudge every shipped
// movable actor, not throw it: at most 30 units a second, half a cell.
TEST_F(ActorWorld, AShippedProjectileNudgesEveryShippedActorItHits) {
    std::vector<ActorType*> projectiles, targets;
    for (const std::string& name : ShippedFiles("actors")) {
        ActorType* type = ActorType::Get(name.c_str(), 1);
        ASSERT_NE(type, nullptr) << name;
        const ActorParameters& p = type->parameters;
        if (p.flags & ACTOR_FLAG_PROJECTILE)
            projectiles.push_back(type);
        else if (!(p.flags & ACTOR_FLAG_STATIC) && p.mass > 0.0f)
            targets.push_back(type);
    }
    // The bullet and the shrapnel; the grenade is a body that rolls and bounces, so it is a target.
    ASSERT_GE(projectiles.size(), 2u);
    ASSERT_GE(targets.size(), 3u);
    EXPECT_NE(std::find(targets.begin(), targets.end(), ActorType::Get("actors/grenade.xml", 1)), targets.end());
    for (ActorType* projectile : projectiles) {
        float speed = projectile->parameters.move_speed;
        for (const std::string& name : ShippedFiles("weapons")) {
            const WeaponType* weapon = WeaponType::Get(name.c_str());
            if (weapon->projectileActorType != projectile) continue;
            const WeaponParameters& w = weapon->parameters;
            speed = std::max(speed, w.projectile_speed * (1.0f + std::max(w.projectile_speed_random, 0.0f)));
        }
        const float mass = projectile->parameters.mass;
        for (ActorType* target : targets) {
            const float kick = speed * mass / (mass + target->parameters.mass);
            EXPECT_LE(kick, 30.0f) << projectile->name.Get() << " (mass " << mass << ", " << speed
                                   << " units/s) hitting " << target->name.Get() << " (mass " << target->parameters.mass
                                   << ")";
        }
    }
    WeaponType::DeleteAll();
}

// The same through the movement pass: a pistol bullet at the pistol's speed hits an arena enemy,
// which is nudged, not thrown off the stage.
TEST_F(ActorWorld, APistolHitNudgesAnArenaEnemy) {
    if (!ActorAI::FindByName("TestCombat")) ActorAI::Register(new ActorAI("TestCombat"));
    ASSERT_TRUE(stage->Init(16, 16, 60));
    const float enemyAt[3] = {400, 300, 0}, bulletAt[3] = {300, 300, -40};
    Actor* enemy = stage->CreateActor(ActorType::Get("actors/arena-enemy.xml", 1), enemyAt, 1, 0.0f);
    Actor* bullet = stage->CreateActor(ActorType::Get("actors/projectile-bullet.xml", 1), bulletAt, 1, 0.0f);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(bullet, nullptr);
    const float speed = WeaponType::Get("weapons/pistol.xml")->parameters.projectile_speed;
    ASSERT_GT(speed, 0.0f);
    bullet->velocity[0] = speed;
    // Moved as a step moves it: out of the spatial database, moved, placed, back in.
    if (bullet->IsInSpatialDatabase()) stage->spatial_database->Remove(bullet);
    float move[3] = {speed / 60.0f * 10.0f, 0, 0};
    stage->MoveActor(bullet, move);
    EXPECT_NE(bullet->lifeState, 1) << "the bullet went past the enemy";
    const float kick = hypotf(enemy->velocity[0], enemy->velocity[1]);
    EXPECT_GT(kick, 0.0f) << "the hit gave no push at all";
    EXPECT_LE(kick, 30.0f);
    WeaponType::DeleteAll();
}

}  // namespace
