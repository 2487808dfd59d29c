/*
 * Turns the tip texts stored per actor type into marked-up lines with button pictures, and decides
 * how strongly a tip shows. Load fills the stored tips from the database. A tip's text then goes
 * through GetTipKey, whose number picks the picture in GetButtonImageName together with a device
 * number, and DetailedTipText writes that picture in place of the tags. The stored tips are the
 * only state: the formatting, fading and priority methods are static and depend on their arguments
 * alone.
 */
#include "screens/InteractionTips.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/Log.h"
#include "data/DataManager.h"

namespace {

const char* const kSchemes[3] = {"wasdmouse", "gamepad", "touch"};
// kKeyNames and kTags run in step: the index is the key number that GetTipKey returns and
// GetButtonImageName takes, so reordering one means reordering both.
const char* const kKeyNames[3] = {"k_use", "k_destroy", "k_none"};
const char* const kTags[3] = {"{k_use}", "{k_destroy}", "{k_none}"};

// A null name becomes an empty one, since a std::string must not be built from null. The closing
// |#ffba00| is also the colour DetailedTipText starts with, so words after the picture go on in
// the tip's colour.
std::string ButtonMarkup(const char* imageName) {
    return std::string("|#ffffff||img src='") + (imageName ? imageName : "") + "'||#ffba00|";
}

}  // namespace

void InteractionTips::Load() {
    tips.Clear();
    DMDatabase* database = DataManager::GetDatabase("interaction_tips.xml");
    if (!database) {
        VQ_Log(1, "InteractionTips: 'interaction_tips.xml' could not be read; no interaction tips.");
        return;
    }
    LoadFromDatabase(database);
    // Read once at the first level start: the cache need not keep it.
    DataManager::ReleaseDatabase(database);
}

// Adds to the stored tips without clearing them; only Load empties them first. A repeated id
// counts each time in the result.
int InteractionTips::LoadFromDatabase(const DMDatabase* database) {
    DMArray* array = database ? database->GetArray("INTERACTION_TIPS") : nullptr;
    if (!array) {
        VQ_Log(1, "InteractionTips: no 'INTERACTION_TIPS' array; no interaction tips.");
        return 0;
    }
    int read = 0;
    for (int i = 0; i < array->GetNumberOfNodes(); ++i) {
        DMNode* node = array->GetNodeByIndex(i);
        const char* tip = node ? node->GetValue("interaction_tip") : nullptr;
        if (!node || !node->id || !node->id[0] || !tip) {
            VQ_Log(1, "InteractionTips: tip %d has no actor type or no 'interaction_tip'; skipped.", i);
            continue;
        }
        tips.Get(node->id) = tip;
        ++read;
    }
    return read;
}

std::string InteractionTips::GetTipTextForType(const char* actorTypeFile) const {
    const std::string* tip = tips.Find(actorTypeFile);
    return tip ? *tip : std::string();
}

int InteractionTips::GetTipKey(const char* text) {
    if (!text) return 2;
    // The order matters for a text with several tags: "{k_use}" wins over "{k_destroy}".
    if (strstr(text, kTags[0])) return 0;
    if (strstr(text, kTags[1])) return 1;
    return 2;
}

std::string InteractionTips::GetButtonImageName(int key, int device) {
    if (key < 0 || key > 2 || device < 0 || device > 2) return std::string();
    char path[96];
    snprintf(path, sizeof path, "controller_art/%s/%s.png", kSchemes[device], kKeyNames[key]);
    return path;
}

std::string InteractionTips::InsertButtonMarkup(const char* text, const char* imageName) {
    if (!text) return std::string();
    std::string result(text);
    if (result.size() >= kMaxMarkupLength) return result;
    const std::string markup = ButtonMarkup(imageName);
    for (const char* tag : kTags) {
        const size_t tagLength = strlen(tag);
        size_t at = 0;
        while ((at = result.find(tag, at)) != std::string::npos) {
            // A 62-byte markup for the 7-byte "{k_use}" adds 55 bytes, so a 450-byte text takes
            // one (505) and stops at the second (560). The return leaves the tags still to come as
            // they are, later kinds included.
            if (result.size() - tagLength + markup.size() >= kMaxMarkupLength) return result;
            result.replace(at, tagLength, markup);
            // Steps past the inserted markup, so a picture name that held the same tag could not
            // keep this loop running.
            at += markup.size();
        }
    }
    return result;
}

