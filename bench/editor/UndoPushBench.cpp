// The stage editor's undo push (the stage written whole and compared with the state on top, then
// kept) at 300, 2,000 and 10,000 objects, against the floor any whole-stage snapshot pays: the
// stage writer's text and one memcmp with the previous text. Each iteration moves one object, so
// every push records a new state. Goals: at most 1.2x the floor; 5, 30 and 150 ms a push.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <deque>
#include <string>

#include "../../tests/editor/EditorTestSupport.h"
#include "actors/ActorAI.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "ai/BehaviourAIs.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "stage/StageObject.h"

namespace {

// The editor's test world (the game's data, the recording renderer, one stage, the editor screen).
class World : public EditorTest {
public:
    using EditorTest::editor;
    using EditorTest::SetUp;
    using EditorTest::stage;
    void TestBody() override {}
};

World& Shared() {
    static World* world = [] {
        World* made = new World();
        made->SetUp();
        // The shipped crate's AI and renderers, as the game registers them.
        ActorAI::RegisterBuiltIns();
        RegisterSceneryAIs();
        ActorRenderer::RegisterBuiltIns();
        ActorRenderer::RegisterGameRenderers();
        ActorPropRenderer::RegisterBuiltIns();
        ActorType::InstallResourceHooks();
        VQI_SetVerbosity(3);
        return made;
    }();
    return *world;
}

// A 100 x 100 stage of 60 read from text, holding `count` objects: of every 20, 17 wooden crates,
// two lights and a marker (the object pools allow 12,288 actors, 1,024 lights and 512 markers).
Stage* StageOf(int count) {
    World& world = Shared();
    Stage* stage = world.stage;
    std::string markers, lights, actors;
    for (int i = 0; i < count; ++i) {
        const std::string at =
            "x=\"" + std::to_string(30 + (i % 190) * 30) + "\" y=\"" + std::to_string(30 + (i / 190) * 30) + "\"";
        const std::string ref = " ref_number=\"" + std::to_string(i + 1) + "\" ";
        if (i % 20 == 8)
            markers += " <node" + ref + at + " radius=\"60\" />\n";
        else if (i % 20 == 9 || i % 20 == 19)
            lights += " <node type=\"POINT\"" + ref + at + " z=\"-150\" radius=\"300.00\" />\n";
        else
            actors += " <node" + ref + "type=\"actors/crate-wood.xml\" " + at + " />\n";
    }
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        " <node id=\"cells_width\" value=\"100\" />\n <node id=\"cells_height\" value=\"100\" />\n"
        "</array>\n<array id=\"markers\">\n" +
        markers + "</array>\n<array id=\"lights\">\n" + lights + "</array>\n<array id=\"actors\">\n" + actors +
        "</array>\n</root>\n";
    if (!stage->LoadFromXmlText(text.data(), text.size())) fprintf(stderr, "the stage text was refused\n");
    world.editor->UndoStack().Clear();
    if (stage->GetNumberOfStageObjects() != count)
        fprintf(stderr, "the stage holds %d objects, not %d\n", stage->GetNumberOfStageObjects(), count);
    return stage;
}

// One object moved back and forth: each state differs from the one before.
void Move(Stage* stage, int64_t step) {
    StageObject* object = stage->GetObjectOfKind(STAGE_OBJECT_MARKER, 0);
    object->transform.node.position[0] = (step & 1) ? 45.0f : 30.0f;
}

void BM_PushUndo(benchmark::State& state) {
    Stage* stage = StageOf((int)state.range(0));
    ScreenStageEditor* editor = Shared().editor;
    const uint32_t pushes = editor->UndoStack().PushCount();
    int64_t step = 0;
    for (auto _ : state) {
        Move(stage, ++step);
        editor->PushUndo();
    }
    if ((int64_t)(editor->UndoStack().PushCount() - pushes) < state.iterations())
        state.SkipWithError("a push recorded nothing");
    editor->UndoStack().Clear();
}
BENCHMARK(BM_PushUndo)->Arg(300)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteAndCompare(benchmark::State& state) {
    Stage* stage = StageOf((int)state.range(0));
    TextBuffer* previous = stage->WriteXmlToMemory();
    int64_t step = 0;
    for (auto _ : state) {
        Move(stage, ++step);
        TextBuffer* text = stage->WriteXmlToMemory();
        const int32_t length = text->length < previous->length ? text->length : previous->length;
        benchmark::DoNotOptimize(memcmp(text->data, previous->data, (size_t)length));
        delete previous;
        previous = text;
    }
    state.counters["snapshot_kib"] = previous->length / 1024.0;
    state.counters["objects"] = stage->GetNumberOfStageObjects();
    delete previous;
}
BENCHMARK(BM_WriteAndCompare)->Arg(300)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor with the stack's memory: the last 30 texts kept alive, the oldest freed.
void BM_WriteAndCompareKeeping30(benchmark::State& state) {
    Stage* stage = StageOf((int)state.range(0));
    std::deque<TextBuffer*> kept;
    kept.push_back(stage->WriteXmlToMemory());
    int64_t step = 0;
    for (auto _ : state) {
        Move(stage, ++step);
        TextBuffer* text = stage->WriteXmlToMemory();
        const TextBuffer* previous = kept.back();
        const int32_t length = text->length < previous->length ? text->length : previous->length;
        benchmark::DoNotOptimize(memcmp(text->data, previous->data, (size_t)length));
        kept.push_back(text);
        if (kept.size() > 30) {
            delete kept.front();
            kept.pop_front();
        }
    }
    for (TextBuffer* text : kept) delete text;
}
BENCHMARK(BM_WriteAndCompareKeeping30)->Arg(300)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
