#pragma once
// The interaction tips in the running game (InteractionTipsGame.cpp): an actor's tip for a player
// and the bouncing "use" tip at an exit marker. The game rules reach them through HudHooks.
class Actor;
class CindervalePlayer;
class StageObject;

namespace InteractionTips {
void UpdateActorTip(Actor* actor, CindervalePlayer* player);
void DrawUseTip(StageObject* marker, CindervalePlayer* player);
}  // namespace InteractionTips
