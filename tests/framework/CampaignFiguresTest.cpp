// The figures a new player feels in the first act, read from the shipped data at the difficulty a
// new player gets: a soldier takes seconds to kill a hero who stands still, no single blast kills a
// hero at full health, every mission of the act holds a medikit, no enemy of the act shoots farther
// than the starting pistol, and a soldier aims a while before its first shot.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kActOne[] = {"stages/campaign/m01-gatehouse.xml", "stages/campaign/m02-freight-yard.xml",
                               "stages/campaign/m03-customs-house.xml", "stages/campaign/m04-gate-tunnel.xml"};

std::string Read(const std::string& file) {
    std::ifstream in(std::string(VQ_TEST_DATA_BASE "/") + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The attribute of the first node with that id in the file's text; the fallback when missing.
std::string Attribute(const std::string& text, const std::string& node, const std::string& name,
                      const std::string& fallback = "") {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<node id=\"" + node + "\"[^>]*>"))) return fallback;
    const std::string element = m.str();
    if (!std::regex_search(element, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return fallback;
    return m[1];
}

float Number(const std::string& file, const std::string& node, const std::string& name, float fallback) {
    const std::string value = Attribute(Read(file), node, name);
    return value.empty() ? fallback : std::stof(value);
}

// A new player's hero at full health: the hero's own hit points.
float HeroHealth() { return Number("actors/player.xml", "PARAMETERS", "hit_points", 0.0f); }

float NormalMultiplier(const char* name) { return Number("kvorn/difficulty.xml", "DIFFICULTY_0", name, 1.0f); }

// The actor files placed in the stage.
std::set<std::string> PlacedTypes(const std::string& stage) {
    std::set<std::string> types;
    const std::string text = Read(stage);
    std::regex file("\"(actors/[^\"]+\\.xml)\"");
    for (std::sregex_iterator i(text.begin(), text.end(), file), end; i != end; ++i) types.insert((*i)[1]);
    return types;
}

TEST(CampaignFigures, ASoldierAt200UnitsNeedsThreeSecondsToKillAStillHero) {
    ASSERT_GT(HeroHealth(), 0.0f);
    const char* const soldiers[] = {"actors/soldier.xml", "actors/riot-guard.xml"};
    for (const char* soldier : soldiers) {
        const std::string weapon = Attribute(Read(soldier), "PARAMETERS", "weapon");
        ASSERT_FALSE(weapon.empty()) << soldier;
        // Every shot hits: the bound holds for the best-aimed soldier.
        const float damage = Number(weapon, "PARAMETERS", "damage", 0.0f) * NormalMultiplier("enemy_damage_multiplier");
        const float shots = Number(weapon, "PARAMETERS", "burst_size", 1.0f) /
                            (Number(weapon, "PARAMETERS", "shot_interval", 1.0f) *
                             Number(soldier, "CUSTOM_DATA", "shot_interval_multiplier", 1.0f)) *
                            NormalMultiplier("enemy_fire_rate_multiplier");
        const float aiming = (Number(soldier, "CUSTOM_DATA", "reaction_time", 0.2f) +
                              Number(soldier, "CUSTOM_DATA", "aiming_time", 0.15f)) *
                             NormalMultiplier("enemy_reaction_time_multiplier");
        ASSERT_GT(damage * shots, 0.0f) << soldier;
        EXPECT_GE(aiming + HeroHealth() / (damage * shots), 3.0f) << soldier << " with " << weapon;
        // The alert's "!" and the aim before a first shot: a person sees a soldier aim.
        EXPECT_GE(aiming, 0.8f) << soldier;
    }
}

TEST(CampaignFigures, NoSingleBlastKillsAHeroAtFullHealth) {
    const float splinter = Number("actors/projectile-shrapnel.xml", "PARAMETERS", "damage", 0.0f);
    const std::string grenade = Attribute(Read("weapons/toss_grenade.xml"), "PARAMETERS", "projectile_actor");
    ASSERT_FALSE(grenade.empty());
    for (const std::string& blast : {std::string("actors/enemy-mine.xml"), std::string("actors/barrel-explosive.xml"),
                                     std::string("actors/kamikaze.xml"), grenade}) {
        // The blast at its centre and every splinter on the hero.
        const float worst = Number(blast, "CUSTOM_DATA", "explosion_damage", 0.0f) +
                            splinter * Number(blast, "CUSTOM_DATA", "explosion_shrapnel", 0.0f);
        EXPECT_GT(worst, 0.0f) << blast;
        EXPECT_LT(worst, HeroHealth()) << blast;
    }
}

TEST(CampaignFigures, EveryMissionOfTheFirstActHoldsAMedikit) {
    for (const char* stage : kActOne) EXPECT_EQ(PlacedTypes(stage).count("actors/medikit.xml"), 1u) << stage;
}

TEST(CampaignFigures, NoEnemyOfTheFirstActOutrangesTheStartingPistol) {
    const float pistol = Number("weapons/pistol.xml", "PARAMETERS", "projectile_range", 0.0f);
    ASSERT_GT(pistol, 0.0f);
    int armed = 0;
    for (const char* stage : kActOne) {
        for (const std::string& type : PlacedTypes(stage)) {
            const std::string text = Read(type);
            if (Attribute(text, "PARAMETERS", "friend_group") != "ENEMIES") continue;
            const std::string weapon = Attribute(text, "PARAMETERS", "weapon");
            if (weapon.find("weapons/") != 0) continue;
            ++armed;
            // The farthest a shot flies: the range and its random share.
            const float reach = Number(weapon, "PARAMETERS", "projectile_range", 0.0f) *
                                (1.0f + Number(weapon, "PARAMETERS", "projectile_range_random", 0.0f));
            EXPECT_LE(reach, pistol) << type << " with " << weapon << " in " << stage;
        }
    }
    EXPECT_GT(armed, 0) << "the act's soldiers carry weapons";
}

}  // namespace
