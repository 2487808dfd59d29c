/*
 * Turns text keys into shared medal entries and draws those entries as icons. GetMedal looks a key
 * up in a list and, on a miss, stores a new entry before Fill reads its texts, reward and icon
 * from the XML data. DrawMedals places a mission's goals with MedalRowPositions, draws them
 * through DrawMedalIcon and adds a mark or a glow by goal state. LoadIcons has to run first for
 * the panel and the mark to appear. The drawing helpers test the engine interface, so a missing
 * function means nothing is drawn.
 */
#include "missions/MissionMedals.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/WeaponType.h"
#include "core/EngineFlags.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "missions/MetaText.h"
#include "missions/MissionInfo.h"
#include "player/AbilityDefinition.h"
#include "render/ShaderEffect.h"
#include "stage/BlendMode.h"
#include "stage/WorldServices.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

// The ability's title from its definition; the id itself when the definitions do not know it.
std::string AbilityTitle(const char* id) {
    AbilityDefinition definition;
    if (id && AbilityDefinition::Find(id, &definition) && !definition.title.empty()) return definition.title;
    return id ? id : "";
}

// Indexed by MedalType, so the order must match the enum entry for entry. The blank at 0 makes
// MEDAL_UNKNOWN print as nothing. A type added to the enum without a name here leaves a null at
// the end, which the strcmp in TypeFromName would then read.
const char* const kTypeNames[MEDAL_TYPE_COUNT] = {"",
                                                  "NONE",
                                                  "ELIMINATE_TARGETS",
                                                  "HACK_TARGETS",
                                                  "UNSEEN",
                                                  "UNTOUCHED",
                                                  "ALL_ENEMIES",
                                                  "SWIFT",
                                                  "SAVIOR",
                                                  "SHARPSHOOTER",
                                                  "EFFICIENT",
                                                  "LOOTER",
                                                  "CATCHER",
                                                  "USE_WEAPON_X",
                                                  "USE_ABILITY_X",
                                                  "NO_KILLS",
                                                  "NO_PROPERTY_DAMAGE",
                                                  "MELEE_ONLY",
                                                  "NO_CIVILIAN_CASUALTIES",
                                                  "SURVIVE_X_SECONDS",
                                                  "DEFUSE_X_SECONDS",
                                                  "COLLECT_TARGETS",
                                                  "KILL_X_ENEMIES",
                                                  "KILL_ALL_ENEMIES_WITHIN_X_SECONDS"};

// strtoll yields 0 for text without a leading number and stops at the first other character, so
// "45s" is read as 45.
int32_t IntegerOf(const std::string& text) { return MetaText::Saturate(strtoll(text.c_str(), nullptr, 10)); }

// Does nothing for a null bitmap, so callers can pass an icon that was not loaded.
void DrawBitmap(vq_bitmap_t* bitmap, float x, float y, float scale) {
    if (!bitmap || !vq || !vq->graphics || !vq->graphics->DrawBitmapRS) return;
    float angle = 0.0f;
    vq->graphics->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
}

void SetColor(float r, float g, float b) {
    if (vq && vq->graphics && vq->graphics->SetColor) vq->graphics->SetColor(&r, &g, &b);
}

void SetAlpha(float alpha) {
    if (vq && vq->graphics && vq->graphics->SetAlpha) vq->graphics->SetAlpha(&alpha);
}

}  // namespace

int32_t MissionMedals::TypeFromName(const char* name) {
    if (!name || !*name) return MEDAL_UNKNOWN;
    // Starts at 1 because slot 0 holds the blank that stands for no known type.
    for (int type = 1; type < MEDAL_TYPE_COUNT; ++type)
        if (strcmp(kTypeNames[type], name) == 0) return type;
    return MEDAL_UNKNOWN;
}

const char* MissionMedals::TypeName(int32_t type) {
    return type > 0 && type < MEDAL_TYPE_COUNT ? kTypeNames[type] : "";
}

void MissionMedals::LoadIcons() {
    not_achievable_ = World_GetBitmap("kvorn/medal-gfx/goal-not-achievable.png");
    panel_ = World_GetBitmap("kvorn/medal-gfx/medal-panel-large.png");
}

