#include "data/DataReport.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "data/DataBase.h"

namespace {
std::atomic<vq_data_report_hook_t> g_hook{nullptr};
}

vq_data_report_hook_t VQ_Data_SetReportHook(vq_data_report_hook_t hook) { return g_hook.exchange(hook); }

void VQI_DataReport(int level, const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (vq_data_report_hook_t hook = g_hook.load()) hook(level, 0, text);
    VQ_Popup(level, "%s", text);
}

void VQI_DataPrint(const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (vq_data_report_hook_t hook = g_hook.load()) hook(0, 1, text);
    VQ_Print("%s", text);
}
