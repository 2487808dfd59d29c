// vqstage's stage-file commands:
//   load FILE          load the stage, start the game and print what it holds
//   save FILE OUT      load the stage and save it to OUT
//   roundtrip FILE     load, write, read the text back and write again: the two texts must be equal
#include "VqStageFiles.h"

#include <stdio.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actors/ActorType.h"
#include "core/TextBuffer.h"
#include "filesystem/FileSystemSetup.h"
#include "stage/Stage.h"

namespace {

std::string Text(Stage* stage) {
    std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
    return std::string(text->data, text->length);
}

void Summary(Stage* stage) {
    printf("stage %dx%d markers %d sound_sources %d lights %d emitters %d surfaces %d decals %d actors %d\n",
           stage->width, stage->height, stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_MARKER),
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
        // A host path is saved through "user://", rooted at its folder.
        std::string target = out;
        if (out.find("://") == std::string::npos) {
            std::filesystem::path host = std::filesystem::absolute(out);
            vq_folder_roots_t roots;
            roots.user.Set(host.parent_path().c_str());
            VQFileSystem::InitializeUserPaths(&roots);
            target = "user://" + host.filename().string();
        }
        if (!stage->Save(target.c_str())) {
            fprintf(stderr, "vqstage: could not save %s\n", out.c_str());
            result = 1;
        }
    } else {
        Summary(stage);
        std::string first = Text(stage);
        if (!stage->LoadFromXmlText(first.data(), first.size())) {
            fprintf(stderr, "vqstage: the written text does not read back\n");
            result = 1;
        } else {
            std::string second = Text(stage);
            size_t at = 0;
            while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
            if (first == second) {
                printf("roundtrip %s: the two saves are identical (%zu bytes)\n", file.c_str(), first.size());
            } else {
                printf("roundtrip %s: the saves differ at byte %zu\n", file.c_str(), at);
                result = 1;
            }
        }
    }
    Stage::Destroy();
    return result;
}