// Entries are matched on the whole key, so "SWIFT=60" and "SWIFT=90" are two entries, and a null
// key shares the entry of the blank key. The list holds unique_ptrs, so a returned pointer stays
// valid while the list grows, until Clear.
MissionMedal* MissionMedals::GetMedal(const char* key) {
    std::string text = key ? key : "";
    for (const std::unique_ptr<MissionMedal>& medal : medals_)
        if (medal->key == text) return medal.get();
    // Kept even when it cannot be filled, so a broken key is read once.
    medals_.emplace_back(new MissionMedal());
    MissionMedal* medal = medals_.back().get();
    medal->key = text;
    Fill(medal);
    return medal;
}

// Fills what it can. With no MEDALS array or no node for the type name, the entry keeps type
// MEDAL_UNKNOWN, 1000 credits and no icon. A node whose name TypeFromName does not know still
// supplies texts, reward and icon.
void MissionMedals::Fill(MissionMedal* medal) {
    DMArray* medals = DataManager::GetArray(MetaText::DataPath("kvorn/medals.xml").c_str(), "MEDALS");
    if (!medals) return;
    const std::string& key = medal->key;
    size_t first = key.find('=');
    std::string typeName = key.substr(0, first);
    if (typeName.size() > 511) return;
    DMNode* node = medals->GetNode(typeName.c_str());
    if (!node) return;
    medal->type = TypeFromName(typeName.c_str());
    if (first != std::string::npos) {
        // Each parameter runs to the next '=' or to the end: "KILL_X_ENEMIES=5=a" gives "5" and
        // then "a". Text after a third '=' is dropped.
        size_t second = key.find('=', first + 1);
        std::string parameter =
            key.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        // A parameter over 511 characters counts as absent and leaves has_first false; the second
        // one is still read.
        if (parameter.size() <= 511) {
            medal->has_first = true;
            medal->first_parameter = parameter;
        }
        if (second != std::string::npos) {
            size_t third = key.find('=', second + 1);
            std::string text =
                key.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
            if (text.size() <= 511) {
                medal->has_second = true;
                medal->second_parameter = text;
            }
        }
    }
    if (medal->has_first && VQ_HasFeature("MOBILE")) {
        // Touch play is slower: time limits get a fifth more, survival times a quarter less.
        float factor = 0.0f;
        if (medal->type == MEDAL_SWIFT || medal->type == MEDAL_KILL_ALL_ENEMIES_WITHIN_X_SECONDS) factor = 1.2f;
        if (medal->type == MEDAL_SURVIVE_X_SECONDS) factor = 0.75f;
        if (factor > 0.0f) {
            // The cast below drops the fraction: on mobile SWIFT=60 becomes 72 and
            // SURVIVE_X_SECONDS=50 becomes 37, from 37.5.
            float scaled = (float)IntegerOf(medal->first_parameter) * factor;
            // As a float, 2147483647 rounds up to 2147483648, so >= catches each value too big for
            // int32_t before the cast, which would be undefined for it.
            int32_t value = scaled >= 2147483647.0f    ? 2147483647
                            : scaled <= -2147483648.0f ? -2147483647 - 1
                                                       : (int32_t)scaled;
            // Written back as text so that the description and first_value both use the scaled
            // number. The key keeps the unscaled one, so GetMedal still finds the entry.
            medal->first_parameter = std::to_string(value);
        }
    }
    medal->first_value = IntegerOf(medal->first_parameter);
    const char* name = node->GetValue("name");
    medal->name = name ? name : "";
    medal->description = MetaText::Translated(node->GetValue("desc"));
    // Copied before the placeholders are replaced, so it keeps them.
    medal->description_template = medal->description;
    MetaText::ReplaceAll(&medal->description, "{PARM0}", medal->first_parameter);
    MetaText::ReplaceAll(&medal->description, "{PARM1}", medal->second_parameter);
    // Stays empty for other types and for a weapon that is not found; the placeholder then gives
    // way to nothing.
    std::string derived;
    if (medal->type == MEDAL_USE_WEAPON_X && !medal->first_parameter.empty()) {
        if (WeaponType* weapon = WeaponType::Find(medal->first_parameter.c_str()))
            derived = weapon->GetDisplayName().Get();
    } else if (medal->type == MEDAL_USE_ABILITY_X) {
        derived = AbilityTitle(medal->first_parameter.c_str());
    }
    MetaText::ReplaceAll(&medal->description, "{PARM_DERIVED}", derived);
    medal->reward_credits = MetaText::ReadCount(node->GetValue("reward_credits"), 1000, "medals.xml reward_credits");
    const char* icon = node->GetValue("bm_icon");
    if (icon && *icon) medal->icon = World_GetBitmap(icon);
}

