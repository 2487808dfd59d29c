// vqstage's stage-file commands:
//   load FILE          load the stage, start the game and print what it holds
//   save FILE OUT      load the stage and save it to OUT
//   roundtrip FILE     load, write, read the text back and write again: the two texts must be equal
#include "VqStageFiles.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <memory>
#include <string>

#include <utility>
#include <vector>

#include "actors/ActorType.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "data/XMLTextEscape.h"
#include "filesystem/VirtualPath.h"
#include "stage/GroundTile.h"
#include "stage/Stage.h"
#include "stage/WorldServices.h"

namespace {

// The game's own listener writes the array "KVORN" (a user stage's mission texts) after the
// stage's "info"; the tool runs without the game, so it keeps that array as it read it and writes
// it back in the game's layout: a stage saved by the tool loses nothing the editor wrote.
class StageFileKeeper : public MirefallowListener {
public:
    void ReadStageInfo(Stage*, DMDatabase* database) override {
        nodes_.clear();
        const DMArray* array = database ? database->GetArray("KVORN") : nullptr;
        kept_ = array != nullptr;
        for (int i = 0; array && i < array->GetSize(); ++i) {
            const DMNode* node = array->GetNodeByIndex(i);
            Node kept;
            kept.id = node->id ? node->id : "";
            for (int k = 0; k < node->GetNumberOfValues(); ++k) {
                const DMValue& pair = node->pairs[k];
                if (pair.key && strcmp(pair.key, "id") != 0)
                    kept.pairs.emplace_back(pair.key, pair.value ? pair.value : "");
            }
            nodes_.push_back(kept);
        }
    }
    void WriteStageInfo(Stage*, TextBuffer* text) override {
        if (!kept_ || !text) return;
        FormatAppend(text, "<array id=\"KVORN\">\n");
        for (const Node& node : nodes_) {
            FormatAppend(text, " <node id=\"");
            XML_AppendEscapedValue(text, node.id.c_str(), VQ_XML_ESCAPE_GAME);
            FormatAppend(text, "\"\n");
            for (const auto& pair : node.pairs) {
                FormatAppend(text, "  ");
                XML_AppendEscapedValue(text, pair.first.c_str(), VQ_XML_ESCAPE_GAME);
                FormatAppend(text, "=\"");
                XML_AppendEscapedValue(text, pair.second.c_str(), VQ_XML_ESCAPE_GAME);
                FormatAppend(text, "\"\n");
            }
            FormatAppend(text, " />\n");
        }
        FormatAppend(text, "</array>\n\n");
    }

private:
    struct Node {
        std::string id;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    bool kept_ = false;
    std::vector<Node> nodes_;
};

std::string Text(Stage* stage) {
    std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
    return std::string(text->data, text->length);
}

// Cells whose ground tile is one of the loaded tile types.
int TiledCells(Stage* stage) {
    int count = 0;
    for (int i = 0; i < stage->width * stage->height; ++i) count += stage->cells[i].tile.tile != nullptr;
    return count;
}

void Summary(Stage* stage) {
    printf(
        "stage %dx%d tiled_cells %d markers %d sound_sources %d lights %d emitters %d surfaces %d decals %d actors "
        "%d\n",
        stage->width, stage->height, TiledCells(stage), stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER),
        stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SOUND_SOURCE), stage->lights.Count(),
        stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_PARTICLE_EMITTER),
        stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE),
        stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_GROUND_DECAL), stage->GetNumberOfActors());
}

void Mix(uint64_t* hash, const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        *hash ^= bytes[i];
        *hash *= 1099511628211ull;
    }
}

}  // namespace

