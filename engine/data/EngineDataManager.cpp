#include "data/EngineDataManager.h"

#include <stdio.h>
#include <string.h>

#include "core/vq_api.h"
#include "data/DMDatabaseFile.inl"
#include "data/DMTemplates.inl"

template class DMNodeT<EngineDMConfig>;
template class DMArrayT<EngineDMConfig>;
template class DMDatabaseT<EngineDMConfig>;
template class DataManagerT<EngineDMConfig>;

namespace {
std::atomic<vq_extension_call_t> g_extensionCall{nullptr};
}

void EngineDataManager::SetExtensionCall(vq_extension_call_t call) { g_extensionCall.store(call); }

vq_extension_call_t EngineDataManager::GetExtensionCall() { return g_extensionCall.load(); }

int EngineDMDatabase::LoadXMLWithRetry(const char* path) {
    for (;;) {
        {
            EngineXMLReader reader(1, 0);
            if (reader.OpenFile(path) && ParseXML(&reader)) return 1;
        }
        vq_extension_call_t call = g_extensionCall.load();
        if (!call && vq) call = vq->CallExtension;  // the service table's, once the engine runs
        if (!call) return 0;
        char question[1024];
        snprintf(question, sizeof(question), "CANCEL_TRY_CONTINUE,Failed to load XML file '%s'.", path);
        const char* answer = call("ShowPopup", question);
        if (!answer || strcmp(answer, "TRY_AGAIN") != 0) return 0;
    }
}
