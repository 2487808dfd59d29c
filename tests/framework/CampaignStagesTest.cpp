// The campaign's missions (every mission of kvorn/missions.xml a player is offered) on the game's own
// registrations: each stage loads without a warning or an unknown name, holds what its objective
// needs, keeps its exit away from its entry, and on the navigation grid the hero can walk from each
// entry point to every target, hostage, collect goal, exit and secret way (doors count as passable:
// the hero opens them, by keycard or terminal where they are locked). Every offered secret mission
// has a secret way (a "jump_to_mission" marker) in another offered mission, and every secret way
// leads into a secret mission. A mission won by holding out has waves to hold out against: an enemy
// generator that starts by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../actors/ActorsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "../stage/StageDrawTestSupport.h"
#include "GamePrototypesTestSupport.h"
#include "actors/AIHelpers.h"
#include "actors/Actor.h"
#include "actors/ActorAI.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/NavigationGrid.h"
#include "actors/WeaponType.h"
#include "actors/CindervaleActorAttributesData.h"
#include "ai/ActorAIDoor.h"
#include "ai/ActorAILootable.h"
#include "ai/DeviceParameters.h"
#include "data/DataManager.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/MirefallowCore.h"
#include "actors/FriendGroup.h"
#include "stage/GroundTile.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "stage/StageObject.h"

namespace {

struct CatalogueMission {
    std::string map, stage, objective;  // objective: the first medal key of difficulty 0
    std::string medals;                 // every medal of every difficulty, comma-separated
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The missions a player is offered: every node of every map not tagged HIDDEN.
std::vector<CatalogueMission> OfferedMissions(bool hidden_too = false) {
    const std::string text = ReadText(std::string(VQ_SOURCE_DIR) + "/data/base/kvorn/missions.xml");
    const std::regex array("<array id=\"([A-Z_]+)\">([\\s\\S]*?)</array>");
    const std::regex node("<node id=\"([^\"]+)\"([^>]*)/>");
    const std::regex tags("\\stags=\"([^\"]*)\""), medals("\\smedals_0=\"([^\",]*)");
    std::vector<CatalogueMission> out;
    for (std::sregex_iterator a(text.begin(), text.end(), array), end; a != end; ++a) {
        const std::string body = (*a)[2].str();
        for (std::sregex_iterator n(body.begin(), body.end(), node); n != end; ++n) {
            const std::string attributes = (*n)[2].str();
            std::smatch m;
            if (!hidden_too && std::regex_search(attributes, m, tags) && m[1].str().find("HIDDEN") != std::string::npos)
                continue;
            CatalogueMission mission{(*a)[1].str(), (*n)[1].str(), "", ""};
            if (std::regex_search(attributes, m, medals)) mission.objective = m[1].str();
            const std::regex every("\\smedals_[0-3]=\"([^\"]*)\"");
            for (std::sregex_iterator d(attributes.begin(), attributes.end(), every); d != end; ++d)
                mission.medals += (*d)[1].str() + ",";
            out.push_back(mission);
        }
    }
    return out;
}

// Every stage of the catalogue's map SECRETS, hidden ones too.
std::set<std::string> CatalogueSecrets() {
    const std::string text = ReadText(std::string(VQ_SOURCE_DIR) + "/data/base/kvorn/missions.xml");
    const std::regex array("<array id=\"SECRETS\">([\\s\\S]*?)</array>");
    const std::regex node("<node id=\"([^\"]+)\"");
    std::set<std::string> out;
    std::smatch a;
    if (!std::regex_search(text, a, array)) return out;
    const std::string body = a[1].str();
    for (std::sregex_iterator n(body.begin(), body.end(), node), end; n != end; ++n) out.insert((*n)[1].str());
    return out;
}

// The hero's walk: the game's own sweep of the line, with doors passable.
class HeroWalk : public Pathfinding::EdgeValidator {
public:
    explicit HeroWalk(Stage* s) : Pathfinding::EdgeValidator(s) {}
    bool IsEdgeTraversable(const float from[2], const float to[2], float radius, float z) override {
        float a[3] = {from[0], from[1], 0.0f}, b[3] = {to[0], to[1], 0.0f};
        if (stage->GetFallDepthAt(a) > 0.0f || stage->GetFallDepthAt(b) > 0.0f) return false;
        Actor* doors[32];
        int count = 0;
        return stage->IsLineWalkable(from, to, doors, &count, 32, radius - 0.5f, z);
    }
};

const int kLockedDoor = 11;  // the interaction type "locked_door"

bool KeyTrue(const Actor* actor, const char* name) {
    return actor->key_values && actor->key_values->GetBoolean(name, false);
}

// The enemy generators of the stage that send waves without a device switching them on: of the
// enemies' group, starting by themselves and allowed at least one spawn.
int SelfStartingGenerators(Stage* stage) {
    int count = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!actor || !actor->type) continue;
        const ActorAI* ai = actor->parameters.ai;
        const FriendGroup* group = actor->parameters.friend_group.group;
        if (!ai || ai->name != "EnemyGenerator" || !group || group->id != "ENEMIES") continue;
        const KeyValueStore* keys = actor->key_values;
        if (keys && (!keys->GetBoolean("start_automatically", true) ||
                     DeviceParameters::ReadInteger(keys, "max_spawns_total", 20) < 1))
            continue;
        ++count;
    }
    return count;
}