uint64_t HashStage(Stage* stage) {
    uint64_t hash = 14695981039346656037ull;
    Mix(&hash, &stage->width, sizeof stage->width);
    Mix(&hash, &stage->height, sizeof stage->height);
    for (int i = 0; i < stage->width * stage->height; ++i) {
        const StageCellTile& cell = stage->cells[i].tile;
        // By name: the same tile types loaded again hash alike. A cell without a tile shows the
        // background tile with a random turn and shade, which are not the stage's.
        const char* name = cell.tile ? cell.tile->name.Get() : "";
        Mix(&hash, name, strlen(name) + 1);
        if (!cell.tile) continue;
        // As the file keeps them (two decimals), so that a stage and its saved text hash alike.
        const float kept[5] = {cell.angle * 57.29578f, cell.scale, cell.colour[0], cell.colour[1], cell.colour[2]};
        for (float value : kept) {
            char text[kFixedTextSize];
            Mix(&hash, text, (size_t)FormatFixed(text, value, 2));
        }
    }
    for (int i = 0; i < stage->GetNumberOfStageObjects(); ++i) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        if (!object) continue;
        Mix(&hash, &object->kind, sizeof object->kind);
        Mix(&hash, &object->reference_number, sizeof object->reference_number);
        Mix(&hash, object->transform.node.position, sizeof object->transform.node.position);
        if (object->kind == STAGE_OBJECT_ACTOR) {
            Actor* actor = static_cast<Actor*>(object);
            // Whether an actor came from a file (PERMAMENT) is bookkeeping, not what the stage holds:
            // a stage built by script hashes like its file.
            uint32_t flags = actor->flags & ~(uint32_t)ACTOR_FLAG_PERMAMENT;
            Mix(&hash, &flags, sizeof flags);
            Mix(&hash, &actor->hitPoints, sizeof actor->hitPoints);
        }
    }
    return hash;
}

int RunStageFileCommand(const std::string& command, const std::string& file, const std::string& out) {
    ActorType::InstallResourceHooks();
    static StageFileKeeper keeper;
    MirefallowListener* listener = g_mirefallow_listener;
    if (!listener) g_mirefallow_listener = &keeper;
    Stage::Construct();
    Stage* stage = Stage::Get();
    int result = 0;
    if (!stage->Load(file.c_str())) {
        fprintf(stderr, "vqstage: %s did not load\n", file.c_str());
        result = 1;
    } else if (command == "load") {
        stage->StartGame();
        Summary(stage);
        printf("hash %016llx\n", (unsigned long long)HashStage(stage));
    } else if (command == "save") {
        // A host path is saved through "user://" rooted at its folder, which stays the user's:
        // nothing is made or cleared in it but the file itself.
        std::string target = out;
        if (out.find("://") == std::string::npos) {
            std::filesystem::path host = std::filesystem::absolute(out);
            SetBaseFolder(PATH_USER, host.parent_path().c_str());
            target = "user://" + host.filename().string();
        }
        if (!stage->Save(target.c_str())) {
            fprintf(stderr, "vqstage: could not save %s\n", out.c_str());
            result = 1;
        }
    } else {
        Summary(stage);
        uint64_t loaded = HashStage(stage);
        std::string first = Text(stage);
        if (!stage->LoadFromXmlText(first.data(), first.size())) {
            fprintf(stderr, "vqstage: the written text does not read back\n");
            result = 1;
        } else {
            std::string second = Text(stage);
            size_t at = 0;
            while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
            uint64_t reloaded = HashStage(stage);
            if (reloaded != loaded) {
                printf("roundtrip %s: the stage read back differs (hash %016llx, read back %016llx)\n", file.c_str(),
                       (unsigned long long)loaded, (unsigned long long)reloaded);
                result = 1;
            } else if (first == second) {
                printf("roundtrip %s: the two saves are identical (%zu bytes)\n", file.c_str(), first.size());
            } else {
                printf("roundtrip %s: the saves differ at byte %zu\n", file.c_str(), at);
                result = 1;
            }
        }
    }
    Stage::Destroy();
    if (g_mirefallow_listener == &keeper) g_mirefallow_listener = listener;
    return result;
}
