#pragma once
// KvornCollectibleInfo ("ui/KvornCollectibleInfo.lua"): the dialog presenting one collectible of
// the catalogue, set by the message "ItemId". Its first showing counts as the find (statistic
// event, analytics, speech, the "COLLECTIBLES" achievement for the last one); its checkbox
// switches the collectible's effect, its button opens what the collectible grants; leaving
// acknowledges the collectible and saves. Main thread.
#include <string>

#include "ui/Screen.h"

class KvornCollectibleInfo : public Screen {
public:
    KvornCollectibleInfo();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override;
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen* sender, const char* key, const char* value) override;

    void Close();

    std::string item_id;
};