// What the devices of the stage (terminals, relays, watchdogs, bombs) act on.
std::set<StageObject*> ObjectsDevicesReach(Stage* stage) {
    std::set<StageObject*> out;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        if (!actor || !actor->key_values) continue;
        for (int k = 0; k < actor->key_values->GetCount(); ++k) {
            const KeyValue* value = actor->key_values->GetAt(k);
            if (!value || value->GetType() != KEY_VALUE_STAGE_OBJECT_REFERENCE) continue;
            if (StageObject* target = static_cast<const KeyValueStageObjectReference*>(value)->Get())
                out.insert(target);
        }
    }
    return out;
}

// The doors a device holds open that would open for anyone anyway: a door without a lock opens as
// the hero walks up, so the device would gate nothing.
std::vector<std::string> DoorsADeviceOpensInVain(Stage* stage) {
    const std::set<StageObject*> reached = ObjectsDevicesReach(stage);
    std::vector<std::string> out;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const ActorAI* ai = actor ? actor->parameters.ai : nullptr;
        if (ai && ai->name == "Door" && ActorAIDoor::LockColour(actor) == 0 && reached.count(actor))
            out.push_back(std::string("a device opens '") + actor->id.Get() + "', which has no lock");
    }
    return out;
}

// The lootables the looter medal counts: boxes and hacker boxes.
int LooterBoxes(Stage* stage) {
    int count = 0;
    for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
        Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
        const ActorAI* ai = actor ? actor->parameters.ai : nullptr;
        if (!ai || ai->name != "Lootable") continue;
        const CindervaleActorAttributesData* a = CindervaleActorAttributesData::Of(actor);
        if (actor->type->name == ActorAILootable::kHackerBox || (a && a->interaction_type == ActorAILootable::kBox))
            ++count;
    }
    return count;
}

