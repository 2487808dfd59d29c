// Stage key values and killed-object lists from the input through the stage preparation and the
// mission's target set-up on a small stage: three actors and a marker take their key values from the
// input, the profile's STAGE_PERSISTENCY list of the stage is the input's text, and the difficulty
// and the stage's flags come from its last part.
//
// Input: the list, three key-value texts (KeyValueStore's string form) and a flags part, separated by
// the byte 0xFF.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "../../framework/FrameworkTestSupport.h"
#include "../MissionStageTestSupport.h"
#include "core/EngineFlags.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MissionLogic.h"
#include "stage/KeyValueStore.h"
#include "stage/WorldServices.h"

namespace {

const char kStageFile[] = "stages/sample/fuzz.xml";

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_SetVerbosity(3);
    mstage::Start(kStageFile);
    atexit([] { mstage::Finish(); });
}

void ClearStage(Stage* stage) {
    for (int i = stage->GetNumberOfStageObjects() - 1; i >= 0; --i) {
        if (i < stage->GetNumberOfStageObjects()) stage->DeleteStageObject(stage->GetStageObjectByIndex(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    std::vector<std::string> parts = fwtest::SplitFuzzInput(data, size, 5);
    Stage* stage = mstage::GetStage();
    ClearStage(stage);
    const std::string& flags = parts[4];
    int difficulty = flags.empty() ? 0 : (int8_t)flags[0];
    KvornGame::Get().mission.difficulty.index = difficulty;
    stage->write_puids = flags.size() > 1 && (flags[1] & 1);
    stage->started = flags.size() > 1 && (flags[1] & 2);
    EngineSettings::SetBool("reduce_amount_of_clutter_actors", flags.size() > 1 && (flags[1] & 4));
    KvornGame::Get().modifiers.less_light = flags.size() > 1 && (flags[1] & 8);
    stage->file_name.Set(kStageFile);
    MetaProfile::Set("STAGE_PERSISTENCY", kStageFile, "set_0", parts[0].c_str());

    const char* const types[] = {"soldier", "door", "crate"};
    std::vector<ActorHandle> actors;
    for (int i = 0; i < 3; ++i) {
        Actor* actor = mstage::Spawn(types[i], 100.0f + 100.0f * i, 200.0f);
        if (!actor) continue;
        actor->puid = i * 20 + 12;
        actor->key_values->ReadFromString(parts[1 + i].c_str());
        if (i == 1 && !actors.empty() && actors[0].Get()) actor->SetParent(actors[0].Get());
        actors.push_back(ActorHandle(actor));
    }
    StageMarker* marker = stage->CreateMarker(300.0f, 300.0f, 0.0f, 200.0f);
    if (marker) {
        marker->id.Set(parts[3].size() % 2 ? "mission_exit" : "entry_point");
        marker->key_values->ReadFromString(parts[2].c_str());
    }

    MissionLogic::PrepareStage(stage);
    MissionLogic::SetupMissionTargets(stage);
    for (ActorHandle& handle : actors) {
        if (Actor* actor = handle.Get()) {
            MissionLogic::RecordPermanentDeath(actor);
            MissionLogic::OnLootableOpened(actor);
            MissionLogic::MarkDoorPermaOpened(actor, difficulty & 7, nullptr);
        }
    }
    KvornGame::Get().mission.run.Reset();
    MissionFeed::Clear();
    return 0;
}
