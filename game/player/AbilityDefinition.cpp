/*
 * Builds complete ability definitions from the catalogue, draws their icons and loads shared
 * assets ahead of play. Find does the reading, Load wraps it for callers content with defaults,
 * and LoadAllAbilityDefinitions walks the array but passes each node's id back through Load. The
 * catalogue's location is kept by AbilityData, to which SetDataFolder hands the folder.
 */
#include "player/AbilityDefinition.h"

#include <stdio.h>
#include <string.h>

#include "actors/ActorType.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "player/AbilityController.h"
#include "player/SpecialAbility.h"
#include "render/ShaderEffect.h"
#include "stage/ParticleSystem.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace {

struct NamedColor {
    const char* name;
    float rgb[3];
};

const NamedColor kColors[] = {
    {"RED", {1.0f, 0.1f, 0.1f}},   {"GREEN", {0.1f, 1.0f, 0.1f}},   {"BLUE", {0.1f, 0.35f, 1.0f}},
    {"CYAN", {0.1f, 0.75f, 1.0f}}, {"ORANGE", {1.0f, 0.75f, 0.1f}}, {"PURPLE", {1.0f, 0.1f, 1.0f}},
    {"WHITE", {1.0f, 1.0f, 1.0f}},
};

std::string Text(const DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return value ? value : "";
}

// Null when the file or the array is missing; both callers test for it.
DMArray* Catalogue() {
    DMDatabase* database = DataManager::GetDatabase(AbilityData::CatalogueFile());
    return database ? database->GetArray("ABILITIES") : nullptr;
}

}  // namespace

// An unknown name writes nothing, which is how Find keeps the default white. "BLUE" gives 0.1,
// 0.35, 1.0 and an alpha of 1.0.
bool AbilityDefinition::ParseColor(const char* text, float out[4]) {
    if (!text) return false;
    for (const NamedColor& c : kColors) {
        if (strcmp(c.name, text) != 0) continue;
        out[0] = c.rgb[0];
        out[1] = c.rgb[1];
        out[2] = c.rgb[2];
        out[3] = 1.0f;
        return true;
    }
    return false;
}

// The record is reset before the id is looked at, so a failed search leaves defaults and not the
// previous entry. For the same reason out must not be null, and id must not point into a string of
// that record.
bool AbilityDefinition::Find(const char* id, AbilityDefinition* out) {
    *out = AbilityDefinition();
    DMArray* array = id && *id ? Catalogue() : nullptr;
    const DMNode* node = array ? array->GetNode(id) : nullptr;
    if (!node) return false;
    AbilityDefinition& d = *out;
    d.id = id;
    d.title = Text(node, "title");
    const char* description = node->GetValue("description");
    // Falls back in two steps: the localised text, then the raw attribute when there is no
    // translation, then an empty text.
    const char* localised = description ? LocalizationManager::LocalizeKey(description) : nullptr;
    d.description = localised ? localised : (description ? description : "");
    d.icon = Text(node, "icon");
    d.big_icon = Text(node, "big_icon");
    // Must be read before the level loop, which takes its length from it.
    d.max_level = AbilityData::ReadMaxLevel(node);
    ParseColor(node->GetValue("color"), d.color);
    d.target_type = ParseAbilityTargetType(node->GetValue("target_type"));
    d.stop_time = AbilityData::ReadBool(node, "stop_time");
    d.number_of_uses = AbilityData::ReadNumberOfUses(node);
    d.additional_uses_per_upgrade_level = AbilityData::ReadInt(node, "additional_uses_per_upgrade_level", 0);
    // Level n lands at index n - 1: with a max_level of 3, "level_3_description" becomes entry 2.
    // Missing values are stored as empty text or 0, not skipped, so the three lists stay equally
    // long and share one index.
    for (int32_t n = 1; n <= d.max_level; ++n) {
        char key[64];
        snprintf(key, sizeof key, "level_%d_description", (int)n);
        d.level_descriptions.push_back(Text(node, key));
        d.prices.push_back((float)AbilityData::ReadLevelInt(node, n, "price", 0));
        d.activation_costs.push_back((float)AbilityData::ReadLevelInt(node, n, "activation_cost", 0));
    }
    return true;
}