class CampaignStages : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        graphics_.reset(new RecordingGraphics());
        // The stages' particle effects stay cached, with their pictures, after this test.
        graphics_->AnswerLastingPictures();
        RegisterOnlyTheGamesPrototypes();
        // The tile types of the shipped values file (this file system lists no folders).
        DMDatabase* tiles = DataManager::GetDatabase("ground-tiles/ground-tiles.xml");
        ASSERT_NE(tiles, nullptr);
        const DMArray* values = tiles->GetArrayByIndex(0);
        for (int i = 0; values && i < values->GetSize(); ++i)
            GroundTileType::Add(values->GetNodeByIndex(i)->id, nullptr, values->GetNodeByIndex(i));
        DataManager::ReleaseDatabase(tiles);
        ASSERT_GE(GroundTileType::GetCount(), 4) << "the ground tile types did not load";
    }
    void TearDown() override {
        GroundTileType::FreeAll();
        if (stage) {
            delete stage->pathfinder;
            stage->pathfinder = nullptr;
        }
        ActorWorld::TearDown();
        WeaponType::DeleteAll();
        ActorRenderer::DeleteAll();
        ActorPropRenderer::DeleteAll();
        MirefallowCore::ResetForTests();
        graphics_.reset();
    }

    // The places the hero must reach on the loaded stage, each with a name for the report.
    struct Goal {
        std::string what;
        float at[2];
    };
    std::vector<Goal> Goals(int* targets) {
        std::vector<Goal> goals;
        *targets = 0;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (!actor) continue;
            const char* kind = KeyTrue(actor, "elimination_target")          ? "target"
                               : KeyTrue(actor, "can_be_rescued")            ? "hostage"
                               : KeyTrue(actor, "is_mission_hack_target")    ? "hack target"
                               : KeyTrue(actor, "is_mission_collect_target") ? "collect goal"
                               : KeyTrue(actor, "is_mission_defuse_target")  ? "bomb"
                                                                             : nullptr;
            if (!kind) continue;
            ++*targets;
            float p[3];
            actor->GetWorldPosition(p);
            goals.push_back(Goal{std::string(kind) + " '" + actor->id.Get() + "'", {p[0], p[1]}});
        }
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER); ++i) {
            StageObject* marker = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i);
            if (!marker) continue;
            const char* kind = strcmp(marker->id.Get(), "mission_exit") == 0      ? "exit"
                               : strcmp(marker->id.Get(), "jump_to_mission") == 0 ? "secret way"
                                                                                  : nullptr;
            if (!kind) continue;
            goals.push_back(Goal{kind, {marker->transform.node.position[0], marker->transform.node.position[1]}});
        }
        return goals;
    }
    std::vector<StageObject*> Markers(const char* id) {
        std::vector<StageObject*> out;
        for (int i = 0; i < stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER); ++i) {
            StageObject* marker = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, i);
            if (marker && strcmp(marker->id.Get(), id) == 0) out.push_back(marker);
        }
        return out;
    }
    // The recording graphics names no picture, so the cells the stage's base tile covers get no
    // type on loading; they get the base tile's type here, as the game's graphics gives it them.
    void CoverWithBaseTile() {
        if (stage->background_base_tile_name.IsEmpty()) return;
        GroundTileType* base = GroundTileType::Get(stage->background_base_tile_name.Get());
        ASSERT_NE(base, nullptr) << stage->background_base_tile_name.Get();
        for (int i = 0; i < stage->width * stage->height; ++i)
            if (!stage->cells[i].tile.tile) stage->cells[i].tile.tile = base;
    }
    // The goals no path reaches from some entry point, one line each.
    std::vector<std::string> Unreachable() {
        CoverWithBaseTile();
        delete stage->pathfinder;
        stage->pathfinder = new Pathfinding::Pathfinder();
        walk_.reset(new HeroWalk(stage));
        stage->pathfinder->SetEdgeValidator(walk_.get());
        stage->pathfinder->Build(stage);
        // The hero's collision cylinder is 20 across each way.
        const int sizeClass = GetPathfindingSizeClass(20.0f);
        int targets = 0;
        std::vector<std::string> out;
        for (StageObject* entry : Markers("entry_point")) {
            const float from[2] = {entry->transform.node.position[0], entry->transform.node.position[1]};
            for (const Goal& goal : Goals(&targets)) {
                nArray<float> points;
                stage->pathfinder->FindPath(from, goal.at, sizeClass, 100000, true, &points);
                float near[2];
                stage->pathfinder->GetNearestNodePosition(from, sizeClass, near);
                float there[2];
                stage->pathfinder->GetNearestNodePosition(goal.at, sizeClass, there);
                const bool same = std::fabs(near[0] - there[0]) < 1.0f && std::fabs(near[1] - there[1]) < 1.0f;
                if (points.Count() == 0 && !same) out.push_back(goal.what + " cannot be reached from the entry point");
            }
        }
        return out;
    }

    std::unique_ptr<RecordingGraphics> graphics_;
    std::unique_ptr<HeroWalk> walk_;
};

