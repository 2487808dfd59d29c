#include "data/EngineDataManager.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/vq_api.h"
#include "data/DMDatabaseFile.inl"
#include "data/DMTemplates.inl"
#include "data/DataReport.h"

template class DMNodeT<EngineDMConfig>;
template class DMArrayT<EngineDMConfig>;
template class DMDatabaseT<EngineDMConfig>;
template class DataManagerT<EngineDMConfig>;

namespace {
std::atomic<vq_extension_call_t> g_extensionCall{nullptr};
}

void EngineDataManager::SetExtensionCall(vq_extension_call_t call) { g_extensionCall.store(call); }

vq_extension_call_t EngineDataManager::GetExtensionCall() { return g_extensionCall.load(); }

EngineDMDatabase::~EngineDMDatabase() { free(loadError_); }

void EngineDMDatabase::SetLoadError(const char* text) {
    free(loadError_);
    loadError_ = text ? strdup(text) : nullptr;
}

int EngineDMDatabase::LoadXMLWithRetry(const char* path) {
    for (;;) {
        char reports[2048];
        reports[0] = 0;
        vq_data_report_collector_t collector = {reports, sizeof(reports), 0, 0};
        vq_data_report_collector_t* previous = VQ_Data_SetReportCollector(&collector);
        int loaded = 0;
        {
            EngineXMLReader reader(1, 0);
            loaded = reader.OpenFile(path) && ParseXML(&reader);
        }
        VQ_Data_SetReportCollector(previous);
        if (loaded) {
            SetLoadError(nullptr);
            return 1;
        }
        if (reports[0]) {
            SetLoadError(reports);
        } else {
            char text[1024];
            snprintf(text, sizeof(text), "Failed to load XML file '%s'.", path ? path : "");
            SetLoadError(text);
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