// The result of Find can be dropped because a failed search has already left the defaults in
// place.
AbilityDefinition AbilityDefinition::Load(const char* id) {
    AbilityDefinition d;
    Find(id, &d);
    return d;
}

void AbilityDefinition::SetDataFolder(const char* folder) { AbilityData::SetDataFolder(folder); }

void AbilityDefinition::DrawIcon(float x, float y, float scale) const {
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    // Leaves before anything is taken or changed, so there is nothing to undo.
    if (icon.empty() || !g || !g->GetBitmap) return;
    vq_bitmap_t* bitmap = g->GetBitmap(icon.c_str());
    if (!bitmap) return;
    if (g->SetColor) g->SetColor(&color[0], &color[1], &color[2]);
    // Whether the effect began is remembered, since it may be ended only if it did. It has to
    // surround the draw call.
    const bool effect = ShaderEffectUI::BeginIconHighlight(
        bitmap, ShaderEffectUI::IconHighlightPhase(ScreenManager::Data().ui_clock_ms));
    float angle = 0.0f;
    if (g->DrawBitmapRS) g->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    if (effect) ShaderEffectUI::EndIconHighlight();
    // The draw colour outlives this call, so it goes back to white; otherwise whatever is drawn
    // next would carry the icon's tint.
    float white = 1.0f;
    if (g->SetColor) g->SetColor(&white, &white, &white);
    // Gives back the bitmap taken above. A new early return after GetBitmap has succeeded would
    // have to do this as well.
    if (g->ReleaseBitmap) g->ReleaseBitmap(bitmap);
}

std::vector<AbilityDefinition> LoadAllAbilityDefinitions() {
    std::vector<AbilityDefinition> list;
    DMArray* array = Catalogue();
    if (!array) return list;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        const DMNode* node = array->GetNodeByIndex(i);
        // May be null. The check below then counts it as unknown, and Load answers with a default
        // entry.
        const char* id = node ? node->GetValue("id") : nullptr;
        if (!IsSpecialAbilityId(id)) {
            char message[200];
            // The precision cuts a long id to 80 characters, so the whole sentence fits the
            // buffer. Null is replaced because "%s" needs a real string.
            snprintf(message, sizeof message, "abilities.xml: the ability id '%.80s' is not known; it does nothing.",
                     id ? id : "");
            AbilityData::ReportOnce(1, message);
        }
        // Unknown ids are added too, which keeps the list at one entry per node and its indices in
        // step with the file.
        list.push_back(AbilityDefinition::Load(id));
    }
    return list;
}

// Shutdown is tested between groups of assets, so quitting while the game loads waits for the
// current group at most. Leaving early needs no clean-up here.
void PreloadAbilityAssets() {
    // Types stay in their cache; bitmaps and sounds are held for the run (the abilities take them
    // again at each press).
    const char* const grenades[] = {"actors/grenade-flame.xml", "actors/grenade-offensive.xml",
                                    "actors/grenade-defensive.xml", "actors/grenade-launched.xml"};
    for (const char* name : grenades) ActorType::Get(name, 1);
    if (VQ_IsShutdownRequested()) return;
    ActorType::Get("actors/grenade-antioch.xml", 1);
    // The charges', the converting bullet's and the weapon abilities' types and weapons (and the
    // charges' sounds) come with their classes.
    AbilityData::ReportOnce(0,
                            "PreloadAbilityAssets: the weapon abilities', charges' and companions' assets come with "
                            "their classes; only the grenades', pulses' and dash's are loaded.");
    if (VQ_IsShutdownRequested()) return;
    for (const char* name : {"fxs/firefly_glow.png", "fxs/firefly_streak.png", "fxs/stun-pulse.png"})
        AbilityData::Bitmap(name);
    if (VQ_IsShutdownRequested()) return;
    for (const char* name : {"sfx/no_energy", "sfx/stun-pulse-charge"}) AbilityData::Sound(name);
    if (VQ_IsShutdownRequested()) return;
    for (const char* name : {"effects/stun-pulse.xml", "effects/emp-pulse.xml"}) ParticleEffectLibrary::GetEffect(name);
}