// A stage of 12 x 8 cells: the entry in the west, a target and the exit in the east, a wall line
// down the middle (x 360) with the given character at its door place (y 240): '#' a wall, 'D' a
// sliding door, '.' a gap. MORE is added to the actors.
std::string SplitStage(char door, const std::string& more = "") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        " <node id=\"cells_width\" value=\"12\" />\n <node id=\"cells_height\" value=\"8\" />\n</array>\n"
        "<array id=\"markers\">\n <node id=\"entry_point\" ref_number=\"1\" x=\"120\" y=\"240\" radius=\"60\" />\n"
        " <node id=\"mission_exit\" ref_number=\"2\" x=\"600\" y=\"300\" radius=\"150\" />\n</array>\n<array "
        "id=\"cells\">\n";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            text += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                    "\" bm=\"ground-tiles/ground-concrete.png\" />\n";
    text += "</array>\n<array id=\"actors\">\n";
    int ref = 10;
    for (int y = 0; y <= 480; y += 60) {
        std::string type = "actors/wall-concrete.xml";
        std::string angle = " angle_z=\"90\"";
        if (y == 240 && door == '.') continue;
        if (y == 240 && door == 'D') type = "actors/door-sliding.xml";
        text += " <node ref_number=\"" + std::to_string(ref++) + "\" type=\"" + type + "\" x=\"360\" y=\"" +
                std::to_string(y) + "\"" + angle + " />\n";
    }
    text += " <node id=\"boss\" ref_number=\"" + std::to_string(ref++) +
            "\" type=\"actors/soldier.xml\" x=\"540\" y=\"120\" key_BOOLEAN_elimination_target=\"true\" />\n";
    text += more;
    text += "</array>\n</root>\n";
    return text;
}

// The walk finds a walled-off target and exit, and passes a gap or a door.
TEST_F(CampaignStages, TheWalkFindsGoalsThatAWallCutsOff) {
    const struct {
        char door;
        size_t unreachable;
    } rows[] = {{'#', 2}, {'.', 0}, {'D', 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "middle '" << row.door << "'");
        Write("stages/split.xml", SplitStage(row.door));
        ASSERT_TRUE(stage->Load("stages/split.xml"));
        const std::vector<std::string> lost = Unreachable();
        EXPECT_EQ(lost.size(), row.unreachable) << testing::PrintToString(lost);
    }
}

