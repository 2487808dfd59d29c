#pragma once
// ScreenKvornCollectibles ("ui/KvornCollectibles.lua"): one tile per collectible of the catalogue.
// A found collectible shows its picture and name and opens "KvornCollectibleInfo"; one not yet
// found shows the lock and "???" and answers a click with its hint. The layout may hold more tiles
// than the catalogue has collectibles; the rest are hidden. Main thread.
#include <string>

#include "ui/Screen.h"

class ScreenKvornCollectibles : public Screen {
public:
    ScreenKvornCollectibles();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnEnter() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    void UpdateCollectibleVisibility();

    // What a tile shows: the picture (the collectible's or the lock) at its scale and the label.
    struct TileLook {
        std::string bitmap;
        float scale = 1.0f;
        std::string label;
    };
    // False for a component that is no tile of a catalogue entry.
    bool LookOf(const UIComp* component, TileLook* look) const;
    // The catalogue index a tile's name stands for: "Collectible_" and digits only, inside the
    // catalogue; -1 for anything else ("Collectible_x", "Collectible_-1", past the end).
    static int TileIndex(const char* name);

    // The layout (tests load the shipped one from their own data folder).
    std::string layout_file = "ui/KvornCollectibles.lua";
};
