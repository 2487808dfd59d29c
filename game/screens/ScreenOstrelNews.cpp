/*
 * Shows one fetched news picture and takes the user to its link or back out. OnEnter takes the
 * item, works out the scale that fits the picture to the news area and restarts the time. Animate
 * then computes the whole pose from that time, so it can be called at any moment without building
 * up error. OnClick either opens the link or closes the screen, and the reported flag keeps
 * "skipped" from being sent after a link was opened.
 */
#include "screens/ScreenOstrelNews.h"

#include <string.h>

#include <algorithm>

#include "core/Log.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/GraphicsTypes.h"
#include "screens/GameScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"
#include "ui/components/UICompImage.h"

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Expects 0 to 1, hence the clamping at the callers; it is flat at both ends and gives 0.5 at 0.5.
float Smooth(float x) { return x * x * (3 - 2 * x); }
const float kTurn = 1.1623892968085046f;  // 66.6 degrees

}  // namespace

ScreenOstrelNews::ScreenOstrelNews() { SetName("OstrelNews"); }

bool ScreenOstrelNews::OnLoad() {
    if (GameScreens::Services()->HasProductFeature("NEWS")) LoadUI("ui/fw/ostrel-news.lua");
    return true;
}

void ScreenOstrelNews::OnDraw(float) {
    DrawComps();
    const float one = 1;
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_SetColor(&one, &one, &one);
    VQ_Graphics_SetBlend(VQ_BLEND_NORMAL);
}

void ScreenOstrelNews::OnEnter() {
    item = NewsFetcher::Get().TakeItemForScreen();
    UIComp* image = GetComp("NewsImage");
    if (item.valid && item.picture) {
        if (image && image->kind == UICOMP_IMAGE) {
            UICompImage* picture = static_cast<UICompImage*>(image);
            picture->SetBitmap(item.picture);
            // The last visit's animation left its own scale, so it is reset and the layout
            // refreshed before the size is measured.
            picture->scale = 1;
            picture->RefreshLayout();
            const NewsFetcher& news = NewsFetcher::Get();
            float w = picture->width > 0 ? picture->width : 1;
            float h = picture->height > 0 ? picture->height : 1;
            // The smaller ratio lets the whole picture fit: 640x480 in an area of 1280x720 gives
            // min(2, 1.5) = 1.5. Sizes of zero or less were replaced by 1 above, which avoids
            // dividing by zero.
            fit = std::min((float)news.AreaWidth() / w, (float)news.AreaHeight() / h);
        }
        ScreenManager::SetCompText(GetComp("Close"), "%s", item.skip_text.c_str());
        // The image keeps a reference of its own: the fetcher's goes.
        VQ_Graphics_ReleaseBitmap(item.picture);
    } else {
        if (item.picture) VQ_Graphics_ReleaseBitmap(item.picture);
        item = NewsItem();
    }
    // Both branches have released the taken reference, so the pointer is cleared to prevent later
    // use.
    item.picture = nullptr;
    reported = false;
    time = 0;
    // Applies the starting pose at once, so the final pose of an earlier visit is not drawn first.
    Animate();
}

void ScreenOstrelNews::OnUpdate(float dt) {
    time += dt;
    Animate();
}

void ScreenOstrelNews::Animate() {
    const float t = time;
    UIComp* image = GetComp("NewsImage");
    if (image) {
        if (t < 1.25f) {
            // s and w fall together from 1 to 0 over the first second. At 0.5 s both are 0.5,
            // giving offsets of 0.5 and -0.3, half the turn and 1.5 times the fit.
            const float s = 1 - Smooth(Clamp01(t));
            const float w = Smooth(Clamp01(1 - t));
            image->position_offset[0] = s;
            image->position_offset[1] = 0.1f - 0.8f * s;
            image->angle[2] = w * kTurn;
            image->scale = fit * (1 + w);
        } else {
            // Stays 0 until 1.4 s and reaches 1 at 1.9 s. At the change of branch the offset is
            // still 0.1 and the scale still fit, so nothing jumps; the end is centred at 0.9 of
            // the fit.
            const float p = Clamp01(2 * t - 2.8f);
            image->position_offset[0] = 0;
            image->position_offset[1] = 0.1f * Smooth(1 - p);
            image->angle[2] = 0;
            image->scale = fit * (1 - 0.1f * Smooth(p));
        }
        image->alpha = trans;
    }
    if (UIComp* close = GetComp("Close")) {
        close->fading = t < 1.95f;
        // Holds the fade key at 0 for the first second, whatever value an earlier visit left.
        if (t < 1) close->fading_akey = 0;
    }
}

bool ScreenOstrelNews::OnClick(UIComp* comp, int) {
    if (!comp) return true;
    const char* name = comp->name.Get();
    if (strcmp(name, "NewsImage") == 0) {
        // Links shorter than three characters count as none, so the click does nothing.
        if (item.valid && item.link.size() >= 3) {
            // The host's allow-list: web and mail links only; any other link is as none.
            if (!Metagame::IsOpenableLink(item.link.c_str())) {
                VQ_Log(1, "Ostrel News: link '%s' refused.",
                       NewsFetcher::Escaped(item.link.data(), item.link.size()).c_str());
                return true;
            }
            GameScreens::Services()->CallExtension("OpenURL", item.link.c_str());
            reported = true;
            ScreenManager::PopScreen(this, true);
        }
    } else if (strcmp(name, "Close") == 0) {
        if (!reported) NewsFetcher::Get().ReportEvent("skipped");
        reported = true;
        ScreenManager::PopScreen(this, true);
    }
    return true;
}
