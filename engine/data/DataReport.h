#pragma once
// Messages of the XML readers and the data managers. Each text is formatted here once and then
// handed to the log as data (never as a format). A hook lets tests and tools see every message.

// level 1 warning reports go to VQ_Popup; prints (isPrint = 1) go to VQ_Print.
typedef void (*vq_data_report_hook_t)(int level, int isPrint, const char* text);

// Sets the hook (null removes it); returns the previous one.
vq_data_report_hook_t VQ_Data_SetReportHook(vq_data_report_hook_t hook);

void VQI_DataReport(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void VQI_DataPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
