// Abilities in a running fight: a hero driven by the "Player" controller under the game's rules
// throws a grenade at a group of enemies with the ability key (the grenade flies, bursts and hurts
// them), and dashes ten times as far as it walks in the same time; one seed gives one run.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../player/PlayerControllerTestSupport.h"
#include "EngineTestSupport.h"
#include "RulesCombatTestSupport.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIGrenade.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "player/PlayerRules.h"
#include "player/RoleList.h"

namespace {

class AbilityArenaTest : public RulesWorld {
protected:
    void SetUp() override {
        // The game's grenades, before the combat world's recording one takes the name.
        ActorAI::Register(new ActorAIGrenade());
        ActorAI::Register(new ActorAIFlameGrenade());
        RulesWorld::SetUp();
        ActorAIPlayerControlled::RegisterPrototype();
        PlayerInput::Install(&input);
        MissionStartState* mission = MissionStartState::Get();
        mission->Reset();
        mission->mission_clock = 1000;
        mission->entry_point_chosen = true;
        mission->intro_timer = 0.0f;
        role.id = "KVORN";
        // Looking straight down, screen right is world east.
        float eye[3] = {480.0f, 480.0f, -1400.0f}, centre[3] = {480.0f, 480.0f, 0.0f}, up[3] = {0.0f, -1.0f, 0.0f};
        stage->view_camera.LookAt(eye, centre, up);
        stage->view_camera.UpdateViewMatrix();
        WriteType("actors/a-hero.xml",
                  "name=\"Hero\" renderer=\"Default\" ai=\"Player\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\" turn_speed=\"8\" move_speed=\"100\" "
                  "move_acceleration=\"1000\" dampening_factor=\"10\"",
                  "type=\"CYLINDER\" cylinder_radius=\"20\" cylinder_min_z=\"-80\" cylinder_max_z=\"0\"", "");
    }
    void TearDown() override {
        PlayerInput::Install(nullptr);
        MissionStartState::Get()->Reset();
        RulesWorld::TearDown();
    }

    Actor* SpawnHero(float x, float y, const char* ability) {
        Actor* hero = Spawn("actors/a-hero.xml", x, y);
        if (!hero) return nullptr;
        CindervalePlayer* player = new CindervalePlayer(game->players.Count());
        player->actor.Set(hero);
        player->role = &role;
        player->ability_id = ability;
        player->special_uses_max = player->special_uses_left = 3;
        game->players.Add(player);
        ActorAIPlayerControlled::StateOf(hero)->player = player;
        return hero;
    }
    // Frames of 1/60 s; the hero's x after each one.
    std::vector<float> Run(Actor* hero, int frames) {
        std::vector<float> xs;
        for (int i = 0; i < frames; ++i) {
            stage->Update(1.0f / 60.0f);
            float p[3];
            hero->GetWorldPosition(p);
            xs.push_back(p[0]);
        }
        return xs;
    }

public:
    std::string ThrowAtGroupRun(unsigned seed, int* hurt) {
        srand(seed);
        std::string trace;
        char line[160];
        Actor* hero = SpawnHero(120.0f, 480.0f, "OFFENSIVE_GRENADES");
        if (!hero) return "no hero";
        stage->StartGame();
        ActorAIPlayerControlled::StateOf(hero)->aimOffset[0] = 300.0f;
        std::vector<ActorHandle> group;
        for (float dy : {-30.0f, 0.0f, 30.0f}) group.push_back(ActorHandle(SpawnHearer(420.0f, 480.0f + dy)));
        input.down[1] = true;
        Run(hero, 3);
        input.down[1] = false;
        ActorType* type = ActorType::Get("actors/grenade-offensive.xml", 0);
        ActorHandle grenade;
        float last[3] = {0.0f, 0.0f, 0.0f};
        for (int frame = 0; frame < 150; ++frame) {
            stage->Update(1.0f / 60.0f);
            if (!grenade.GetSerial()) {
                for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
                    Actor* a = static_cast<Actor*>(stage->GetActorByIndex(i));
                    if (a && a->type == type && a->serial_number) grenade.Set(a);
                }
                if (grenade.GetSerial()) trace += "thrown\n";
            }
            Actor* g = grenade.Get();
            if (g && g->lifeState != 2) {
                g->GetWorldPosition(last);
            } else if (grenade.GetSerial() && trace.find("burst") == std::string::npos) {
                snprintf(line, sizeof line, "grenade landed at x %.0f y %.0f; burst at frame %d\n", last[0], last[1],
                         frame);
                trace += line;
            }
            if (frame % 10 == 0) {
                snprintf(line, sizeof line, "frame %d:", frame);
                trace += line;
                for (ActorHandle& h : group) {
                    Actor* a = h.Get();
                    snprintf(line, sizeof line, " %.2f", a ? a->hitPoints : -1.0f);
                    trace += line;
                }
                trace += "\n";
            }
        }
        *hurt = 0;
        for (ActorHandle& h : group) {
            Actor* a = h.Get();
            if (!a || a->hitPoints < 100.0f) ++*hurt;
        }
        // Everything of this run goes, so that a second run starts from the same stage.
        for (int i = stage->GetNumberOfActors() - 1; i >= 0; --i) stage->DeleteStageObject(stage->GetActorByIndex(i));
        return trace;
    }

protected:
    playertest::FakeInput input;
    RoleDefinition role;
};

