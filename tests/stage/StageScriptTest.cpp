// Stage scripts, their events and the stage and object functions for Squirrel.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "../actors/ActorsTestSupport.h"
#include "script/SquirrelManager.h"
#include "stage/KeyValue.h"
#include "stage/StageScriptFunctions.h"

namespace {

// Turns any script value into text: arrays as [a,b], null as "null".
const char* const kShow =
    "function show(v) {\n"
    "  if (v == null) return \"null\";\n"
    "  if (typeof v == \"array\") { local s = \"[\"; foreach (i, x in v) s += (i ? \",\" : \"\") + show(x);"
    " return s + \"]\"; }\n"
    "  return typeof v + \":\" + v;\n"
    "}\n";

// Runs scripts on both sides of the stage: a scratch machine calls the registered stage and object
// functions through Eval, while the stage's own machine receives events and is inspected through
// StageGlobal. Both turn values into text with show, so a test compares type and value together,
// as in "integer:3". The manager must be started before the functions are registered and the
// machine created. Later tests have scripts replace, delete or re-enter the machine they run in,
// and hand network addresses to the script functions.
class StageScriptTest : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        // Shutting down first gives the test a fresh manager, whatever state the base set-up or an
        // earlier test left.
        SquirrelManager::Shutdown();
        SquirrelManager::Init();
        RegisterStageScriptFunctions();
        ASSERT_TRUE(stage->Init(12, 10, 60));
        stage->active = true;
        scratch = SquirrelManager::CreateVM();
        SquirrelManager::ExecText(scratch, kShow, strlen(kShow), "show.nut");
    }
    void TearDown() override {
        // The base world goes first, while Squirrel is still up, so that machines held by its
        // objects can still be closed.
        ActorWorld::TearDown();
        SquirrelManager::Shutdown();
    }
    // Runs the code in the scratch machine, then answers show(<expression>).
    std::string Eval(const std::string& code, const std::string& expression = "null") {
        // The answer travels through the root table slot __r. If the code fails to compile or
        // throws, the slot is not written and the result is "(none)".
        std::string text = code + "\n__r <- show(" + expression + ");";
        SquirrelManager::ExecText(scratch, text.c_str(), text.size(), "eval.nut");
        SQInteger top = sq_gettop(scratch);
        sq_pushroottable(scratch);
        sq_pushstring(scratch, "__r", -1);
        std::string out = "(none)";
        const SQChar* s = nullptr;
        // The text belongs to the machine, so it is copied into out before the stack is reset.
        if (SQ_SUCCEEDED(sq_get(scratch, -2)) && SQ_SUCCEEDED(sq_getstring(scratch, -1, &s))) out = s;
        sq_settop(scratch, top);
        sq_pushroottable(scratch);
        sq_pushstring(scratch, "__r", -1);
        // Removing the slot keeps a later failing call from reading this answer as its own.
        sq_deleteslot(scratch, -2, SQFalse);
        sq_settop(scratch, top);
        return out;
    }
    void SetScript(const std::string& name, const std::string& text) {
        Write(name, text);
        stage->SetStageScript(name.c_str());
    }
    std::string StageGlobal(const char* name) {
        HSQUIRRELVM vm = stage->stage_script.machine;
        if (!vm) return "(no machine)";
        SQInteger top = sq_gettop(vm);
        std::string code = std::string("__r <- show(") + name + ");";
        // The stage's machine does not know show, so its definition is sent along with the
        // expression, and the length covers both parts.
        SquirrelManager::ExecText(vm, (std::string(kShow) + code).c_str(), strlen(kShow) + code.size(), "g.nut");
        sq_pushroottable(vm);
        sq_pushstring(vm, "__r", -1);
        std::string out = "(none)";
        const SQChar* s = nullptr;
        if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &s))) out = s;
        sq_settop(vm, top);
        return out;
    }
    HSQUIRRELVM scratch = nullptr;
};

