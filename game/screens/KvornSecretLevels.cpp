/*
 * Shows the row of secret levels and lights up newly found ones while it is drawn. OnUpdate only
 * runs two clocks, settle_time and then reveal_timer; RevealStep, called from the drawing of the
 * "Secrets" component, spends the reveal clock and writes the acknowledgement to the profile. A
 * new collectible restarts both clocks, so reveals wait until its presentation is over. The
 * profile is saved on leaving, and "OK" either returns to the metagame below or starts it.
 */
#include "screens/KvornSecretLevels.h"

#include <string.h>

#include "data/DataManager.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/Timeline.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaStateAccess.h"
#include "missions/MetaText.h"
#include "screens/ExtraScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/components/UIComp.h"

namespace {
const char kCategory[] = "SECRETS";
const char kIcon[] = "kvorn/minimap-icons/icon-exit.png";
}  // namespace

const float KvornSecretLevels::kSettleSeconds = 0.4f;
const float KvornSecretLevels::kRevealSeconds = 0.35f;

KvornSecretLevels::KvornSecretLevels() { SetName("KvornSecretLevels"); }

bool KvornSecretLevels::OnLoad() {
    LoadUI("ui/KvornSecretLevels.lua");
    return true;
}

void KvornSecretLevels::OnDraw(float) { DrawComps(); }

// Reads the array on each call. Nodes without an id are skipped, so a secret's number on the board
// is its place among the returned keys, not its node index.
std::vector<std::string> KvornSecretLevels::SecretKeys() {
    std::vector<std::string> keys;
    DMDatabase* missions = DataManager::GetDatabase(MetaText::DataPath("kvorn/missions.xml").c_str());
    DMArray* secrets = missions ? missions->GetArray("SECRETS") : nullptr;
    for (int i = 0; secrets && i < secrets->GetNumberOfNodes(); ++i) {
        DMNode* node = secrets->GetNodeByIndex(i);
        if (node && node->id) keys.push_back(node->id);
    }
    return keys;
}

float KvornSecretLevels::IconCentreX(int index, int count, float width, float step) {
    // Centres the whole row on the component: with 3 icons, width 300 and step 50, the first
    // centre is 150 + (0.5 - 1.5) * 50 = 100, followed by 150 and 200.
    return width * 0.5f + (0.5f - (float)count * 0.5f) * step + (float)index * step;
}

void KvornSecretLevels::OnEnter() {
    settle_time = 0.0f;
    reveal_timer = 0.0f;
    // With the metagame below, its music is left alone; the track starts only when the board
    // stands without it.
    if (!ProgramCalls::IsScreenInStack("KvornMetagame"))
        ExtraScreens::PlayMusic("music/mission-failed/Countdown_To_Doom");
}

void KvornSecretLevels::OnLeave() { ProfileManager::SaveAllProfiles(); }

void KvornSecretLevels::OnUpdate(float dt) {
    if (KvornGame::Get().collectibles.HasNewFound()) {
        KvornGame::Get().collectibles.ShowNextNewCollectible();
        settle_time = 0.0f;
        reveal_timer = 0.0f;
    }
    // Neither clock runs while another screen is on top, so no secret lights up unseen behind it.
    if (strcmp(ProgramCalls::TopScreenName(), GetName()) != 0 || dt <= 0.0f) return;
    settle_time += dt;
    // The frame that passes the settle time already counts towards the first reveal.
    if (settle_time > kSettleSeconds) reveal_timer += dt;
}

// Setting the timer back to 0 makes the test fail for the rest of the loop, so one call reveals at
// most one secret and the next waits for the timer to fill again. The "ack" mark in the profile
// keeps a secret from being revealed a second time.
void KvornSecretLevels::RevealStep(const std::vector<std::string>& keys, std::vector<bool>* grey) {
    if (grey) grey->assign(keys.size(), true);
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* key = keys[i].c_str();
        const bool found = MetaProfile::GetTruth(kCategory, key, "found");
        const bool acknowledged = MetaProfile::GetTruth(kCategory, key, "ack");
        if (found && acknowledged) {
            if (grey) (*grey)[i] = false;
        } else if (found && reveal_timer > kRevealSeconds) {
            // Shown white from the next frame on.
            reveal_timer = 0.0f;
            KvornGame::PlayMetagameSound("sfx/secret-level-found");
            MetaProfile::Set(kCategory, key, "ack", "1");
        }
    }
}

void KvornSecretLevels::OnDrawComp(UIComp* component) {
    if (!component || strcmp(component->name.Get(), "Secrets") != 0) return;
    const std::vector<std::string> keys = SecretKeys();
    if (keys.empty()) return;
    std::vector<bool> grey;
    // Runs before the bitmap check, so reveals go on even when the icon could not be loaded.
    RevealStep(keys, &grey);
    // A failed load leaves the pointer null and is tried again at the next draw.
    if (!icon_) icon_ = VQ_Graphics_LoadBitmap(kIcon, VQ_CACHE_FULL_DATA);
    vq_bitmap_t* icon = icon_;
    if (!icon) return;
    Metagame::BeginCompDraw(component);
    const float alpha = component->GetAbsoluteAlpha();
    VQ_Graphics_SetAlpha(&alpha);
    const float step = (float)icon->width + 5.0f;
    const float y = component->unscaled_height * 0.5f, number_y = y + (float)icon->height;
    const float angle = 0.0f, scale = 1.0f, dim = 0.2f, full = 1.0f;
    const int32_t centre = VQ_ALIGN_CENTER;
    vq_font_t* font = Metagame::UIFont();
    for (size_t i = 0; i < keys.size(); ++i) {
        float x = IconCentreX((int)i, (int)keys.size(), component->unscaled_width, step);
        // The drawing calls take pointers, so both shades are locals that live through the loop;
        // 0.2 in all three channels gives the grey.
        const float* c = grey[i] ? &dim : &full;
        VQ_Graphics_SetColor(c, c, c);
        VQ_Graphics_DrawBitmapRS(icon, &x, &y, &angle, &scale);
        if (font) {
            float tx = x, ty = number_y;
            VQ_Graphics_SetTextAlign(&centre);
            VQ_Graphics_DrawText(font, &tx, &ty, "%d", (int)i + 1);
        }
    }
    Metagame::EndCompDraw();
}

bool KvornSecretLevels::OnClick(UIComp* component, int) {
    if (!component || strcmp(component->name.Get(), "OK") != 0) return true;
    // Popping is enough when the metagame is already below; otherwise there is nothing to go back
    // to, and it is started as an event.
    if (ProgramCalls::IsScreenInStack("KvornMetagame"))
        ScreenManager::PopScreen(this, true);
    else
        Timeline::StartEvent("KvornMetagame", false, 0, true);
    return true;
}
