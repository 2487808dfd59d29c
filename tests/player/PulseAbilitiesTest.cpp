// Pulses, super bullets and the dash: who a pulse reaches, what it costs, the super bullets'
// refill and refusal, and the dash's speed, kill flag and invulnerability, however it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AbilityTestSupport.h"
#include "actors/ActorCollision.h"
#include "actors/CombatAttributes.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "player/PulseAbilities.h"

namespace {

using abilitytest::AbilityWorld;
using abilitytest::RecordingEnemyAI;

class PulseAbilitiesTest : public AbilityWorld {
protected:
    // Runs both halves of a press: ActivateAbility hands out a slot, and CanActivate on that slot
    // accepts or refuses the use. The answer of CanActivate is dropped, so a non-zero return only
    // shows that a slot was given. A test that cares about a refusal calls the two steps itself.
    int32_t Press(const char* id) {
        int32_t slot = Controller().ActivateAbility(id);
        Controller().CanActivate(slot);
        return slot;
    }
    // The limit of 3.0 sits just under the 3.1 s stun a pulse gives, so an actor with a shorter
    // stun does not count. An actor without a state counts as not stunned.
    static bool Stunned(Actor* actor) {
        CindervaleAIState* s = actor->GetCindervaleState();
        return s && s->stunDuration > 3.0f;
    }
};

TEST_F(PulseAbilitiesTest, EachPulseReachesItsKindOfEnemyWithinHalfItsRadius) {
    // One actor around the point 300, 300: dx and dy are offsets from it, and the three flags say
    // which pulses must stun the actor.
    struct Placed {
        const char* what;
        float dx, dy;
        const char* actorClass;
        const char* group;
        // Reached by the stun, EMP and sonic pulses.
        bool stun, emp, sonic;
    };
    // The robots at 340 and 400 bracket the reach: a radius of 700 halved is 350, so the first is
    // stunned and the second is not. The last five entries are all in range and differ from a
    // reachable enemy in one respect. The one behind the wall is about 255 away, so distance does
    // not spare it.
    const Placed placed[] = {
        {"robot", 200, 0, "robotic", "ENEMIES", true, true, false},
        {"soldier", 0, 200, "organic", "ENEMIES", true, false, true},
        {"thing of no class", -200, 0, "", "ENEMIES", true, false, false},
        {"robot at 340", 0, -340, "robotic", "ENEMIES", true, true, false},
        {"robot at 400", 400, 0, "robotic", "ENEMIES", false, false, false},
        {"friend", 100, 100, "organic", "PLAYERS", false, false, false},
        {"boss", -100, 50, "organic", "ENEMIES", false, false, false},
        {"immune", 100, -100, "robotic", "ENEMIES", false, false, false},
        {"disabled", -100, 100, "organic", "ENEMIES", false, false, false},
        {"dead", 150, 50, "organic", "ENEMIES", false, false, false},
        {"behind a wall", -180, -180, "organic", "ENEMIES", false, false, false},
    };
    const struct {
        const char* id;
        int kind;
    } pulses[] = {{"STUN_PULSE", 0}, {"EMP_PULSE", 1}, {"SONIC_PULSE", 2}};
    // Names the EMP and sonic nodes but no STUN_PULSE node; the press of STUN_PULSE below must get
    // a slot all the same.
    UseCatalogue("<node id=\"EMP_PULSE\" max_level=\"1\"/><node id=\"SONIC_PULSE\" max_level=\"1\"/>");
    // The wall stands halfway between 300, 300 and the last actor at 120, 120, on the straight
    // line joining them.
    Spawn("actors/t-wall.xml", 210.0f, 210.0f);
    // Fresh actors are spawned for each pulse and deleted at its end, so a stun left by one pulse
    // cannot pass for the work of the next.
    for (const auto& pulse : pulses) {
        std::vector<Actor*> actors;
        for (const Placed& p : placed) {
            Actor* a = SpawnEnemy(300.0f + p.dx, 300.0f + p.dy, p.actorClass, p.group);
            ASSERT_NE(a, nullptr) << p.what;
            std::string what = p.what;
            if (what == "boss") CombatAttributes::SetBoss(a, "BOSS");
            if (what == "immune") a->GetCindervaleState()->immuneToPulses = 1;
            if (what == "disabled") a->GetCindervaleState()->active = 0;
            if (what == "dead") a->hitPoints = 0.0f;
            actors.push_back(a);
        }
        // Set anew for each pulse, since the press takes one: 2 must become 1.
        player.special_uses_left = 2;
        // The command list is static and shared, so it is emptied after the spawning and just
        // before the press; what it then holds belongs to this pulse.
        RecordingEnemyAI::commands.clear();
        ASSERT_NE(Press(pulse.id), 0) << pulse.id;
        EXPECT_EQ(player.GetSpecialUsesLeft(), 1) << pulse.id;  // one charge
        // Counts the table's expectations, not the result: 4 for the stun pulse, 2 for the EMP and
        // 1 for the sonic.
        size_t reached = 0;
        for (size_t i = 0; i < actors.size(); ++i) {
            const Placed& p = placed[i];
            bool expected = pulse.kind == 0 ? p.stun : pulse.kind == 1 ? p.emp : p.sonic;
            EXPECT_EQ(Stunned(actors[i]), expected) << pulse.id << ": " << p.what;
            if (expected) ++reached;
            stage->DeleteStageObject(actors[i]);
        }
        // A direct "stun" of 3.1 s for each one reached, and nothing else.
        EXPECT_EQ(std::count(RecordingEnemyAI::commands.begin(), RecordingEnemyAI::commands.end(), "stun=3.1"),
                  (long)reached)
            << pulse.id;
        // Together with the count above this rules out further commands: as many entries in total
        // as there are "stun=3.1" entries.
        EXPECT_EQ(RecordingEnemyAI::commands.size(), reached) << pulse.id;
        Controller().Update(10.0f);
        EXPECT_EQ(Controller().GetActiveCount(), 0) << pulse.id;  // finished within the press
    }
    // The hero stands at the centre of three pulses and must not be caught by them.
    EXPECT_FALSE(Stunned(hero));
}

TEST_F(PulseAbilitiesTest, ThePulseRadiusIsHalfTheSetting) {
    // Built and initialised by hand rather than through ActivateAbility, so the test owns the
    // pulse and deletes it.
    StunPulseAbility* pulse = new StunFullPulseAbility();
    pulse->Init(hero, &Controller());
    EXPECT_FLOAT_EQ(pulse->maxRadius, 700.0f);
    EXPECT_TRUE(pulse->wantsUpdate);
    EXPECT_EQ(pulse->kind, StunPulseAbility::KIND_STUN);
    // The node id and the kind are separate: this pulse stuns as KIND_STUN but takes its node from
    // EMP_PULSE.
    EXPECT_STREQ(pulse->GetNodeId(), "EMP_PULSE");
    delete pulse;
}

TEST_F(PulseAbilitiesTest, SuperBulletsRefillTheClipAndASecondPressOnAFullClipKeepsTheCharge) {
    // A cooldown of 0 leaves the full clip as the reason for the refusal below, as no time passes
    // between the presses.
    UseCatalogue("<node id=\"SUPERBULLETS\" max_level=\"1\" cooldown=\"0\"/>");
    WeaponType* type = WeaponType::Get("weapons/rifle.xml");
    ASSERT_NE(type, nullptr);
    hero->SetWeapon(type);
    ASSERT_NE(hero->weapon, nullptr);
    hero->weapon->ammo = 2.0f;
    ASSERT_NE(Press("SUPERBULLETS"), 0);
    // The clip is set to its full size from 2 rounds, not topped up by a fixed amount.
    EXPECT_FLOAT_EQ(hero->weapon->ammo, hero->weapon->parameters.clip_size);
    EXPECT_TRUE(State(hero)->superBullets);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    // The two steps are called separately here because Press would hide the refusal. A slot is
    // still handed out; it is CanActivate that says no, and the charges stay at 2.
    int32_t slot = Controller().ActivateAbility("SUPERBULLETS");
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Controller().CanActivate(slot), 0);  // full clip, flag set: refused
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
    // A clip that is not full takes the next one.
    hero->weapon->ammo = 1.0f;
    // superBullets is still set from the first press, so the clip with 1 round is what makes the
    // difference: accepted, and the charges go from 2 to 1.
    slot = Controller().ActivateAbility("SUPERBULLETS");
    EXPECT_EQ(Controller().CanActivate(slot), 1);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 1);
}