// A survive objective holds only with waves: a generator of enemies that starts by itself. One that
// waits for a device or is spent from the start does not count, nor does anything else.
TEST_F(CampaignStages, ASurviveMissionNeedsAGeneratorThatStartsByItself) {
    const std::string hatch =
        " <node ref_number=\"90\" type=\"actors/wall-hatch.xml\" x=\"600\" y=\"60\" angle_z=\"90\" ";
    const struct {
        const char* what;
        std::string actors;
        int generators;
    } rows[] = {
        {"no generator", "", 0},
        {"a hatch sending soldiers", hatch + "key_STRING_actor_to_spawn=\"actors/soldier.xml\" />\n", 1},
        {"a hatch a device starts", hatch + "key_BOOLEAN_start_automatically=\"false\" />\n", 0},
        {"a spent hatch", hatch + "key_INTEGER_max_spawns_total=\"0\" />\n", 0},
        {"a spawn vent", " <node ref_number=\"91\" type=\"actors/spawn-vent.xml\" x=\"600\" y=\"420\" />\n", 1},
        {"a crate", " <node ref_number=\"92\" type=\"actors/crate-wood.xml\" x=\"600\" y=\"420\" />\n", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Write("stages/waves.xml", SplitStage('.', row.actors));
        ASSERT_TRUE(stage->Load("stages/waves.xml"));
        EXPECT_EQ(SelfStartingGenerators(stage), row.generators);
    }
}

TEST_F(CampaignStages, EveryOfferedMissionLoadsCleanlyHoldsItsGoalsAndEveryGoalCanBeReached) {
    const std::vector<CatalogueMission> missions = OfferedMissions();
    ASSERT_GE(missions.size(), 6u) << "the campaign's missions were not found";
    const std::set<std::string> secrets = CatalogueSecrets();
    std::set<std::string> secret_ways;
    for (const CatalogueMission& mission : missions) {
        SCOPED_TRACE(mission.map + " " + mission.stage);
        luatest::LogMark();
        ASSERT_TRUE(stage->Load(mission.stage.c_str()));
        // Nothing of the mission's data goes unknown or unread. (This world stands in for the world
        // renderer and particles, which report once each, and its recording graphics name no
        // picture, so the stage's base tile reads as ''; the outside check sees the whole game.)
        const std::regex data(
            "'[^']*(\\.xml|\\.png|\\.wav|\\.mft|\\.model|\\.anim|sfx/[^']*)'|Unknown [a-zA-Z ]+ '[^']");
        for (const std::string& line : luatest::LogSince()) {
            if (line.find("WARNING") == std::string::npos && line.find("ERROR") == std::string::npos &&
                line.find("Unknown") == std::string::npos)
                continue;
            EXPECT_FALSE(std::regex_search(line, data)) << line;
        }
        const std::vector<StageObject*> entries = Markers("entry_point"), exits = Markers("mission_exit");
        ASSERT_GE(entries.size(), 1u);
        ASSERT_GE(exits.size(), 1u);
        // The exit is a walk away: no mission ends where it starts.
        for (StageObject* entry : entries) {
            for (StageObject* exit : exits) {
                const float dx = entry->transform.node.position[0] - exit->transform.node.position[0];
                const float dy = entry->transform.node.position[1] - exit->transform.node.position[1];
                EXPECT_GT(std::sqrt(dx * dx + dy * dy),
                          static_cast<StageMarker*>(exit)->radius + static_cast<StageMarker*>(entry)->radius + 120.0f);
            }
        }
        // Enemies as the mission rules count them: friend-or-foe, not static, of the enemies' group,
        // turrets aside.
        int targets = 0, enemies = 0;
        Goals(&targets);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (!actor || !actor->type || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) ||
                (actor->flags & ACTOR_FLAG_STATIC))
                continue;
            const FriendGroup* group = actor->parameters.friend_group.group;
            const ActorAI* ai = actor->parameters.ai;
            if (group && group->id == "ENEMIES" && !(ai && ai->name == "AutoTurret")) ++enemies;
        }
        // Every mission has enemies to fight; one whose objective names targets has them.
        EXPECT_GE(enemies, 3);
        const std::string& goal = mission.objective;
        if (goal == "ELIMINATE_TARGETS" || goal == "HACK_TARGETS" || goal == "COLLECT_TARGETS" || goal == "SAVIOR" ||
            goal.compare(0, 17, "DEFUSE_X_SECONDS=") == 0) {
            EXPECT_GE(targets, 1) << goal;
        }
        // A mission won by holding out has waves to hold out against (and its exit is a walk away).
        if (goal.compare(0, 18, "SURVIVE_X_SECONDS=") == 0) {
            EXPECT_GE(SelfStartingGenerators(stage), 1) << goal << ": no enemy generator starts by itself";
        }
        // A looter medal with nothing to loot would be earned by standing still.
        if (mission.medals.find("LOOTER") != std::string::npos) {
            EXPECT_GE(LooterBoxes(stage), 1) << "LOOTER";
        }
        const std::vector<std::string> vain = DoorsADeviceOpensInVain(stage);
        EXPECT_TRUE(vain.empty()) << testing::PrintToString(vain);
        // A secret way leads into a secret mission, never back into its own stage.
        for (StageObject* way : Markers("jump_to_mission")) {
            const std::string target = way->key_values ? way->key_values->GetString("target", "") : "";
            EXPECT_EQ(secrets.count(target), 1u) << "a secret way leads to '" << target << "'";
            EXPECT_NE(target, mission.stage);
            secret_ways.insert(target);
        }
        const std::vector<std::string> lost = Unreachable();
        EXPECT_TRUE(lost.empty()) << testing::PrintToString(lost);
    }
    for (const CatalogueMission& mission : missions) {
        if (mission.map != "SECRETS") continue;
        EXPECT_EQ(secret_ways.count(mission.stage), 1u)
            << "no offered mission holds a secret way into " << mission.stage;
    }
}