// The colour is white again on both paths, so later drawing is not tinted, while alpha stays as
// the caller set it.
void MissionMedals::DrawMedalIcon(const MissionMedal* medal, bool achieved, float x, float y, float scale) const {
    if (!medal) return;
    if (achieved) {
        SetColor(1.0f, 1.0f, 1.0f);
        const float phase = ShaderEffectUI::IconHighlightPhase(ScreenManager::Data().ui_clock_ms);
        // The highlight spans panel and icon together and is ended only if it began.
        const bool shimmer = ShaderEffectUI::BeginIconHighlight(medal->icon, phase);
        DrawBitmap(panel_, x, y, scale);
        DrawBitmap(medal->icon, x, y, scale);
        if (shimmer) ShaderEffectUI::EndIconHighlight();
        return;
    }
    SetColor(0.7f, 0.5f, 0.4f);
    DrawBitmap(panel_, x, y, scale);
    DrawBitmap(medal->icon, x, y, scale);
    SetColor(1.0f, 1.0f, 1.0f);
}

std::vector<float> MissionMedals::MedalRowPositions(const std::vector<int32_t>& types, float width) {
    std::vector<float> positions;
    // Casting the size to int first makes an empty list give -1 rather than a huge unsigned
    // number. With width 100 and three types, x starts at 50 - 17 = 33; if the middle one is NONE,
    // the icons sit at 33 and 50.
    float x = width * 0.5f - 8.5f * (float)((int)types.size() - 1);
    for (int32_t type : types) {
        if (type == MEDAL_NONE) continue;
        positions.push_back(x);
        x += 17.0f;
    }
    return positions;
}

void MissionMedals::DrawMedals(const MissionInfo& mission, float width, float height, float alpha, float now) const {
    std::vector<int32_t> types;
    // A goal without a medal counts as MEDAL_UNKNOWN, not NONE, so it keeps a slot. The skip test
    // in the loop below must agree with the one in MedalRowPositions, or `drawn` would run past
    // the end of xs.
    for (const MissionGoal& goal : mission.goals) types.push_back(goal.medal ? goal.medal->type : MEDAL_UNKNOWN);
    std::vector<float> xs = MedalRowPositions(types, width);
    float y = height * 0.5f;
    size_t drawn = 0;
    for (const MissionGoal& goal : mission.goals) {
        if (goal.medal && goal.medal->type == MEDAL_NONE) continue;
        float x = xs[drawn++];
        bool achieved = goal.completed || goal.earned_before;
        DrawMedalIcon(goal.medal, achieved, x, y, 0.5f);
        if (!achieved && !goal.achievable) {
            float t = goal.time_unreachable;
            SetAlpha(alpha * std::fmin(4.0f * t, 1.0f));
            // The mark is fully faded in at t = 0.25. It shrinks from scale 1.0 at t = 0, through
            // about 0.65 at 0.25, to 0.5 at t = 0.5, where it stays.
            DrawBitmap(not_achievable_, x, y, 1.0f - 0.5f * std::cos((1.0f - std::fmin(2.0f * t, 1.0f)) * 1.5707964f));
            SetAlpha(alpha);
        }
        if (achieved && goal.medal && vq && vq->graphics && vq->graphics->SetBlend) {
            // A medal earned before glows at full strength at once; one completed now builds up
            // while time_completed goes from 0 to 0.5.
            float g = goal.earned_before ? 2.0f : 2.0f * std::fmin(2.0f * goal.time_completed, 1.0f);
            float wave = 1.0f + std::cos(6.2831855f * now);
            vq->graphics->SetBlend(VQ_BLEND_ADDITIVE);
            // The wave swings between 0 and 2 once a second. At its peak, with g at 2 and alpha at
            // 1, the three copies add 0.05, 0.10 and 0.15 on the same spot, together 0.3.
            for (int copy = 1; copy <= 3; ++copy) {
                SetAlpha(alpha * 0.0125f * g * wave * (float)copy);
                DrawBitmap(goal.medal->icon, x, y, 0.6f + 0.05f * std::cos(6.2831855f * now));
            }
            // DrawMedalIcon sets neither blend nor alpha, so both must be back before the next
            // goal is drawn.
            vq->graphics->SetBlend(VQ_BLEND_NORMAL);
            SetAlpha(alpha);
        }
    }
}
