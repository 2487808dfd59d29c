/*
 * Runs one tutorial step at a time: SetTutorial applies a step's effects and records it in the
 * active profile, Update fades its bubble, Draw paints it and OnComponentClicked decides whether a
 * click goes through. The step's id in current_ is the shared state; an empty id means no step,
 * and the step's attributes are read from the database again on demand. A click on the pointed
 * component acknowledges the step and starts the fade-out, and Update clears the id once the
 * bubble is gone. Load has to come first, since without the tutorials database no step is found.
 */
#include "screens/TutorialManager.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core/Log.h"
#include "data/DataManager.h"
#include "framework/GameRulesCalls.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "graphics/Bitmaps.h"
#include "graphics/GraphicsService.h"
#include "graphics/Text.h"
#include "missions/KvornGame.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/MetagameServices.h"
#include "stage/GameInterfaces.h"
#include "ui/Localization.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/components/NinePatch.h"

namespace {

const char* const kCategory = "TUTORIALS";
const char* const kRequireClicking = "REQUIRE_CLICKING_POINTED_COMPONENT";
const float kTwoPi = 6.2831855f;

// NaN fails both comparisons and comes back unchanged, so callers have to keep it out.
float Clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }

// Falls back to the key itself when there is no translation, and to an empty string for a null
// key.
std::string Localized(const char* key) {
    const char* text = key ? LocalizationManager::LocalizeKey(key) : nullptr;
    return text ? text : (key ? key : "");
}

// The loading screens' tips come from here once the manager has loaded.
const char* TipSource() {
    // Static so that the returned pointer stays valid after the call; the next call overwrites the
    // text.
    static std::string tip;
    tip = TutorialManager::Get().GetRandomTip();
    return tip.empty() ? nullptr : tip.c_str();
}

}  // namespace

TutorialManager& TutorialManager::Get() {
    static TutorialManager manager;
    return manager;
}

void TutorialManager::Load() {
    tutorials_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/tutorials.xml").c_str());
    tips_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/tips.xml").c_str());
    current_.clear();
    hiding_ = false;
    clicking_required_ = false;
    alpha_ = 0.0f;
    // Localised once here, so a change of language reaches the popup title only with the next
    // Load.
    popup_title_ = Localized("Tutorial");
    TutorialTips::SetSource(TipSource);
}

void TutorialManager::InstallInMissions() {
    KvornGame::SetTutorialsLoader([] { TutorialManager::Get().Load(); });
}

DMDatabase* TutorialManager::Tips() {
    // Lets the slogans be read before Load has run.
    if (!tips_) tips_ = DataManager::GetDatabase(MetaText::DataPath("kvorn/tips.xml").c_str());
    return tips_;
}

DMNode* TutorialManager::StepNode(const char* step) const {
    if (!tutorials_ || !step || !*step) return nullptr;
    DMArray* steps = tutorials_->GetArrayByIndex(0);
    return steps ? steps->GetNode(step) : nullptr;
}