// What the hero must use to win is usable when the stage starts: a hack or defuse target still
// offers its interaction (a device that links to nothing stops offering one), and a door locked by a
// keycard colour, unless a device holds it open, is a locked door the hero can use (the use with the
// keycard opens it; a door of no interaction is never the hero's use target).
TEST_F(CampaignStages, EveryTargetDeviceAndKeycardDoorCanBeUsedOnceTheStageStarts) {
    int devices = 0, doors = 0;
    for (const CatalogueMission& mission : OfferedMissions()) {
        SCOPED_TRACE(mission.map + " " + mission.stage);
        ASSERT_TRUE(stage->Load(mission.stage.c_str()));
        // A locked gate a device holds open is the device's to open, not the hero's.
        const std::set<StageObject*> reached = ObjectsDevicesReach(stage);
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            const CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
            if (!actor || !attributes) continue;
            const std::string name = std::string(actor->type->name.Get()) + " '" + actor->id.Get() + "'";
            if ((actor->flags & ACTOR_FLAG_DOOR) && attributes->color != 0 && !reached.count(actor)) {
                ++doors;
                EXPECT_EQ(attributes->interaction_type, kLockedDoor) << name << " cannot be used";
            }
            if (!KeyTrue(actor, "is_mission_hack_target") && !KeyTrue(actor, "is_mission_defuse_target")) continue;
            ++devices;
            ASSERT_NE(actor->parameters.ai, nullptr) << name;
            actor->parameters.ai->OnGameStart(actor);
            EXPECT_NE(attributes->interaction_type, INTERACTION_NONE) << name << " offers no interaction";
        }
    }
    EXPECT_GE(devices, 1) << "no offered mission has a device to hack or defuse";
    EXPECT_GE(doors, 1) << "no offered mission has a keycard door";
}

// Hidden secret stages too: every marker and actor stands on the stage, so the exit and the targets
// can be reached at all (an exit placed past the stage's edge left a mission no one could win).
TEST_F(CampaignStages, EveryCatalogueStageKeepsItsMarkersAndActorsOnTheStage) {
    int stages = 0;
    for (const CatalogueMission& mission : OfferedMissions(true)) {
        SCOPED_TRACE(mission.map + " " + mission.stage);
        ASSERT_TRUE(stage->Load(mission.stage.c_str()));
        ++stages;
        const float wide = (float)(stage->width * stage->cell_size), high = (float)(stage->height * stage->cell_size);
        for (int32_t kind : {(int32_t)STAGE_OBJECT_MARKER, (int32_t)STAGE_OBJECT_ACTOR}) {
            for (int i = 0; i < stage->GetNumberOfObjectsOfKind(kind); ++i) {
                StageObject* object = stage->GetObjectOfKind(kind, i);
                if (!object) continue;
                const float* at = object->transform.node.position;
                EXPECT_TRUE(at[0] >= 0 && at[0] <= wide && at[1] >= 0 && at[1] <= high)
                    << "'" << object->id.Get() << "' at (" << at[0] << ", " << at[1] << ") off a " << wide << " x "
                    << high << " stage";
            }
        }
    }
    EXPECT_GT(stages, (int)OfferedMissions().size()) << "no hidden stage was read";
}

