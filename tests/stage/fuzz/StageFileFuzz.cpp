// Fuzz target for stage files: whatever text is read, the stage it gives is written, read again and
// written again, and the two written texts must be equal.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "core/TextBuffer.h"
#include "stage/Stage.h"
#include "stage/StageObjectPools.h"

namespace {

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetVerbosity(0);
    StageObjectPools::Init();
    Stage::Construct();
}

std::string Write(Stage* stage) {
    std::unique_ptr<TextBuffer> text(stage->WriteXmlToMemory());
    return std::string(text->data, text->length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    Stage* stage = Stage::Get();
    stage->write_puids = size > 0 && (data[0] & 1);
    if (!stage->LoadFromXmlText((const char*)data, size)) return 0;
    std::string first = Write(stage);
    if (!stage->LoadFromXmlText(first.data(), first.size())) abort();
    std::string second = Write(stage);
    if (first != second) abort();
    return 0;
}