void TutorialManager::SetTutorial(const char* step, Screen* screen) {
    if (AIPlayerManager::IsEnabled()) return;
    VQ_Log(0, "Setting tutorial '%s' in screen '%s'", step ? step : "", screen ? screen->GetName() : "");
    DMNode* node = StepNode(step);
    // An unknown step changes nothing: the current step stays, with its flags and alpha.
    if (!node) return;
    hiding_ = false;
    Profile* profile = ProfileManager::GetActiveProfile();
    // Must run before current_ is overwritten, because it marks the step that is being replaced.
    if (!current_.empty() && profile) profile->SetValue(kCategory, current_.c_str(), "tag", "1");
    current_ = step;
    // The node exists from now on: the step counts as seen even when it is replaced unfinished.
    if (profile && !profile->NodeExists(kCategory, step)) profile->SetValue(kCategory, step, "ack", "0");

    const char* show = node->GetValue("show_comp");
    if (show && screen) ScreenManager::SetCompFading(screen->GetComp(show), false, false);
    clicking_required_ = MetaText::ListHas(node->GetValue("tags"), kRequireClicking);
    const char* hide = node->GetValue("hide_comp");
    if (hide && screen) ScreenManager::SetCompFading(screen->GetComp(hide), true, false);

    if (const char* popup = node->GetValue("popup")) {
        const std::string text = Localized(popup);
        // A sink, when set, takes the place of the popup altogether.
        if (popup_sink_)
            popup_sink_(popup_title_.c_str(), text.c_str());
        else
            ScreenManager::ShowPopupOk(popup_title_.c_str(), text.c_str());
    }
    KvornMetaState& meta = ProgressionModule::GetMetaState();
    if (const char* feature = node->GetValue("unlock_feature")) meta.SetFeatureEnabled(feature, true);
    if (const char* tab = node->GetValue("select_tab")) {
        // The attribute serves twice: as the tab to switch to and as the name of the feature to
        // enable.
        FrameworkScreens::SendScreenMessage("KvornMetagame", "SelectTab", tab);
        meta.SetFeatureEnabled(tab, true);
    }
    alpha_ = 0.0f;
    if (!clicking_required_) {
        // A step nobody has to click only applies its effects: no bubble stays.
        AcknowledgeTutorial(step);
        // With the id empty, Update, Draw and OnComponentClicked treat the step as gone.
        current_.clear();
    }
}

void TutorialManager::Update(Screen* screen, float seconds) {
    if (!tutorials_ || !tutorials_->GetArrayByIndex(0) || current_.empty()) return;
    // The fade-in waits while another screen is on top; a fade-out runs on regardless, so that the
    // step still gets cleared.
    if (ScreenManager::PeekScreen(0) != screen && !hiding_) return;
    // Only NaN differs from itself. It would pass through Clamp and stay in alpha_ from then on.
    if (!(seconds == seconds)) return;
    if (hiding_) {
        // Fading out from 1 takes a third of a second, fading in from 0 half a second.
        alpha_ -= 3.0f * seconds;
        if (alpha_ <= 0.0f) current_.clear();
    } else {
        alpha_ += 2.0f * seconds;
    }
    alpha_ = Clamp(alpha_, 0.0f, 1.0f);
}

