/*
 * Runs the rating popup: entering puts the sliders in the middle and locks the "Rate" button, a
 * click on a slider unlocks it, and "Rate" reads the sliders, reports them and swaps the panel for
 * the thanks. The live numbers and the reported values come from the same sliders through the same
 * rounding, so the player sends exactly what is shown. The medal count is read afresh on entering,
 * for the progress line, and again on sending, for the group. Screen messages may retitle the
 * popup or choose which of its buttons show.
 */
#include "screens/KvornRating.h"

#include <math.h>
#include <string.h>

#include <string>

#include "core/Log.h"
#include "framework/ProfileManager.h"
#include "missions/KvornMetaState.h"
#include "missions/MetaText.h"
#include "missions/ProgressionModule.h"
#include "screens/ExtraScreenServices.h"
#include "screens/MetagameServices.h"
#include "ui/ScreenManager.h"
#include "ui/UISet.h"
#include "ui/components/UIComp.h"

namespace {

// A "buttons" entry longer than this names no component.
const size_t kMaxButtonName = 511;

// Never null: a missing setting becomes an empty text, so callers may test the first character
// directly.
const char* SupportAddress() {
    const char* address = ProfileManager::GetSetting("support_email");
    return address ? address : "";
}

}  // namespace

// Runs parallel to kNames: index i in both is the same rating. OnUpdate adds "Number" to these
// names to find the labels, e.g. "RatingFunNumber".
const char* const KvornRating::kSliders[3] = {"RatingOverall", "RatingDifficulty", "RatingFun"};
const char* const KvornRating::kNames[3] = {"Overall", "Difficulty", "Fun"};

KvornRating::KvornRating() { SetName("KvornRating"); }

bool KvornRating::OnLoad() {
    LoadUI("ui/KvornRating.lua");
    return true;
}

void KvornRating::OnDraw(float) { DrawComps(); }

int KvornRating::Percent(float value) {
    // Infinity is caught here too, so it gives 0 and not the 100 that clamping would make of it.
    if (!isfinite(value)) return 0;
    const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // The value is already within 0 to 1 here, so the result fits 0 to 100; 0.125 becomes 12.5 and
    // rounds to 13.
    return (int)lroundf(v * 100.0f);
}

void KvornRating::OnUpdate(float) {
    for (int i = 0; i < 3; ++i) {
        const std::string number = std::string(kSliders[i]) + "Number";
        ScreenManager::SetCompText(GetComp(number.c_str()), "%d",
                                   Percent(ScreenManager::GetSliderValue(GetComp(kSliders[i]))));
    }
}

void KvornRating::OnEnter() {
    ScreenManager::SetCompVisible(GetComp("Rate"), true);
    ScreenManager::SetCompVisible(GetComp("panel_rating"), true);
    ScreenManager::SetCompVisible(GetComp("Thanks"), false);
    ScreenManager::SetCompVisible(GetComp("SendEmail"), false);
    for (const char* slider : kSliders) ScreenManager::SetSliderValue(GetComp(slider), 0.5f);
    // Keeps the preset middle values from being sent before the player has clicked a slider;
    // OnClick turns the button on again.
    ScreenManager::SetCompActive(GetComp("Rate"), false);
    const int32_t medals = ProgressionModule::GetMetaState().GetTotalMedals();
    std::string progress = MetaText::Translated("Game progress: %s earned.");
    // A translation that lost its placeholder would show no count, so the English line takes over.
    if (progress.find("%s") == std::string::npos) progress = "Game progress: %s earned.";
    MetaText::ReplaceAll(&progress, "%s",
                         std::to_string(medals) + "|img src='kvorn/medal-gfx/medal.png' shader='shaders/ui-icon.xml'|");
    ScreenManager::SetCompText(GetComp("Progress"), "%s", progress.c_str());
}

void KvornRating::OnBackAction(int) { ScreenManager::PopScreen(this, true); }

