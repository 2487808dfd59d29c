#pragma once
// Small records shared by the core services and every library.
#include <cstdint>

// A byte buffer made and freed only by the core operations (VQ_CreateByteBuffer, ...).
struct vq_buffer_t {
    uint8_t* data;       // heap block of capacity bytes, or null
    uint32_t reserved0;  // always 0
    uint32_t length;     // bytes in use
    uint32_t capacity;   // bytes allocated
    uint32_t reserved1;  // always 0
};

// Heap texts and their count; everything is owned by the list (VQ_FreeStringList).
struct vq_string_list_t {
    char** items;
    int32_t count;
};

struct vq_datetime_t {
    uint16_t year;
    uint8_t month;  // 1..12
    uint8_t day;    // day of the month
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t zero;
    int32_t day_of_week;  // 0 = Sunday
    int32_t day_of_year;  // 0 = 1 January
};
static_assert(sizeof(vq_datetime_t) == 16, "vq_datetime_t is 16 bytes");

struct vq_frame_statistics_t {
    uint32_t counts[4];
};

struct vq_platform_info_t {
    const char* cpu;
    const char* gpu;
    const char* platform;
    const char* os;
    const char* renderer;
    int32_t device_value0;
    int32_t device_value1;
    int32_t performance;
};

struct vq_float2_t {
    float x;
    float y;
};
