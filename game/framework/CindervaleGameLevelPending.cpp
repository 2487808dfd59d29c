// Stands in for the level flow's analytics until the level flow lands on this branch (it goes away
// with the merge that brings CindervaleGameLevel.cpp).
#include "actors/CombatServices.h"
#include "framework/CindervaleGame.h"

void CindervaleGame::LogLevelStart() { CombatServices_ReportAbsent("CindervaleGame::LogLevelStart"); }
