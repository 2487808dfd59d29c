// The enhancement system: the catalogue as read from its two files, installing and boosters, the
// summed effect state, the spawn set-up and the event effects on a combat stage.
#include <gtest/gtest.h>
#include <math.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../actors/CombatTestSupport.h"
#include "../support/EngineTestSupport.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/CombatServices.h"
#include "actors/LevelScaling.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "data/DataManager.h"
#include "player/CindervalePlayer.h"
#include "player/EnhancementSystem.h"
#include "stage/GameInterfaces.h"

namespace {

// One expected entry of the effect table. The kind letter says where the test below looks for the
// parsed number: 'f' in values, 'p' in perks.values, 'b' in perks.flags, 'c' in perks.values with
// a second number kept beside it, 't' in the damage bonus of a named type, 'i' in
// submunitionsOnDeath. 'L' effects fill lists. The slot is an index into the array of its kind, so
// the same number can occur under several kinds, and -1 marks an effect with no such slot.
struct Row {
    const char* id;
    char kind;
    float defaultValue;
    int slot;
};
// Every effect id in record order with its kind, default and field.
const Row kEffectRows[] = {
    {"health_increase", 'f', 0, EV_health_increase},
    {"speed_increase", 'f', 0, EV_speed_increase},
    {"accuracy_increase", 'f', 0, EV_accuracy_increase},
    {"clip_size_increase", 'f', 0, EV_clip_size_increase},
    {"rate_of_fire_increase", 'f', 0, EV_rate_of_fire_increase},
    {"grenade_explosive_radius_increase", 'f', 0, EV_grenade_explosive_radius_increase},
    {"bullet_mass_increase", 'f', 0, EV_bullet_mass_increase},
    {"melee_damage_increase", 'f', 0, EV_melee_damage_increase},
    {"reload_speed_increase", 'f', 0, EV_reload_speed_increase},
    {"manual_reload_speed_increase", 'f', 0, EV_manual_reload_speed_increase},
    {"energy_deflector_field_increase", 'f', 0, EV_energy_deflector_field_increase},
    {"damage_resistance_increase", 'f', 0, EV_damage_resistance_increase},
    {"fire_resistance_increase", 'f', 0, EV_fire_resistance_increase},
    {"electrical_resistance_increase", 'f', 0, EV_electrical_resistance_increase},
    {"explosion_resistance_increase", 'f', 0, EV_explosion_resistance_increase},
    {"laser_resistance_increase", 'f', 0, EV_laser_resistance_increase},
    {"shield_damage_blocked", 'f', 0, EV_shield_damage_blocked},
    {"shield_regeneration_speed", 'f', 0, EV_shield_regeneration_speed},
    {"vampiric_ring_power", 'f', 0, EV_vampiric_ring_power},
    {"vampiric_ring_range", 'f', 0, EV_vampiric_ring_range},
    {"healing_power", 'f', 0, EV_healing_power},
    {"healing_range", 'f', 0, EV_healing_range},
    {"regenerate_hp_per_sec", 'f', 0, EV_regenerate_hp_per_sec},
    {"regeneration_down_time", 'f', 0, EV_regeneration_down_time},
    {"energy_drain_power", 'f', 0, EV_energy_drain_power},
    {"energy_drain_range", 'f', 0, EV_energy_drain_range},
    {"health_drain_power", 'f', 0, EV_health_drain_power},
    {"health_drain_range", 'f', 0, EV_health_drain_range},
    {"slowdown_field_range", 'f', 0, EV_slowdown_field_range},
    {"slowdown_field_time", 'f', 0, EV_slowdown_field_time},
    {"nano_vampires", 'f', 0, EV_nano_vampires},
    {"ignore_crits_increase", 'f', 0, EV_ignore_crits_increase},
    {"refill_health", 'f', 0, EV_refill_health},
    {"refill_energy", 'f', 0, EV_refill_energy},
    {"crisis_protocol", 'f', 0, EV_crisis_protocol},
    {"damage_to_energy", 'f', 0, EV_damage_to_energy},
    {"boss_killer", 'f', 0, EV_boss_killer},
    {"stun_chance_increase", 'f', 0, EV_stun_chance_increase},
    {"autodoc_health_increase", 'f', 0, EV_autodoc_health_increase},
    {"fire_starter", 'f', 0, EV_fire_starter},
    {"instant_credits", 'f', 0, EV_instant_credits},
    {"floor_bonus", 'f', 0, EV_floor_bonus},
    {"refill_health_at_level_change", 'f', 0, EV_refill_health_at_level_change},
    {"stage_time_multiplier", 'f', 1, EV_stage_time_multiplier},
    {"floor_energy_bonus", 'f', 0, EV_floor_energy_bonus},
    {"gib_profit", 'f', 0, EV_gib_profit},
    {"crit_heal", 'f', 0, EV_crit_heal},
    {"crit_flames", 'f', 0, EV_crit_flames},
    {"ally_healing_factor", 'f', 0, EV_ally_healing_factor},
    {"grenade_fuse_time_multiplier", 'f', 1, EV_grenade_fuse_time_multiplier},
    {"explosive_submunitions_chance", 'f', 0, EV_explosive_submunitions_chance},
    {"enemy_drops_grenades_chance", 'f', 0, EV_enemy_drops_grenades_chance},
    {"flaming_death_radius", 'f', 0, EV_flaming_death_radius},
    {"splinter_bullets", 'f', 0, EV_splinter_bullets},
    {"spideroid_clone_amount", 'f', 2, EV_spideroid_clone_amount},
    {"credits_level_interest_increase", 'f', 0, EV_credits_level_interest_increase},
    {"credits_death_tax_increase", 'f', 0, EV_credits_death_tax_increase},
    {"collected_energy_increase", 'f', 0, EV_collected_energy_increase},
    {"melee_push_back_increase", 'f', 0, EV_melee_push_back_increase},
    {"stun_damage_increase", 'f', 0, EV_stun_damage_increase},
    {"health_harvesting", 'b', 0, EF_health_harvesting},
    {"first_bullet_explosive", 'b', 0, EF_first_bullet_explosive},
    {"death_signal", 'b', 0, EF_death_signal},
    {"gas_leak", 'b', 0, EF_gas_leak},
    {"electroshock", 'b', 0, EF_electroshock},
    {"friend_of_mine", 'b', 0, EF_friend_of_mine},
    {"stop_time_when_inactive", 'b', 0, EF_stop_time_when_inactive},
    {"wall_smasher", 'b', 0, EF_wall_smasher},
    {"chameleon_skin", 'b', 0, EF_chameleon_skin},
    {"autodoc_health_gambler", 'b', 0, EF_autodoc_health_gambler},
    {"explosion_specialist", 'b', 0, EF_explosion_specialist},
    {"melee_stun", 'b', 0, EF_melee_stun},
    {"melee_persuades", 'b', 0, EF_melee_persuades},
    {"melee_360", 'b', 0, EF_melee_360},
    {"riot_shield", 'b', 0, EF_riot_shield},
    {"shadow_blend", 'b', 0, EF_shadow_blend},
    {"attractor_grenades", 'b', 0, EF_attractor_grenades},
    {"tough_reloader", 'b', 0, EF_tough_reloader},
    {"reload_dash", 'b', 0, EF_reload_dash},
    {"civilian_safe_ammo", 'b', 0, EF_civilian_safe_ammo},
    {"invulnerability_seconds_at_start", 'p', 0, EP_invulnerability_seconds_at_start},
    {"submunitions_on_death", 'i', 0, -1},
    {"bullets_pierce_actors", 'b', 0, EF_bullets_pierce_actors},
    {"bullets_pierce_walls", 'b', 0, EF_bullets_pierce_walls},
    {"melee_speed_increase", 'p', 0, EP_melee_speed_increase},
    {"dampening_factor_override", 'p', 0, EP_dampening_factor_override},
    {"damage_increase_per_damage_type", 't', 0, -1},
    {"damage_increase", 'p', 0, EP_damage_increase},
    {"damage_to_credits_multiplier", 'p', 0, EP_damage_to_credits_multiplier},
    {"increased_damage_to_low_health_foes", 'p', 0, EP_increased_damage_to_low_health_foes},
    {"credits_immortality_duration", 'p', 0, EP_credits_immortality_duration},
    {"deal_back_damage_to_enemy", 'p', 0, EP_deal_back_damage_to_enemy},
    {"ability_use_gives_health", 'p', 0, EP_ability_use_gives_health},
    {"ability_use_invulnerability", 'p', 0, EP_ability_use_invulnerability},
    {"ion_weapon_shock_range_increase", 'p', 0, EP_ion_weapon_shock_range_increase},
    {"ion_weapon_shock_damage_increase", 'p', 0, EP_ion_weapon_shock_damage_increase},
    {"melee_explosions_power", 'p', 0, EP_melee_explosions_power},
    {"melee_attack_deflects_projectiles", 'b', 0, EF_melee_attack_deflects_projectiles},
    {"ability_use_amount_fixed_increase", 'p', 0, EP_ability_use_amount_fixed_increase},
    {"ability_use_amount_increase", 'p', 0, EP_ability_use_amount_increase},
    {"ability_use_from_health", 'b', 0, EF_ability_use_from_health},
    {"credits_to_ability_uses", 'p', 0, EP_credits_to_ability_uses},
    {"credits_to_health", 'c', 0, EP_credits_to_health},
    {"projectile_range_increase", 'p', 0, EP_projectile_range_increase},
    {"scale_increase", 'p', 0, EP_scale_increase},
    {"forced_hit_points", 'p', 0, EP_forced_hit_points},
    {"companion_enhancements", 'L', 0, -1},
    {"companion", 'L', 0, -1},
    {"caused_damage_to_health", 'f', 0, EV_caused_damage_to_health},
    {"energy_regeneration_per_second", 'f', 0, EV_energy_regeneration_per_second},
    {"crit_chance_multiplier_increase", 'f', 0, EV_crit_chance_multiplier_increase},
    {"boss_explosives_damage_multi", 'f', 0, EV_boss_explosives_damage_multi},
    {"boss_explosives_radius_multi", 'f', 0, EV_boss_explosives_radius_multi},
    {"reload_shot", 'L', 0, -1},
};

// The database of an XML text (owned by the caller).
DMDatabase* Database(const std::string& xml) {
    // Returns null when the text doesn't parse, after deleting the half-made object so that a
    // failure leaves nothing to free. Tests that use the result directly should assert on it
    // first; BuildCatalogue accepts the null and leaves its list empty.
    DMDatabase* database = new DMDatabase();
    if (!database->LoadFromMemory(xml.data(), xml.size())) {
        delete database;
        return nullptr;
    }
    return database;
}

// Wraps bare nodes in the ENHANCEMENTS array. The second argument is placed after that array as
// its sibling under the root, so it has to bring its own enclosing array element.
std::string Catalogue(const std::string& nodes, const std::string& categories = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"ENHANCEMENTS\">\n" + nodes + "</array>\n" +
           categories + "</root>\n";
}

// The entries of the catalogue text, owned by the test.
struct Entries {
    // The database goes away as soon as the catalogue is built, while the tests go on reading ids,
    // prerequisites and values. A parsed entry must therefore hold its own copy of whatever it
    // keeps from the XML.
    explicit Entries(const std::string& xml) {
        DMDatabase* database = Database(xml);
        EnhancementSystem::BuildCatalogue(database, &list);
        delete database;
    }
    // Entries point at one another through companionEnhancements, so a pointer taken from one is
    // good just as long as this object lives.
    ~Entries() {
        for (Enhancement* e : list) delete e;
    }
    // An index past the end gives null rather than undefined behaviour, but most callers
    // dereference the result at once. Assert the size of the list first, so that a short catalogue
    // fails the test instead of crashing it.
    Enhancement* operator[](size_t i) const { return i < list.size() ? list[i] : nullptr; }
    std::vector<Enhancement*> list;
};

// Rows are compared by index, so the order of the table is pinned as well as its contents. The
// literal 114 is there on purpose beside the row count: adding an effect to both tables still
// fails until somebody changes the number too.
TEST(EnhancementCatalogue, TheTablePinsEveryEffectIdToItsKindDefaultAndField) {
    int count = 0;
    const EnhancementEffectInfo* table = EnhancementEffects_GetTable(&count);
    const int rows = (int)(sizeof kEffectRows / sizeof kEffectRows[0]);
    // This has to be fatal, because the loop below runs to the table's count and would read past
    // kEffectRows if the table were longer.
    ASSERT_EQ(rows, count);
    ASSERT_EQ(114, count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(kEffectRows[i].id);
        EXPECT_STREQ(kEffectRows[i].id, table[i].id);
        EXPECT_EQ(kEffectRows[i].kind, table[i].kind);
        EXPECT_EQ(kEffectRows[i].defaultValue, table[i].defaultValue);
        EXPECT_EQ(kEffectRows[i].slot, table[i].slot);
    }
}

// Builds a one-effect catalogue for each row and then looks at every slot of the three arrays, not
// just the expected one. Two ids sharing a slot, or an id written to the wrong array, show up as a
// stray value. List effects are left out because their arguments name things rather than numbers.
TEST(EnhancementCatalogue, EachEffectIdStoresIntoItsOwnFieldOnly) {
    for (const Row& row : kEffectRows) {
        if (row.kind == 'L') continue;
        SCOPED_TRACE(row.id);
        // One argument text serves all the kinds: 0.5 is the amount, and FIRE is the damage type
        // that the 't' effect needs as its second argument. A value of 0.5 also differs from the
        // defaults 0, 1 and 2, so a slot that was never written can't pass by chance.
        Entries e(Catalogue(std::string("<node id=\"E\" effect_1=\"") + row.id + ",0.5,FIRE\" />\n"));
        ASSERT_EQ(1u, e.list.size());
        // Untouched value slots are compared with a default-made record instead of 0, since some
        // defaults differ: stage_time_multiplier and grenade_fuse_time_multiplier start at 1 and
        // spideroid_clone_amount at 2. The perk arrays start at 0 throughout.
        Enhancement blank;
        for (int v = 0; v < EV_COUNT; ++v)
            EXPECT_EQ(row.kind == 'f' && v == row.slot ? 0.5f : blank.values[v], e[0]->values[v]) << v;
        for (int f = 0; f < EF_COUNT; ++f) EXPECT_EQ(row.kind == 'b' && f == row.slot, e[0]->perks.flags[f]) << f;
        for (int p = 0; p < EP_COUNT; ++p)
            EXPECT_EQ((row.kind == 'p' || row.kind == 'c') && p == row.slot ? 0.5f : 0.0f, e[0]->perks.values[p]) << p;
        EXPECT_EQ(row.kind == 't' ? 0.5f : 0.0f, e[0]->perks.damageBonus[DAMAGE_FIRE]);
        EXPECT_EQ(row.kind == 'c' ? 0.0f : 0.0f, e[0]->perks.creditsToHealthSecond);
        EXPECT_EQ(0, e[0]->perks.submunitionsOnDeath);  // 0.5 truncates to 0
    }
}

TEST(EnhancementCatalogue, NodesReadTheirKeysByTheRules) {
    // Must be constructed before the entries, because the reports counted below are written while
    // the catalogue is being built.
    LogCapture log;
    Entries e(Catalogue(
        "<node id=\"A\" tags=\"BOOSTER\" effect_1=\"health_increase,0.5\" effect_2=\"health_increase,0.25\" />\n"
        "<node id=\"B\" tags=\"SPECIAL;BOOSTER\" effect_2=\"speed_increase,1\" />\n"
        "<node id=\"C\" tags=\"XBOOSTER\" energy_cost=\"5\" medal_requirement=\"3\" "
        "effect_1=\"damage_increase_per_damage_type,2,FIRE\" effect_2=\"damage_increase_per_damage_type,3,fire\" "
        "effect_3=\"bogus,1\" effect_4=\"submunitions_on_death,2.9\" effect_5=\"credits_to_health,4,7\" />\n"
        "<node id=\"D\" prerequired_enhancements=\"a,,b\" effect_1=\"companion_enhancements,E,nothing,A\" "
        "effect_2=\"stage_time_multiplier,nan\" effect_3=\"speed_increase,1e39\" effect_4=\"accuracy_increase,-1e39\" "
        "/>\n"
        "<node id=\"E\" tags=\"REQUIRES_COOP INSTANT\" duration=\"10\" />\n"));
    ASSERT_EQ(5u, e.list.size());
    // Booster flag and ordinals: BOOSTER alone sets both; SPECIAL;BOOSTER only the ordinal; XBOOSTER neither.
    EXPECT_TRUE(e[0]->isBooster);
    EXPECT_EQ(0, e[0]->ordinal);
    EXPECT_FALSE(e[1]->isBooster);
    EXPECT_TRUE(e[1]->isSpecial);
    EXPECT_EQ(1, e[1]->ordinal);
    EXPECT_FALSE(e[2]->isBooster);
    // Ordinals run in two separate sequences. A and B, which carry the BOOSTER tag, take 0 and 1;
    // C, D and E take 0, 1 and 2 among the rest. An ordinal alone therefore doesn't identify an
    // entry: A and C both have 0.
    EXPECT_EQ(0, e[2]->ordinal);
    EXPECT_EQ(1, e[3]->ordinal);
    EXPECT_EQ(2, e[4]->ordinal);
    // A space separates tags just as well as the semicolon in B does, and both tags of E are
    // recognised.
    EXPECT_TRUE(e[4]->requiresCoop && e[4]->isInstant && !e[4]->isSpecial);
    EXPECT_FLOAT_EQ(10.0f, e[4]->duration);
    // Defaults and the last same-id effect winning.
    EXPECT_EQ(99, e[0]->energyCost);
    EXPECT_EQ(999, e[0]->medal_requirement);
    EXPECT_EQ(5, e[2]->energyCost);
    EXPECT_EQ(3, e[2]->medal_requirement);
    EXPECT_FLOAT_EQ(0.25f, e[0]->values[EV_health_increase]);
    // The named member and the indexed slot are two ways to reach the same number and have to
    // agree, whichever one the parser writes through.
    EXPECT_FLOAT_EQ(0.25f, e[0]->health_increase);
    // effect_2 without effect_1 reads nothing.
    EXPECT_EQ(0.0f, e[1]->values[EV_speed_increase]);
    // FIRE sets bonus 8; the lower-case name goes to type 0; the unknown id is reported once and
    // the effects after it still read.
    EXPECT_FLOAT_EQ(2.0f, e[2]->perks.damageBonus[8]);
    EXPECT_FLOAT_EQ(3.0f, e[2]->perks.damageBonus[0]);
    EXPECT_EQ(1, log.Count("Unknown effect id 'bogus' in enhancement 'C'."));
    // The count is cut to a whole number, not rounded: 2.9 gives 2.
    EXPECT_EQ(2, e[2]->perks.submunitionsOnDeath);
    EXPECT_FLOAT_EQ(4.0f, e[2]->perks.values[EP_credits_to_health]);
    EXPECT_FLOAT_EQ(7.0f, e[2]->perks.creditsToHealthSecond);
    // Prerequisites stop at the empty piece; a later entry resolves; unknown ids are skipped.
    ASSERT_EQ(1u, e[3]->prerequiredEnhancements.size());
    EXPECT_STREQ("a", e[3]->prerequiredEnhancements[0].Get());
    ASSERT_EQ(2u, e[3]->companionEnhancements.size());
    // E stands after D in the file, so companion ids can't be resolved while nodes are still being
    // read; the whole list has to exist first. The result follows the order written in the effect,
    // E before A, and not the order of the catalogue.
    EXPECT_EQ(e[4], e[3]->companionEnhancements[0]);
    EXPECT_EQ(e[0], e[3]->companionEnhancements[1]);
    // Non-finite values read as 0, one report naming the enhancement.
    EXPECT_EQ(0.0f, e[3]->values[EV_stage_time_multiplier]);
    // 1e39 is beyond the largest float, about 3.4e38, so it would become infinity if it were
    // stored. Reading it as 0 keeps infinities and NaN out of the sums made later from these
    // values.
    EXPECT_EQ(0.0f, e[3]->values[EV_speed_increase]);
    EXPECT_EQ(0.0f, e[3]->values[EV_accuracy_increase]);
    // D has three bad numbers in three effects, yet the log gets a single line for the whole
    // entry, so a broken catalogue can't flood it.
    EXPECT_EQ(1, log.Count("Enhancement 'D'"));
    // A SPECIAL entry asks for no icon.
    EXPECT_EQ(nullptr, e[1]->icon);
}

// Covers the limits of the parser: the longest piece it takes, the highest effect number, a large
// catalogue, and input with nothing in it. Each limit ends the reading of one attribute or entry
// and leaves the rest of the catalogue intact.
TEST(EnhancementCatalogue, LongPiecesManyEntriesAndEmptyInputStayCalm) {
    std::string longPiece(512, 'x');
    Entries pieces(Catalogue("<node id=\"L\" effect_1=\"gib_profit,1\" effect_2=\"" + longPiece +
                             ",1\" effect_3=\"health_increase,1\" />\n<node id=\"P\" effect_1=\"gib_profit," +
                             longPiece + "\" prerequired_enhancements=\"a," + longPiece + ",b\" />\n"));
    ASSERT_EQ(2u, pieces.list.size());
    EXPECT_EQ(1.0f, pieces[0]->values[EV_gib_profit]);
    EXPECT_EQ(0.0f, pieces[0]->values[EV_health_increase]);  // a piece of 512 characters ends the effects
    EXPECT_EQ(0.0f, pieces[1]->values[EV_gib_profit]);       // and a value that long counts as missing
    // The over-long piece ends the prerequisite list in the same way as an empty piece does. The
    // "a" before it stays, and the "b" after it is not read.
    EXPECT_EQ(1u, pieces[1]->prerequiredEnhancements.size());
    // Effects 1 to 100 read; a 101st is never looked at.
    std::string hundred = "<node id=\"H\"";
    // Each effect carries its own number and the last one of the same id wins, so a final 100
    // proves that reading got as far as effect_100. Effect 101 uses another id so that reading it
    // would leave a visible trace in health_increase.
    for (int n = 1; n <= 100; ++n)
        hundred += " effect_" + std::to_string(n) + "=\"gib_profit," + std::to_string(n) + "\"";
    hundred += " effect_101=\"health_increase,1\" />\n";
    Entries h(Catalogue(hundred));
    EXPECT_EQ(100.0f, h[0]->values[EV_gib_profit]);
    EXPECT_EQ(0.0f, h[0]->values[EV_health_increase]);
    std::string nodes;
    for (int i = 0; i < 10000; ++i) nodes += "<node id=\"N" + std::to_string(i) + "\" effect_1=\"gib_profit,1\" />\n";
    Entries e(Catalogue(nodes));
    ASSERT_EQ(10000u, e.list.size());
    // Ordinals count from 0, so the last of ten thousand plain entries has 9999.
    EXPECT_EQ(9999, e[9999]->ordinal);
    // Two kinds of nothing: a document without the ENHANCEMENTS array, and a null database. Both
    // must leave the output list empty.
    Entries none("<root />");
    EXPECT_TRUE(none.list.empty());
    std::vector<Enhancement*> out;
    EnhancementSystem::BuildCatalogue(nullptr, &out);
    EXPECT_TRUE(out.empty());
}

// The hex form gives one byte for each channel, so the final 80 is 128 / 255 = 0.50196 alpha. In
// the comma form a missing blue becomes 0 and a missing alpha becomes 1, and NaN reads as 0. A
// category without a colour is opaque black, while a category that isn't found gives white; the
// two cases are easy to confuse.
TEST(EnhancementCatalogue, CategoryColoursFollowTheirForms) {
    struct Case {
        const char* node;
        float rgba[4];
    } cases[] = {
        {"<node id=\"K\" color=\"#FF000080\" />", {1, 0, 0, 0.50196f}},
        {"<node id=\"K\" color=\"0.5,1\" />", {0.5f, 1, 0, 1}},
        {"<node id=\"K\" color=\"nan,1,1\" />", {0, 1, 1, 1}},
        {"<node id=\"K\" />", {0, 0, 0, 1}},
        {"", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Entries e(Catalogue("<node id=\"E\" category=\"K\" />\n",
                            std::string("<array id=\"CATEGORIES\">") + c.node + "</array>\n"));
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.rgba[i], e[0]->color[i], 0.0001f) << i;
    }
    // Here the CATEGORIES array itself is absent, and the answer is the same white as for an array
    // that lacks the category.
    Entries noCategories(Catalogue("<node id=\"E\" category=\"K\" />\n"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(1.0f, noCategories[0]->color[i]);
}

// A category has to equal a whole item of the group's list. MODS is a part of WEAPON_MODS but must
// not match it, which a plain substring search would get wrong.
TEST(EnhancementCatalogue, GroupsMatchWholeCategoryItems) {
    Entries e(
        Catalogue("<node id=\"W\" category=\"WEAPON_MODS\" /><node id=\"M\" category=\"MODS\" />"
                  "<node id=\"C\" category=\"CYBERWARE\" /><node id=\"N\" />"));
    DMDatabase* groups = Database(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"G\" "
        "categories=\"CYBERWARE,WEAPON_MODS\">\n<node id=\"slot_0\" />\n</array>\n"
        "<array id=\"COMMAS\" categories=\",,,\">\n<node id=\"slot_0\" />\n</array>\n"
        "<array id=\"BARE\">\n<node id=\"slot_0\" />\n</array>\n</root>\n");
    ASSERT_NE(nullptr, groups);
    std::vector<Enhancement*> g = EnhancementSystem::GroupEntries(groups, "G", e.list);
    ASSERT_EQ(2u, g.size());
    // The result keeps the order of the entries passed in: WEAPON_MODS comes first here although
    // the group names CYBERWARE first.
    EXPECT_EQ(e[0], g[0]);
    EXPECT_EQ(e[2], g[1]);
    // The list of COMMAS has just empty items, and entry N has no category at all. The two must
    // not be taken as a match, or every uncategorised entry would land in such a group.
    EXPECT_TRUE(EnhancementSystem::GroupEntries(groups, "COMMAS", e.list).empty());
    EXPECT_TRUE(EnhancementSystem::GroupEntries(groups, "BARE", e.list).empty());
    EXPECT_TRUE(EnhancementSystem::GroupEntries(groups, "MISSING", e.list).empty());
    delete groups;
}

// ---- On actors ----

class CreditsGame : public CindervaleGameInterface {
public:
    // Adds up signed amounts, so a loss such as the death tax arrives as a negative number and the
    // tests can read the net result from one field.
    void AddCredits(int32_t amount) override { credits += amount; }
    // Light below this counts as darkness (above every light: all dark; below 0: none).
    float GetGameSetting(const char* name, float fallback) override {
        // Answers one setting by name and hands back the caller's own fallback for the rest, so
        // other settings behave as if nobody had configured them.
        return std::string(name) == "ASSASSIN_LIGHT_THRESHOLD" ? lightThreshold : fallback;
    }
    int32_t credits = 0;
    float lightThreshold = -1.0f;
};

// GameCredits takes no argument that could tell it which game to ask, so it reaches the current
// fixture's game through this pointer. SetUp sets it and TearDown clears it; in between tests the
// credits read as 0.
CreditsGame* s_game = nullptr;
int32_t GameCredits() { return s_game ? s_game->credits : 0; }
// Counts calls alone and ignores their arguments. It is a global, so SetUp resets it to keep one
// test's calls out of the next one's count.
int s_classDamageCalls = 0;
void CountClassDamage(Actor*, int, float, float) { ++s_classDamageCalls; }

// Gives each test a combat stage with a fresh EnhancementSystem on it. The static
// EnhancementManager calls work through g_enhancement_service, which points at the member system,
// so tests can use either form and reach the same object. The credits game and the player record
// belong to the fixture too.
class EnhancementWorld : public CombatWorld {
protected:
    void SetUp() override {
        CombatWorld::SetUp();
        // Two kinds of target with 100 hit points each. They are in different friend groups, and
        // the soldier also states a scale of 1, which the scale tests start from.
        WriteType("actors/t-soldier.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\" scale=\"1\"");
        WriteType("actors/grenade-cluster.xml", "ai=\"Grenade\" renderer=\"Default\"");
        WriteType("actors/t-enemy.xml",
                  "ai=\"TestTarget\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\"");
        s_game = &game;
        g_cindervale_game = &game;
        EnhancementSystem::GameHooks hooks;
        hooks.GetCreditsTotal = GameCredits;
        hooks.DamageEnemiesByClass = CountClassDamage;
        system.SetGameHooks(hooks);
        g_enhancement_service = &system;
        s_classDamageCalls = 0;
        // Chance effects draw from rand, so a fixed seed makes each test see the same rolls on
        // every run whatever ran before it.
        srand(1);
    }
    void TearDown() override {
        // The global pointers are cleared before anything is destroyed, so that code running
        // during the teardown of the stage can't reach the system or the game through them.
        g_enhancement_service = nullptr;
        g_cindervale_game = nullptr;
        s_game = nullptr;
        for (Enhancement* e : owned) delete e;
        CombatWorld::TearDown();
    }
    // Makes an entry by hand, without any catalogue, so FindEnhancement isn't the way to get it
    // back. The listed values overwrite the defaults of a new record and tests set perks, tags and
    // duration afterwards. The fixture deletes the entry in TearDown, so tests must not delete it
    // themselves.
    Enhancement* Make(const char* id, std::vector<std::pair<EnhancementValueId, float>> values = {}) {
        Enhancement* e = new Enhancement();
        e->id = id;
        for (auto& v : values) e->values[v.first] = v.second;
        owned.push_back(e);
        return e;
    }
    Actor* Soldier(float x = 300, float y = 300) { return Spawn("actors/t-soldier.xml", x, y); }
    // A hero is a soldier whose state points at a player record; the same spawn without the link
    // counts as an ordinary actor. There is one record per fixture, so a second call moves
    // record.actor to the new actor while the earlier one keeps its own pointer to the record.
    Actor* Hero(float x = 300, float y = 300) {
        Actor* a = Soldier(x, y);
        record.actor.Set(a);
        a->GetCindervaleState()->player = &record;
        return a;
    }
    // Returns the live state by reference, so tests can both read the sums and force a value, such
    // as a partly used shield, without going through an enhancement.
    static EnhancementEffects& Fx(Actor* a) { return a->GetCindervaleState()->enhancements; }

    EnhancementSystem system;
    CreditsGame game;
    CindervalePlayer record{0};
    std::vector<Enhancement*> owned;
};

// Installing a booster that is already running returns false, yet it isn't ignored: it extends the
// time and pays its credits again. A caller must not read the false as "nothing happened".
TEST_F(EnhancementWorld, BoostersStackTheirTimeAndRepeatTheirInstallationEffects) {
    Actor* hero = Hero();
    Enhancement* booster = Make("BOOST", {{EV_instant_credits, 5}});
    booster->isBooster = true;
    booster->duration = 10.0f;
    EXPECT_TRUE(EnhancementManager::InstallEnhancement(hero, booster));
    for (int i = 0; i < 40; ++i) system.UpdateActor(hero, 0.1f);  // t = 4
    EXPECT_FALSE(EnhancementManager::InstallEnhancement(hero, booster));
    EXPECT_EQ(10, game.credits);
    ASSERT_EQ(1, Fx(hero).boosters.Count());
    // The first 10 seconds have run down by 40 steps of 0.1 to 6, and the second install adds 10,
    // giving 16 left of a total of 20. The total grows with the time, so a progress display of
    // remaining over total stays at or below 1.
    EXPECT_NEAR(16.0f, Fx(hero).boosters[0].remaining, 0.001f);
    EXPECT_NEAR(20.0f, Fx(hero).boosters[0].total, 0.001f);
    // Still there at t = 19.9, gone at 20.1 (remaining below 0).
    for (int i = 0; i < 159; ++i) system.UpdateActor(hero, 0.1f);
    EXPECT_EQ(1, Fx(hero).boosters.Count());
    system.UpdateActor(hero, 0.2f);
    EXPECT_EQ(0, Fx(hero).boosters.Count());
}

TEST_F(EnhancementWorld, ARemainingTimeOfExactlyZeroSurvivesItsStep) {
    Actor* a = Soldier();
    Enhancement* booster = Make("BOOST");
    booster->isBooster = true;
    // 0.5 has an exact binary form, so one step of the same length leaves exactly 0 and not some
    // tiny remainder. That makes the boundary testable: a booster is dropped once its time is
    // below zero, not when it reaches it.
    booster->duration = 0.5f;
    system.InstallEnhancement(a, booster);
    system.UpdateActor(a, 0.5f);
    EXPECT_EQ(1, Fx(a).boosters.Count());
    system.UpdateActor(a, 0.001f);
    EXPECT_EQ(0, Fx(a).boosters.Count());
}

TEST_F(EnhancementWorld, InstallsAreOnceInstantsAreNotStoredAndUninstallAllKeepsSpecials) {
    Actor* hero = Hero();
    // 7.9 credits are paid as 7, because the amount is cut to a whole number. The refused second
    // install must pay nothing, or the total would read 14.
    Enhancement* credits = Make("CREDITS", {{EV_instant_credits, 7.9f}});
    EXPECT_TRUE(system.InstallEnhancement(hero, credits));
    EXPECT_FALSE(system.InstallEnhancement(hero, credits));
    EXPECT_EQ(7, game.credits);
    Enhancement* instant = Make("INSTANT", {{EV_instant_credits, 1}});
    instant->isInstant = true;
    // An instant entry pays on each install and is never stored, so nothing blocks the repeat: 7 +
    // 1 + 1 = 9, with the list still holding just CREDITS.
    EXPECT_TRUE(system.InstallEnhancement(hero, instant));
    EXPECT_TRUE(system.InstallEnhancement(hero, instant));
    EXPECT_EQ(9, game.credits);
    EXPECT_EQ(1, Fx(hero).installed.Count());
    Enhancement* special = Make("SPECIAL");
    special->isSpecial = true;
    Enhancement* booster = Make("B");
    booster->isBooster = true;
    booster->duration = 5;
    system.InstallEnhancement(hero, special);
    system.InstallEnhancement(hero, booster);
    // With true as the second argument the special entry survives while the normal one and the
    // running booster go. Removing it by id afterwards still works, so the protection covers the
    // bulk removal and not the entry itself.
    system.UninstallAll(hero, true);
    ASSERT_EQ(1, Fx(hero).installed.Count());
    EXPECT_EQ(special, Fx(hero).installed[0]);
    EXPECT_EQ(0, Fx(hero).boosters.Count());
    system.UninstallEnhancement(hero, "SPECIAL");
    EXPECT_EQ(0, Fx(hero).installed.Count());
    // No state, no actor: nothing.
    EXPECT_FALSE(system.InstallEnhancement(nullptr, credits));
}

// These two flags act once, at the moment of installing, and must stay out of the summed perks. An
// actor without a player record may carry the enhancement, but installing it does no class damage.
TEST_F(EnhancementWorld, DeathSignalActsOnlyForHeroesAndNeverSums) {
    Enhancement* signal = Make("SIGNAL");
    signal->perks.flags[EF_death_signal] = true;
    signal->perks.flags[EF_gas_leak] = true;
    Actor* enemy = Soldier();
    system.InstallEnhancement(enemy, signal);
    EXPECT_EQ(0, s_classDamageCalls);
    Actor* hero = Hero(400, 300);
    system.InstallEnhancement(hero, signal);
    // One call for each of the two flags.
    EXPECT_EQ(2, s_classDamageCalls);
    system.UpdateActorEffects(hero);
    EXPECT_FALSE(Fx(hero).perks.flags[EF_death_signal]);
    EXPECT_FALSE(Fx(hero).perks.flags[EF_gas_leak]);
}

// Every value has its own way of combining, and each case pins one. The field is given as a
// pointer to member, so a new rule needs a new row and no new code. Changing a rule to a plain sum
// would break several rows at once.
TEST_F(EnhancementWorld, SummingFollowsEachValuesRule) {
    // Resistance: 1 - 0.25 - 0.25 = 0.5. Accuracy: 1 - 1.4 would be -0.4 and is held at 0. Boss
    // killer is added to 1 and gives 1.5, whereas boss explosives are used as they stand and give
    // 0.5. For the spideroid amount the last entry wins even if it holds nothing but the default,
    // so 3 followed by 2 gives 2. Two values of 3e38 overflow a float, and the result falls back
    // to the neutral 1.
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<EnhancementValueId, float>>> entries;
        float EnhancementEffects::*field;
        float expected;
    } cases[] = {
        {"stage time product",
         {{{EV_stage_time_multiplier, 0.5f}}, {{EV_stage_time_multiplier, 0.8f}}},
         &EnhancementEffects::stageTimeMultiplier,
         0.4f},
        {"stage time none", {}, &EnhancementEffects::stageTimeMultiplier, 1.0f},
        {"accuracy floor",
         {{{EV_accuracy_increase, 0.7f}}, {{EV_accuracy_increase, 0.7f}}},
         &EnhancementEffects::spreadMultiplier,
         0.0f},
        {"rate of fire bounded",
         {{{EV_rate_of_fire_increase, -1.5f}}},
         &EnhancementEffects::fireIntervalMultiplier,
         20.0f},
        {"spideroid last", {{{EV_spideroid_clone_amount, 3.0f}}, {}}, &EnhancementEffects::spideroidCloneAmount, 2.0f},
        {"fuse none", {{}}, &EnhancementEffects::grenadeFuseTimeMultiplier, 1.0f},
        {"resistance",
         {{{EV_damage_resistance_increase, 0.25f}}, {{EV_damage_resistance_increase, 0.25f}}},
         &EnhancementEffects::damageTakenMultiplier,
         0.5f},
        {"boss killer", {{{EV_boss_killer, 0.5f}}}, &EnhancementEffects::bossDamageMultiplier, 1.5f},
        {"crits clamp", {{{EV_ignore_crits_increase, 3.0f}}}, &EnhancementEffects::ignoreCritsChance, 1.0f},
        {"boss explosives no one added",
         {{{EV_boss_explosives_damage_multi, 0.5f}}},
         &EnhancementEffects::bossExplosivesDamageMultiplier,
         0.5f},
        {"huge sums",
         {{{EV_health_increase, 3e38f}}, {{EV_health_increase, 3e38f}}},
         &EnhancementEffects::healthMultiplier,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new actor for each case, so that entries installed for one row can't add to the next.
        Actor* a = Soldier();
        for (size_t i = 0; i < c.entries.size(); ++i)
            system.InstallEnhancement(a, Make(("E" + std::to_string(i)).c_str(), c.entries[i]));
        system.UpdateActorEffects(a);
        EXPECT_NEAR(c.expected, Fx(a).*c.field, 0.0001f);
    }
}

// Flags combine by "or", so one carrier is enough. Forced hit points take the larger of 50 and 20,
// since adding them would turn two limits into a third that neither entry asked for. Melee speed
// is summed: 0.25 + 0.5 = 0.75.
TEST_F(EnhancementWorld, PerksSumOrAndTakeTheMaximum) {
    Actor* a = Soldier();
    Enhancement* x = Make("X");
    x->perks.flags[EF_melee_360] = true;
    x->perks.values[EP_forced_hit_points] = 50;
    x->perks.values[EP_melee_speed_increase] = 0.25f;
    x->perks.submunitionsOnDeath = 30;
    Enhancement* y = Make("Y");
    y->perks.values[EP_forced_hit_points] = 20;
    y->perks.values[EP_melee_speed_increase] = 0.5f;
    y->perks.submunitionsOnDeath = 30;
    system.InstallEnhancement(a, x);
    system.InstallEnhancement(a, y);
    system.UpdateActorEffects(a);
    EXPECT_TRUE(Fx(a).perks.flags[EF_melee_360]);
    EXPECT_FLOAT_EQ(50.0f, Fx(a).perks.values[EP_forced_hit_points]);
    EXPECT_FLOAT_EQ(0.75f, EnhancementManager::GetPerkValue(a, "melee_speed_increase"));
    // Looking up a flag by its name gives 1 when it is set, so callers can ask for flags and
    // numbers through the same function.
    EXPECT_FLOAT_EQ(1.0f, EnhancementManager::GetPerkValue(a, "melee_360"));
    // 30 + 30 would be 60; the total is held at 32, which bounds how many grenades one death can
    // put on the stage.
    EXPECT_EQ(32, Fx(a).perks.submunitionsOnDeath);
}

// Two effects here depend on what the call before had stored, so the number of UpdateActorEffects
// calls matters. Merging or dropping one of the repeated calls changes what is being tested.
TEST_F(EnhancementWorld, ShieldAndScaleReadThePreviousSummation) {
    Actor* a = Soldier();
    Enhancement* shield = Make("S", {{EV_shield_damage_blocked, 50}});
    system.InstallEnhancement(a, shield);
    system.UpdateActorEffects(a);
    EXPECT_FLOAT_EQ(50.0f, Fx(a).shield);
    // Stands for a shield that has been shot down to 10. Raising the maximum from 50 to 80 must
    // not refill it, otherwise picking up any enhancement in a fight would restore the shield.
    Fx(a).shield = 10.0f;
    system.InstallEnhancement(a, Make("S2", {{EV_shield_damage_blocked, 30}}));
    system.UpdateActorEffects(a);
    EXPECT_FLOAT_EQ(80.0f, Fx(a).maxShield);
    EXPECT_FLOAT_EQ(10.0f, Fx(a).shield);

    Actor* b = Soldier(400, 300);
    Enhancement* big = Make("BIG");
    big->perks.values[EP_scale_increase] = 0.5f;
    system.InstallEnhancement(b, big);
    system.UpdateActorEffects(b);
    // The first call sums the bonus but still scales by the earlier sum, which was 0. The second
    // call finds 0.5 stored and sets 1 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(1.0f, b->transform.node.scale);
    system.UpdateActorEffects(b);
    EXPECT_FLOAT_EQ(1.5f, b->transform.node.scale);
    system.UninstallEnhancement(b, "BIG");
    system.UpdateActorEffects(b);
    system.UpdateActorEffects(b);
    // Two calls again, so that the delay of one can't hide a change. Removing the bonus doesn't
    // shrink the actor back.
    EXPECT_FLOAT_EQ(1.5f, b->transform.node.scale);
}

// General and special resistances multiply: 10 fire damage x 0.5 x 0.5 = 2.5. A resistance above 1
// stops at no damage instead of healing, so 8 electric damage at 1.5 gives 0. Laser and projectile
// laser are separate types and the laser resistance covers just the first. NaN becomes 0 so that
// it can't spread into the hit points, while very large finite amounts pass unchanged.
TEST_F(EnhancementWorld, IncomingDamageFollowsResistancesAndTypes) {
    struct Case {
        const char* name;
        int type;
        std::vector<std::pair<EnhancementValueId, float>> values;
        float amount, expected;
    } cases[] = {
        {"fire on resistance",
         DAMAGE_FIRE,
         {{EV_damage_resistance_increase, 0.5f}, {EV_fire_resistance_increase, 0.5f}},
         10,
         2.5f},
        {"projectile laser ignores", DAMAGE_PROJECTILE_LASER, {{EV_laser_resistance_increase, 0.5f}}, 10, 10},
        {"laser uses", DAMAGE_LASER, {{EV_laser_resistance_increase, 0.5f}}, 10, 5},
        {"explosion", DAMAGE_EXPLOSION, {{EV_explosion_resistance_increase, 0.75f}}, 8, 2},
        {"electric", DAMAGE_ELECTRIC, {{EV_electrical_resistance_increase, 1.5f}}, 8, 0},
        {"NaN stays calm", DAMAGE_FIRE, {}, NAN, 0},
        {"huge", DAMAGE_MISC, {}, 1e30f, 1e30f},
        {"huge negative", DAMAGE_MISC, {}, -1e30f, -1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* v = Soldier();
        system.InstallEnhancement(v, Make("R", c.values));
        system.UpdateActorEffects(v);
        // The attacker is null on purpose; damage without a source has to work as well.
        EXPECT_FLOAT_EQ(c.expected, EnhancementManager::ApplyIncomingDamageEffects(v, nullptr, c.type, c.amount));
    }
}

// The shield belongs to the victim and works by direction and damage type: a melee hit from behind
// goes through in full, and so do fire and explosions from the front.
TEST_F(EnhancementWorld, ARiotShieldTakesFrontalMeleeOnlyAndFallsAtZero) {
    Actor* v = Soldier(300, 300);  // faces +x
    Actor* front = Soldier(340, 300);
    Actor* back = Soldier(260, 300);
    CindervaleAIState* s = v->GetCindervaleState();
    s->carriesShield = 1;
    s->shieldHitPoints = 20.0f;
    EXPECT_FLOAT_EQ(30.0f, system.ApplyIncomingDamageEffects(v, back, DAMAGE_MELEE, 30.0f));
    EXPECT_FLOAT_EQ(30.0f, system.ApplyIncomingDamageEffects(v, front, DAMAGE_EXPLOSION, 30.0f));
    EXPECT_FLOAT_EQ(30.0f, system.ApplyIncomingDamageEffects(v, front, DAMAGE_FIRE, 30.0f));
    // None of the three hits above was blocked, so none may have worn the shield down.
    EXPECT_FLOAT_EQ(20.0f, s->shieldHitPoints);
    // The shield has 20 points and the blow has 30, yet nothing reaches the victim: the blow that
    // breaks the shield is absorbed whole, with no remainder of 10 passed on. From the next blow
    // on the victim takes everything.
    EXPECT_FLOAT_EQ(0.0f, system.ApplyIncomingDamageEffects(v, front, DAMAGE_MELEE, 30.0f));
    EXPECT_EQ(0, s->carriesShield);
    EXPECT_FLOAT_EQ(30.0f, system.ApplyIncomingDamageEffects(v, front, DAMAGE_MELEE, 30.0f));
}

// The stunned state is set by hand here, because a boss can't get into it through melee. With a
// stun damage increase of 1 the hit doubles, 10 x (1 + 1) = 20.
TEST_F(EnhancementWorld, AStunnedBossTakesTheBonusButIsNeverStunnedByMelee) {
    Actor* boss = Soldier(300, 300);
    Actor* attacker = Spawn("actors/t-enemy.xml", 330, 300);
    CindervaleActorAttributesData::Of(boss)->is_boss = 1;
    boss->GetCindervaleState()->stunned = 1;
    Enhancement* stunner = Make("STUN", {{EV_stun_damage_increase, 1.0f}});
    stunner->perks.flags[EF_melee_stun] = true;
    system.InstallEnhancement(attacker, stunner);
    system.UpdateActorEffects(attacker);
    EXPECT_FLOAT_EQ(20.0f, system.ApplyIncomingDamageEffects(boss, attacker, DAMAGE_MELEE, 10.0f));
    // Clearing the state shows both halves: the bonus depends on the target being stunned now, and
    // the attacker's melee_stun perk leaves a boss unstunned after the hit.
    boss->GetCindervaleState()->stunned = 0;
    EXPECT_FLOAT_EQ(10.0f, system.ApplyIncomingDamageEffects(boss, attacker, DAMAGE_MELEE, 10.0f));
    EXPECT_EQ(0, boss->GetCindervaleState()->stunned);
}

// The same perk is tried on one target 10 units away and one 200 units away. Hiding depends on the
// observer as well as on the target, so an actor can be hidden from one enemy and plain to another
// at the same time.
TEST_F(EnhancementWorld, HiddenTargetsAreSeenCloseAndLostFarAway) {
    Actor* observer = Spawn("actors/t-enemy.xml", 300, 300);
    Actor* near = Soldier(310, 300);
    Actor* far = Soldier(500, 300);
    Enhancement* chameleon = Make("CHAMELEON");
    chameleon->perks.flags[EF_chameleon_skin] = true;
    for (Actor* a : {near, far}) {
        system.InstallEnhancement(a, chameleon);
        system.UpdateActorEffects(a);
        // The chameleon skin works while its wearer keeps still. The velocity is cleared so that
        // movement plays no part until the line that sets it to 20, which uncovers the far target
        // again.
        a->velocity[0] = a->velocity[1] = a->velocity[2] = 0.0f;
    }
    observer->sphereRadius = 16.0f;
    far->sphereRadius = 16.0f;
    EXPECT_FALSE(system.IsActorHidden(observer, near));
    EXPECT_TRUE(system.IsActorHidden(observer, far));
    far->velocity[0] = 20.0f;
    EXPECT_FALSE(system.IsActorHidden(observer, far));
    // The not-a-target flag is ignored without hiding.
    near->GetCindervaleState()->untargetable = 1;
    EXPECT_TRUE(EnhancementManager::IsTargetIgnored(observer, near));
}

TEST_F(EnhancementWorld, SubmunitionsRingAroundTheDeadAndARingStopsAtTheFirstFailure) {
    Actor* a = Soldier();
    Enhancement* e = Make("SUB");
    e->perks.submunitionsOnDeath = 4;
    system.InstallEnhancement(a, e);
    system.UpdateActorEffects(a);
    // The list of fuses is shared by the tests, so it is emptied to make the count below belong to
    // this death alone.
    RecordedFuses().clear();
    int before = 0;
    for (int i = 0; stage->GetActorByIndex(i); ++i) ++before;
    system.ApplyDeathEffects(a);
    std::vector<Actor*> grenades;
    for (int i = 0; StageObject* o = stage->GetActorByIndex(i); ++i) {
        Actor* g = static_cast<Actor*>(o);
        // Other actors share the stage, so the grenades are picked out by their type and not by
        // their position in the actor list.
        if (g->type == ActorType::Get("actors/grenade-cluster.xml", 1)) grenades.push_back(g);
    }
    ASSERT_EQ(4u, grenades.size());
    // Four grenades share the full circle evenly, one each quarter turn starting at angle 0, and
    // fly outwards at 180. They are expected in the order they were spawned, so the index doubles
    // as the position in the ring.
    const float angles[] = {0.0f, (float)M_PI_2, (float)M_PI, (float)(1.5 * M_PI)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(angles[i], grenades[i]->transform.node.GetAngle(), 0.0001f) << i;
        EXPECT_NEAR(180.0f * cosf(angles[i]), grenades[i]->velocity[0], 0.001f);
        EXPECT_EQ(a, grenades[i]->ownerHandle.Get());
    }
    ASSERT_EQ(4u, RecordedFuses().size());
    EXPECT_FLOAT_EQ(1.2f, RecordedFuses()[0]);
    // A ring of a type that cannot be made makes nothing.
    EXPECT_EQ(0, system.SpawnGrenadeRing(nullptr, 3, grenades[0]->transform.node.position, 180.0f, a, nullptr));
}

TEST_F(EnhancementWorld, ClusterGrenadesOfTheHerosExplosivesCarryHisExplosivesBonus) {
    // Damage level 50 with 3 per 100 levels and role 1.5: an explosives increase of 1.5, so a
    // grenade of 40 blasts for 100.
    WriteType("actors/grenade-cluster.xml", "ai=\"Grenade\" renderer=\"Default\"", "",
              "explosion_damage=\"40\" explosion_radius=\"50\"");
    LevelScaling::SetTuning(LevelScaling::EXPLOSIVES_PER_100, 3.0f);
    const int before = CountLogLines("wait for their subsystem");
    // The hero's pass runs first and leaves its levels in the record. The soldier of the second
    // pass isn't linked to that record, so the pass shows that it is the link, not the chance of
    // 1, that lets cluster grenades drop.
    for (bool hero : {true, false}) {
        SCOPED_TRACE(hero ? "hero" : "enemy");
        Actor* owner = hero ? Hero() : Soldier();
        LevelScaling::SetCategoryLevel(&record.stat_levels, "DAMAGE", 50);
        record.role_factors.damage = 1.5f;
        // The chance is written straight into the summed state, with no enhancement behind it.
        // Calling UpdateActorEffects after this line would sum it afresh and undo it.
        Fx(owner).explosiveSubmunitionsChance = 1.0f;
        Actor* exploding = Soldier(500, 300);
        system.TrySpawnClusterGrenades(owner, exploding);
        std::vector<Actor*> grenades;
        for (int i = 0; StageObject* o = stage->GetActorByIndex(i); ++i) {
            Actor* g = static_cast<Actor*>(o);
            if (g->type == ActorType::Get("actors/grenade-cluster.xml", 1)) grenades.push_back(g);
        }
        EXPECT_EQ(grenades.size(), hero ? 3u : 0u) << "only a hero's explosives drop cluster grenades";
        for (Actor* g : grenades) {
            EXPECT_FLOAT_EQ(CindervaleActorAttributesData::Of(g)->explosion_damage, 100.0f);
            // Removed so that the search of the second pass doesn't find the three grenades of the
            // first.
            stage->DeleteStageObject(g);
        }
        owner->GetCindervaleState()->player = nullptr;
    }
    EXPECT_EQ(CountLogLines("wait for their subsystem"), before);
    // The tuning set above is global. Without the reset it would change the explosives bonus in
    // whichever test runs next.
    LevelScaling::ResetForTests();
}

TEST_F(EnhancementWorld, DeathTaxAndGibProfitMoveCredits) {
    Actor* hero = Hero();
    system.InstallEnhancement(hero, Make("TAX", {{EV_credits_death_tax_increase, 0.1f}, {EV_gib_profit, 2.9f}}));
    system.UpdateActorEffects(hero);
    game.credits = 1234;
    EnhancementManager::ApplyDeathTax(hero);
    // A tenth of 1234 is 123.4, and the tax takes 123 of it, leaving 1111.
    EXPECT_EQ(1234 - 123, game.credits);
    Actor* victim = Soldier(350, 300);
    victim->GetCindervaleState()->humanoid = 1;
    // A gibbed actor pays whoever attacked it last, so the link from the victim to the hero has to
    // be in place before the call.
    CindervaleActorAttributesData::Of(victim)->last_attacker.attacker.Set(hero);
    game.credits = 0;
    EnhancementManager::OnActorGibbed(victim);
    // 2.9 pays 2 credits. The second call, with the humanoid mark cleared, must add nothing.
    EXPECT_EQ(2, game.credits);
    victim->GetCindervaleState()->humanoid = 0;
    EnhancementManager::OnActorGibbed(victim);
    EXPECT_EQ(2, game.credits);
}

TEST_F(EnhancementWorld, ExplosionSpecialistBoostsTheObstacle) {
    Actor* hero = Soldier();
    Actor* barrel = Soldier(400, 300);
    CindervaleActorAttributesData* at = CindervaleActorAttributesData::Of(barrel);
    at->explosion_damage = 10;
    at->explosion_range = 100;
    at->flame_explosion_range = 4;
    // Without the perk the call reports false and leaves the attributes alone; the expected
    // numbers at the end start from 10, 100 and 4, so a change made here would show there.
    EXPECT_FALSE(system.ApplyExplosionSpecialist(barrel, hero));
    Enhancement* e = Make("SPEC");
    e->perks.flags[EF_explosion_specialist] = true;
    system.InstallEnhancement(hero, e);
    system.UpdateActorEffects(hero);
    EXPECT_TRUE(system.ApplyExplosionSpecialist(barrel, hero));
    // Damage goes from 10 to 20, range from 100 to 120 and flame range from 4 to 7. One sample
    // each pins these results but doesn't tell an added amount from a factor, so read the
    // implementation before changing the inputs.
    EXPECT_FLOAT_EQ(20.0f, at->explosion_damage);
    EXPECT_FLOAT_EQ(120.0f, at->explosion_range);
    EXPECT_FLOAT_EQ(7.0f, at->flame_explosion_range);
}

// The range is multiplied by 1 plus the sum: 0.5 gives 150 and -0.25 gives 75. At -1 the factor
// would be 0 and at -3 it would be -2. Both leave the range at 100, so a bad catalogue can't
// produce a blast of zero or negative size.
TEST_F(EnhancementWorld, TheGrenadeRadiusGrowsByItsSumAndACutPastMinusOneLeavesIt) {
    const struct {
        float increase;
        float range;  // of 100
    } cases[] = {{0.0f, 100.0f}, {0.5f, 150.0f}, {-0.25f, 75.0f}, {-1.0f, 100.0f}, {-3.0f, 100.0f}};
    for (const auto& c : cases) {
        Actor* hero = Hero();
        system.InstallEnhancement(hero, Make("RADIUS", {{EV_grenade_explosive_radius_increase, c.increase}}));
        system.UpdateActorEffects(hero);
        Actor* grenade = Soldier(400, 300);
        CindervaleActorAttributesData* at = CindervaleActorAttributesData::Of(grenade);
        at->explosion_range = 100.0f;
        EnhancementManager::ScaleGrenadeRadius(hero, at);
        EXPECT_FLOAT_EQ(c.range, at->explosion_range) << c.increase;
    }
}

TEST_F(EnhancementWorld, TheAutodocGamblerLosesOneUseInFive) {
    Actor* a = Soldier();
    Enhancement* e = Make("GAMBLER", {{EV_shield_damage_blocked, 40}});
    e->perks.flags[EF_autodoc_health_gambler] = true;
    system.InstallEnhancement(a, e);
    system.UpdateActorEffects(a);
    // Seeded again right before the loop, so that rolls used up by the set-up don't shift the
    // sequence.
    srand(12345);
    int losses = 0;
    for (int i = 0; i < 10000; ++i) {
        float r = system.ApplyAutodocHealing(a, 10.0f);
        if (r < 0.0f) {
            ++losses;
            // A lost gamble turns the healing of 10 into a loss of the same size and empties the
            // shield as well. The caller has to accept a negative result.
            EXPECT_FLOAT_EQ(-10.0f, r);
            EXPECT_EQ(0.0f, Fx(a).shield);
        }
    }
    // One in five of 10000 is 2000. The standard deviation is sqrt(10000 x 0.2 x 0.8) = 40, so a
    // margin of 100 is wide enough for a fair roll and still tells 20 percent from 18 or 22.
    EXPECT_NEAR(2000, losses, 100);
}

TEST_F(EnhancementWorld, ElectroshockStartsTenArcsAtSpawn) {
    Actor* a = Soldier();
    Enhancement* e = Make("SHOCK");
    e->perks.flags[EF_electroshock] = true;
    system.InstallEnhancement(a, e);
    system.UpdateActorEffects(a);
    // The spawn set-up works from the summed perks, so the effects have to be updated first;
    // otherwise the flag would still read false here and no arcs would start.
    system.AttachEnhancementModels(a);
    EXPECT_TRUE(Fx(a).shockArcs.active);
    EXPECT_EQ(10, Fx(a).shockArcs.maximumArcs);
    EXPECT_FLOAT_EQ(120.0f, Fx(a).shockArcs.range);
    EXPECT_FLOAT_EQ(5.0f, Fx(a).shockArcs.arcDamage);
    system.StopShockArcs(a);
}

// Actors hold pointers to catalogue records, and a reload replaces those records. LoadFrom has to
// find each held entry again by its id, or the actors would keep pointers to the old catalogue.
TEST_F(EnhancementWorld, AReloadResolvesWhatActorsHoldByIdAndDropsTheMissing) {
    DMDatabase* first =
        Database(Catalogue("<node id=\"KEEP\" effect_1=\"health_increase,0.5\" />\n"
                           "<node id=\"GONE\" effect_1=\"speed_increase,1\" />\n"
                           "<node id=\"BOOST\" tags=\"BOOSTER\" duration=\"10\" />\n"));
    ASSERT_EQ(3, system.LoadFrom(first));
    Actor* a = Soldier();
    system.InstallEnhancement(a, EnhancementManager::FindEnhancement("KEEP"));
    system.InstallEnhancement(a, EnhancementManager::FindEnhancement("GONE"));
    system.InstallEnhancement(a, EnhancementManager::FindEnhancement("BOOST"));
    system.UpdateActor(a, 4.0f);
    LogCapture log;
    // BOOST and KEEP have changed places compared with the first catalogue, so matching by
    // position instead of id would give the wrong record.
    DMDatabase* second =
        Database(Catalogue("<node id=\"BOOST\" tags=\"BOOSTER\" duration=\"10\" />\n"
                           "<node id=\"KEEP\" effect_1=\"health_increase,0.25\" />\n"));
    ASSERT_EQ(2, system.LoadFrom(second));
    ASSERT_EQ(1, Fx(a).installed.Count());
    EXPECT_EQ(EnhancementManager::FindEnhancement("KEEP"), Fx(a).installed[0]);
    ASSERT_EQ(1, Fx(a).boosters.Count());
    EXPECT_EQ(EnhancementManager::FindEnhancement("BOOST"), Fx(a).boosters[0].enhancement);
    // A running booster keeps its clock across the reload: 10 - 4 = 6 seconds remain and the
    // duration doesn't start over.
    EXPECT_NEAR(6.0f, Fx(a).boosters[0].remaining, 0.001f);
    // KEEP now gives 0.25 instead of 0.5. The test makes no update call after loading, so the
    // reload itself has to sum the effects again.
    EXPECT_FLOAT_EQ(1.25f, Fx(a).healthMultiplier);  // summed again from the new records
    EXPECT_EQ(1, log.Count("new catalogue lacks"));
    delete first;
    delete second;
    // The catalogue outlives the fixture's own clean-up, so it is emptied here to keep its entries
    // from being found by later tests.
    EnhancementManager::ClearCatalogue();
}

// Names in a catalogue are untrusted: a weapon or companion name that is no file gets no type (the
// type caches keep every type they make until the program ends), and the weapon one is reported
// once per entry.
TEST_F(EnhancementWorld, UnknownWeaponAndCompanionNamesMakeNoTypes) {
    Write("weapons/t-reload-shot.xml",
          "<?xml version=\"1.0\"?><root><array id=\"WEAPON\"><node id=\"PARAMETERS\" damage=\"5\" "
          "/></array></root>");
    // A readable file that lacks the WEAPON array. It shows that the check looks at the contents
    // and isn't satisfied by the file being there.
    Write("weapons/t-not-a-weapon.xml", "<?xml version=\"1.0\"?><root><array id=\"OTHER\"/></root>");
    // The counts are global and depend on what ran earlier, so the test compares differences and
    // never absolute numbers.
    const int weaponsBefore = WeaponType::GetNumberOfWeaponTypes();
    const int actorsBefore = ActorType::GetNumberOfActorTypes();
    LogCapture log;
    Entries e(Catalogue(
        "<node id=\"KNOWN\" effect_1=\"reload_shot,weapons/t-reload-shot.xml\" />\n"
        "<node id=\"UNKNOWN\" effect_1=\"reload_shot,weapons/none-1.xml\" effect_2=\"reload_shot,weapons/none-2.xml\" "
        "effect_3=\"reload_shot,weapons/t-not-a-weapon.xml\" effect_4=\"companion,actors/none.xml\" />\n"));
    ASSERT_EQ(2u, e.list.size());
    ASSERT_EQ(1u, e[0]->reloadShotWeapons.size());
    EXPECT_EQ(e[0]->reloadShotWeapons[0], WeaponType::Find("weapons/t-reload-shot.xml"));
    EXPECT_EQ(0u, e[1]->reloadShotWeapons.size());
    EXPECT_EQ(0u, e[1]->companions.size());
    // Of the four weapon names one is good, so exactly one type may be added. The bad companion
    // name adds no actor type.
    EXPECT_EQ(weaponsBefore + 1, WeaponType::GetNumberOfWeaponTypes());
    EXPECT_EQ(actorsBefore, ActorType::GetNumberOfActorTypes());
    EXPECT_EQ(1, log.Count("is no weapon file")) << log.All();
    EXPECT_EQ(nullptr, WeaponType::Find("weapons/none-1.xml"));
    EXPECT_EQ(nullptr, WeaponType::Find(""));
    // Counted again because the two failed lookups above must not create a type either.
    EXPECT_EQ(weaponsBefore + 1, WeaponType::GetNumberOfWeaponTypes());
}

// The entry point lies well away from the hero, so the position proves which of the two the
// companion was placed at.
TEST_F(EnhancementWorld, CompanionsComeAtTheEntryPointWithTheirEnhancements) {
    Actor* hero = Hero(300, 300);
    Actor* entry = Soldier(500, 420);
    MissionStartState* mission = MissionStartState::Get();
    mission->entry_point_chosen = true;
    mission->entry_point.Set(entry);
    Enhancement* pal = Make("PAL", {{EV_health_increase, 0.5f}});
    Enhancement* e = Make("WITH_COMPANION");
    e->companions.push_back(ActorType::Get("actors/t-soldier.xml", 1));
    e->companionEnhancements.push_back(pal);
    system.InstallEnhancement(hero, e);
    system.UpdateActorEffects(hero);
    system.AttachEnhancementModels(hero);
    Actor* companion = nullptr;
    for (int i = 0; StageObject* o = stage->GetActorByIndex(i); ++i) {
        Actor* a = static_cast<Actor*>(o);
        // The hero, the entry marker and the companion are all made from the same type, so the
        // flag is what tells them apart.
        if (a->flags & ACTOR_FLAG_COMPANION) companion = a;
    }
    // The mission state is shared beyond this test, and a failing assertion returns at once.
    // Resetting it before the assertion keeps the entry point from leaking into other tests even
    // when no companion turns up.
    mission->Reset();
    ASSERT_NE(nullptr, companion);
    float at[3];
    companion->GetWorldPosition(at);
    EXPECT_FLOAT_EQ(500.0f, at[0]);
    EXPECT_FLOAT_EQ(420.0f, at[1]);
    EXPECT_EQ(hero, companion->ownerHandle.Get());
    ASSERT_EQ(1, Fx(companion).installed.Count());
    // The test never updates the companion itself, so the 1.5 shows that spawning it both installs
    // PAL and sums its effects.
    EXPECT_FLOAT_EQ(1.5f, Fx(companion).healthMultiplier);
}

// The prop itself needs a skinned model with a "shield" bone, which these test actors lack.
TEST_F(EnhancementWorld, AHerosRiotShieldStartsWithTwoHundredPoints) {
    Actor* hero = Hero();
    Enhancement* riot = Make("RIOT");
    riot->perks.flags[EF_riot_shield] = true;
    system.InstallEnhancement(hero, riot);
    system.UpdateActorEffects(hero);
    system.AttachEnhancementModels(hero);
    // The shield is handed out during the spawn set-up and not at installing. The soldier without
    // a player record goes through the same three calls and ends up without one.
    EXPECT_EQ(1, hero->GetCindervaleState()->carriesShield);
    EXPECT_FLOAT_EQ(200.0f, hero->GetCindervaleState()->shieldHitPoints);
    Actor* enemy = Soldier(400, 300);
    system.InstallEnhancement(enemy, riot);
    system.UpdateActorEffects(enemy);
    system.AttachEnhancementModels(enemy);
    EXPECT_EQ(0, enemy->GetCindervaleState()->carriesShield);
}

TEST_F(EnhancementWorld, AHugeScaleBonusIsHeldWithOneReport) {
    Actor* a = Soldier();
    Enhancement* big = Make("HUGE");
    big->perks.values[EP_scale_increase] = 1e30f;
    system.InstallEnhancement(a, big);
    LogCapture log;
    // Three calls, because the first one still scales by the earlier sum. The second and third
    // both meet the huge bonus, and together they may write at most one report.
    system.UpdateActorEffects(a);
    system.UpdateActorEffects(a);
    system.UpdateActorEffects(a);
    EXPECT_FLOAT_EQ(EnhancementSystem::kMaximumScale, a->transform.node.scale);
    EXPECT_LE(log.Count("scale bonus"), 1);
}

// Whether a shot is the first of a clip is judged by the ammo still equalling the clip size when
// OnWeaponFired is called: 12 of 12 counts, 11 of 12 doesn't. The call therefore has to see the
// ammo before the shot is taken off.
TEST_F(EnhancementWorld, TheFirstBulletOfAFullProjectileClipTurnsExplosive) {
    Actor* a = Soldier();
    Enhancement* e = Make("FIRST");
    e->perks.flags[EF_first_bullet_explosive] = true;
    system.InstallEnhancement(a, e);
    system.UpdateActorEffects(a);
    WeaponType gun;
    Weapon* weapon = Weapon::Create(&gun, a);
    ASSERT_NE(nullptr, weapon);
    a->weapon = weapon;
    struct Case {
        const char* name;
        int32_t kind;
        float ammo;
        int expected;
    } cases[] = {
        {"full projectile clip", WEAPON_TYPE_PROJECTILE, 12, 1},
        {"one shot gone", WEAPON_TYPE_PROJECTILE, 11, 0},
        {"full clip of another kind", WEAPON_TYPE_PROJECTILE + 1, 12, 0},
    };
    // A reference into the live state, set back to 0 for each case so that the explosive bullet of
    // the first row can't be mistaken for one in the next.
    int32_t& pending = a->GetCindervaleState()->fireController.explosiveBullets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pending = 0;
        weapon->parameters.clip_size = 12;
        weapon->parameters.type = c.kind;
        weapon->ammo = c.ammo;
        EnhancementManager::OnWeaponFired(a, weapon);
        EXPECT_EQ(c.expected, pending);
    }
    // The actor lives on until the teardown, so its pointer is cleared before the weapon is
    // destroyed. The weapon in turn goes before its type, which is a local variable of this test.
    a->weapon = nullptr;
    Weapon::Destroy(weapon);
}

TEST_F(EnhancementWorld, KillsDropGrenadesByChanceAndCriticalsHealTheAttacker) {
    WriteType("actors/grenade-offensive.xml", "ai=\"Grenade\" renderer=\"Default\"");
    Actor* killer = Soldier(300, 300);
    Actor* victim = Soldier(400, 300);
    // A chance of 1 takes the dice out of the test: the kill has to drop its one grenade.
    system.InstallEnhancement(killer, Make("DROPS", {{EV_enemy_drops_grenades_chance, 1.0f}, {EV_crit_heal, 30.0f}}));
    system.UpdateActorEffects(killer);
    RecordedFuses().clear();
    EnhancementManager::ApplyKillEffects(killer, victim);
    ASSERT_EQ(1u, RecordedFuses().size());
    EXPECT_FLOAT_EQ(1.2f, RecordedFuses()[0]);
    killer->hitPoints = 50.0f;
    // Note the order of the arguments: the victim comes first here, while ApplyKillEffects takes
    // the killer first. Healing of 30 brings 50 to 80, and a second one would reach 110.
    EnhancementManager::ApplyLifeSteal(victim, killer);
    EXPECT_FLOAT_EQ(80.0f, killer->hitPoints);
    EnhancementManager::ApplyLifeSteal(victim, killer);
    EXPECT_FLOAT_EQ(100.0f, killer->hitPoints);  // capped at the maximum
}

TEST_F(EnhancementWorld, AShadowBlenderStaysConcealedForEightTenthsAfterLeavingTheDark) {
    Actor* a = Soldier();
    Enhancement* e = Make("SHADOW");
    e->perks.flags[EF_shadow_blend] = true;
    a->velocity[0] = 50.0f;               // moving: only the darkness hides it
    EXPECT_FALSE(system.IsConcealed(a));  // no perk yet
    system.InstallEnhancement(a, e);
    system.UpdateActorEffects(a);
    // No light reaches 1000, so the whole stage counts as dark; -1 further down makes none of it
    // dark.
    game.lightThreshold = 1000.0f;
    EXPECT_TRUE(system.IsConcealed(a));
    // Two seconds pass in the dark, longer than the 0.8 of grace. If the clock ran from the moment
    // of entering the dark it would be used up here, and the next check would fail.
    system.UpdateActor(a, 2.0f);
    game.lightThreshold = -1.0f;
    EXPECT_TRUE(system.IsConcealed(a));  // the clock restarted as it left the dark
    system.UpdateActor(a, 0.7f);
    EXPECT_TRUE(system.IsConcealed(a));
    // 0.7 + 0.15 = 0.85 seconds in the light, just past the 0.8 limit. The steps are chosen to sit
    // on either side of it.
    system.UpdateActor(a, 0.15f);
    EXPECT_FALSE(system.IsConcealed(a));
}

// The static calls have to work when no system is registered: damage passes through unchanged, and
// installing is refused and leaves no entry on the actor.
TEST_F(EnhancementWorld, WithoutTheServiceTheCallsAnswerNeutrally) {
    g_enhancement_service = nullptr;
    Actor* a = Soldier();
    EXPECT_FLOAT_EQ(7.0f, EnhancementManager::ApplyIncomingDamageEffects(a, nullptr, DAMAGE_FIRE, 7.0f));
    EXPECT_FALSE(EnhancementManager::InstallEnhancement(a, Make("X")));
    EXPECT_EQ(0, Fx(a).installed.Count());
}

}  // namespace
