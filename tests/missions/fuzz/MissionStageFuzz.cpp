// Stage key values and killed-object lists from the input through the stage preparation and the
// mission's target set-up on a small stage: three actors and a marker take their key values from the
// input, the profile's STAGE_PERSISTENCY list of the stage is the input's text, and the difficulty
// and the stage's flags come from its last part.
//
// Input: the list, three key-value texts (KeyValueStore's string form) and a flags part, separated by
// the byte 0xFF. The flags part: difficulty, stage flags, the mission clock (4 bytes, ms) and up to
// three goals of 5 bytes each (medal type, first value), which are then updated against the run the
// set-up left.
#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "../../framework/FrameworkTestSupport.h"
#include "../MissionStageTestSupport.h"
#include "core/EngineFlags.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MissionLogic.h"
#include "missions/MissionMedals.h"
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

int32_t Int32At(const std::string& text, size_t at) {
    int32_t value = 0;
    if (at + 4 <= text.size()) memcpy(&value, text.data() + at, 4);
    return value;
}

// The goals of the flags part through two goal updates (medal checks, the objective text, a lost
// main objective's consequences).
void UpdateGoals(const std::string& flags) {
    MissionInfo& mission = KvornGame::Get().mission;
    std::vector<std::unique_ptr<MissionMedal>> medals;
    mission.goals.clear();
    for (size_t at = 6; at + 5 <= flags.size() && medals.size() < 3; at += 5) {
        medals.emplace_back(new MissionMedal());
        MissionMedal* medal = medals.back().get();
        medal->type = (uint8_t)flags[at] % MEDAL_TYPE_COUNT;
        medal->key = MissionMedals::TypeName(medal->type);
        medal->has_first = (flags[at] & 0x80) != 0;
        medal->first_value = Int32At(flags, at + 1);
        medal->first_parameter = std::to_string(medal->first_value);
        MissionGoal goal;
        goal.medal = medal;
        goal.template_text = "{PARM0} left";
        goal.index = (int32_t)mission.goals.size();
        mission.goals.push_back(goal);
    }
    mission.run.elapsed_time = Int32At(flags, 2);
    mission.UpdateGoals(0.1f);
    mission.UpdateGoals(0.1f);
    mission.goals.clear();
    mission.main_objective_text.clear();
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
    UpdateGoals(flags);
    KvornGame::Get().mission.run.Reset();
    MissionFeed::Clear();
    return 0;
}