TEST_F(PulseAbilitiesTest, SuperBulletsForAHeroWithoutAWeaponStillMarkTheShots) {
    UseCatalogue("<node id=\"SUPERBULLETS\" max_level=\"1\"/>");
    ASSERT_EQ(hero->weapon, nullptr);
    ASSERT_NE(Press("SUPERBULLETS"), 0);
    EXPECT_TRUE(State(hero)->superBullets);
    // The charge is spent even though there is no clip to refill: 3 becomes 2.
    EXPECT_EQ(player.GetSpecialUsesLeft(), 2);
}

TEST_F(PulseAbilitiesTest, TheDashMakesTheHeroFastDeadlyAndUntouchableForHalfASecond) {
    int32_t slot = Press("DASH");
    ASSERT_NE(slot, 0);
    PlayerState* s = State(hero);
    EXPECT_TRUE(s->dashing);
    float t = 0.0f;
    // Ten steps run. The tenth brings t to 0.5 and must still find the dash on, so the end falls
    // in the updates after the loop.
    while (t < 0.5f) {
        Controller().Update(0.05f);
        t += 0.05f;
        EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 10.2f) << t;
        EXPECT_TRUE(s->dashKill) << t;
        // A floor rather than an exact value: after each step at least 0.3 of protection must
        // remain.
        EXPECT_GE(s->invulnerableTime, 0.3f) << t;
    }
    Controller().Update(0.05f);  // past 0.5 s: the dash ends
    Controller().Update(0.05f);
    EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 1.0f);
    EXPECT_FALSE(s->dashKill);
    EXPECT_FALSE(s->dashing);
    EXPECT_EQ(Controller().GetActiveCount(), 0);
    EXPECT_EQ(player.GetSpecialUsesLeft(), 3);  // no charge spent
}

