#include "data/DataReport.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

#include "data/DataBase.h"

namespace {
std::atomic<vq_data_report_hook_t> g_hook{nullptr};
thread_local vq_data_report_collector_t* t_collector = nullptr;

void Collect(const char* text) {
    vq_data_report_collector_t* collector = t_collector;
    if (!collector || !collector->text || collector->length + 1 >= collector->size) return;
    size_t room = collector->size - 1 - collector->length;
    int written =
        snprintf(collector->text + collector->length, room + 1, "%s%s", collector->length > 0 ? "\n" : "", text);
    if (written > 0) collector->length += (size_t)written < room ? (size_t)written : room;
}
}  // namespace

vq_data_report_hook_t VQ_Data_SetReportHook(vq_data_report_hook_t hook) { return g_hook.exchange(hook); }

vq_data_report_collector_t* VQ_Data_SetReportCollector(vq_data_report_collector_t* collector) {
    vq_data_report_collector_t* previous = t_collector;
    t_collector = collector;
    return previous;
}

void VQI_DataReport(int level, const char* fmt, ...) {
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (vq_data_report_hook_t hook = g_hook.load()) hook(level, 0, text);
    Collect(text);
    if (!t_collector || !t_collector->quiet) VQ_Popup(level, "%s", text);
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
