#include "core/Features.h"

#include <stdlib.h>
#include <string.h>

static char* g_featureTexts[VQ_FEATURES_TEXT_COUNT];

static bool IsSeparator(char c)
{
    return c == ' ' || c == ',' || c == ';';
}

int VQI_TextHasToken(const char* text, const char* token)
{
    if (!text || !token || !*token)
        return 0;
    const size_t n = strlen(token);
    for (const char* hit = strstr(text, token); hit; hit = strstr(hit + 1, token)) {
        const bool startOk = hit == text || IsSeparator(hit[-1]);
        const char after = hit[n];
        const bool endOk = after == '\0' || IsSeparator(after);
        if (startOk && endOk)
            return 1;
    }
    return 0;
}

int VQI_HasFeature(const char* token)
{
    if (!token || !*token)
        return 0;
    // Search order: program level, variant level, command line.
    static const int order[] = {VQ_FEATURES_PROGRAM, VQ_FEATURES_VARIANT, VQ_FEATURES_COMMAND_LINE};
    for (int which : order) {
        if (VQI_TextHasToken(g_featureTexts[which], token))
            return 1;
    }
    return 0;
}

int VQ_HasFeature(const char* token)
{
    return VQI_HasFeature(token);
}

void VQI_SetFeatureText(int which, const char* text)
{
    if (which < 0 || which >= VQ_FEATURES_TEXT_COUNT)
        return;
    char* copy = nullptr;
    if (text) {
        size_t n = strlen(text);
        copy = (char*)malloc(n + 1);
        if (copy)
            memcpy(copy, text, n + 1);
    }
    free(g_featureTexts[which]);
    g_featureTexts[which] = copy;
}

const char* VQI_GetFeatureText(int which)
{
    if (which < 0 || which >= VQ_FEATURES_TEXT_COUNT)
        return nullptr;
    return g_featureTexts[which];
}

void VQI_ClearFeatureTexts(void)
{
    for (int i = 0; i < VQ_FEATURES_TEXT_COUNT; ++i)
        VQI_SetFeatureText(i, nullptr);
}
