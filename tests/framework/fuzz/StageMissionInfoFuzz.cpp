// A stage text's "info" and "KVORN" arrays from the input through ReadStageKeyValues and
// ReadStageInfo; the mission texts taken are written with WriteStageInfo and read back from that
// text: the second read gives the same eight texts, and the fog colour is always finite.
//
// Input: the bytes of a stage file text (the game's XML reader).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "../../script/LuaTestSupport.h"
#include "../FrameworkTestSupport.h"
#include "core/EngineFlags.h"
#include "core/TextBuffer.h"
#include "data/DataManager.h"
#include "framework/MissionDetails.h"
#include "stage/WorldServices.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    char folder[] = "/tmp/vqmissionfuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    fwtest::StartIn(folder);
    atexit([] { fwtest::Finish(); });
    VQI_SetVerbosity(3);  // the reports of broken input would fill the console
}

bool Same(MissionDetails& a, MissionDetails& b) {
    for (int i = 0; i < 4; ++i)
        if (!(*a.Medal(i) == *b.Medal(i))) return false;
    return a.name == b.name && a.desc == b.desc && a.location == b.location &&
           a.main_objective_name == b.main_objective_name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    DMDatabase first;
    if (!first.LoadFromMemory(data, size)) return 0;
    StageMissionInfo = MissionDetails();
    ReadStageKeyValues(nullptr, &first);
    for (float c : FogColor)
        if (!std::isfinite(c)) abort();
    ReadStageInfo(nullptr, &first);
    MissionDetails taken = StageMissionInfo;

    TextBuffer text;
    FormatAppend(&text, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    WriteStageInfo(nullptr, &text);
    FormatAppend(&text, "</root>\n");
    DMDatabase second;
    if (!second.LoadFromMemory(text.data, (size_t)text.length)) abort();
    StageMissionInfo.name.Set("changed");
    ReadStageInfo(nullptr, &second);
    if (!Same(StageMissionInfo, taken)) abort();
    return 0;
}
