/*
 * Works out how an unlock message looks at a given age and paints it. Draw turns the age into fade
 * and slide through Phase and into icon size through IconScale, then issues band, icon and text in
 * that order, so that later ones lie on top.
 */
#include "framework/AchievementNotification.h"

#include <math.h>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"

namespace {

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

float Smooth(float a) { return a * a * (3 - 2 * a); }

}  // namespace

// The fade-in slope is 1/0.35: at t = 0.175, a is 0.5 and u is -0.5. The fade-out starts from a =
// 1 at 2.15 and has a down to about 0.14 at kDuration.
void AchievementNotification::Phase(float t, float* a, float* u) {
    if (t < 0.35f) {
        *a = Clamp01(2.857143f * t);
        *u = Smooth(*a) - 1;
    } else if (t <= 2.15f) {
        *a = 1;
        *u = 0;
    } else {
        *a = Clamp01(4.071429f - 1.4285715f * t);
        *u = 1 - Smooth(*a);
    }
}

// The sine bump runs from t = 0.35 to about 1.02 and peaks near 0.68, where a scale of 1 becomes
// 1.2.
float AchievementNotification::IconScale(float t, float scale) {
    return scale + 0.2f * sinf(3.14159265f * Clamp01(1.5f * t - 0.525f));
}

void AchievementNotification::Draw(float x, float y, int width, int height, float scale, vq_font_t* font) const {
    const vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g || !icon || !font) return;
    float a = 0, u = 0;
    Phase(time, &a, &u);
    if (g->SetBlend) g->SetBlend(1);
    const float cx = x + (float)(width / 2);
    const float cy = y + 0.9f * (float)height;
    const float sx = cx + u * (float)width;
    const int iw = icon->width, ih = icon->height;
    float band = (float)ih * 0.8f * scale;
    // An icon without height would give no band; twice the scaled text height is used instead.
    if (band == 0 && g->GetTextHeight) band = 2 * scale * g->GetTextHeight(font, "TEST");

    const float black = 0, white = 1;
    const float bandAlpha = a * 0.6f;
    const float bandY = cy - band / 2, bandW = (float)width;
    if (g->SetColor) g->SetColor(&black, &black, &black);
    if (g->SetAlpha) g->SetAlpha(&bandAlpha);
    if (g->DrawRect) g->DrawRect(&x, &bandY, &bandW, &band);

    if (g->SetColor) g->SetColor(&white, &white, &white);
    if (g->SetAlpha) g->SetAlpha(&a);
    const float tw = g->GetTextWidth ? g->GetTextWidth(font, "%s", text.c_str()) : 0;
    // With a 64 by 64 icon, text 100 wide and scale 1, ix is sx + 32 - 87 = sx - 55, and tx below
    // is sx + 9.
    float ix = sx + (float)(iw / 2) - 0.5f * scale * (tw + 10 + (float)iw);
    float iy = cy;
    const float zero = 0, k = IconScale(time, scale);
    if (g->DrawBitmapRS) g->DrawBitmapRS(icon, &ix, &iy, &zero, &k);

    const int32_t align = 4;  // left, centred vertically
    if (g->SetTextAlign) g->SetTextAlign(&align);
    if (g->SetTextTransform) g->SetTextTransform(&scale, &scale, &zero);
    if (g->SetTextboxWidth) g->SetTextboxWidth(&zero);
    float tx = ix + scale * (0.5f * (float)ih + (float)(iw / 2));
    float ty = cy;
    if (g->DrawText) g->DrawText(font, &tx, &ty, "%s", text.c_str());
    const float one = 1;
    // Undone so that text drawn later does not inherit this scale.
    if (g->SetTextTransform) g->SetTextTransform(&one, &one, &zero);
}
