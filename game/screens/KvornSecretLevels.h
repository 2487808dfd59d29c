#pragma once
// KvornSecretLevels ("ui/KvornSecretLevels.lua"): the board of secret levels, one numbered exit
// icon per node of the array SECRETS of "kvorn/missions.xml", grey until the profile's SECRETS
// category holds it found. Secrets found since the board last showed them light up one by one
// (0.35 s apart, after the board was on top for 0.4 s) with a sound, and are acknowledged. New
// collectible finds are presented over the board first. "OK" goes back to the metagame. Main thread.
#include <string>
#include <vector>

#include "ui/Screen.h"

class KvornSecretLevels : public Screen {
public:
    KvornSecretLevels();

    bool OnLoad() override;
    void OnDraw(float) override;
    void OnDrawComp(UIComp* component) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction(int) override {}
    bool OnClick(UIComp* component, int) override;
    bool OnScreenMessage(Screen*, const char*, const char*) override { return true; }

    // The secrets' keys in file order (empty without the array).
    static std::vector<std::string> SecretKeys();
    // The centre x of icon i of n in a component w wide, icons step apart.
    static float IconCentreX(int index, int count, float width, float step);
    // The reveal of one frame's drawing: the first found, unacknowledged secret is acknowledged
    // (with its sound) once the reveal timer passed 0.35 s. The colours of the icons go to
    // grey (per secret, true = grey) when given.
    void RevealStep(const std::vector<std::string>& keys, std::vector<bool>* grey);

    static const float kSettleSeconds;
    static const float kRevealSeconds;

    float settle_time = 0.0f;
    float reveal_timer = 0.0f;

private:
    struct vq_bitmap_t* icon_ = nullptr;  // taken once, kept for the run
};