// The campaign uses what the game offers: every behaviour the game registers stands on some stage of
// the catalogue (the tutorial and hidden sketches too), but those no stage places by hand: the base
// and the hero's own, projectiles and blasts fired by weapons and abilities, what mines, abilities,
// the loot manager and other behaviours spawn, and the framework's stock follower ("Simple"): it
// steers after its owner, which only a spawn hands an actor, and no behaviour of the game spawns
// one (placed on a stage it would stand still, a follower of nobody).
TEST_F(CampaignStages, EveryBehaviourTheGameRegistersStandsOnACatalogueStage) {
    const std::set<std::string> spawned = {"Null",
                                           "Bullet",
                                           "CVBullet",
                                           "ConvertEnemyBullet",
                                           "Player",
                                           "AutoPlayer",
                                           "Grenade",
                                           "StunGrenade",
                                           "FlameGrenade",
                                           "GasGrenade",
                                           "LauncherGrenade",
                                           "ExplosiveBolt",
                                           "ConvertDart",
                                           "Missile",
                                           "HeatSeekingMissile",
                                           "PlasmaBall",
                                           "LightningBolt",
                                           "Explosion",
                                           "Collectible",
                                           "Shrapnel",
                                           "AirShip",
                                           "ShooterMineShooter",
                                           "CompanionDrone",
                                           "Simple"};
    std::set<std::string> placed;
    for (const CatalogueMission& mission : OfferedMissions(true)) {
        ASSERT_TRUE(stage->Load(mission.stage.c_str())) << mission.stage;
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (actor && actor->parameters.ai) placed.insert(actor->parameters.ai->name.Get());
        }
    }
    ASSERT_GT(ActorAI::GetCount(), 30);
    for (int i = 0; i < ActorAI::GetCount(); ++i) {
        const std::string name = ActorAI::GetAt(i)->name.Get();
        if (spawned.count(name)) continue;
        EXPECT_EQ(placed.count(name), 1u) << "no catalogue stage places a '" << name << "'";
    }
}

// A collect or hack target that stray fire could destroy would leave its goal never completed and
// never failed (the rules keep such a goal achievable): the mission could only be quit. Every one
// is of an indestructible type, and a hit leaves it whole.
TEST_F(CampaignStages, NothingTheHeroMustCollectOrHackCanBeDestroyed) {
    int targets = 0;
    for (const CatalogueMission& mission : OfferedMissions()) {
        SCOPED_TRACE(mission.map + " " + mission.stage);
        ASSERT_TRUE(stage->Load(mission.stage.c_str()));
        for (int i = 0; i < stage->GetNumberOfActors(); ++i) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(i));
            if (!actor || !actor->type) continue;
            if (!KeyTrue(actor, "is_mission_collect_target") && !KeyTrue(actor, "is_mission_hack_target")) continue;
            ++targets;
            const std::string name = std::string(actor->type->name.Get()) + " '" + actor->id.Get() + "'";
            EXPECT_TRUE(actor->flags & ACTOR_FLAG_INDESTRUCTIBLE) << name << " can be destroyed";
            const float before = actor->hitPoints;
            stage->DealDamage(nullptr, actor, 0, 1000.0f);
            EXPECT_EQ(actor->hitPoints, before) << name << " took the hit";
        }
    }
    EXPECT_GE(targets, 1) << "no offered mission has a target to collect or hack";
}

}  // namespace