TEST_F(StageScriptTest, OnlyOnUpdateGetsOneCallPerStep) {
    LogCapture log;
    SetScript("scripts/u.nut", "calls <- []; function OnUpdate(s) { calls.append(s); }");
    ASSERT_TRUE(stage->stage_script.Defines(StageScript::ON_UPDATE));
    EXPECT_FALSE(stage->stage_script.Defines(StageScript::ON_GAME_START));
    stage->StartGame();
    stage->Update(0.1f);
    std::string calls = StageGlobal("calls");
    float step = 0.1f / 3.0f;
    std::string one = "float:" + std::to_string(step).substr(0, 6);
    EXPECT_EQ(calls.substr(0, 1), "[");
    // Update cuts 0.1 seconds into three steps of about 0.0333. Three entries are parted by two
    // commas.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), ','), 2) << calls;
    EXPECT_NE(calls.find("0.0333"), std::string::npos) << calls;
    EXPECT_EQ(log.Count("Squirrel"), 0) << log.All();
}

TEST_F(StageScriptTest, WithoutAScriptSquirrelIsNeverEntered) {
    LogCapture log;
    // The scratch machine is already counted here, so the test compares with this number rather
    // than with 0.
    int live = SquirrelManager::GetNumberOfLiveVMs();
    ActorType* dummy = ActorType::Get("actors/dummy.xml", 1);
    float p[3] = {200, 200, 0};
    Actor* actor = stage->CreateActor(dummy, p, 0, 0.0f);
    ASSERT_NE(actor, nullptr);
    stage->StartGame();
    stage->Update(0.1f);
    stage->KillActor(actor);
    // 100 updates of 0.1 make 10 seconds of game time, enough room for the death to run its course
    // and raise any event it would.
    for (int i = 0; i < 100; ++i) stage->Update(0.1f);
    EXPECT_EQ(stage->stage_script.machine, nullptr);
    EXPECT_EQ(SquirrelManager::GetNumberOfLiveVMs(), live);
    EXPECT_EQ(log.Count("Squirrel"), 0) << log.All();
}

TEST_F(StageScriptTest, ActorEventsFollowTheFriendOrFoeFlag) {
    SetScript("scripts/a.nut",
              "births <- []; deaths <- []; finals <- [];"
              "function OnActorBirth(id) { births.append(id); }"
              "function OnActorDeath(id) { deaths.append(id); }"
              "function OnActorFinalized(id) { finals.append(id); }");
    float p[3] = {200, 200, 0}, q[3] = {400, 200, 0};
    Actor* dummy = stage->CreateActor(ActorType::Get("actors/dummy.xml", 1), p, 0, 0.0f);
    Actor* crate = stage->CreateActor(ActorType::Get("actors/crate-wood.xml", 1), q, 0, 0.0f);
    ASSERT_NE(dummy, nullptr);
    ASSERT_NE(crate, nullptr);
    std::string id = std::to_string(dummy->reference_number);
    // The crate was created as well but is missing from the list, and the birth was heard before
    // the game started.
    EXPECT_EQ(StageGlobal("births"), "[integer:" + id + "]");
    stage->StartGame();
    stage->KillActor(dummy);
    stage->KillActor(crate);
    for (int i = 0; i < 100; ++i) stage->Update(0.1f);
    // Every actor's death is heard once; only friend-or-foe actors are born to the script.
    std::string crateId = std::to_string(crate->reference_number);
    // Deaths are listed in the order of the kills.
    EXPECT_EQ(StageGlobal("deaths"), "[integer:" + id + ",integer:" + crateId + "]");

    // A pasted description names its friend-or-foe actors once each, in file order.
    Write("stages/two.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"info\"><node id=\"cells_width\" value=\"4\" /><node "
          "id=\"cells_height\" value=\"4\" />"
          "</array><array id=\"actors\"><node type=\"actors/crate-wood.xml\" x=\"30\" y=\"30\" />"
          "<node type=\"actors/dummy.xml\" x=\"90\" y=\"30\" /></array></root>");
    // The paste is asked for from the scratch machine, but the events go to the stage's script.
    Eval("Stage_PasteExternalStageToStage(\"stages/two.xml\", 0, 0, 0);");
    std::string finals = StageGlobal("finals");
    // show writes one colon per number, so the colons count the entries: the dummy is announced
    // and the crate is not.
    EXPECT_EQ(std::count(finals.begin(), finals.end(), ':'), 1) << finals;
}