TEST_F(PulseAbilitiesTest, TheDashEndsOnTheReleaseWhenTheChargesGoAndWhenStopped) {
    // The four ways a dash can be cut short; each must undo speed, kill flag and dashing state
    // alike.
    enum End { RELEASE, NO_CHARGES, STOP_ALL_WITH_STOP, STOP_ALL_WITHOUT_STOP };
    for (End end : {RELEASE, NO_CHARGES, STOP_ALL_WITH_STOP, STOP_ALL_WITHOUT_STOP}) {
        // The NO_CHARGES pass leaves 0 behind, and the passes after it need charges to dash again.
        player.special_uses_left = 3;
        // Lets ten seconds go by so that the dash of the previous pass has no bearing on this
        // press.
        Controller().Update(10.0f);
        int32_t slot = Press("DASH");
        ASSERT_NE(slot, 0) << end;
        Controller().Update(0.05f);
        PlayerState* s = State(hero);
        ASSERT_FLOAT_EQ(s->moveSpeedMultiplier, 10.2f) << end;
        switch (end) {
            case RELEASE:
                // A second call on the slot of the running dash acts as the release and reports 1.
                EXPECT_EQ(Controller().ActivateInDirection(slot), 1);
                break;
            case NO_CHARGES:
                // A dash costs nothing but needs charges to go on: the next update finds none,
                // ends it and sets the blink time to 0.25.
                player.special_uses_left = 0;
                Controller().Update(0.05f);
                EXPECT_FLOAT_EQ(player.ability_blink_time, 0.25f);
                break;
            case STOP_ALL_WITH_STOP:
                Controller().StopAll(true);
                break;
            case STOP_ALL_WITHOUT_STOP:
                Controller().StopAll(false);
                break;
        }
        // Checked before any further update, so the end itself has to restore the state. The
        // active count is read only after one more update.
        EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 1.0f) << end;
        EXPECT_FALSE(s->dashKill) << end;
        EXPECT_FALSE(s->dashing) << end;
        Controller().Update(0.05f);
        EXPECT_EQ(Controller().GetActiveCount(), 0) << end;
    }
}

TEST_F(PulseAbilitiesTest, ADashingHeroKillsWhatItRunsInto) {
    Actor* enemy = SpawnEnemy(340.0f, 300.0f, "organic");
    ASSERT_NE(enemy, nullptr);
    Press("DASH");
    // One step lets the running dash set its kill flag before the contact.
    Controller().Update(0.05f);
    ActorCollision collision = {};
    collision.mover = hero;
    collision.other = enemy;
    // The contact is handed straight to the hero's AI with a filled-in collision, so the test does
    // not depend on movement bringing the two together.
    hero->parameters.ai->OnCollision(hero, &collision);
    // Accepts any of three signs of a kill, as the enemy may be gone already or still be on its
    // way out.
    EXPECT_TRUE(enemy->serial_number == 0 || enemy->lifeState == 2 || enemy->hitPoints <= 0.0f);
}

}  // namespace
