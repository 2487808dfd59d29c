// Descriptions from arbitrary bytes through the tool in memory: refused with a message, or a model
// (and its clips) that the engine reads back from both forms without anything to report or clean.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../../render/fuzz/RenderFuzzSupport.h"
#include "ModelTool.h"
#include "data/DataManager.h"
#include "render/Skeleton.h"

namespace {

// Number of lines the console has counted so far, read under its lock. The fuzz target takes it as
// a mark, and EngineComplained then looks only at later lines.
int ConsoleLines() {
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    const int n = (int)console->line_counter;
    console->Unlock();
    return n;
}

// A line since `from` that says the engine had to change or refuse something.
bool EngineComplained(int from) {
    // Matched as case-sensitive pieces of a line, so a change to the wording of an engine message
    // has to be repeated here or the message goes unnoticed.
    static const char* const kComplaints[] = {"can be optimized", "Combined weights", "out of bounds",     "too short",
                                              "out of range",     "doesn't match",    "Failed to read",    "Unexpected",
                                              "corrupted",        "is missing",       "has not got unique"};
    bool found = false;
    VQConsole* console = VQI_GetConsole();
    console->Lock();
    for (int i = 0; i < console->HistoryCount(); ++i) {
        const ConsoleLine* line = console->HistoryLine(i);
        // Skips empty history entries and those numbered up to the mark, which may stem from
        // earlier inputs in the same process.
        if (!line || !line->text || (int)line->line_number <= from) continue;
        for (const char* c : kComplaints) found = found || strstr(line->text, c) != nullptr;
    }
    console->Unlock();
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = RenderFuzzRoot();
    VQI_SetDeveloperMode(true);
    vqmodel::BuiltModel built;
    vqmodel::Error error;
    if (!vqmodel::BuildFromSource((const char*)data, size, root + "/source.xml", &built, &error)) {
        // Refusing the input is a valid outcome, but only with a message.
        if (error.message.empty()) abort();
        return 0;
    }
    // Taken after the tool has accepted the input and before the engine's first read, so that the
    // final check covers both models and the clips.
    const int start = ConsoleLines();
    const std::string xml = vqmodel::WriteModelXml(built);
    DMDatabase database;
    if (!database.LoadFromMemory(xml.data(), xml.size())) abort();
    Model fromXml;
    fromXml.name = "models/fuzz.xml";
    // The XML is handed over already parsed; the path serves as a name here, and no such file is
    // written.
    if (!fromXml.LoadFromDatabase("models/fuzz.xml", &database)) abort();
    const std::vector<uint8_t> container = vqmodel::WriteModelContainer(built);
    Model fromContainer;
    if (!fromContainer.LoadFromContainer(RenderFuzzFile("fuzz.model", container.data(), container.size()))) abort();
    RenderFuzzCheckModel(fromContainer);
    // The two forms describe one built model, so a difference in any of these counts means that
    // one of the readers dropped or merged something.
    if (fromXml.GetVertexCount() != fromContainer.GetVertexCount() ||
        fromXml.GetTriangleCount() != fromContainer.GetTriangleCount() ||
        fromXml.GetVertexWeightCount() != fromContainer.GetVertexWeightCount())
        abort();
    for (const vqmodel::Clip& clip : built.clips) {
        const std::vector<uint8_t> anim = vqmodel::WriteAnimContainer(built, clip, true);
        SkeletonAnimation animation;
        if (!animation.LoadFromContainer(RenderFuzzFile("fuzz.anim", anim.data(), anim.size()))) abort();
        if ((int)animation.frames.size() != clip.frames) abort();
    }
    if (EngineComplained(start)) abort();
    return 0;
}