TEST_F(StageScriptTest, StageFunctionEdgeCases) {
    LogCapture log;
    EXPECT_EQ(Eval("", "Stage_GetFirstStageObjectWithId(\"nobody\")"), "null");
    // The integer 3 is stored as a float. Setting true afterwards changes neither the type nor the
    // value.
    EXPECT_EQ(Eval("Stage_SetKeyValue(\"k\", 3); Stage_SetKeyValue(\"k\", true);", "Stage_GetKeyValue(\"k\")"),
              "float:3");
    EXPECT_EQ(stage->key_values.Find("k")->GetType(), KEY_VALUE_FLOAT);
    // A search without hits answers an empty array, so a script can loop over it without testing
    // for null; the ray cast below answers null instead.
    EXPECT_EQ(Eval("", "Stage_QueryStageObjectsInRadius(300, 300, 10)"), "[]");
    EXPECT_EQ(Eval("", "Stage_RayCast(0, 0, 0, 10, 10, 0)"), "null");
    // Column -1 is outside the stage: setting a tile there does nothing, and asking for it gives
    // null.
    EXPECT_EQ(Eval("Stage_SetGroundTile(-1, 0, \"ground-asphalt\", 0, 1);", "Stage_GetGroundTileBitmap(-1, 0)"),
              "null");
    int before = stage->GetNumberOfActors();
    // The fourth argument, the angle, is missing here. The call answers null and creates no actor;
    // with 90 added below it works.
    EXPECT_EQ(Eval("", "Stage_AddWallTileFromActorType(2, 2, \"actors/wall-concrete.xml\")"), "null");
    EXPECT_EQ(stage->GetNumberOfActors(), before);
    EXPECT_EQ(Eval("", "Stage_AddWallTileFromActorType(2, 2, \"actors/wall-concrete.xml\", 90) != null"), "bool:true");
    EXPECT_EQ(stage->GetNumberOfActors(), before + 1);
    int objects = stage->GetNumberOfStageObjects();
    // The call sits in a named function so that the stack trace has a script frame to show; entry
    // 1 is that caller.
    Eval("function Deleter() { Stage_DeleteStageObject(5000); } Deleter();");
    EXPECT_TRUE(log.Has("Deleting invalid stage object (#5000). Stack trace:")) << log.All();
    EXPECT_TRUE(log.Has("[1]: function [Deleter()] eval.nut")) << log.All();
    EXPECT_EQ(stage->GetNumberOfStageObjects(), objects);
    // Both sizes in one number: 12 x 100 + 10 = 1210.
    EXPECT_EQ(Eval("", "Stage_GetWidth() * 100 + Stage_GetHeight()"), "integer:1210");
    // Widths 0 and 1025 are both refused, and the existing stage keeps its 12 columns.
    EXPECT_EQ(Eval("Stage_Create(0, 5); Stage_Create(1025, 5);", "Stage_GetWidth()"), "integer:12");
}

TEST_F(StageScriptTest, ObjectFunctionEdgeCases) {
    // Scripts give and get angles in degrees. The margin allows for rounding on the way through.
    // The variable m stays in the scratch machine's root table for the calls below.
    EXPECT_EQ(Eval("m <- Stage_CreateMarker(\"m\", 10, 20, 0); StageObject_SetAngle(m, 90);",
                   "StageObject_GetAngle(m) > 89.999 && StageObject_GetAngle(m) < 90.001"),
              "bool:true");
    // The count used as an index is one past the last child, which answers null.
    EXPECT_EQ(Eval("c <- Stage_CreateMarker(\"c\", 30, 20, 0); StageObject_SetParent(c, m);",
                   "StageObject_GetChildByIndex(m, StageObject_GetNumberOfChildren(m))"),
              "null");
    EXPECT_EQ(Eval("", "StageObject_GetParent(c) == m"), "bool:true");
    // An object number of -1 detaches the child from its parent.
    EXPECT_EQ(Eval("StageObject_SetParent(c, -1);", "StageObject_GetParent(c)"), "null");
    // A key that already holds a bool keeps it, and the integer is not stored. On a new key, as
    // with "n" below, 2.9 is cut to 2.
    EXPECT_EQ(Eval("StageObject_SetKeyValue(m, \"b\", true); StageObject_SetKeyValueInteger(m, \"b\", 2.9);",
                   "StageObject_GetKeyValue(m, \"b\")"),
              "bool:true");
    EXPECT_EQ(Eval("StageObject_SetKeyValueInteger(m, \"n\", 2.9);", "StageObject_GetKeyValue(m, \"n\")"), "integer:2");
    // A marker handed to a light function answers null.
    EXPECT_EQ(Eval("", "Light_SetRadius(m, 5)"), "null");
    Write("actors/bare.xml", ActorFile("name=\"Bare\" renderer=\"Model\" ai=\"Obstacle\""));
    // The file gives no box, so the default of 10 x 10 x 1 is answered; a type that cannot be
    // loaded gives null instead.
    EXPECT_EQ(Eval("", "ActorType_GetBoundingBoxDimensions(\"actors/bare.xml\")"), "[float:10,float:10,float:1]");
    EXPECT_EQ(Eval("", "ActorType_GetBoundingBoxDimensions(\"actors/none.xml\")"), "null");
}

