/*
 * Steps a player observer by hand and reads the commands its links receive. The observer compares
 * the number of living players within its radius with the count it stored before; a rise sends
 * "hack 1", a fall "hack -1", if the matching key is on. Its sphere entering or leaving the
 * camera's view can send the same two texts, so several radius tests first move it out of view.
 * Recorders write to the shared Received() log, which tests clear before checking a new stretch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CivilianTestSupport.h"
#include "ai/ActorAIPlayerObserver.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Deletes the actor it is told to when it receives a command (a link whose "hack" removes the sender).
ActorHandle g_doomed;
class RemovingAI : public ActorAI {
public:
    RemovingAI() : ActorAI("TestRemover") {}
    // Runs inside the observer's own update, so deleting the sender here takes it away while its
    // signals are still going out.
    void OnCommand(Actor* actor, const char*, const char*) override {
        if (Actor* doomed = g_doomed.Get()) doomed->stage->DeleteStageObject(doomed);
    }
};

class PlayerObservers : public CivilianWorld {
protected:
    void SetUp() override {
        CivilianWorld::SetUp();
        WriteType("actors/t-observer.xml", "ai=\"PlayerObserver\" renderer=\"Default\" hit_points=\"10\"");
        WriteType("actors/t-player.xml",
                  "ai=\"TestRecorder\" renderer=\"Default\" additional_flags=\"FRIEND_OR_FOE,SOLID\" "
                  "friend_group=\"PLAYERS\" hit_points=\"100\"");
    }
    // An observer at (480, 480) linked to a recording device, started with the boolean keys given.
    Actor* Make(const std::vector<std::pair<const char*, bool>>& keys = {}) {
        Actor* observer = Spawn("actors/t-observer.xml", 480, 480);
        link = SpawnRecorder(100, 100);
        // The link and the keys are set before Start, so that the observer's state starts out with
        // them.
        observer->key_values->SetStageObjectReference("link", link);
        for (const auto& key : keys) observer->key_values->SetBoolean(key.first, key.second);
        Start(observer);
        return observer;
    }
    Actor* Player(float x, float y, float z = 0.0f) {
        Actor* player = Spawn("actors/t-player.xml", x, y);
        player->transform.node.position[2] = z;
        player->transform.node.UpdateWorldMatrix();
        // This list is what makes an actor a player to the observer; being spawned from the player
        // type is not enough.
        game.players.push_back(player);
        return player;
    }
    void Move(Actor* actor, float x, float y) {
        actor->transform.node.position[0] = x;
        actor->transform.node.position[1] = y;
        // The position is written straight into the node, so the world matrix has to be rebuilt
        // before world positions are read again.
        actor->transform.node.UpdateWorldMatrix();
    }
    void Step(Actor* observer) { observer->parameters.ai->Update(observer, &observer->controls, 1.0f / 30.0f); }
    std::vector<std::string> Signals() {
        std::vector<std::string> texts;
        for (const ReceivedCommand& c : Received()) texts.push_back(c.text);
        return texts;
    }
    // A place where the observer's sphere is outside the camera's view.
    void MoveOutOfView(Actor* observer) {
        // Floats near 1e6 lie 0.0625 apart, so offsets such as 199, 200 and 201 are still exact
        // out here.
        const float far[3] = {-1e6f, -1e6f, 0.0f};
        ASSERT_FALSE(stage->view_camera.IsSphereInView(far, 200.0f));
        Move(observer, far[0], far[1]);
    }
    Actor* link = nullptr;
};

TEST_F(PlayerObservers, DeclaresItsParametersAndFlags) {
    Actor* observer = Make();
    EXPECT_EQ(observer->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT, 0x8202u);
    const char* names[] = {"active",
                           "radius",
                           "send_hack_on_player_entering_radius",
                           "send_hack_on_leaving_radius",
                           "send_hack_on_player_entering_view",
                           "send_hack_on_player_leaving_view",
                           "draw_in_game",
                           "is_one_timer"};
    for (const char* name : names) {
        KeyValue* value = observer->key_values->Find(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->HasFlag(KeyValue::kFlagSaved)) << name;
    }
    PlayerObserverState* s = PlayerObserverState::Of(observer);
    EXPECT_TRUE(s->active);
    EXPECT_EQ(s->radius, 200.0f);
    EXPECT_TRUE(s->sendOnEnteringRadius);
    EXPECT_FALSE(s->sendOnLeavingRadius || s->sendOnEnteringView || s->sendOnLeavingView);
}

TEST_F(PlayerObservers, DefaultsSignalOnlyAPlayerEntering) {
    // The radius of 200 includes its edge, and height does not count: a player 150 away and 500
    // below still signals, though the distance in space is 522.
    struct Row {
        float distance;
        float z;
        bool signals;
    } rows[] = {{199.0f, 0.0f, true}, {200.0f, 0.0f, true}, {201.0f, 0.0f, false}, {150.0f, -500.0f, true}};
    for (const Row& row : rows) {
        Received().clear();
        // Players of earlier rows stay in the stage but leave the list, so they no longer count.
        game.players.clear();
        Actor* observer = Make();
        MoveOutOfView(observer);
        // Settles the count with nobody near, so that the player's arrival is the one change the
        // next step sees.
        Step(observer);
        Actor* player = Player(-1e6f + row.distance, -1e6f, row.z);
        Step(observer);
        EXPECT_EQ(Signals(), row.signals ? std::vector<std::string>{"hack 1"} : std::vector<std::string>{})
            << row.distance;
        // Leaving sends nothing with the defaults.
        Move(player, 0, 0);
        Step(observer);
        EXPECT_EQ(Signals().size(), row.signals ? 1u : 0u);
        stage->DeleteStageObject(observer);
    }
}

TEST_F(PlayerObservers, CountsPlayersNotSteps) {
    Actor* observer = Make({{"send_hack_on_leaving_radius", true}});
    MoveOutOfView(observer);
    Step(observer);
    Actor* a = Player(-1e6f + 50, -1e6f);
    Player(-1e6f, -1e6f + 50);
    Step(observer);
    // Two players arriving in one step raise the count from 0 to 2, which gives one signal, not
    // two. One of them leaving then gives a single "hack -1".
    EXPECT_EQ(Signals(), (std::vector<std::string>{"hack 1"}));
    Move(a, 0, 0);
    Step(observer);
    EXPECT_EQ(Signals(), (std::vector<std::string>{"hack 1", "hack -1"}));
    // Dead players and actors that are not players are not counted.
    Received().clear();
    Actor* dead = Player(-1e6f + 10, -1e6f);
    dead->hitPoints = 0.0f;
    Spawn("actors/t-player.xml", -1e6f + 20, -1e6f);
    Step(observer);
    EXPECT_TRUE(Signals().empty());
    EXPECT_EQ(PlayerObserverState::Of(observer)->lastCount, 1);
}

TEST_F(PlayerObservers, ViewSignalsComeBeforeRadiusSignals) {
    Actor* observer = Make({{"send_hack_on_player_entering_view", true}, {"send_hack_on_player_leaving_view", true}});
    float at[3];
    observer->GetWorldPosition(at);
    ASSERT_TRUE(stage->view_camera.IsSphereInView(at, 200.0f));
    // No player has been added yet, so this signal can come from the view alone.
    Step(observer);
    EXPECT_EQ(Signals(), (std::vector<std::string>{"hack 1"}));
    Received().clear();
    MoveOutOfView(observer);
    Player(-1e6f + 10, -1e6f);
    // Both changes fall into one step: the sphere has left the view and a player is within the
    // radius. The order of the two texts therefore shows which check runs first.
    Step(observer);
    EXPECT_EQ(Signals(), (std::vector<std::string>{"hack -1", "hack 1"}));
}

TEST_F(PlayerObservers, InactiveKeepsItsCountsAndLabel) {
    Actor* observer = Make();
    Player(480, 500);
    Player(500, 480);
    Step(observer);
    PlayerObserverState* s = PlayerObserverState::Of(observer);
    EXPECT_STREQ(s->statusText.Get(), "Observer\n2 - 1");
    EXPECT_EQ(Signals().size(), 1u);
    // While switched off, the observer keeps its count at 2 although a third player is near. Once
    // it is on again, the next step finds 3 against the stored 2 and signals; an updated count
    // would have lost that arrival.
    observer->parameters.ai->OnCommand(observer, "hack", "1");
    EXPECT_FALSE(s->active);
    Player(490, 490);
    Step(observer);
    EXPECT_EQ(s->lastCount, 2);
    EXPECT_EQ(Signals().size(), 1u);
    observer->parameters.ai->OnCommand(observer, "hack", "nan");
    EXPECT_TRUE(s->active);
    Step(observer);
    EXPECT_EQ(s->lastCount, 3);
    EXPECT_EQ(Signals().size(), 2u);
    // Other commands, the base ones included, are not handled.
    observer->parameters.ai->OnCommand(observer, "disable", "1");
    EXPECT_TRUE(s->active);
}

TEST_F(PlayerObservers, BrokenRadiusTakesTheDefault) {
    // A radius that is not finite falls back to 200, while finite ones are kept as given, even
    // negative or huge.
    struct Row {
        float radius;
        float expected;
    } rows[] = {{NAN, 200.0f}, {INFINITY, 200.0f}, {-5.0f, -5.0f}, {1e30f, 1e30f}};
    for (const Row& row : rows) {
        Actor* observer = Spawn("actors/t-observer.xml", 480, 480);
        observer->key_values->SetFloat("radius", row.radius);
        Start(observer);
        EXPECT_EQ(PlayerObserverState::Of(observer)->radius, row.expected);
        Player(480, 480);
        Step(observer);
        float p[3];
        observer->GetWorldPosition(p);
        EXPECT_TRUE(std::isfinite(p[0]));
        game.players.clear();
        stage->DeleteStageObject(observer);
    }
}

TEST_F(PlayerObservers, ALinkThatDeletesTheObserverEndsItsUpdate) {
    if (!ActorAI::FindByName("TestRemover")) ActorAI::Register(new RemovingAI());
    WriteType("actors/t-remover.xml", "ai=\"TestRemover\" renderer=\"Default\" hit_points=\"10\"");
    Actor* observer = Spawn("actors/t-observer.xml", 480, 480);
    Actor* remover = Spawn("actors/t-remover.xml", 100, 100);
    Actor* later = SpawnRecorder(120, 100);
    observer->key_values->SetBoolean("send_hack_on_leaving_radius", true);
    // The remover comes first both in the order of linking and by key name, so its command goes
    // out before the recorder's.
    observer->key_values->SetStageObjectReference("a_remover", remover);
    observer->key_values->SetStageObjectReference("b_later", later);
    Start(observer);
    g_doomed.Set(observer);
    // The handle turns null with the deletion, where the raw pointer would be left dangling.
    ActorHandle handle(observer);
    Player(480, 500);
    Step(observer);
    EXPECT_EQ(handle.Get(), nullptr);
    // The signal stopped at the deletion: the later link heard nothing.
    EXPECT_TRUE(Received().empty());
    // The global outlives this test, so it is emptied to keep a later command from deleting
    // anything.
    g_doomed.Set(nullptr);
}

}  // namespace