// Draws in the pointed component's own space, so the bubble follows the component as it moves or
// scales. A step without a text or without its component on this screen draws nothing.
void TutorialManager::Draw(Screen* screen) {
    const char* pointed = GetStepValue("point_at_component");
    const char* key = GetStepValue("text");
    UIComp* component = (pointed && screen) ? screen->GetComp(pointed) : nullptr;
    if (!component || !key) return;
    const float fade = screen->trans;
    // Doubling makes the bubble opaque from alpha_ 0.5 on: a quarter second after it starts to
    // fade in, and until halfway down when it fades out.
    const float alpha = Clamp(2.0f * alpha_, 0.0f, 1.0f) * fade;
    const int64_t clock = ScreenManager::Data().ui_clock_ms;
    // The second modulo keeps a negative clock in range: -100 gives 2400, a phase of 0.96.
    const float phase = (float)(((clock % 2500) + 2500) % 2500) / 2500.0f;
    float y_offset = 0.0f;
    if (const char* y = GetStepValue("y_offset")) y_offset = MetaText::ReadReal(y, 0.0f, -1e4f, 1e4f, "y_offset");
    const float x = component->unscaled_width * 0.5f;
    // For a component 100 high the anchor swings between 105 and 115 before the step's own offset,
    // once in 2.5 seconds.
    const float y = 1.1f * component->unscaled_height + 5.0f * cosf(kTwoPi * phase) + y_offset;

    float transform[16];
    component->GetWorldTransform(transform);
    // Paired with the pop at the end; a return in between would leave the transform on the stack.
    VQ_Graphics_PushWorldTransform(transform);
    VQ_Graphics_SetAlpha(&alpha);
    const std::string text = Localized(key);
    vq_font_t* font = Metagame::UIFont();
    const float box = 200.0f;
    // Set before measuring, so that the size is taken with the same box width the text is drawn
    // with.
    VQ_Graphics_SetTextboxWidth(&box);
    float w = 0.0f, h = 0.0f;
    if (font) VQ_Graphics_GetTextSize(font, &w, &h, "%s", text.c_str());
    // 26 of margin on each side, which is why the bubble starts at y - 26 while the text starts at
    // y.
    w += 52.0f;
    h += 52.0f;
    static vq_bitmap_t* bubble = nullptr;
    static vq_bitmap_t* pointer = nullptr;
    // Loaded at the first draw and kept for later ones; a load that gave null is tried again at
    // the next draw.
    if (!bubble) bubble = VQ_Graphics_LoadBitmap("ui/gfx/ninepatch-tutorial.png", VQ_CACHE_FULL_DATA);
    if (!pointer) pointer = VQ_Graphics_LoadBitmap("ui/gfx/tutorial-pointer.png", VQ_CACHE_FULL_DATA);
    DrawNinePatchBitmap(bubble, x - w * 0.5f, y - 26.0f, w, h, 30.0f, 30.0f, 30.0f, 30.0f);
    // Doubling the phase makes the pointer bob twice while the bubble bobs once.
    const float py = y - 26.0f + 5.0f * cosf(2.0f * kTwoPi * phase);
    const float angle = 0.0f, scale = 1.0f;
    if (pointer) VQ_Graphics_DrawBitmapRS(pointer, &x, &py, &angle, &scale);
    float tx = x, ty = y;
    const int32_t align = VQ_ALIGN_HCENTER;
    VQ_Graphics_SetTextAlign(&align);
    if (font) VQ_Graphics_DrawText(font, &tx, &ty, "%s", text.c_str());
    const float no_box = 0.0f, one = 1.0f;
    const int32_t left = VQ_ALIGN_LEFT;
    // Box width, alignment and alpha are global drawing state, so they are put back for whatever
    // is drawn next.
    VQ_Graphics_SetTextboxWidth(&no_box);
    VQ_Graphics_SetTextAlign(&left);
    VQ_Graphics_SetAlpha(&one);
    VQ_Graphics_PopWorldTransform();
}

// Without a step the click passes. A click on the pointed component passes too and completes the
// step; other clicks pass only if the step doesn't require clicking, and that holds during the
// fade-out as well.
bool TutorialManager::OnComponentClicked(UIComp* component) {
    if (current_.empty()) return true;
    const char* pointed = GetStepValue("point_at_component");
    if (component && pointed && strcmp(component->name.Get(), pointed) == 0) {
        hiding_ = true;
        AcknowledgeTutorial(current_.c_str());
        return true;
    }
    return !clicking_required_;
}

const char* TutorialManager::GetStepValue(const char* attribute) const {
    DMNode* node = current_.empty() ? nullptr : StepNode(current_.c_str());
    return node && attribute ? node->GetValue(attribute) : nullptr;
}

void TutorialManager::AcknowledgeTutorial(const char* step) {
    if (Profile* profile = ProfileManager::GetActiveProfile()) profile->SetValue(kCategory, step, "ack", "1");
}

// Seen means that the profile has a node for the step, whatever its "ack" says; SetTutorial
// creates that node.
bool TutorialManager::IsTutorialSeen(const char* step) const {
    const Profile* profile = ProfileManager::GetActiveProfile();
    return profile && step && profile->NodeExists(kCategory, step);
}

bool TutorialManager::IsTutorialAcknowledged(const char* step) const {
    const Profile* profile = ProfileManager::GetActiveProfile();
    const char* ack = profile && step ? profile->GetValue(kCategory, step, "ack") : nullptr;
    return ack && strcmp(ack, "1") == 0;
}

std::string TutorialManager::GetRandomTip() const {
    DMArray* tips = tips_ ? tips_->GetArrayByIndex(0) : nullptr;
    const int count = tips ? tips->GetNumberOfNodes() : 0;
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0) return std::string();
    DMNode* node = tips->GetNodeByIndex(rand() % count);
    const char* text = node ? node->GetValue("text") : nullptr;
    return text ? text : "";
}
