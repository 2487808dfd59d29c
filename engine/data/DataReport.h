#pragma once
// Messages of the XML readers and the data managers. Each text is formatted here once and then
// handed to the log as data (never as a format). A hook lets tests and tools see every message.
#include <stddef.h>

// level 1 warning reports go to VQ_Popup; prints (isPrint = 1) go to VQ_Print.
typedef void (*vq_data_report_hook_t)(int level, int isPrint, const char* text);

// Sets the hook (null removes it); returns the previous one.
vq_data_report_hook_t VQ_Data_SetReportHook(vq_data_report_hook_t hook);

// While a collector is set, the calling thread's reports are also kept in its text, one line each
// (held to `size` bytes, always terminated): a loader can then tell its own caller why a file
// failed. The caller starts it with length 0. Returns the thread's previous collector; null stops
// collecting.
typedef struct vq_data_report_collector_t {
    char* text;
    size_t size;
    size_t length;
    int quiet;  // 1: the reports go to the collector alone (the caller reports once, in its own words)
} vq_data_report_collector_t;
vq_data_report_collector_t* VQ_Data_SetReportCollector(vq_data_report_collector_t* collector);

void VQI_DataReport(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void VQI_DataPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
