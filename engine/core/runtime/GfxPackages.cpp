// Choosing the gfx package whose art height is nearest the screen's.
#include "core/runtime/Startup.h"

#include "core/Log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int32_t VQI_PickGfxPackage(const char* list, int32_t baseHeight, int32_t referenceHeight, int32_t screenHeight,
                           char* chosen, uint32_t chosenSize) {
    struct Candidate {
        int32_t height;
        char name[128];
    };
    enum { kMaxCandidates = 32 };
    Candidate candidates[kMaxCandidates + 1];
    int count = 0;
    candidates[count].height = baseHeight != 0 ? baseHeight : referenceHeight;
    candidates[count].name[0] = 0;
    count++;
    if (chosen && chosenSize) chosen[0] = 0;

    const char* cursor = list ? list : "";
    while (*cursor) {
        const char* end = strchr(cursor, ',');
        size_t length = end ? (size_t)(end - cursor) : strlen(cursor);
        char name[128];
        if (length >= sizeof(name)) length = sizeof(name) - 1;
        memcpy(name, cursor, length);
        name[length] = 0;
        cursor += end ? (end - cursor) + 1 : strlen(cursor);
        if (!name[0]) continue;

        const char* gfx = strstr(name, "-gfx");
        const char* dash = strrchr(name, '-');
        long height = 0;
        if (gfx)
            height = strtol(gfx + 4, nullptr, 10);
        else if (dash)
            height = strtol(dash + 1, nullptr, 10);
        if (!dash || height <= 0) {
            VQ_Popup(1,
                     "Gfx package name '%s' is invalid. Gfx packages must be named '*-gfxX.pak', where 'X' is an "
                     "integer specifying a resolution.",
                     name);
            continue;
        }
        if (count > kMaxCandidates) continue;
        candidates[count].height = (int32_t)height;
        memcpy(candidates[count].name, name, length + 1);
        count++;
    }
    // Stable sort of the packages by height, the base entry staying first.
    for (int i = 2; i < count; i++) {
        Candidate c = candidates[i];
        int j = i - 1;
        while (j >= 1 && candidates[j].height > c.height) {
            candidates[j + 1] = candidates[j];
            j--;
        }
        candidates[j + 1] = c;
    }
    if (count < 2) return candidates[0].height;
    int best = 0;
    long best_distance = labs((long)candidates[0].height - screenHeight);
    for (int i = 1; i < count; i++) {
        long distance = labs((long)candidates[i].height - screenHeight);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    if (chosen && chosenSize) snprintf(chosen, chosenSize, "%s", candidates[best].name);
    return candidates[best].height;
}
