#pragma once
// What a player can do with the actor in front of them: the tip texts of "interaction_tips.xml"
// (one per actor type file name), the button pictures their "{k_use}", "{k_destroy}" and
// "{k_none}" tags stand for, keycard requirements on locked doors, and how strongly a tip shows.
//
// Tip texts come from data, so they are never used as printf formats: a tag is replaced by the
// markup of its button picture with the picture's name written in directly.
#include <stdint.h>

#include <string>

#include "screens/StringDictionary.h"

class DMDatabase;

class InteractionTips {
public:
    // Texts longer than this keep their tags (the markup would not fit the text drawing's buffer).
    static const size_t kMaxMarkupLength = 512;

    // Empties the tips and reads "interaction_tips.xml" through the data manager; a missing file or
    // "INTERACTION_TIPS" array leaves no tips (reported once).
    void Load();
    // The tips of one database's "INTERACTION_TIPS" array; returns how many were read. Nodes
    // without a name or an "interaction_tip" value are skipped with one report each.
    int LoadFromDatabase(const DMDatabase* database);
    // The stored tip of an actor type file name, empty for none.
    std::string GetTipTextForType(const char* actorTypeFile) const;
    int GetTipCount() const { return tips.Count(); }

    // 0 when the text holds "{k_use}", else 1 with "{k_destroy}", else 2 (also for null).
    static int GetTipKey(const char* text);
    // "controller_art/<scheme>/<key>.png" for key 0..2 and device 0..2 (keyboard and mouse,
    // gamepad, touch); empty for any other device (4 is "none") or key.
    static std::string GetButtonImageName(int key, int device);
    // Every "{k_use}", then "{k_destroy}", then "{k_none}" tag replaced by the button markup
    // "|#ffffff||img src='<image>'||#ffba00|" while the result stays under kMaxMarkupLength bytes;
    // replacing stops at the first that would not fit. Longer texts come back unchanged.
    static std::string InsertButtonMarkup(const char* text, const char* imageName);
    // The detailed text of an ordinary object: "|#ffba00|" and the text with its tags replaced.
    static std::string DetailedTipText(const char* translatedTip, const char* imageName);
    // The 24-bit colour as six lower-case hexadecimal digits.
    static std::string FormatHexColor(uint32_t rgb);
    // A keycard door's line: the use form when the player holds enough cards and there is a button
    // picture, else the required form; `translated` drops the English words.
    static std::string KeycardTipText(bool holdsEnough, int need, const char* hex, const char* buttonImage,
                                      const char* keyIcon, float iconScale, bool translated);
    // Full up to 272 units away, gone at 340; 0 for a distance that is not a number.
    static float TipAlpha(float distance);

    // What decides a tip's priority (0 none, 1 prompt, 2 detailed text).
    enum Kind { KIND_OTHER, KIND_PAIRED, KIND_POWERCELL, KIND_COLLECTIBLE, KIND_RESCUE };
    struct PriorityQuery {
        Kind kind;
        bool pairedSecondary;  // the non-primary half of a paired object
        bool trackDestroyed;
        bool hasTipText;
        bool usedUp;  // used up, or a keyed paired door already unlocked
        float distance;
        bool isUseTarget;
        bool rescueAllowed;  // rescue: the civilian lives and may be rescued
    };
    static int GetTipPriority(const PriorityQuery& query);

    // The interaction type of a custom-data word ("elevator" 0 ... "collectible" 17), 19 (none) for
    // any other word.
    static int InteractionTypeFromName(const char* name);

private:
    StringDictionary tips;
};
