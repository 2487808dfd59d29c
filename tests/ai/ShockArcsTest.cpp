// The lightning bolt and the shock arc controller on a combat stage: strands, damage, fading and
// dying; arcs added one per relink, dropped when their target leaves, never to the actors they
// must spare, and dismissed when stopped.
#include <math.h>

#include <string>
#include <vector>

#include "HumanoidTestSupport.h"
#include "actors/BeamStates.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/ShockArcController.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIBullet.h"
#include "ai/ActorAILightningBolt.h"
#include "ai/BehaviourAIs.h"

namespace {

// Updates run at sixty steps a second, so the step counts in these tests convert directly to time:
// 6 steps are 0.10 s, 60 steps are one second.
const float kDt = 1.0f / 60.0f;

// One list shared by every DamageLogAI actor and by all tests in the process, so SetUp has to
// empty it or a test would see the damage of the one before.
std::vector<int>& DamageKinds() {
    static std::vector<int> kinds;
    return kinds;
}

// A passive combatant that notes the kinds of damage it takes.
class DamageLogAI : public CindervaleActorAI {
public:
    DamageLogAI() : CindervaleActorAI("TestDamageLog") {}
    void CreateState(Actor* actor) override {
        CindervaleActorAI::CreateState(actor);
        // The state left by the base call is deleted before it is replaced, since the pointer
        // would otherwise be lost. The new CindervaleAIState is what lets tests set fields such as
        // invulnerableTime and targetable on these actors.
        delete actor->aiState;
        actor->aiState = new CindervaleAIState();
    }
    void DestroyState(Actor* actor) override {
        CindervaleActorAI::DestroyState(actor);
        delete actor->aiState;
        // Nulling the pointer makes a second DestroyState harmless, because deleting null does
        // nothing.
        actor->aiState = nullptr;
    }
    float TakeDamage(Actor* actor, Actor* attacker, int kind, float amount) override {
        // The kind is noted before the base class works out the damage, so a hit appears in the
        // log even when it takes no hit points.
        DamageKinds().push_back(kind);
        return CindervaleActorAI::TakeDamage(actor, attacker, kind, amount);
    }
};

class ShockArcs : public HumanoidWorld {
protected:
    void SetUp() override {
        HumanoidWorld::SetUp();
        // The AI is looked up by name first, so that repeated SetUp calls do not register the same
        // name again.
        if (!ActorAI::FindByName("TestDamageLog")) ActorAI::Register(new DamageLogAI());
        DamageKinds().clear();
        const std::string collider =
            "type=\"CYLINDER\" cylinder_radius=\"10\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"";
        // Casters belong to ENEMIES and victims to PLAYERS, which makes them hostile to each
        // other, while a second caster serves as a friendly actor. The victims' 1000 hit points
        // outlast the damage dealt in these tests.
        WriteType("actors/t-caster.xml",
                  "ai=\"TestDamageLog\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"ENEMIES\" hit_points=\"100\"",
                  collider);
        WriteType("actors/t-victim.xml",
                  "ai=\"TestDamageLog\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"1000\"",
                  collider);
        // Same as the plain victim except for is_mine, so a difference in how arcs treat the two
        // can only come from that attribute.
        WriteType("actors/t-victim-mine.xml",
                  "ai=\"TestDamageLog\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"1000\"",
                  collider, "is_mine=\"1\"");
        WriteType("actors/t-tesla.xml",
                  "ai=\"CVBullet\" renderer=\"Default\" additional_flags=\"PROJECTILE\" friend_group=\"ENEMIES\" "
                  "hit_points=\"1\" damage=\"100\"",
                  "", "max_tesla_attack_targets=\"3\" tesla_attack_radius=\"140\"");
    }
    // A bolt from start to target with damage 5 ("damage_per_second" 10).
    Actor* MakeBolt(Actor* start, Actor* target) {
        float at[3];
        start->GetWorldPosition(at);
        Actor* bolt = Spawn("actors/ion-shock-arc.xml", at[0], at[1]);
        EXPECT_NE(bolt, nullptr);
        if (!bolt) return nullptr;
        // The bolt is wired by hand here, without a controller: startActor gives the end it
        // springs from, targetHandle the end it strikes, and ownerHandle the actor it belongs to.
        // Tests then move it on with Tick, one update at a time.
        LightningBoltState* s = State(bolt);
        s->followShooter = 0;
        s->startActor.Set(start);
        bolt->targetHandle.Set(target);
        bolt->ownerHandle.Set(start);
        bolt->parameters.damage = 5.0f;
        return bolt;
    }
    static LightningBoltState* State(Actor* bolt) { return ActorAIState::AsLightningBoltState(bolt->aiState); }
    // One update of the actor's own AI; true when it set its die flag.
    static bool Tick(Actor* actor) {
        // The bits are cleared first so that the result speaks for this update alone and not for a
        // flag left by an earlier one.
        actor->controls.actionBits = 0;
        actor->parameters.ai->Update(actor, &actor->controls, kDt);
        return (actor->controls.actionBits & ACTOR_ACTION_SELF_DESTRUCT) != 0;
    }
    static std::vector<Actor*> Targets(ShockArcController& c) {
        std::vector<Actor*> out;
        // An arc that no longer exists is skipped, while an arc without a target adds a null
        // entry. The result can therefore be shorter than the controller's own list.
        for (int i = 0; i < c.arcs.Count(); ++i)
            if (Actor* arc = c.arcs[i].Get()) out.push_back(arc->targetHandle.Get());
        return out;
    }
};

TEST_F(ShockArcs, TheTableMakesTheBoltAndTheMines) {
    for (const char* name : {"LightningBolt", "Mine", "ShooterMine", "ShooterMineShooter"}) {
        ActorAI* ai = CreateBehaviourAI(name);
        ASSERT_NE(ai, nullptr) << name;
        EXPECT_STREQ(ai->name.Get(), name);
        delete ai;
    }
}

TEST_F(ShockArcs, StrandCountsFollowTheLengthAndTheirEndsStayPut) {
    // The permitted number of points for the four varying strands: a 300 long bolt needs 13 to 15
    // in each, a 30 long one only 4 to 9.
    struct Row {
        float length;
        int least, most;
    } rows[] = {{300.0f, 13, 15}, {30.0f, 4, 9}};
    for (const Row& row : rows) {
        for (int seed = 1; seed <= 8; ++seed) {
            // Strand shapes are random, so each of the eight seeds gives a repeatable run, and a
            // failure can be reproduced from its seed.
            srand(seed);
            Actor* start = Spawn("actors/t-caster.xml", 200.0f, 200.0f);
            Actor* target = Spawn("actors/t-victim.xml", 200.0f + row.length, 200.0f);
            Actor* bolt = MakeBolt(start, target);
            ASSERT_NE(bolt, nullptr);
            Tick(bolt);
            LightningBoltState* s = State(bolt);
            ASSERT_EQ(s->strands.Count(), 5);
            // Strand 0 has 15 points at both lengths, which is why the loop over the
            // length-dependent counts begins at strand 1.
            EXPECT_EQ(s->strands[0].points.Count(), 15) << "the permanent line";
            for (int i = 1; i < 5; ++i) {
                int n = s->strands[i].points.Count();
                EXPECT_GE(n, row.least) << row.length;
                EXPECT_LE(n, row.most) << row.length;
            }
            // A second and a half of further updates lets the strands change, so the checks below
            // hold for lines in motion and not just for freshly made ones.
            for (int step = 0; step < 90; ++step) Tick(bolt);
            for (int i = 0; i < s->strands.Count(); ++i) {
                const nArray<LightningBoltPoint>& p = s->strands[i].points;
                int n = p.Count();
                // Along runs from 0 at the start to 1 at the target, and side is the sideways
                // offset. Zero offset at both ends keeps the line attached to its two actors,
                // while points between them may stray up to 20.
                EXPECT_EQ(p[0].along, 0.0f);
                EXPECT_EQ(p[0].side, 0.0f);
                EXPECT_EQ(p[n - 1].along, 1.0f);
                EXPECT_EQ(p[n - 1].side, 0.0f);
                for (int k = 0; k < n; ++k) EXPECT_LE(fabsf(p[k].side), 20.0f);
            }
            stage->DeleteStageObject(bolt);
            stage->DeleteStageObject(start);
            stage->DeleteStageObject(target);
        }
    }
}

TEST_F(ShockArcs, ABoltDealsFiftyElectricASecondAndOutlivesSelfDestructWhileItsTargetLives) {
    Actor* start = Spawn("actors/t-caster.xml", 200.0f, 200.0f);
    Actor* target = Spawn("actors/t-victim.xml", 300.0f, 200.0f);
    Actor* bolt = MakeBolt(start, target);
    ASSERT_NE(bolt, nullptr);
    for (int i = 0; i < 60; ++i) EXPECT_FALSE(Tick(bolt));
    // Sixty steps make one second, and damage 5 at ten times a second's worth gives 50, so the
    // target falls from 1000 to about 950. The tolerance takes up the rounding of sixty small
    // sums.
    EXPECT_NEAR(1000.0f - target->hitPoints, 50.0f, 0.1f);
    ASSERT_FALSE(DamageKinds().empty());
    for (int kind : DamageKinds()) EXPECT_EQ(kind, DAMAGE_ELECTRIC);

    // The command alone must not end the bolt: for another half second it neither sets its die
    // flag nor stops hurting the target. Only the target's death below starts the fade.
    stage->SendActorCommand(bolt, "self_destruct", 0.0f, start);
    float before = target->hitPoints;
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(Tick(bolt)) << "a live target keeps the arc";
    EXPECT_LT(target->hitPoints, before);

    stage->KillActor(target);
    target->hitPoints = 0.0f;
    // Steps counts the updates before the one that sets the die flag, hence the + 1 in the check.
    // The limit of 600 ends the loop if the flag never comes.
    int steps = 0;
    while (steps < 600 && !Tick(bolt)) ++steps;
    EXPECT_NEAR(steps + 1, 60, 1) << "gone a second after its target";
    EXPECT_EQ(State(bolt)->strands.Count(), 0);
}

TEST_F(ShockArcs, ABoltWhoseStartIsGoneStopsDamagingAtOnce) {
    Actor* start = Spawn("actors/t-caster.xml", 200.0f, 200.0f);
    Actor* target = Spawn("actors/t-victim.xml", 300.0f, 200.0f);
    Actor* bolt = MakeBolt(start, target);
    ASSERT_NE(bolt, nullptr);
    for (int i = 0; i < 10; ++i) Tick(bolt);
    stage->DeleteStageObject(start);
    // Taken after the start actor is deleted, so the exact comparison shows that not even the very
    // next update deals damage.
    float before = target->hitPoints;
    Tick(bolt);
    EXPECT_EQ(target->hitPoints, before);
    int steps = 0;
    while (steps < 600 && !Tick(bolt)) ++steps;
    EXPECT_LT(steps, 70) << "and fades out and dies";
}

TEST_F(ShockArcs, ABoltOfAnyLengthKeepsItsLinesFinite) {
    Actor* start = Spawn("actors/t-caster.xml", 10.0f, 10.0f);
    Actor* target = Spawn("actors/t-victim.xml", 900.0f, 900.0f);
    Actor* bolt = MakeBolt(start, target);
    ASSERT_NE(bolt, nullptr);
    // Only the stored target point is moved a million units away, not the actor, and the strands
    // are then rebuilt directly from the state. The permanent line must still have its 15 points,
    // so length cannot drive its count.
    State(bolt)->target[0] = 1.0e6f;
    LightningBoltState* s = State(bolt);
    ActorAILightningBolt::MakeBolt(bolt, s, false);
    EXPECT_EQ(s->strands[0].points.Count(), 15);
    // A huge but finite damage must leave the hit points a number: they may become very negative,
    // yet never NaN.
    bolt->parameters.damage = 1.0e30f;
    for (int i = 0; i < 5; ++i) Tick(bolt);
    EXPECT_FALSE(std::isnan(target->hitPoints));
}

TEST_F(ShockArcs, ArcsComeOneAtTheFirstUpdateThenOnePerRelink) {
    // The time between relinks is random, so a fixed seed keeps the recorded steps the same on
    // each run.
    srand(3);
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    // The victims stand about 40, 81 and 122 from the owner, all within the range of 140, so all
    // three arcs can find a target of their own.
    for (int i = 0; i < 3; ++i) Spawn("actors/t-victim.xml", 300.0f + 40.0f * (i + 1), 300.0f + 10.0f * i);
    ShockArcController arcs;
    arcs.Start(owner, 3, false, 140.0f, 4.0f);
    std::vector<int> grew;
    int count = 0;
    // Steps count from 1, and a step is recorded whenever the list has grown. An entry of 1
    // therefore means that the first arc came without waiting for a relink interval.
    for (int step = 1; step <= 60; ++step) {
        arcs.Update(kDt);
        if (arcs.arcs.Count() > count) {
            grew.push_back(step);
            count = arcs.arcs.Count();
        }
    }
    ASSERT_EQ(grew.size(), 3u);
    EXPECT_EQ(grew[0], 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GE(grew[i] - grew[i - 1], 6) << "0.10 s at least";
        // 0.15 s is 9 steps, and one more is allowed because an interval can only end on a whole
        // step.
        EXPECT_LE(grew[i] - grew[i - 1], 10) << "0.15 s at most";
    }
    std::vector<Actor*> targets = Targets(arcs);
    EXPECT_NE(targets[0], targets[1]);
    EXPECT_NE(targets[1], targets[2]);
    EXPECT_NE(targets[0], targets[2]);
    EXPECT_EQ(arcs.arcs[0].Get()->parameters.damage, 4.0f);
    EXPECT_EQ(arcs.liveArcs, 3);
}

TEST_F(ShockArcs, ArcsSpareMinesInvulnerableUntargetableAndFriendlyActors) {
    // The four actors to be spared stand 30 from the owner and the plain victim 100. Since nearer
    // targets are taken first, a missing exclusion would show up as a wrong target.
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    Actor* mine = Spawn("actors/t-victim-mine.xml", 330.0f, 300.0f);
    Actor* invulnerable = Spawn("actors/t-victim.xml", 270.0f, 300.0f);
    Actor* untargetable = Spawn("actors/t-victim.xml", 300.0f, 330.0f);
    Actor* friendly = Spawn("actors/t-caster.xml", 300.0f, 270.0f);
    Actor* plain = Spawn("actors/t-victim.xml", 400.0f, 300.0f);
    // Five seconds is longer than the two seconds run below, so the invulnerability cannot lapse
    // during the test.
    invulnerable->GetCindervaleState()->invulnerableTime = 5.0f;
    untargetable->GetCindervaleState()->targetable = 0;
    ShockArcController arcs;
    arcs.Start(owner, 5, false, 140.0f, 4.0f);
    for (int i = 0; i < 120; ++i) arcs.Update(kDt);
    std::vector<Actor*> targets = Targets(arcs);
    // Five arcs are allowed, but one valid target gives one arc: a controller does not send a
    // second arc to a target it already holds.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], plain);
    (void)mine;
    (void)friendly;
}

TEST_F(ShockArcs, AnArcIsDroppedWhenItsTargetLeavesAndAnotherFreeTargetTaken) {
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    Actor* near = Spawn("actors/t-victim.xml", 340.0f, 300.0f);
    Actor* far = Spawn("actors/t-victim.xml", 400.0f, 300.0f);
    ShockArcController arcs;
    arcs.Start(owner, 1, false, 140.0f, 4.0f);
    arcs.Update(kDt);
    ASSERT_EQ(Targets(arcs), std::vector<Actor*>{near});
    // Kept because the controller drops this arc from its list, and the test still has to look at
    // it afterwards.
    Actor* first = arcs.arcs[0].Get();
    float away[3] = {900.0f, 900.0f, 0.0f};
    stage->SetObjectPosition(near, away);
    // Twenty steps are a third of a second, enough for two relinks at the longest interval of 0.15
    // s: time to drop the old target and to take another.
    for (int i = 0; i < 20; ++i) arcs.Update(kDt);
    EXPECT_EQ(Targets(arcs), std::vector<Actor*>{far});
    EXPECT_EQ(State(first)->selfDestruct, 1) << "the dropped arc was dismissed";
    EXPECT_EQ(first->targetHandle.Get(), nullptr);

    // A wall between the owner and the only target: no arc.
    Actor* wall = Spawn("actors/t-wall.xml", 360.0f, 300.0f);
    ASSERT_NE(wall, nullptr);
    for (int i = 0; i < 20; ++i) arcs.Update(kDt);
    EXPECT_TRUE(Targets(arcs).empty());
}

TEST_F(ShockArcs, AnArcWhoseTargetGoesBehindAWallIsDroppedForAVisibleOne) {
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    // The two victims stand 120 and 130 away, both in range, so the first choice is certain. The
    // wall placed later at x 360 cuts the line to this one only.
    Actor* hidden = Spawn("actors/t-victim.xml", 420.0f, 300.0f);
    Actor* open = Spawn("actors/t-victim.xml", 300.0f, 430.0f);
    ShockArcController arcs;
    arcs.Start(owner, 1, false, 140.0f, 4.0f);
    arcs.Update(kDt);
    ASSERT_EQ(Targets(arcs), std::vector<Actor*>{hidden}) << "the nearer one first";
    ASSERT_NE(Spawn("actors/t-wall.xml", 360.0f, 300.0f), nullptr);
    for (int i = 0; i < 20; ++i) arcs.Update(kDt);
    EXPECT_EQ(Targets(arcs), std::vector<Actor*>{open});
}

TEST_F(ShockArcs, StopDismissesEveryArcEvenWhenTheOwnerIsGone) {
    for (bool ownerGone : {false, true}) {
        Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
        Actor* a = Spawn("actors/t-victim.xml", 340.0f, 300.0f);
        Actor* b = Spawn("actors/t-victim.xml", 260.0f, 300.0f);
        ShockArcController arcs;
        arcs.Start(owner, 2, false, 140.0f, 4.0f);
        for (int i = 0; i < 30; ++i) arcs.Update(kDt);
        ASSERT_EQ(arcs.arcs.Count(), 2);
        // The handles are copied before Stop because Stop empties the controller's list, and the
        // arcs are examined after that.
        std::vector<ActorHandle> made = {arcs.arcs[0], arcs.arcs[1]};
        if (ownerGone) stage->DeleteStageObject(owner);
        arcs.Stop();
        EXPECT_EQ(arcs.arcs.Count(), 0);
        EXPECT_EQ(arcs.liveArcs, 0);
        for (ActorHandle& h : made) {
            // Stop leaves the arc actors in being: it marks them and clears their targets, and
            // each then fades through its own updates until it sets its die flag.
            Actor* arc = h.Get();
            ASSERT_NE(arc, nullptr);
            EXPECT_EQ(State(arc)->selfDestruct, 1) << ownerGone;
            EXPECT_EQ(arc->targetHandle.Get(), nullptr) << ownerGone;
            int steps = 0;
            while (steps < 200 && !Tick(arc)) ++steps;
            EXPECT_LT(steps, 66) << "faded and gone within 1.1 s";
        }
        // The actors are removed so that the second round, in which the owner is already gone,
        // does not find victims of the first round at the same places.
        for (ActorHandle& h : made) stage->DeleteStageObject(h.Get());
        for (Actor* x : {a, b}) stage->DeleteStageObject(x);
        if (!ownerGone) stage->DeleteStageObject(owner);
    }
}

TEST_F(ShockArcs, StartingTwiceStaysWithinTheMaximumAndBadArgumentsMakeNoArcs) {
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    // Five victims between 30 and 90 from the owner, more than the maximum of three, so it is the
    // limit and not a lack of targets that holds the count down.
    for (int i = 0; i < 5; ++i) Spawn("actors/t-victim.xml", 330.0f + 15.0f * i, 300.0f + 20.0f * (i % 2));
    ShockArcController arcs;
    arcs.Start(owner, 3, false, 140.0f, 4.0f);
    for (int i = 0; i < 60; ++i) arcs.Update(kDt);
    ASSERT_EQ(arcs.arcs.Count(), 3);
    arcs.Start(owner, 3, false, 140.0f, 4.0f);
    EXPECT_EQ(arcs.liveArcs, 3) << "the listed arcs still count";
    for (int i = 0; i < 60; ++i) arcs.Update(kDt);
    EXPECT_EQ(arcs.arcs.Count(), 3);

    // A negative maximum, a negative range or a NaN range gives no arcs. A maximum of a billion is
    // cut to kMaxArcs and then reaches the five victims present. Each row also passes NaN as the
    // damage.
    struct Bad {
        int32_t maximum;
        float range;
        int expected;
    } bad[] = {{-1, 140.0f, 0}, {1000000000, 140.0f, 5}, {3, NAN, 0}, {3, -5.0f, 0}};
    for (const Bad& b : bad) {
        // The first controller still holds three of the five victims here, yet the second row
        // expects all five, so a target is reserved only within its own controller.
        ShockArcController c;
        c.Start(owner, b.maximum, false, b.range, NAN);
        for (int i = 0; i < 120; ++i) c.Update(kDt);
        EXPECT_EQ(c.arcs.Count(), b.expected) << b.maximum << " " << b.range;
        EXPECT_LE(c.maximumArcs, ShockArcController::kMaxArcs);
        c.Stop();
    }
    arcs.Stop();
}

TEST_F(ShockArcs, ATeslaBulletOfDamageOneHundredThrowsArcsOfFour) {
    Actor* shooter = Spawn("actors/t-caster.xml", 100.0f, 100.0f);
    Spawn("actors/t-victim.xml", 330.0f, 300.0f);
    Actor* bullet = Spawn("actors/t-tesla.xml", 300.0f, 300.0f);
    ASSERT_NE(bullet, nullptr);
    bullet->ownerHandle.Set(shooter);
    bullet->flightRange = 1000.0f;
    bullet->parameters.damage = 100.0f;
    // A single update both starts the bullet's controller and links the first arc, to the victim
    // 30 away. Damage 100 on the bullet becomes 4 on the arc, one twenty-fifth.
    bullet->parameters.ai->Update(bullet, &bullet->controls, kDt);
    CVBulletState* s = ActorAIState::AsBulletState(bullet->aiState);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->shockArcs.active);
    ASSERT_EQ(s->shockArcs.arcs.Count(), 1);
    EXPECT_FLOAT_EQ(s->shockArcs.arcs[0].Get()->parameters.damage, 4.0f);
    // The handle is copied before OnRemoved, which stops the controller, so that the dismissed arc
    // can still be reached.
    ActorHandle arc = s->shockArcs.arcs[0];
    bullet->parameters.ai->OnRemoved(bullet);
    EXPECT_EQ(State(arc.Get())->selfDestruct, 1) << "a removed bullet dismisses its arcs";
}

