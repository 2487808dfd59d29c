/*
 * Checks how the attributes of a CUSTOM_DATA node in an actor type file become a
 * CindervaleActorAttributesData record. TypeWith writes a type file, loads it and hands back the
 * record of the type, and the tests compare its fields with constructor values, key defaults or
 * parsed values. Three cases are kept apart: no node, a node without attributes, and a node with
 * attributes, because the first two give different numbers for the same field. The last tests turn
 * to ownership: spawned actors work on copies of the type's record, and freeing the record clears
 * the type's pointer to it.
 */
#include <cmath>

#include "WeaponsTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"

namespace {

class ActorAttributesTest : public WeaponWorld {
protected:
    // The record of a type whose CUSTOM_DATA node has these attributes (none: no node).
    CindervaleActorAttributesData* TypeWith(const std::string& name, const char* customData) {
        // A null customData leaves the file without a CUSTOM_DATA node, while an empty string
        // still writes one with no attributes, so the two must not be swapped by a caller.
        std::string extra;
        std::string file = ActorFile("name=\"x\" ai=\"Null\" friend_group=\"ENEMIES\"");
        if (customData) {
            std::string node = std::string("    <node id=\"CUSTOM_DATA\" ") + customData + " />\n  </array>";
            // The 10 characters replaced are the two spaces and "</array>" that close the first
            // array. The node text ends with the same closing line, so the array stays well formed
            // and the node becomes its last entry.
            file.replace(file.find("  </array>"), 10, node);
        }
        Write(name, file);
        return CindervaleActorAttributesData::OfType(ActorType::Get(name.c_str(), 1));
    }
};

// These numbers come from the constructor alone. Several differ from the key defaults of the next
// test: the field of vision is pi here but half of pi there, and the reaction time is 0.3 here but
// 0.2 there.
TEST_F(ActorAttributesTest, WithoutCustomDataTheConstructorValuesStay) {
    CindervaleActorAttributesData* d = TypeWith("actors/plain.xml", nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->field_of_vision, 3.1415927f);
    EXPECT_FLOAT_EQ(d->reaction_time, 0.3f);
    EXPECT_FLOAT_EQ(d->collectible_life_time, 0.0f);
    EXPECT_FLOAT_EQ(d->raise_radius, 0.0f);
    EXPECT_FLOAT_EQ(d->missile_interval, 0.0f);
    EXPECT_FLOAT_EQ(d->mortar_interval, 0.0f);
    EXPECT_FLOAT_EQ(d->bullet_glow_size, 0.0f);
    EXPECT_EQ(d->interaction_type, 19);
    EXPECT_EQ(d->weapon_upgrade, 6);
    EXPECT_EQ(d->gib_settings_index, -1);
    EXPECT_FLOAT_EQ(d->accuracy_spread_multiplier, 1.0f);
}

TEST_F(ActorAttributesTest, AnEmptyNodeGivesTheKeyDefaults) {
    CindervaleActorAttributesData* d = TypeWith("actors/empty-custom.xml", "");
    ASSERT_NE(d, nullptr);
    // The default angle is a quarter turn held in radians, 90 degrees being 1.5707964.
    EXPECT_NEAR(d->field_of_vision, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(d->reaction_time, 0.2f);
    EXPECT_FLOAT_EQ(d->collectible_life_time, -100.0f);
    EXPECT_FLOAT_EQ(d->raise_radius, 200.0f);
    EXPECT_FLOAT_EQ(d->missile_interval, 5.0f);
    EXPECT_FLOAT_EQ(d->bullet_glow_size, 1.0f);
    EXPECT_FLOAT_EQ(d->initial_speed_at_birth, -1.0f);
    EXPECT_TRUE(d->avoids_friends);
    EXPECT_TRUE(d->allow_criticals);
    EXPECT_EQ(d->interaction_type, 19);
    EXPECT_EQ(d->collectible_type, 0);
    for (float c : d->bullet_draw_color) EXPECT_FLOAT_EQ(c, 1.0f);
}

// One file covers the parsing of the different kinds of value, with spellings that sit on the edge
// of what is accepted: mixed case, a missing hash sign, trailing letters and words that are not
// numbers.
TEST_F(ActorAttributesTest, KeysAreReadByTheirKinds) {
    CindervaleActorAttributesData* d = TypeWith(
        "actors/full.xml",
        "explosion_damage=\"40\" explosion_shrapnel=\"3\" field_of_vision=\"180\" has_riot_shield=\"1\" "
        "pierce_walls=\"True\" pierce_actors=\"yes\" pierce_enemies=\"TRUE\" bullet_draw_color=\"#ff000080\" "
        "bitmap_trail_color=\"00ff00\" actor_class=\"organic\" collectible_type=\"weapon\" "
        "related_weapon=\"weapons/pistol.xml\" color=\"purple\" weapon_upgrade=\"clip_size\" "
        "interaction_type=\"terminal\" interaction_tip=\"Use\" instructions_tip=\"Hold\" bolt_actor=\"a\" "
        "weapon_1=\"weapons/pistol.xml\" reaction_time=\"0.5abc\" aiming_time=\"x\" custom_z_velocity=\"inf\"");
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->explosion_damage, 40.0f);
    EXPECT_EQ(d->explosion_shrapnel, 3);
    // The file gives angles in degrees and the record keeps radians, so 180 is stored as
    // 3.1415927.
    EXPECT_FLOAT_EQ(d->field_of_vision, 3.1415927f);
    EXPECT_TRUE(d->has_riot_shield);
    // "TRUE" and "1" count as true, but "True" and "yes" read as false without failing the load.
    EXPECT_FALSE(d->pierce_walls);
    EXPECT_FALSE(d->pierce_actors);
    EXPECT_TRUE(d->pierce_enemies);
    EXPECT_FLOAT_EQ(d->bullet_draw_color[0], 1.0f);
    EXPECT_FLOAT_EQ(d->bullet_draw_color[1], 0.0f);
    // Eight hex digits carry alpha last: ff, 00, 00, 80 gives red 1 and alpha 128/255. The six
    // digits of "00ff00" leave alpha at 1, and the leading hash sign is optional.
    EXPECT_NEAR(d->bullet_draw_color[3], 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(d->bitmap_trail_color[1], 1.0f);
    EXPECT_FLOAT_EQ(d->bitmap_trail_color[3], 1.0f);
    EXPECT_EQ(d->actor_class, ACTOR_CLASS_ORGANIC);
    EXPECT_EQ(d->collectible_type, COLLECTIBLE_WEAPON);
    // The file sets no loot value; the 20 goes with the collectible type "weapon". The unlisted
    // type "gold" further down ends with 0.
    EXPECT_EQ(d->loot_value, 20);
    EXPECT_STREQ(d->related_weapon.Get(), "weapons/pistol.xml");
    EXPECT_EQ(d->color, 0);
    EXPECT_EQ(d->weapon_upgrade, WEAPON_UPGRADE_CLIP_SIZE);
    EXPECT_EQ(d->interaction_type, 5);
    EXPECT_STREQ(d->interaction_tip.Get(), "Use");
    EXPECT_STREQ(d->instructions_tip.Get(), "Hold");
    EXPECT_STREQ(d->bolt_actor.Get(), "a");
    // The keys count from 1 and the array from 0, so weapon_1 fills slot 0, and slot 1 stays null
    // because no weapon_2 is given.
    EXPECT_EQ(d->weapons[0], WeaponType::Get("weapons/pistol.xml"));
    EXPECT_EQ(d->weapons[1], nullptr);
    // A number is read up to the first character that does not fit, so "0.5abc" gives 0.5.
    EXPECT_FLOAT_EQ(d->reaction_time, 0.5f);
    EXPECT_FLOAT_EQ(d->aiming_time, 0.15f);       // reads 0: no delay, the default
    EXPECT_FLOAT_EQ(d->custom_z_velocity, 0.0f);  // not finite: the default
}

// An enemy's delays before it acts: a time above 0 and at most a minute; zero (firing at once), a
// huge one (never firing), a negative or a non-finite one takes the default with one report.
TEST_F(ActorAttributesTest, ReactionTimesOutsideTheirRangeTakeTheDefaults) {
    // The same text goes under three keys whose defaults differ (0.2, 0.05 and 0.15), so a default
    // taken from the wrong key would show. The value 60 is the last one accepted and 60.5 is
    // already refused.
    const struct {
        const char* value;
        float reaction_time, reaction_delay, aiming_time;
        int reports;  // of the three keys together, one each
    } rows[] = {
        {"0.3", 0.3f, 0.3f, 0.3f, 0},    {"60", 60.0f, 60.0f, 60.0f, 0}, {"0", 0.2f, 0.05f, 0.15f, 3},
        {"1e9", 0.2f, 0.05f, 0.15f, 3},  {"-1", 0.2f, 0.05f, 0.15f, 3},  {"nan", 0.2f, 0.05f, 0.15f, 3},
        {"60.5", 0.2f, 0.05f, 0.15f, 3},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        LogCapture log;
        const std::string v = row.value;
        const std::string data = "reaction_time=\"" + v + "\" reaction_delay=\"" + v + "\" aiming_time=\"" + v + "\"";
        // A file name per row keeps a type loaded for an earlier row from answering for a later
        // one.
        CindervaleActorAttributesData* d = TypeWith("actors/delays-" + std::to_string(n++) + ".xml", data.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->reaction_time, row.reaction_time);
        EXPECT_FLOAT_EQ(d->reaction_delay, row.reaction_delay);
        EXPECT_FLOAT_EQ(d->aiming_time, row.aiming_time);
        // The two messages are added together, so a bad value may be reported under either
        // wording, but a row of three bad keys must give exactly three reports.
        EXPECT_EQ(log.Count("is not a time above 0 and at most 60 s") + log.Count("is not a finite number"),
                  row.reports)
            << log.All();
    }
}

TEST_F(ActorAttributesTest, EnumerationWordsOutsideTheirLists) {
    CindervaleActorAttributesData* d = TypeWith("actors/odd.xml",
                                                "collectible_type=\"gold\" color=\"red\" actor_class=\"ROBOTIC\" "
                                                "instructions_tip=\"ignored without a tip\" related_weapon=\"w\"");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->collectible_type, COLLECTIBLE_OTHER);
    EXPECT_EQ(d->color, 1);
    EXPECT_EQ(d->actor_class, ACTOR_CLASS_NONE);
    // An instructions tip is dropped when the node has no interaction tip; the fuller file above
    // gives both and keeps both.
    EXPECT_TRUE(d->instructions_tip.IsEmpty());
    EXPECT_TRUE(d->related_weapon.IsEmpty());
    EXPECT_EQ(d->loot_value, 0);
}

TEST_F(ActorAttributesTest, ActorsGetTheirOwnCopy) {
    // The type's record is fetched before the spawns, so it can be compared with what the two
    // actors hold.
    CindervaleActorAttributesData* typeData = TypeWith("actors/copied.xml", "explosion_damage=\"10\" bolt_actor=\"b\"");
    ASSERT_NE(typeData, nullptr);
    float at[3] = {100, 100, 0};
    Actor* a = stage->CreateActor(ActorType::Get("actors/copied.xml", 1), at, 1, 0.0f);
    Actor* b = stage->CreateActor(ActorType::Get("actors/copied.xml", 1), at, 1, 0.0f);
    ASSERT_TRUE(a && b);
    CindervaleActorAttributesData* da = CindervaleActorAttributesData::Of(a);
    CindervaleActorAttributesData* db = CindervaleActorAttributesData::Of(b);
    ASSERT_TRUE(da && db);
    EXPECT_NE(da, typeData);
    EXPECT_NE(da, db);
    // Writing through one actor's record must reach neither the other actor nor the type, or
    // damage done to one would change later spawns too.
    da->explosion_damage = 99.0f;
    da->last_attacker.damage = 3.0f;
    EXPECT_FLOAT_EQ(db->explosion_damage, 10.0f);
    EXPECT_FLOAT_EQ(typeData->explosion_damage, 10.0f);
    EXPECT_STREQ(db->bolt_actor.Get(), "b");
}

TEST_F(ActorAttributesTest, FreeingTwiceIsHarmless) {
    ActorType* type = ActorType::Get("actors/projectile-bullet.xml", 1);
    ASSERT_NE(CindervaleActorAttributesData::OfType(type), nullptr);
    // A glow size of 1 is the key default, where a record without a node would hold 0.
    EXPECT_FLOAT_EQ(CindervaleActorAttributesData::OfType(type)->bullet_glow_size, 1.0f);
    FreeActorCustomData(type);
    EXPECT_EQ(type->parameters.customData, nullptr);
    // The first call leaves customData null, and the second must accept that null and leave it so.
    FreeActorCustomData(type);
    EXPECT_EQ(type->parameters.customData, nullptr);
}

}  // namespace
