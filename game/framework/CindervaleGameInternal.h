#pragma once
// Helpers the rules' own files share; not for other callers.
#include <cstdint>

class CindervalePlayer;
class Stage;

namespace CindervaleRules {

// a + b saturated at the int32 range.
int32_t SaturatingAdd(int32_t a, int32_t b);
// A number read from data, clamped to [low, high]; NaN, infinity, text that is no number or a value
// outside the range reports once per name and takes the fallback (outside: the nearer bound).
float ReadClampedFloat(const char* text, const char* name, float low, float high, float fallback);
// The stage screen's "fader" fades in at once.
void FadeInStageFader();
// Deletes the player's actor from the stage when it exists.
void DeletePlayerActor(CindervalePlayer* player);
// Whether the "Stage" screen is on top of the screen stack.
bool IsStageScreenOnTop();

}  // namespace CindervaleRules
