/*
 * Converts between experience and level with xp = kills * hit points * level ^ steepness; Load
 * refreshes the three factors, which all callers share. A second part expands shorthand tags in UI
 * texts, using three button texts that stay in their source wording until
 * TranslateShorthandButtonTexts has run.
 */
#include "missions/ExperienceCurve.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "core/Log.h"
#include "framework/GameSettings.h"
#include "missions/MetaText.h"
#include "player/SpecialAbility.h"
#include "ui/Localization.h"

namespace {

float s_hitPoints = 30.0f;
float s_killsFirstLevel = 20.0f;
float s_steepness = 2.2f;

const char* const kButtonSources[3] = {"the |#00ff00|SPECIAL|#ffffff| button", "the |#00ff00|FIRE|#ffffff| button",
                                       "the |#00ff00|MELEE|#ffffff| button"};
std::string s_buttons[3] = {kButtonSources[0], kButtonSources[1], kButtonSources[2]};
std::atomic<bool> s_curveReported{false};

}  // namespace

void ExperienceCurve::Load() {
    s_hitPoints = (float)GameSettings::GetInt("XP_THEORETICAL_HP", 30);
    s_killsFirstLevel = (float)GameSettings::GetInt("XP_KILLS_FIRST_LEVEL", 20);
    s_steepness = GameSettings::GetFloat("XP_CURVE_STEEPNESS", 2.2f);
    // Written as a negated "all above 0" so that a NaN steepness is caught too. The exchange runs
    // only for broken settings and limits the report to one.
    if (!(s_hitPoints > 0.0f && s_killsFirstLevel > 0.0f && s_steepness > 0.0f) && !s_curveReported.exchange(true))
        VQ_Log(1,
               "ExperienceCurve: XP_THEORETICAL_HP %g, XP_KILLS_FIRST_LEVEL %g and XP_CURVE_STEEPNESS %g make no "
               "curve; any experience counts as the highest level.",
               (double)s_hitPoints, (double)s_killsFirstLevel, (double)s_steepness);
}

// Inverts the curve and rounds down. With the defaults a level 1 costs 20 * 30 = 600, so 599 is
// level 0, and 2000 gives (2000 / 600) ^ (1 / 2.2), about 1.73, hence level 1.
int32_t ExperienceCurve::GetLevelForExperience(float xp) {
    float first = s_killsFirstLevel * s_hitPoints;
    float level = std::floor(std::pow(xp / first, 1.0f / s_steepness));
    // Broken settings (0 or negative) or negative experience give NaN or infinities: level 0, or
    // the largest level rather than a wrapped one.
    if (!(level >= 0.0f)) return 0;
    // As a float the limit rounds to 2147483648, the first value that no longer fits; casting that
    // or more would be undefined.
    return level >= 2147483647.0f ? 2147483647 : (int32_t)level;
}

// Level 0 costs 0 and, with the defaults, level 2 about 2757. A negative level gives NaN unless
// the steepness is a whole number.
float ExperienceCurve::GetExperienceForLevel(int32_t level) {
    return s_killsFirstLevel * s_hitPoints * std::pow((float)level, s_steepness);
}

void ExperienceCurve::ResetForTests() {
    s_hitPoints = 30.0f;
    s_killsFirstLevel = 20.0f;
    s_steepness = 2.2f;
    s_curveReported = false;
    for (int i = 0; i < 3; ++i) s_buttons[i] = kButtonSources[i];
}

// Looks up the source wording, not the current text, so calling it again after a language change
// works. A text without a translation keeps its source wording.
void TranslateShorthandButtonTexts() {
    for (int i = 0; i < 3; ++i) {
        const char* text = LocalizationManager::LocalizeKey(kButtonSources[i]);
        s_buttons[i] = text ? text : kButtonSources[i];
    }
}

std::string ExpandTextMarkup(const char* text, bool plain) {
    std::string result = text ? text : "";
    if (!plain) {
        MetaText::ReplaceAll(&result, "|color|", "|#00ff00|");
        MetaText::ReplaceAll(&result, "|colorend|", "|#ffffff|");
        MetaText::ReplaceAll(
            &result, "|health|",
            "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/health-icon.png'||shader='NULL'|");
        MetaText::ReplaceAll(
            &result, "|credits|",
            "|shader='shaders/ui-icon.xml'||img color=#ffffff src='ui/gfx/credits.png'||shader='NULL'|");
    }
    // The button texts carry colour codes of their own, which are inserted even when `plain` is
    // set.
    MetaText::ReplaceAll(&result, "|ABILITY_BUTTON|", s_buttons[0]);
    MetaText::ReplaceAll(&result, "|FIRE_BUTTON|", s_buttons[1]);
    MetaText::ReplaceAll(&result, "|MELEE_BUTTON|", s_buttons[2]);
    return result;
}

float GetPlayerExplosivesDamageMultiplier(const Actor* actor) {
    return SpecialAbility::ExplosivesDamageMultiplierOf(actor);
}