std::string InteractionTips::DetailedTipText(const char* translatedTip, const char* imageName) {
    return "|#ffba00|" + InsertButtonMarkup(translatedTip, imageName);
}

std::string InteractionTips::FormatHexColor(uint32_t rgb) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(6, '0');
    // The lowest four bits go to the last digit. Bits above the 24th are dropped, so 0xffff8000
    // and 0xff8000 both give "ff8000".
    for (int i = 0; i < 6; ++i) hex[5 - i] = kDigits[(rgb >> (4 * i)) & 0xf];
    return hex;
}

std::string InteractionTips::KeycardTipText(bool holdsEnough, int need, const char* hex, const char* buttonImage,
                                            const char* keyIcon, float iconScale, bool translated) {
    const char* h = hex ? hex : "ffffff";
    const char* icon = keyIcon ? keyIcon : "";
    // The formats are this code's own; every value from data goes in through "%s".
    char line[kMaxMarkupLength + 512];
    // Both strings of each choice take the same arguments in the same order, so a change to one
    // must be made in the other. A count of 1 is left out of the line, and iconScale only affects
    // the required form for a single card.
    if (holdsEnough && buttonImage && buttonImage[0]) {
        if (need == 1) {
            snprintf(line, sizeof line,
                     translated ? "|#ffffff||img src='%s'||#ffba00||#%s||img src='%s'|"
                                : "|#ffffff||img src='%s'||#ffba00| use |#%s||img src='%s'|",
                     buttonImage, h, icon);
        } else {
            snprintf(line, sizeof line,
                     translated ? "|#ffffff||img src='%s'||#ffba00||#%s||img src='%s'| X %d"
                                : "|#ffffff||img src='%s'||#ffba00| use |#%s||img src='%s'| X %d",
                     buttonImage, h, icon, need);
        }
    } else if (need == 1) {
        snprintf(
            line, sizeof line,
            translated ? "|#%s||img src='%s' scale=%.2f||#ffba00|" : "|#%s||img src='%s' scale=%.2f||#ffba00| required",
            h, icon, iconScale);
    } else {
        snprintf(line, sizeof line,
                 translated ? "|#ffba00|%d X |#%s||img src='%s'|" : "|#ffba00|%d X |#%s||img src='%s'| required", need,
                 h, icon);
    }
    return line;
}

float InteractionTips::TipAlpha(float distance) {
    if (isnan(distance)) return 0.0f;
    // Falls in a straight line over 68 units: 272 gives 1, 306 gives 0.5, 340 gives 0.
    const float alpha = 5.0f - distance / 68.0f;
    return alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
}

int InteractionTips::GetTipPriority(const PriorityQuery& q) {
    if (q.kind == KIND_PAIRED && q.pairedSecondary) return 0;
    // Tested before the text and the distance, so a tracked actor keeps its prompt without a tip,
    // at any range and even at a NaN distance.
    if (q.trackDestroyed) return 1;
    if (!q.hasTipText || q.usedUp) return 0;
    // A distance that is not a number (an actor at NaN) shows nothing.
    if (!(q.distance < 340.0f)) return 0;
    switch (q.kind) {
        case KIND_PAIRED:
            return q.distance < 60.0f ? 2 : 1;
        case KIND_POWERCELL:
            return q.distance < 100.0f ? 2 : 1;
        case KIND_COLLECTIBLE:
            return q.distance < 80.0f ? 2 : 1;
        case KIND_RESCUE:
            if (!q.rescueAllowed) return 0;
            return q.isUseTarget ? 2 : 1;
        default:
            return q.isUseTarget ? 2 : 1;
    }
}

int InteractionTips::InteractionTypeFromName(const char* name) {
    // The position in this list is the type number, which InteractionTipsGame.cpp repeats as
    // constants (autodoc 4, locked_door 11). A new word in the middle would shift those after it.
    static const char* const kNames[] = {"elevator",   "atm",         "console",          "box",      "autodoc",
                                         "terminal",   "button",      "weapon_upgrade",   "cryocask", "powercell",
                                         "unlock_box", "locked_door", "generator_config", "misc",     "story_device",
                                         "rescue",     "evidence",    "collectible"};
    if (!name) return 19;
    for (int i = 0; i < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++i) {
        if (strcmp(name, kNames[i]) == 0) return i;
    }
    return 19;
}