// An arc is a passing effect: it is awake from its first step whether anyone sees it or not (the
// stage puts actors made alive to sleep until they are first seen), so it strikes out of view, and
// it is not one of the stage's own actors that a save writes.
TEST_F(ShockArcs, AnArcStrikesOutOfViewFromItsFirstStepAndNoSaveKeepsIt) {
    Actor* owner = Spawn("actors/t-caster.xml", 300.0f, 300.0f);
    Actor* victim = Spawn("actors/t-victim.xml", 340.0f, 300.0f);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(victim, nullptr);
    ShockArcController arcs;
    arcs.Start(owner, 1, false, 140.0f, 4.0f);
    arcs.Update(kDt);
    ASSERT_EQ(arcs.arcs.Count(), 1);
    ActorHandle arc = arcs.arcs[0];
    EXPECT_EQ(arc.Get()->lifeState, 1);
    EXPECT_TRUE(arc.Get()->awake);
    EXPECT_EQ(arc.Get()->flags & ACTOR_FLAG_PERMAMENT, 0u);
    // Four seconds of play with no camera over the stage: the arc keeps striking.
    stage->active = true;
    // Only the stage is updated here, not the controller, so the arc keeps its strands and its
    // damage through its own updates once it has been linked.
    for (int i = 0; i < 240; ++i) stage->Update(kDt);
    ASSERT_NE(arc.Get(), nullptr);
    EXPECT_EQ(State(arc.Get())->strands.Count(), 5);
    EXPECT_LT(victim->hitPoints, 1000.0f);
}

}  // namespace
