// The shooting and placing abilities from arbitrary catalogue nodes: a node of one of their ids
// (levels missing, huge or negative, values NaN, infinite or huge) through the controller on a
// hero with a device, a raised gun or not and 0..3 charges: a press, 30 steps, a release. Every
// key value an ability gave an actor is finite, the hero's facing is finite, and nothing stays
// alive once the controller stops (sanitized runs catch leaked weapons).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CombatScenario.h"
#include "FuzzSupport.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/HumanoidRenderer.h"
#include "ai/BehaviourAIs.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "player/AbilityController.h"
#include "player/AbilityDefinition.h"
#include "player/ActorAIPlayerControlled.h"
#include "player/CindervalePlayer.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ControlSettings.h"

namespace {

// The first input byte picks one of these fourteen ids by remainder, so 0 gives ROCKETS and 15
// wraps round to SHOCK_ORB.
const char* const kIds[] = {"ROCKETS",    "SHOCK_ORB",       "EXPLOSIVE_BOLT",    "CONVERT_ENEMY",     "LASER_PULSE",
                            "RAIL_PULSE", "MICRO_MISSILES",  "PLASMA_BURST",      "PLASMA_GUN",        "MINES",
                            "C4",         "COMPANION_DRONE", "MECHANICAL_SPIDER", "TURRET_MACHINE_GUN"};
const char* const kLevelKeys[] = {"explosion_damage", "explosion_range", "conversion_max_time", "activation_cost",
                                  "max_age"};
// Besides plain numbers there is text that is no number at all, and 1e39, which is past the
// largest float (about 3.4e38), while 1e10 fits a float but not a 32-bit integer.
const char* const kValues[] = {"nan", "-1", "1e10", "abc", "inf", "0", "0.5", "2", "1e39", "", "-inf", "40"};
// The empty first entry leaves the max_level attribute out of the node altogether.
const char* const kMaxLevels[] = {"", "1", "1e9", "-1", "3", "1000000000", "nan"};

void Check(bool ok) {
    if (!ok) abort();
}

// Past the end every read gives 0, so a short input still makes a complete run. An empty one picks
// ROCKETS, writes no max_level and no level attributes, and deletes the hero at step 15, because a
// zero byte passes that test.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

// Taking the list as an array reference lets N follow its length, so entries can be added without
// touching the callers; the remainder keeps the index in range.
template <size_t N>
const char* Pick(const char* const (&list)[N], Reader& in) {
    return list[in.Byte() % N];
}

// Lives across inputs, so whatever one run puts in it (hero handle, placed charges) has to be
// cleared before that run ends.
CindervalePlayer s_player(0);

// A missing store or key passes, since the default 0 is finite; only a value that was really
// stored can fail.
void CheckFinite(const KeyValueStore* values, const char* name) {
    if (!values) return;
    float v = values->GetFloat(name, 0.0f);
    Check(std::isfinite(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartHeadlessCombatWorld(std::string(VQ_SOURCE_DIR) + "/data/base")) return 0;
    static bool registered = false;
    // The fuzzer calls this function many times in one process, while the AIs are to be registered
    // once.
    if (!registered) {
        registered = true;
        RegisterBehaviourAIs();
        ActorAIPlayerControlled::RegisterPrototype();
    }
    Reader in{data, size, 0};
    const char* id = Pick(kIds, in);
    // One byte carries several choices: bits 0-1 the charges, bits 2-3 the device, bits 4-7 the
    // facing, and bit 7 also the raised gun. For 0xA5 that is one charge, the gamepad, an angle of
    // 4.0 and a raised gun.
    uint8_t mode = in.Byte();
    std::string node = std::string("<node id=\"") + id + "\" cooldown=\"0\"";
    const char* maxLevel = Pick(kMaxLevels, in);
    if (*maxLevel) node += std::string(" max_level=\"") + maxLevel + "\"";
    // Fifteen flag bytes, each followed by a value byte only when it is odd. The attributes don't
    // depend on max_level, so a node may claim 1e9 levels and describe none, or claim one and
    // describe three.
    for (int n = 1; n <= 3; ++n)
        for (const char* key : kLevelKeys)
            if (in.Byte() & 1) node += " level_" + std::to_string(n) + "_" + key + "=\"" + Pick(kValues, in) + "\"";
    node += "/>";
    std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"ABILITIES\">\n" + node +
                       "\n</array>\n</root>\n";
    const char* path = "mem://fz-use/abilities/abilities.xml";
    DataManager::ReleaseDatabaseByPath(path);
    vq_file_t* out = VQ_FileSystem_OpenFile(path, "w");
    if (!out) return 0;
    VQ_FileSystem_WriteFile(file.data(), (uint32_t)file.size(), out);
    VQ_FileSystem_CloseFile(out);
    AbilityDefinition::SetDataFolder("mem://fz-use");

    Stage* stage = SharedFuzzStage();
    // Sixteen cells of 64 units make a side of 1024, which puts the hero's 512 in the middle.
    if (!stage->Init(16, 16, 64)) {
        EndFuzzInput();
        return 0;
    }
    stage->active = true;
    static GroundTileType* tile = GroundTileType::Add("ground", nullptr, nullptr);
    for (int i = 0; i < 16 * 16; ++i) stage->cells[i].tile.tile = tile;
    float centre[3] = {512.0f, 512.0f, 0.0f};
    Actor* hero = stage->CreateActor(ActorType::Get("actors/hero.xml", 1), centre, 1, 0.0f);
    Check(hero != nullptr);
    hero->lifeState = 1;
    hero->targetAngle = (float)(mode >> 4) * 0.4f;
    s_player.actor.Set(hero);
    s_player.abilities.SetPlayer(&s_player);
    s_player.special_uses_max = 3;
    s_player.special_uses_left = mode & 3;
    PlayerState* s = ActorAIPlayerControlled::StateOf(hero);
    if (s) {
        s->player = &s_player;
        const int devices[] = {CONTROL_DEVICE_KEYBOARD, CONTROL_DEVICE_GAMEPAD, CONTROL_DEVICE_TOUCH};
        // Two bits give 0..3 and the remainder folds 3 back to the keyboard, so the index never
        // leaves the array.
        s->lastDevice = devices[((mode >> 2) & 3) % 3];
        if (s->Animation()) s->Animation()->gunLifted = (mode & 0x80) != 0;
    }
    stage->StartGame();

    AbilityController& controller = s_player.abilities;
    // The slot is passed on without a test, so the calls below also run with what a refused press
    // returns.
    int32_t slot = controller.ActivateAbility(id);
    controller.CanActivate(slot);
    // Thirty steps of 1/30 make one second of holding. The input byte is read at step 15 alone,
    // and the hero goes when its low three bits are zero.
    for (int step = 0; step < 30; ++step) {
        controller.Update(1.0f / 30.0f);
        // Sometimes the hero is gone mid-hold.
        if (step == 15 && (in.Byte() & 7) == 0) stage->DeleteStageObject(hero);
    }
    controller.ActivateInDirection(slot);
    controller.Update(1.0f / 30.0f);
    // The local pointer may be stale after the deletion above, so the hero is asked for again
    // through the handle.
    if ((hero = s_player.actor.Get())) Check(std::isfinite(hero->targetAngle));
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        const Actor* actor = static_cast<const Actor*>(stage->GetActorByIndex(i));
        if (!actor || actor->serial_number == 0) continue;
        for (const char* key : {"explosion_damage", "explosion_range", "time"}) CheckFinite(actor->key_values, key);
    }
    controller.StopAll(true);
    Check(controller.GetActiveCount() == 0);
    // The player outlives this stage, so its charges and hero handle are dropped before the
    // stage's objects are cleaned up.
    controller.placedCharges.Clear();
    s_player.actor.Clear();
    EndFuzzInput();
    DataManager::ReleaseDatabaseByPath(path);
    AbilityDefinition::SetDataFolder("");
    return 0;
}
