// Links, signals and delayed signals shared by the logic components.
#include "StageStepTestSupport.h"
#include "actors/LogicComponent.h"
#include "script/SquirrelManager.h"

namespace {

// Checks how a logic component gathers its linked objects, signals them at once or after a delay,
// and falls silent after one signal when it is a one-timer. TestLogic adds nothing to its base
// class, so the shared behaviour is what runs. A test creates the component, stores links in its
// key values, calls OnGameStart to collect them and only then sends signals. Deliveries are mostly
// measured by counting the "hack" commands recorded by the fixture's AI.
class TestLogic : public ActorAILogicComponent {
public:
    TestLogic() : ActorAILogicComponent("TestLogic") {}
};

class LogicComponentTest : public StageWorld {
protected:
    void SetUp() override {
        StageWorld::SetUp();
        logic = new TestLogic();
        // Registered before MakeLogic loads the actor file, whose ai attribute refers to this
        // prototype by name.
        ActorAI::Register(logic);
        Write("actors/logic.xml", ActorFile("renderer=\"Default\" ai=\"TestLogic\" hit_points=\"1\""));
    }
    Actor* MakeLogic() {
        float at[3] = {100, 100, 0};
        return stage->CreateActor(ActorType::Get("actors/logic.xml", 1), at, 1, 0.0f);
    }
    // Links are ordinary object references under freely chosen key names. The tests set them
    // before OnGameStart, which fills the linked lists.
    void Link(Actor* component, const char* name, StageObject* object) {
        component->key_values->SetStageObjectReference(name, object);
    }
    // This is a total over the fixture's single command list, so it tells how many signals arrived
    // but not which target got them.
    int Hacks() const {
        int n = 0;
        for (const std::string& c : ai->commands) n += c == "hack" ? 1 : 0;
        return n;
    }
    TestLogic* logic = nullptr;
};

TEST_F(LogicComponentTest, DeclaringMakesAStaticAwakeDeviceWithTwoSavedParameters) {
    Actor* component = MakeLogic();
    ASSERT_NE(component, nullptr);
    ASSERT_NE(ActorAILogicComponent::GetState(component), nullptr);
    // Comparing with the full mask requires all three bits to be set and ignores the others.
    EXPECT_EQ(component->flags & 0x8202u, 0x8202u);
    EXPECT_TRUE(component->awake);
    // The actor file does not mention these two parameters, so finding them shows that the AI
    // declares them itself.
    for (const char* name : {"draw_in_game", "is_one_timer"}) {
        KeyValueBoolean* value = component->key_values->FindBoolean(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->HasFlag(KeyValue::kFlagSaved));
    }
    LogicState* state = ActorAILogicComponent::GetState(component);
    EXPECT_EQ(state->statusText, "UNSET");
    EXPECT_EQ(state->signalsSent, 0);
    EXPECT_TRUE(logic->ShouldStayAwake(component, 0.0f));
}

TEST_F(LogicComponentTest, AOneTimerSignalsOnceAndDeadLinksGetNoHack) {
    Actor* component = MakeLogic();
    Actor* alive = Make(200, 200);
    Actor* dead = Make(300, 200);
    Actor* deleted = Make(400, 200);
    Link(component, "target_1", dead);
    Link(component, "target_2", alive);
    Link(component, "target_3", deleted);
    component->key_values->SetBoolean("is_one_timer", true);
    logic->OnGameStart(component);
    LogicState* state = ActorAILogicComponent::GetState(component);
    EXPECT_EQ(state->linkedActors.Count(), 3);
    // Killed and deleted only after the links were collected, so the send itself has to skip them:
    // three links, one hack.
    dead->hitPoints = 0.0f;
    stage->DeleteStageObject(deleted);
    logic->SendSignal(component, 0.0f);
    EXPECT_EQ(Hacks(), 1) << "only the live link";
    logic->SendSignal(component, 1.0f);
    // The delay of 0.1 has run out after 0.2, so only the one-timer rule holds this signal back.
    logic->AddDelayedSignal(component, 0.1f);
    logic->UpdateSignals(component, 0.2f);
    EXPECT_EQ(Hacks(), 1) << "a one-timer signals once";
    EXPECT_EQ(state->signalsSent, 1);
}

TEST_F(LogicComponentTest, SignalsCarryTheSendersSerialOrTheValue) {
    Actor* component = MakeLogic();
    Actor* target = Make(200, 200);
    Link(component, "target", target);
    logic->OnGameStart(component);
    // ScriptedAI keeps only names: read the values through a second prototype.
    class ValueAI : public ActorAI {
    public:
        ValueAI() : ActorAI("Values") {}
        void OnCommand(Actor*, const char* name, const char* value) override { values.push_back(value); }
        std::vector<std::string> values;
    };
    ValueAI* valueAI = new ValueAI();
    ActorAI::Register(valueAI);
    // Replaces the AI on this one target, so its commands go to the value list instead of the
    // fixture's.
    target->parameters.ai = valueAI;
    logic->SendSignal(component, 0.0f);
    logic->SendSignal(component, -1.0f);
    ASSERT_EQ(valueAI->values.size(), 2u);
    // A value of 0 is replaced by the sender's serial number, whereas -1 is passed on as text.
    EXPECT_EQ(valueAI->values[0], std::to_string(component->serial_number));
    EXPECT_EQ(valueAI->values[1], "-1");
}

TEST_F(LogicComponentTest, SoundSourcesStartAndMarkersAllowEntryWhileLightsAreNotLinked) {
    Actor* component = MakeLogic();
    StageSoundSource* source = stage->CreateSoundSource(50, 50, 0, 100);
    // Turned off so that the signal, not someone entering the radius, accounts for the trigger.
    source->trigger_on_enter_radius = false;
    StageMarker* marker = stage->CreateMarker(10, 10, 0, 30);
    StageLight* light = stage->CreateLight(StageLight::kPoint, nullptr, 0, 0, 0);
    Link(component, "sound", source);
    Link(component, "marker", marker);
    Link(component, "light", light);
    logic->OnGameStart(component);
    LogicState* state = ActorAILogicComponent::GetState(component);
    // Three objects are linked but the light is left out, which leaves the sound source and the
    // marker.
    EXPECT_EQ(state->linkedObjects.Count(), 2);
    logic->SendSignal(component, 0.0f);
    EXPECT_TRUE(source->triggered);
    EXPECT_TRUE(marker->key_values->GetBoolean("allow_entry", false));
}

TEST_F(LogicComponentTest, DelayedSignalsExpiringTogetherAreBothSent) {
    Actor* component = MakeLogic();
    Actor* target = Make(200, 200);
    Link(component, "target", target);
    logic->OnGameStart(component);
    logic->AddDelayedSignal(component, 0.5f);
    logic->AddDelayedSignal(component, 0.3f);
    logic->AddDelayedSignal(component, 2.0f);
    // After 0.2 none of the delays 0.5, 0.3 and 2.0 is over. The next 0.4 makes 0.6, which passes
    // the first two in a single update, so removing one expired entry must not skip its neighbour.
    logic->UpdateSignals(component, 0.2f);
    EXPECT_EQ(Hacks(), 0);
    logic->UpdateSignals(component, 0.4f);
    EXPECT_EQ(Hacks(), 2);
    EXPECT_EQ(ActorAILogicComponent::GetState(component)->pendingSignals.Count(), 1);
}

TEST_F(LogicComponentTest, AComponentKeepsUpdatingUnseen) {
    Actor* component = MakeLogic();
    Actor* target = Make(200, 200);
    Link(component, "target", target);
    logic->OnGameStart(component);
    logic->AddDelayedSignal(component, 5.0f);
    component->lastVisibleTime = 0;
    // This makes 180 steps of 1/30, about 6 seconds, enough for the 5-second delay to expire if
    // the unseen component keeps updating.
    for (int i = 0; i < 6 * 30; ++i) stage->Update(1.0f / 30.0f);
    EXPECT_TRUE(component->awake);
    EXPECT_GE(Hacks(), 1);
}

}  // namespace

// The stage script hears each signal before it goes out; a one-timer's only once.
TEST_F(LogicComponentTest, TheStageScriptHearsEachSentSignal) {
    Write("scripts/hack.nut", "function OnSentHack(id) { print(\"OnSentHack \" + id); }");
    stage->SetStageScript("scripts/hack.nut");
    Actor* component = MakeLogic();
    component->key_values->SetBoolean("is_one_timer", true);
    logic->OnGameStart(component);
    // Capture starts after the script is loaded, so it covers just the two sends.
    LogCapture log;
    logic->SendSignal(component, 0.0f);
    logic->SendSignal(component, 0.0f);
    // The script receives the reference number, unlike linked actors, which get the serial number
    // as the command's value.
    EXPECT_EQ(log.Count("<Squirrel> OnSentHack " + std::to_string(component->reference_number)), 1) << log.All();
    // The script is detached from the stage before the script manager shuts down.
    stage->SetStageScript(nullptr);
    SquirrelManager::Shutdown();
}