TEST_F(StageScriptTest, SurfacesLearnTheirHandlersAndAnswerTheirRadius) {
    Write("scripts/s.nut",
          "got <- \"\"; function OnKeyValue(k, v) { got = k + \"=\" + v; }"
          "function OnGetVisualBoundingSphereRadius() { return 0.5; }"
          "function Set(v) { ScriptableSurface_SetKeyValue(so_self, \"k\", v); }");
    Eval("s <- Stage_CreateScriptableSurface(\"scripts/s.nut\", 100, 100, 0); StageObject_SetScale(s, 2);");
    StageObject* object = stage->GetObjectOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE, 0);
    ASSERT_NE(object, nullptr);
    StageScriptableSurface* surface = static_cast<StageScriptableSurface*>(object);
    // The script defines no OnDraw, and the surface has noted that.
    EXPECT_FALSE(surface->has_on_draw);
    EXPECT_FLOAT_EQ(surface->bounds.extent, 400.0f);
    // Set runs inside the surface's machine and changes a key of the same surface, so its
    // OnKeyValue handler is entered while Set is still running.
    SquirrelManager::CallFunctionWithFloat(surface->machine, "Set", 2.5f);
    EXPECT_STREQ(surface->key_values->GetString("k", ""), "2.5");
    SquirrelManager::CallFunctionWithInteger(surface->machine, "Set", 3);
    // The integer becomes "3", without a decimal part, whereas the float above kept its ".5".
    EXPECT_STREQ(surface->key_values->GetString("k", ""), "3");
    LogCapture log;
    // Drawing a surface without OnDraw must pass quietly and not try to call the handler.
    stage->DrawScriptableSurfaces();
    EXPECT_EQ(log.Count("Squirrel"), 0) << log.All();
}

