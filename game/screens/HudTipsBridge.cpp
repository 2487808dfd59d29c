/*
 * Forwards plain function calls to the tips class and owns the single instance that the stored
 * tips need. Only the lookup by actor type goes through that instance, so before SetUp it returns
 * an empty string. The other functions call static members and work at any time.
 */
#include "screens/HudTipsBridge.h"

#include "screens/InteractionTips.h"

namespace {
InteractionTips* g_tips = nullptr;  // made at the first level start, kept for the run
}  // namespace

namespace HudTips {

// A repeated call returns before Load, so the loaded tips are not read again at later levels.
void SetUp() {
    if (g_tips) return;
    g_tips = new InteractionTips();
    g_tips->Load();
}

std::string TipTextForType(const char* actorTypeFile) {
    return g_tips && actorTypeFile ? g_tips->GetTipTextForType(actorTypeFile) : std::string();
}

int Priority(int kind, bool trackDestroyed, bool hasTipText, bool usedUp, float distance, bool isUseTarget,
             bool rescueAllowed) {
    InteractionTips::PriorityQuery query = {};
    // A number outside the enum's range becomes KIND_OTHER before the cast, so the query always
    // holds a named kind.
    query.kind = kind >= InteractionTips::KIND_OTHER && kind <= InteractionTips::KIND_RESCUE
                     ? static_cast<InteractionTips::Kind>(kind)
                     : InteractionTips::KIND_OTHER;
    query.trackDestroyed = trackDestroyed;
    query.hasTipText = hasTipText;
    query.usedUp = usedUp;
    query.distance = distance;
    query.isUseTarget = isUseTarget;
    query.rescueAllowed = rescueAllowed;
    return InteractionTips::GetTipPriority(query);
}

float Alpha(float distance) { return InteractionTips::TipAlpha(distance); }
int TipKey(const char* text) { return InteractionTips::GetTipKey(text); }
std::string ButtonImageName(int key, int device) { return InteractionTips::GetButtonImageName(key, device); }
std::string DetailedText(const char* translatedTip, const char* imageName) {
    return InteractionTips::DetailedTipText(translatedTip, imageName);
}
std::string KeycardText(bool holdsEnough, int need, const char* hex, const char* buttonImage, const char* keyIcon,
                        float iconScale, bool translated) {
    return InteractionTips::KeycardTipText(holdsEnough, need, hex, buttonImage, keyIcon, iconScale, translated);
}
std::string HexColour(const float rgb[3]) {
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        // Without the clamp, 1.2 would become 306 and spill into the next channel's bits.
        const float c = rgb[i] < 0.0f ? 0.0f : rgb[i] > 1.0f ? 1.0f : rgb[i];
        // The first channel ends up highest and fractions are cut off: {1, 0.5, 0} gives 255, 127,
        // 0, packed as 0xff7f00.
        packed = (packed << 8) | static_cast<uint32_t>(c * 255.0f);
    }
    return InteractionTips::FormatHexColor(packed);
}

}  // namespace HudTips
