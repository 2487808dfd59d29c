// The shipped actor and weapon files against each other: values that only show in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "actors/ActorType.h"
#include "actors/WeaponType.h"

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
    ASSERT_GE(projectiles.size(), 3u);
    ASSERT_GE(targets.size(), 3u);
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

}  // namespace
