/*
 * Loads role lists from roles/roles.xml into the one shared RoleList and checks the definitions
 * that come out. Most tests write a small XML file first, call Load and then look roles up by id,
 * in that order, since Load reads whatever file is there at that moment. The value tests cover
 * defaults, per-level arrays and limits on bad input. The later ones cover pointers that outlive a
 * Load or Clear, both through a loadout and held directly.
 */
#include <gtest/gtest.h>

#include "../actors/ActorsTestSupport.h"
#include "../support/EngineTestSupport.h"
#include "player/CindervalePlayer.h"
#include "player/PlayerLoadout.h"
#include "player/RoleList.h"

namespace {

class RoleListTest : public ActorWorld {
protected:
    // The list is shared by the whole process, so it is emptied here, before the base world is
    // torn down; otherwise the roles of one test would still be found in the next.
    void TearDown() override {
        RoleList::Game().Clear();
        ActorWorld::TearDown();
    }
};

TEST_F(RoleListTest, RolesTakeTheirDefaultsAndLevelValues) {
    // KVORN leaves nearly everything to the defaults, MEDIC sets values per level and one beyond
    // its last level, and BROKEN has numbers that cannot be used.
    Write("roles/roles.xml",
          "<?xml version=\"1.0\"?><root><array id=\"ROLES\">"
          "<node id=\"KVORN\" actor_1=\"actors/player.xml\" actor_2=\"actors/player-2.xml\" />"
          "<node id=\"MEDIC\" max_level=\"2\" can_have_enhancements=\"0\" level_1_health_multiplier=\"1.5\" "
          "level_2_health_multiplier=\"2\" level_1_extra_enhancement_slots=\"2\" "
          "level_1_free_enhancements=\"A,,B\" level_3_health_multiplier=\"9\" />"
          "<node id=\"BROKEN\" max_level=\"x\" level_1_damage_multiplier=\"nan\" />"
          "</array></root>");
    RoleList::Game().Load();
    ASSERT_EQ(RoleList::Game().Count(), 3);
    const RoleDefinition* kvorn = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(kvorn, nullptr);
    EXPECT_TRUE(kvorn->can_have_enhancements);
    EXPECT_EQ(kvorn->max_level, 1);
    // Actor types are counted from level 1 and are not cut at max_level: the role has a max_level
    // of 1, yet actor_2 answers for level 2.
    EXPECT_STREQ(kvorn->GetActorTypeForLevel(2), "actors/player-2.xml");
    EXPECT_EQ(kvorn->GetActorTypeForLevel(3), nullptr);
    // A missing hacking speed becomes 0, while a missing damage multiplier becomes 1. Index 0
    // holds level 1 in these arrays.
    EXPECT_FLOAT_EQ(kvorn->hacking_speed[0], 0.0f);
    EXPECT_FLOAT_EQ(kvorn->damage[0], 1.0f);

    const RoleDefinition* medic = RoleList::Game().FindRole("MEDIC");
    ASSERT_NE(medic, nullptr);
    EXPECT_FALSE(medic->can_have_enhancements);
    ASSERT_EQ(medic->health.size(), 2u);  // level 3 is past max_level
    EXPECT_FLOAT_EQ(medic->health[1], 2.0f);
    EXPECT_EQ(medic->extra_enhancement_slots[0], 2);
    // The list is split at the commas and empty items are kept, so "A,,B" gives three entries.
    EXPECT_EQ(medic->free_enhancements[0], (std::vector<std::string>{"A", "", "B"}));

    const RoleDefinition* broken = RoleList::Game().FindRole("BROKEN");
    ASSERT_NE(broken, nullptr);
    // Unusable numbers fall back to the defaults: "x" gives a max_level of 1 and "nan" a damage of
    // 1.
    EXPECT_EQ(broken->max_level, 1);
    EXPECT_FLOAT_EQ(broken->damage[0], 1.0f);
    // Ids are matched with their case, and a null id finds nothing.
    EXPECT_EQ(RoleList::Game().FindRole("kvorn"), nullptr);
    EXPECT_EQ(RoleList::Game().FindRole(nullptr), nullptr);
}

TEST_F(RoleListTest, TheShippedRolesHoldTheDefaultRole) {
    // No roles.xml is written first, so this reads the game's own list.
    RoleList::Game().Load();
    const RoleDefinition* kvorn = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(kvorn, nullptr);
    EXPECT_STREQ(kvorn->GetActorTypeForLevel(1), "actors/hero.xml");
}

// One attribute string for a single role R and what must be read from it; actorTypes and freeItems
// are counts.
struct RoleCase {
    const char* name;
    const char* attributes;
    int maxLevel;
    int actorTypes;
    bool allowAtBeginning;
    size_t freeItems;  // of level 1
};

TEST_F(RoleListTest, RoleKeysFollowTheirRules) {
    // Actor types are read up to the first gap, so actor_1 and actor_3 give one. A missing
    // allow_at_beginning means true and "TRUE" is accepted, but "yes" counts as false. max_level
    // is held to 0 to 99: 1000000000 becomes 99 and -4 becomes 0.
    const RoleCase cases[] = {
        {"no max_level", "", 1, 0, true, 0},
        {"actors 1 and 3", "actor_1=\"a.xml\" actor_3=\"c.xml\"", 1, 1, true, 0},
        {"false", "allow_at_beginning=\"false\"", 1, 0, false, 0},
        {"zero", "allow_at_beginning=\"0\"", 1, 0, false, 0},
        {"yes", "allow_at_beginning=\"yes\"", 1, 0, false, 0},
        {"TRUE", "allow_at_beginning=\"TRUE\"", 1, 0, true, 0},
        {"a,,b", "level_1_free_enhancements=\"a,,b\"", 1, 0, true, 3},
        {"max_level 1e9", "max_level=\"1000000000\"", 99, 0, true, 0},
        {"max_level -4", "max_level=\"-4\"", 0, 0, true, 0},
        {"no actors at all", "max_level=\"3\"", 3, 0, true, 0},
    };
    for (const RoleCase& c : cases) {
        // Made anew for each case, so a message about max_level comes from this load.
        LogCapture log;
        Write("roles/roles.xml", std::string("<?xml version=\"1.0\"?><root><array id=\"ROLES\"><node id=\"R\" ") +
                                     c.attributes + " /></array></root>");
        // Load returns the number of roles, and each call replaces the list, so it stays 1 from
        // case to case.
        ASSERT_EQ(RoleList::Game().Load(), 1) << c.name;
        const RoleDefinition* role = RoleList::Game().FindRole("R");
        ASSERT_NE(role, nullptr) << c.name;
        EXPECT_EQ(role->max_level, c.maxLevel) << c.name;
        EXPECT_EQ((int)role->actor_types.size(), c.actorTypes) << c.name;
        EXPECT_EQ(role->allow_at_beginning, c.allowAtBeginning) << c.name;
        // The per-level arrays are exactly max_level long, whether or not the file names values
        // for the levels.
        EXPECT_EQ(role->damage.size(), (size_t)c.maxLevel) << c.name;
        // With max_level -4 the arrays are empty, and reading index 0 would run past their end.
        if (c.maxLevel > 0) {
            EXPECT_FLOAT_EQ(role->hacking_speed[0], 0.0f) << c.name;
            EXPECT_FLOAT_EQ(role->speed[0], 1.0f) << c.name;
            EXPECT_EQ(role->free_enhancements[0].size(), c.freeItems) << c.name;
        }
        EXPECT_EQ(role->GetActorTypeForLevel(0), nullptr) << c.name;
        EXPECT_EQ(role->GetActorTypeForLevel(-1), nullptr) << c.name;
        // Null for all cases, including the one with actor_3: nothing after the gap is moved down
        // to level 2.
        EXPECT_EQ(role->GetActorTypeForLevel(2), nullptr) << c.name;
        // A value pulled back into range must be reported in the log.
        if (c.maxLevel == 99 || c.maxLevel == 0) {
            EXPECT_TRUE(log.Has("has max_level")) << c.name << log.All();
        }
        EXPECT_EQ(RoleList::Game().FindRole("r"), nullptr) << c.name;
    }
}

}  // namespace