// Each of these destroys or re-enters the machine that runs it; all must return normally.
TEST_F(StageScriptTest, ScriptsThatPullTheGroundFromUnderThemselves) {
    LogCapture log;
    Write("scripts/second.nut", "second <- 1;");
    // The line after the replacement still runs in the old machine, so that machine has to last
    // until OnUpdate returns.
    SetScript("scripts/replace.nut", "function OnUpdate(s) { Stage_SetStageScript(\"scripts/second.nut\"); x <- 1; }");
    stage->Update(0.1f);
    EXPECT_EQ(StageGlobal("second"), "integer:1");

    // Creating a stage drops the script that asked for it. The array work afterwards needs the old
    // machine's memory to be intact still.
    SetScript("scripts/create.nut", "function OnUpdate(s) { Stage_Create(4, 4); local a = [1, 2]; a.append(3); }");
    stage->Update(0.1f);
    EXPECT_EQ(stage->width, 4);
    EXPECT_EQ(stage->stage_script.machine, nullptr);

    // The surface deletes itself in its own OnUpdate and then builds a table, again in a machine
    // whose owner is gone.
    Write("scripts/self.nut", "function OnUpdate(s) { Stage_DeleteStageObject(so_self); local t = {a = 1}; }");
    Eval("Stage_CreateScriptableSurface(\"scripts/self.nut\", 50, 50, 0);");
    stage->StartGame();
    stage->Update(0.1f);
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE), 0);

    // Loading this script loads it again, so without the depth limit the load would not end.
    Write("scripts/again.nut", "Stage_SetStageScript(\"scripts/again.nut\");");
    stage->SetStageScript("scripts/again.nut");
    EXPECT_TRUE(log.Has("scripts set stage scripts more than 8 deep")) << log.All();

    // Here the nesting runs through surfaces instead: running the script creates another surface
    // with the same script.
    Write("scripts/spawn.nut", "Stage_CreateScriptableSurface(\"scripts/spawn.nut\", 10, 10, 0);");
    Eval("Stage_CreateScriptableSurface(\"scripts/spawn.nut\", 10, 10, 0);");
    EXPECT_TRUE(log.Has("surface scripts nest more than 8 deep")) << log.All();

    Write("scripts/inc.nut", "Include(\"scripts/inc.nut\");");
    Eval("Include(\"scripts/inc.nut\");");
    EXPECT_TRUE(log.Has("includes nest more than")) << log.All();

    Write("stages/paste.xml",
          "<?xml version=\"1.0\"?>\n<root><array id=\"info\"><node id=\"cells_width\" value=\"4\" /><node "
          "id=\"cells_height\" value=\"4\" />"
          "</array><array id=\"markers\"><node id=\"p\" x=\"30\" y=\"30\" /></array></root>");
    // A paste raises OnLoadStageFromDatabase, and the handler pastes again, so event and paste
    // call each other until the depth limit stops them.
    SetScript("scripts/paste.nut",
              "function OnLoadStageFromDatabase() { Stage_PasteExternalStageToStage(\"stages/paste.xml\", 0, 0, 0); }");
    Eval("Stage_PasteExternalStageToStage(\"stages/paste.xml\", 0, 0, 0);");
    EXPECT_TRUE(log.Has("more than 8 deep")) << log.All();
    // A paste adds one marker, so 8 markers mean that eight nested pastes went through and the
    // ninth was refused.
    EXPECT_EQ(stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER), 8);
}

TEST_F(StageScriptTest, ConsoleHelpNamesTheStageFunctions) {
    LogCapture log;
    EXPECT_TRUE(SquirrelManager::PrintConsoleHelp("Stage_CreateActor"));
    // The help line gives the return type and the typed parameters, followed by the description;
    // constants can be looked up in the same way.
    EXPECT_TRUE(log.Has("so_handle Stage_CreateActor(string actor_type,float x,float y,float z)")) << log.All();
    EXPECT_TRUE(log.Has("Creates actor of given type (filename) to given xyz position.")) << log.All();
    EXPECT_TRUE(SquirrelManager::PrintConsoleHelp("STAGE_OBJECT_TYPE_ACTOR"));
    EXPECT_TRUE(log.Has("STAGE_OBJECT_TYPE_ACTOR, Stage object type for Actors.")) << log.All();
}

TEST_F(StageScriptTest, NetworkPathsMakeNoConnection) {
    // A server of the test's own on the loopback: no script path may reach it.
    int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system chooses a free one; getsockname reads it back for the
    // address.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening lets the system complete a connection and queue it, so even a brief attempt would
    // be found by accept.
    ASSERT_EQ(listen(server, 4), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    LogCapture log;
    Eval("Include(\"" + base + "/x.nut\"); Stage_SetStageScript(\"" + base + "/s.nut\");" +
         "Stage_PasteExternalStageToStage(\"" + base + "/p.xml\", 0, 0, 0); DM_GetNumberOfArrays(\"" + base +
         "/d.xml\");");
    // One refusal for each of the four calls: the include, the stage script, the paste and the
    // array count.
    EXPECT_EQ(log.Count("refused."), 4) << log.All();
    EXPECT_EQ(stage->stage_script.machine, nullptr);
    // A negative result means that the queue is empty: no connection was made.
    EXPECT_LT(accept(server, nullptr, nullptr), 0);
    close(server);
}

}  // namespace
