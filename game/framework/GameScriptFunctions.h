#pragma once
// The game's Squirrel functions ("Game_CV_"): damage and hack signals for actors, enhancements,
// localised texts, the HUD's progress bar and goal banner, game settings, product features, a
// player-proximity test, the fog colour and weapon damage figures, for stage and mod scripts.
// The framework listener registers them with the Squirrel manager after the stage functions. No
// function raises a script error: a bad argument gives null (with the function's warning where it
// has one), a number that names no actor does nothing.

void RegisterGameScriptFunctions();

// The seconds a script's word on a control keeps that control's hint up (Game_CV_IsAnyPlayerInRadius
// with the id "reload" or "ability").
const float kControlHintSeconds = 2.0f;
