#pragma once
// ScreenOstrelNews ("OstrelNews"): the full-screen news item. It takes the news fetcher's item as it
// is entered, animates the picture in, opens the item's link (allow-listed) on a click on the
// picture, and reports "skipped" once on "Close". Every input event is swallowed. Main thread.
#include "framework/NewsFetcher.h"
#include "ui/Screen.h"

class ScreenOstrelNews : public Screen {
public:
    ScreenOstrelNews();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnClick(UIComp* comp, int) override;
    bool OnInput(const vq_event_t*) override { return true; }

    // The animation at the screen's time.
    void Animate();

    NewsItem item;  // the copy taken on entering (its picture belongs to "NewsImage")
    bool reported = false;
    float fit = 1;
    float time = 0;
};
