#pragma once
// The interaction tips' logic (screens/InteractionTips.h) as plain functions, for the HUD's code
// that reads the game rules: the framework's InteractionTips namespace and the tips class cannot
// meet in one file.
#include <string>

namespace HudTips {

// Creates the one tips object and reads "interaction_tips.xml" the first time; later calls keep it.
void SetUp();
// The stored tip of an actor type file name; empty without tips or for none.
std::string TipTextForType(const char* actorTypeFile);
// Kind: 0 other, 1 paired object, 2 powercell, 3 collectible, 4 rescue (InteractionTips::Kind).
int Priority(int kind, bool trackDestroyed, bool hasTipText, bool usedUp, float distance, bool isUseTarget,
             bool rescueAllowed);
float Alpha(float distance);
int TipKey(const char* text);
std::string ButtonImageName(int key, int device);
std::string DetailedText(const char* translatedTip, const char* imageName);
std::string KeycardText(bool holdsEnough, int need, const char* hex, const char* buttonImage, const char* keyIcon,
                        float iconScale, bool translated);
std::string HexColour(const float rgb[3]);

}  // namespace HudTips