namespace {

// A loadout set up before the game data was reloaded still names a role of the old list: the player
// takes the reloaded role of that id, never the freed one (the probe's game start reloads the roles
// after the mission's set-up).
TEST_F(RoleListTest, ALoadoutsRoleIsLookedUpAgainAfterAReload) {
    Write("roles/roles.xml",
          "<?xml version=\"1.0\"?><root><array id=\"ROLES\"><node id=\"KVORN\" actor_1=\"actors/player.xml\" />"
          "<node id=\"MEDIC\" /></array></root>");
    RoleList::Game().Load();
    PlayerLoadout loadout;
    loadout.role_id = "MEDIC";
    // The loadout carries both the id and the pointer; the id is what survives a reload.
    loadout.role = RoleList::Game().FindRole("MEDIC");
    EXPECT_EQ(CindervalePlayer::LoadoutRole(&loadout), loadout.role);

    RoleList::Game().Load();  // every role is made anew; the loadout's pointer is gone
    const RoleDefinition* now = CindervalePlayer::LoadoutRole(&loadout);
    ASSERT_NE(now, nullptr);
    // Compared with a new lookup, as the old pointer says nothing about the current list.
    EXPECT_EQ(now, RoleList::Game().FindRole("MEDIC"));

    // role_id still reads "MEDIC" here, so the id alone does not bring a role back.
    loadout.role = nullptr;  // no role stays no role
    EXPECT_EQ(CindervalePlayer::LoadoutRole(&loadout), nullptr);
}

// Loadouts, player records and the screens keep role pointers while the loading thread reloads the
// roles: a definition found before a reload or a clear stays readable as it was (a freed one crashed
// the probe's player placement).
TEST_F(RoleListTest, ARoleFoundBeforeAReloadOrAClearStaysReadable) {
    Write("roles/roles.xml",
          "<?xml version=\"1.0\"?><root><array id=\"ROLES\"><node id=\"KVORN\" actor_1=\"actors/a.xml\" />"
          "</array></root>");
    RoleList::Game().Load();
    const RoleDefinition* before = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(before, nullptr);

    // Same id with another actor path, so the old and the new definition can be told apart.
    Write("roles/roles.xml",
          "<?xml version=\"1.0\"?><root><array id=\"ROLES\"><node id=\"KVORN\" actor_1=\"actors/b.xml\" />"
          "</array></root>");
    RoleList::Game().Load();
    const RoleDefinition* after = RoleList::Game().FindRole("KVORN");
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->GetActorTypeForLevel(1), "actors/b.xml");
    // The old definition keeps its own text; the reload neither frees it nor writes the new path
    // into it.
    EXPECT_STREQ(before->GetActorTypeForLevel(1), "actors/a.xml");

    // Clear empties the list for lookups and counts, but a definition already handed out must
    // outlast it too.
    RoleList::Game().Clear();
    EXPECT_EQ(RoleList::Game().Count(), 0);
    EXPECT_STREQ(after->GetActorTypeForLevel(1), "actors/b.xml");
}

}  // namespace
