#include "data/DataReport.h"

#include <stdarg.h>
#include <stdio.h>

#include "data/DataBase.h"

namespace {
vq_data_report_hook_t g_hook = nullptr;
}

vq_data_report_hook_t VQ_Data_SetReportHook(vq_data_report_hook_t hook) {
  vq_data_report_hook_t old = g_hook;
  g_hook = hook;
  return old;
}

void VQI_DataReport(int level, const char* fmt, ...) {
  char text[4096];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  if (g_hook) g_hook(level, 0, text);
  VQ_Popup(level, "%s", text);
}

void VQI_DataPrint(const char* fmt, ...) {
  char text[4096];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  if (g_hook) g_hook(0, 1, text);
  VQ_Print("%s", text);
}