// Throws with the ability key at a group of three enemies 300 units ahead and runs until the
// grenade has burst; what happened, frame by frame, as text.
std::string ThrowAtGroup(AbilityArenaTest* t, unsigned seed, int* hurt);

TEST_F(AbilityArenaTest, TheAbilityKeyThrowsAGrenadeThatHurtsTheGroupAtTheAim) {
    int hurt = 0;
    std::string first = ThrowAtGroup(this, 7, &hurt);
    EXPECT_GE(hurt, 2) << first;
    EXPECT_NE(first.find("grenade landed at x 4"), std::string::npos) << first;  // near the aim at 420
    EXPECT_NE(first.find("burst"), std::string::npos) << first;
    // One seed, one run.
    int again = 0;
    EXPECT_EQ(ThrowAtGroup(this, 7, &again), first);
    EXPECT_EQ(again, hurt);
}

TEST_F(AbilityArenaTest, TheDashKeyMovesTheHeroTenTimesAsFarInItsWindow) {
    Actor* hero = SpawnHero(100.0f, 480.0f, "DASH");
    ASSERT_NE(hero, nullptr);
    stage->StartGame();
    PlayerState* s = ActorAIPlayerControlled::StateOf(hero);
    // Walking east for the dash's window (0.5 s and the frames it takes to start and stop).
    const int window = 34;
    input.move[0] = 1.0f;
    Run(hero, 30);  // up to speed
    std::vector<float> walk = Run(hero, window);
    float walked = walk.back() - walk.front();
    input.move[0] = 0.0f;
    Run(hero, 60);  // at rest again
    float p[3];
    hero->GetWorldPosition(p);
    float home[3] = {100.0f, 480.0f, p[2]};
    stage->SetObjectPosition(hero, home);
    input.move[0] = 1.0f;
    Run(hero, 30);
    input.down[1] = true;
    std::vector<float> dash = Run(hero, window);
    input.down[1] = false;
    float dashed = dash.back() - dash.front();
    EXPECT_GT(walked, 10.0f);
    EXPECT_GE(dashed / walked, 8.0f) << "walked " << walked << ", dashed " << dashed;
    EXPECT_LE(dashed / walked, 11.0f) << "walked " << walked << ", dashed " << dashed;
    EXPECT_FALSE(s->dashing);  // over within the window
    EXPECT_FLOAT_EQ(s->moveSpeedMultiplier, 1.0f);
    EXPECT_EQ(s->player->GetSpecialUsesLeft(), 3);
}

TEST_F(AbilityArenaTest, SuperBulletsSpeedUpTheShotsUntilAPartClipIsReloaded) {
    Actor* hero = SpawnHero(120.0f, 480.0f, "SUPERBULLETS");
    ASSERT_NE(hero, nullptr);
    hero->SetWeapon(WeaponType::Get("weapons/rifle.xml"));
    ASSERT_NE(hero->weapon, nullptr);
    hero->weapon->parameters.projectile_speed_random = 0.0f;
    stage->StartGame();
    PlayerState* s = ActorAIPlayerControlled::StateOf(hero);
    const float none[3] = {0.0f, 0.0f, 0.0f};
    auto shotSpeed = [&]() {
        Actor* shot = s->fireController.SpawnProjectile(hero, hero->weapon, none, none, 0, 0.0f, 0.0f);
        return shot ? shot->parameters.move_speed : -1.0f;
    };
    float plain = shotSpeed();
    ASSERT_GT(plain, 0.0f);
    hero->weapon->ammo = 3.0f;
    input.down[1] = true;
    Run(hero, 2);
    input.down[1] = false;
    Run(hero, 2);
    ASSERT_TRUE(s->superBullets);
    EXPECT_FLOAT_EQ(hero->weapon->ammo, hero->weapon->parameters.clip_size);  // refilled
    EXPECT_NEAR(shotSpeed(), 1.4f * plain, 1e-3f * plain);
    // A full clip reloaded keeps them; a clip that is not full ends them.
    game->OnWeaponReloaded(hero->weapon, hero);
    EXPECT_TRUE(s->superBullets);
    hero->weapon->ammo = 1.0f;
    game->OnWeaponReloaded(hero->weapon, hero);
    EXPECT_FALSE(s->superBullets);
    EXPECT_NEAR(shotSpeed(), plain, 1e-3f * plain);
}

std::string ThrowAtGroup(AbilityArenaTest* t, unsigned seed, int* hurt) { return t->ThrowAtGroupRun(seed, hurt); }

}  // namespace