const char* KvornRating::GroupFormat(int32_t medals) {
    static const struct {
        int32_t below;
        const char* format;
    } kGroups[] = {{10, "GAME:Rating_10:"}, {20, "GAME:Rating_20:"},   {30, "GAME:Rating_30:"},
                   {40, "GAME:Rating_40:"}, {50, "GAME:Rating_50:"},   {60, "GAME:Rating_60:"},
                   {80, "GAME:Rating_80:"}, {100, "GAME:Rating_100:"}, {200, "GAME:Rating_200:"}};
    // The first bound above the count wins, so the table must stay in rising order: 9 medals give
    // the 10 group, 10 give the 20 group, 60 to 79 the 80 group, and 200 falls through to the last
    // name.
    for (const auto& group : kGroups)
        if (medals < group.below) return group.format;
    return "GAME:Rating_200_above:";
}

// The group text is a prefix that the name completes: "Fun" with 12 medals goes out as
// "GAME:Rating:Fun" and "GAME:Rating_20:Fun".
void KvornRating::LogRating(const char* name, int value, int32_t medals) {
    Metagame::SendAnalytics((std::string("GAME:Rating:") + name).c_str(), (float)value);
    Metagame::SendAnalytics((std::string(GroupFormat(medals)) + name).c_str(), (float)value);
}

bool KvornRating::OnClick(UIComp* component, int) {
    if (!component) return true;
    const char* name = component->name.Get();
    if (component->kind == UICOMP_SLIDER) {
        ScreenManager::SetCompActive(GetComp("Rate"), true);
    } else if (strcmp(name, "Rate") == 0) {
        ScreenManager::SetCompVisible(GetComp("Thanks"), true);
        ScreenManager::SetCompVisible(GetComp("SendEmail"), *SupportAddress() != '\0');
        ScreenManager::SetCompVisible(GetComp("panel_rating"), false);
        ScreenManager::SetCompVisible(GetComp("Rate"), false);
        // Read once before the loop, so the three ratings of one sending share a group.
        const int32_t medals = ProgressionModule::GetMetaState().GetTotalMedals();
        for (int i = 0; i < 3; ++i)
            LogRating(kNames[i], Percent(ScreenManager::GetSliderValue(GetComp(kSliders[i]))), medals);
        ExtraScreens::FlushAnalytics();
    } else if (strcmp(name, "SendEmail") == 0) {
        if (*SupportAddress()) Metagame::OpenLink((std::string("mailto:") + SupportAddress()).c_str());
    } else if (strcmp(name, "OK") == 0) {
        ScreenManager::PopScreen(this, true);
    }
    return true;
}

bool KvornRating::OnScreenMessage(Screen*, const char* key, const char* value) {
    if (!key) return true;
    // The key doubles as the name of the component that takes the text.
    if (strcmp(key, "title") == 0 || strcmp(key, "text") == 0) {
        ScreenManager::SetCompText(GetComp(key), "%s", value ? value : "");
    } else if (strcmp(key, "action") == 0) {
        action = value ? value : "";
    } else if (strcmp(key, "buttons") == 0) {
        // Hides every button first, then shows the listed ones; a null or empty list therefore
        // leaves them all hidden.
        UISet* set = ui_set;
        for (int i = 0; set && i < set->GetNumberOfComps(); ++i) {
            UIComp* c = set->GetCompByIndex(i);
            if (c && c->kind == UICOMP_BUTTON) ScreenManager::SetCompVisible(c, false);
        }
        if (!value) return true;
        std::string entry;
        for (const char* p = value;; ++p) {
            if (*p == ',' || *p == '\0') {
                // An overlong entry stops growing at 512 characters and is dropped here. Cutting
                // it to the limit instead could name some other component. Spaces are not trimmed,
                // so "OK, Rate" looks for " Rate".
                if (!entry.empty() && entry.size() <= kMaxButtonName)
                    ScreenManager::SetCompVisible(GetComp(entry.c_str()), true);
                entry.clear();
                if (*p == '\0') break;
            } else if (entry.size() <= kMaxButtonName) {
                entry += *p;
            }
        }
    }
    return true;
}
